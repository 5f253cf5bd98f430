// The built-in shader, its default values and its key table: process-wide objects of the
// material model, owned by the runtime library and installed when it is loaded.
#include "constants/ProcessLocks.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace util::detail {

namespace {

struct Builtins {
    Shader shader;
    InternedMaterial* defaults;
};

// Defaults of the float keys in row order; texture transforms are (su, sv, tu, tv, rw).
std::vector<double> floatDefaults(std::wstring_view name, std::uint32_t count) {
    if (name == L"diffuseColor")
        return {1.0, 1.0, 1.0};
    if (name.ends_with(L"Trafo"))
        return {1.0, 1.0, 0.0, 0.0, 0.0};
    if (name == L"bumpValue" || name == L"opacity" || name == L"roughness" || name == L"shininess")
        return {1.0};
    if (name == L"opacityMap.cutoff")
        return {0.5};
    return std::vector<double>(count, 0.0);
}

std::wstring stringDefault(std::wstring_view name) {
    if (name == L"name")
        return L"QuarnelMaterial";
    if (name == L"opacityMap.mode")
        return L"blend";
    return {};
}

Builtins* defineBuiltinShader() {
    Shader shader = Shader::intern(ShaderContainer(std::wstring(BUILTIN_SHADER_NAME)));
    std::vector<std::uint64_t> keyOfRow(BUILTIN_SHADER_KEY_DEFS.size(), 0);
    for (std::size_t row = 0; row < BUILTIN_SHADER_KEY_DEFS.size(); ++row) {
        const BuiltinShaderKeyDef& def = BUILTIN_SHADER_KEY_DEFS[row];
        if (def.kind != BuiltinKeyKind::NONE)
            keyOfRow[row] = shader.addKey(std::wstring(def.name), builtinKeyType(def.kind), def.count);
    }

    // Every element of every key holds its default and counts as set.
    MaterialContainer values(shader);
    for (std::size_t row = 0; row < BUILTIN_SHADER_KEY_DEFS.size(); ++row) {
        const BuiltinShaderKeyDef& def = BUILTIN_SHADER_KEY_DEFS[row];
        const std::uint64_t key = keyOfRow[row];
        switch (def.kind) {
        case BuiltinKeyKind::INT:
        case BuiltinKeyKind::INT_ARRAY: {
            const std::vector<std::int32_t> zeros(def.count, 0);
            values.setValues(key, zeros.data(), zeros.size(), 1);
            break;
        }
        case BuiltinKeyKind::FLOAT:
        case BuiltinKeyKind::FLOAT_ARRAY: {
            const std::vector<double> d = floatDefaults(def.name, def.count);
            values.setValues(key, d.data(), d.size(), 1);
            break;
        }
        case BuiltinKeyKind::STRING: {
            const std::wstring s = stringDefault(def.name);
            values.setValues(key, &s, 1, 1);
            break;
        }
        case BuiltinKeyKind::TEXTURE_ARRAY: {
            const std::vector<std::shared_ptr<const Texture>> textures(def.count, emptyTexture());
            const std::vector<std::wstring> names(def.count);
            values.setValues(key, textures.data(), textures.size(), 1);
            values.setValues(key, names.data(), names.size(), 1);
            break;
        }
        case BuiltinKeyKind::NONE:
            break;
        }
    }
    return new Builtins{shader, internMaterial(values)};
}

// Made once, on first use, and kept for the whole run.
const Builtins& builtins() {
    static const Builtins* const instance = defineBuiltinShader();
    return *instance;
}

// Installed at load, so that materials made later all share these defaults.
[[maybe_unused]] const bool installedAtLoad = (builtins(), true);

} // namespace

InternedMaterial* defaultMaterialEntry() {
    return builtins().defaults;
}

const Shader& builtinShader() {
    return builtins().shader;
}

const BuiltinMaterialKeys& builtinMaterialKeyTable(const MaterialContainer& container) {
    // Callers during the build wait on the lock. A build that throws publishes nothing and
    // releases the lock, so the next caller builds again. Never destroyed.
    static constinit std::atomic<const BuiltinMaterialKeys*> table{nullptr};
    if (const BuiltinMaterialKeys* built = table.load(std::memory_order_acquire))
        return *built;
    std::lock_guard lock(constants::builtinMaterialKeysLock);
    if (const BuiltinMaterialKeys* built = table.load(std::memory_order_relaxed))
        return *built;
    const auto* built = new BuiltinMaterialKeys(BuiltinMaterialKeys::build(container.getContainer()));
    table.store(built, std::memory_order_release);
    return *built;
}

} // namespace util::detail
