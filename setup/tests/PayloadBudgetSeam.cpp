// The test build of pb3dll.so: payload extractions have a budget of 1 MiB. Defines the module's
// seam testseams::payloadExtractionBudget (declared beside its caller, hidden like it).
#include <cstdint>

namespace testseams {
__attribute__((visibility("hidden"))) std::uint64_t payloadExtractionBudget() {
    return std::uint64_t(1) << 20;
}
} // namespace testseams
