/*
 * Resolves an SRL map name to a shader key name and an array element by looking it up in the
 * shared material attribute table.
 */
#include "gnrx/Material.h"

#include "material/MaterialAttributes.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace gnrx {

std::pair<std::wstring, std::uint64_t>
Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(const std::wstring& name) {
    if (const core::MaterialAttributeEntry* entry = core::findMaterialAttribute(name)) {
        const core::MaterialAttributeDef& def = core::MATERIAL_ATTRIBUTE_DEFS[entry->row];
        // An attribute of another kind ends in the same exception as an unknown name.
        if (def.kind == util::BuiltinKeyKind::TEXTURE_ARRAY)
            return {std::wstring(util::BUILTIN_SHADER_KEY_DEFS[def.keyDef].name), def.element};
    }
    throw std::invalid_argument("unknown SRL map name: " + util::toOSNarrow(name));
}

} // namespace gnrx
