/*
 * Fills the slot table by asking a shader for each name's key index; get hands out the shared
 * table that the material registry keeps.
 */
#include "util/BuiltinMaterialKeys.h"

#include "util/MaterialRegistry.h"

#include <string>

namespace util {

const BuiltinMaterialKeys& BuiltinMaterialKeys::get(const detail::MaterialContainer& container) {
    return detail::builtinMaterialKeyTable(container);
}

BuiltinMaterialKeys BuiltinMaterialKeys::build(const detail::ShaderContainer& shader) {
    BuiltinMaterialKeys table;
    // NAMES[i] belongs to slot i, so each index lands at its own slot.
    for (std::size_t i = 0; i < SLOT_COUNT; ++i)
        table.keys[i] = shader.getKey(std::wstring(NAMES[i]));
    return table;
}

} // namespace util
