#pragma once

// The library uses the geometry library's text conversions (compiled into this plug-in), not
// the runtime's internals: wide strings hold one code point per unit, the system's narrow code
// page is UTF-8, and the UTF-8 conversions drop ill-formed input.
#include "util/base/StringConversion.h"

using util::fromOSNarrow;
using util::toOSNarrow;
using util::toUTF16FromUTF8;
using util::toUTF8FromUTF16;
