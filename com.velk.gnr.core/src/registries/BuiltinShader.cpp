// The process-wide default shader, the default values of core materials and the built-in
// material tables. Until defineBuiltinShader runs (a step of gnr::init) the default shader is
// "EmptyShader" without keys and the defaults container is its empty container; afterwards
// both are the built-in shader's, published at once through one pointer.
#include "material/MaterialAttributes.h"

#include "util/MaterialRegistry.h"
#include "util/ShaderRegistry.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace core {

namespace {

using util::Material;
using util::Shader;
using util::detail::InternedMaterial;
using util::detail::MaterialContainer;
using util::detail::ShaderContainer;

// Everything defineBuiltinShader makes. Never destroyed: callers may hold references to the
// shader and the tables for the whole run.
struct BuiltinModel {
    Shader shader;
    InternedMaterial* defaults = nullptr;
    std::array<std::uint64_t, 33> keyIndex{};
    MaterialAttributeTables tables;
};

constinit std::atomic<const BuiltinModel*> published{nullptr};

// The state before start-up, made on first use and kept for the whole run.
struct KeylessDefaults {
    Shader shader;
    InternedMaterial* defaults;
};

const KeylessDefaults& keyless() {
    static const KeylessDefaults* const instance = [] {
        Shader shader = Shader::intern(ShaderContainer(L"EmptyShader"));
        InternedMaterial* defaults = util::detail::internPinnedMaterial(MaterialContainer(shader));
        return new KeylessDefaults{shader, defaults};
    }();
    return *instance;
}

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
            material.setTextureArray(key,
                                     std::vector<std::shared_ptr<const util::Texture>>(
                                         def.count, util::detail::emptyTexture()),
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

const BuiltinModel* current() {
    return published.load(std::memory_order_acquire);
}

} // namespace

void defineBuiltinShader() {
    if (current())
        return;
    static constinit std::mutex defineLock;
    std::lock_guard lock(defineLock);
    if (published.load(std::memory_order_relaxed))
        return;
    // The keyless state is made first, so a reader that saw it keeps a valid object. The
    // replaced default shader is never deleted.
    keyless();
    published.store(build(), std::memory_order_release);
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

const Shader& emptyShader() {
    const core::BuiltinModel* model = core::current();
    return model ? model->shader : core::keyless().shader;
}

InternedMaterial* defaultMaterialEntry() {
    const core::BuiltinModel* model = core::current();
    return model ? model->defaults : core::keyless().defaults;
}

const Shader& builtinShader() {
    core::defineBuiltinShader();
    return core::current()->shader;
}

const std::array<std::uint64_t, 33>& builtinShaderKeyIndex() {
    static constexpr std::array<std::uint64_t, 33> zeros{};
    const core::BuiltinModel* model = core::current();
    return model ? model->keyIndex : zeros;
}

const BuiltinMaterialKeys& builtinMaterialKeyTable(const MaterialContainer& container) {
    // Callers during the build wait on the lock. A build that throws publishes nothing and
    // releases the lock, so the next caller builds again. Never destroyed.
    static constinit std::atomic<const BuiltinMaterialKeys*> table{nullptr};
    if (const BuiltinMaterialKeys* built = table.load(std::memory_order_acquire))
        return *built;
    static constinit std::mutex buildLock;
    std::lock_guard lock(buildLock);
    if (const BuiltinMaterialKeys* built = table.load(std::memory_order_relaxed))
        return *built;
    const auto* built = new BuiltinMaterialKeys(BuiltinMaterialKeys::build(container.getContainer()));
    table.store(built, std::memory_order_release);
    return *built;
}

} // namespace util::detail
