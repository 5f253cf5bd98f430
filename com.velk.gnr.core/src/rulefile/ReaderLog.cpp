#include "rulefile/ReaderLog.h"

namespace rulefile {

void logIllegalNameIndex() {
    // TODO-SWITCH: gnrx::LogFormatter at error level.
}

} // namespace rulefile
