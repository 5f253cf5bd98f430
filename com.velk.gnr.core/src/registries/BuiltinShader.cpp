// The built-in material model: the built-in shader, the default values of core materials and
// the built-in material tables, built by defineBuiltinShader (a step of gnr::init) and published
// at once through util's one pointer (util/tables/DefaultShader.cpp), which answers the default
// shader and defaults container before and after.
#include "material/MaterialAttributes.h"

#include "util/MaterialRegistry.h"
#include "util/ShaderRegistry.h"

#include <mutex>
#include <string>
#include <vector>

namespace core {

namespace {

using util::Material;
using util::Shader;
using util::detail::MaterialContainer;
using util::detail::ShaderContainer;

// Everything defineBuiltinShader makes: util's model and the runtime's tables. Never destroyed:
// callers may hold references to the shader and the tables for the whole run.
struct BuiltinModel : util::detail::BuiltinShaderModel {
    MaterialAttributeTables tables;
};

const MaterialAttributeTables& emptyTables() {
    static const auto* const instance = new MaterialAttributeTables;
    return *instance;
}

std::vector<double> zeros(std::uint32_t count) {
    return std::vector<double>(count, 0.0);
}

BuiltinModel* build() {
    auto model = std::make_unique<BuiltinModel>();
    Shader shader = Shader::intern(ShaderContainer(std::wstring(util::BUILTIN_SHADER_NAME)));
    for (std::size_t row = 0; row < util::BUILTIN_SHADER_KEY_DEFS.size(); ++row) {
        const util::BuiltinShaderKeyDef& def = util::BUILTIN_SHADER_KEY_DEFS[row];
        if (def.kind != BuiltinKeyKind::NONE)
            model->keyIndex[row] = shader.addKey(std::wstring(def.name), util::builtinKeyType(def.kind), def.count);
    }

    // Zero defaults first, then the table's values, each through the material's setters.
    Material material(shader);
    for (std::size_t row = 0; row < util::BUILTIN_SHADER_KEY_DEFS.size(); ++row) {
        const util::BuiltinShaderKeyDef& def = util::BUILTIN_SHADER_KEY_DEFS[row];
        const std::uint64_t key = model->keyIndex[row];
        switch (def.kind) {
        case BuiltinKeyKind::INT:
            material.setInt(key, 0);
            break;
        case BuiltinKeyKind::INT_ARRAY:
            material.setIntArray(key, std::vector<std::int32_t>(def.count, 0));
            break;
        case BuiltinKeyKind::FLOAT:
            material.setFloat(key, 0.0);
            break;
        case BuiltinKeyKind::FLOAT_ARRAY:
            material.setFloatArray(key, zeros(def.count));
            break;
        case BuiltinKeyKind::STRING:
            material.setString(key, std::wstring());
            break;
        case BuiltinKeyKind::TEXTURE_ARRAY:
            material.setTextureArray(
                key, std::vector<std::shared_ptr<const util::Texture>>(def.count, util::detail::emptyTexture()),
                std::vector<std::wstring>(def.count));
            break;
        case BuiltinKeyKind::NONE:
            break;
        }
    }
    for (const auto& [row, value] : MATERIAL_FLOAT_DEFAULTS) {
        const MaterialAttributeDef& def = MATERIAL_ATTRIBUTE_DEFS[row];
        const std::uint64_t key = model->keyIndex[def.keyDef];
        if (def.kind == BuiltinKeyKind::FLOAT)
            material.setFloat(key, value);
        else
            material.setFloatAt(key, def.element, value);
    }
    for (const auto& [row, value] : MATERIAL_STRING_DEFAULTS)
        material.setString(model->keyIndex[MATERIAL_ATTRIBUTE_DEFS[row].keyDef], std::wstring(value));

    model->tables = buildMaterialAttributeTables(model->keyIndex);
    model->shader = shader;
    model->defaults = util::detail::internPinnedMaterial(material.getOwnValues());
    // The own values of every new material until something is set on it.
    util::detail::internPinnedMaterial(MaterialContainer(shader));
    return model.release();
}

// Only defineBuiltinShader publishes a model, and always a BuiltinModel.
const BuiltinModel* current() {
    return static_cast<const BuiltinModel*>(util::detail::builtinShaderModel());
}

} // namespace

void defineBuiltinShader() {
    if (current())
        return;
    static constinit std::mutex defineLock;
    std::lock_guard lock(defineLock);
    if (current())
        return;
    // The keyless state (the default shader until now) is made first, so a reader that saw it
    // keeps a valid object. The replaced default shader is never deleted.
    static_cast<void>(util::detail::emptyShader());
    util::detail::publishBuiltinShaderModel(build());
}

const std::array<std::uint64_t, 33>& builtinShaderKeyIndex() {
    return util::detail::builtinShaderKeyIndex();
}

const MaterialAttributeTables& materialAttributeTables() {
    const BuiltinModel* model = current();
    return model ? model->tables : emptyTables();
}

} // namespace core

namespace util::detail {

const Shader& builtinShader() {
    core::defineBuiltinShader();
    return core::current()->shader;
}

} // namespace util::detail
