// The test build of pb3dll.so: payload extractions have a budget of 1 MiB.
#include "platform/setupruntime/src/Pb3dll.h"

std::uint64_t testseams::payloadExtractionBudget() {
    return std::uint64_t(1) << 20;
}
