#include "shapeattributes/MapAttributeStore.h"

#include <cmath>

namespace core {

void MapAttributeStoreBuilder::setFloat(std::int32_t number, double key, double value) {
    if (std::isnan(value))
        return;
    floatValues.push_back(value);
    floatEntries[number][key] = static_cast<std::int32_t>(floatValues.size() - 1);
}

} // namespace core
