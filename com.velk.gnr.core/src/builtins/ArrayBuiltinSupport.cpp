#include "builtins/ArrayBuiltinSupport.h"

#include "derivation/DerivationContext.h"
#include "interpreter/Processor.h"

#include <algorithm>

namespace srb::arrays {

namespace {
// The setting's default, for a processor that runs without a derivation context.
constexpr std::int32_t kDefaultMaxArraySize = 100000;
} // namespace

std::uint64_t arraySizeLimit(const Processor& p) {
    const std::int32_t limit = p.derivationContext ? p.derivationContext->getMaxArraySize() : kDefaultMaxArraySize;
    return static_cast<std::uint64_t>(std::max(0, limit));
}

} // namespace srb::arrays
