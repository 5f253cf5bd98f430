#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"

#include <string>

namespace gnrx {

class GNR_API GNRUtils {
public:
    // The XML of any API object, of any length. Throws std::invalid_argument for null.
    static std::string objectToXML(const gnr::Object* object);
};

} // namespace gnrx
