#pragma once

#include <TervixFileHelperLibEx/InternalCriticalSection.h>

namespace helperlib {

// The shared folder lock: every function of VelkOSDir holds it for its whole run.
TervixFileHelperLibEx::InternalCriticalSection& folderLock();

} // namespace helperlib
