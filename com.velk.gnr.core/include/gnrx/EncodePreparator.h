#pragma once

#include "gnr/Export.h"

#include <vector>

namespace gnrx {

// Hands generated shapes to encoders as instances with a transformation.
class GNR_API EncodePreparator {
public:
    // The 4 by 4 identity matrix (16 values): the transformation of an instance that has
    // none of its own. Encoders may compare a transformation with it.
    static const std::vector<double> IDENTITY;
};

} // namespace gnrx
