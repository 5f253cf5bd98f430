// The process-wide default shader, the defaults container of new materials, the built-in key
// index and the built-in key table. Until the runtime publishes its built-in model (a step of
// gnr::init: com.velk.gnr.core/src/registries/BuiltinShader.cpp) the default shader is
// "EmptyShader" without keys and the defaults container is its empty container; afterwards both
// are the model's, published at once through one pointer.
#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/ShaderRegistry.h"

#include <atomic>
#include <mutex>

namespace util::detail {

namespace {

// Never destroyed: callers may hold references to the model's shader for the whole run.
constinit std::atomic<const BuiltinShaderModel*> published{nullptr};

// The state before start-up, made on first use and kept for the whole run.
struct KeylessDefaults {
    Shader shader;
    InternedMaterial* defaults;
};

const KeylessDefaults& keyless() {
    static const KeylessDefaults* const instance = [] {
        Shader shader = Shader::intern(ShaderContainer(L"EmptyShader"));
        InternedMaterial* defaults = internPinnedMaterial(MaterialContainer(shader));
        return new KeylessDefaults{shader, defaults};
    }();
    return *instance;
}

} // namespace

void publishBuiltinShaderModel(const BuiltinShaderModel* model) {
    published.store(model, std::memory_order_release);
}

const BuiltinShaderModel* builtinShaderModel() {
    return published.load(std::memory_order_acquire);
}

const Shader& emptyShader() {
    const BuiltinShaderModel* model = builtinShaderModel();
    return model ? model->shader : keyless().shader;
}

InternedMaterial* defaultMaterialEntry() {
    const BuiltinShaderModel* model = builtinShaderModel();
    return model ? model->defaults : keyless().defaults;
}

const std::array<std::uint64_t, 33>& builtinShaderKeyIndex() {
    static constexpr std::array<std::uint64_t, 33> zeros{};
    const BuiltinShaderModel* model = builtinShaderModel();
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
