// The published identity transformation. Initialised from literals only (see URIConstants.cpp).
#include "gnrx/EncodePreparator.h"

namespace gnrx {

// clang-format off
const std::vector<double> EncodePreparator::IDENTITY = {
    1.0, 0.0, 0.0, 0.0,
    0.0, 1.0, 0.0, 0.0,
    0.0, 0.0, 1.0, 0.0,
    0.0, 0.0, 0.0, 1.0,
};
// clang-format on

} // namespace gnrx
