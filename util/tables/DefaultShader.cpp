// The process-wide default shader, the defaults container of new materials, the built-in key
// index and the built-in key table. Until the runtime publishes its built-in model (a step of
// gnr::init: com.velk.gnr.core/src/registries/BuiltinShader.cpp) the default shader is
// "EmptyShader" without keys and the defaults container is its empty container; afterwards both
// are the model's, published at once through one pointer.
#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/ShaderRegistry.h"

#include "Release.h"

#include <atomic>
#include <mutex>

namespace util::detail {

namespace {

// Never destroyed: callers may hold references to the model's shader for the whole run.
constinit std::atomic<const BuiltinShaderModel*> published{nullptr};

// The state before start-up, made on first use and kept until unload (the defaults entry is
// pinned: the material table deletes it).
struct KeylessDefaults {
    Shader shader;
    InternedMaterial* defaults;
};

constinit std::atomic<const KeylessDefaults*> keylessBuilt{nullptr};

const KeylessDefaults& keyless() {
    static const KeylessDefaults* const instance = [] {
        Shader shader = Shader::intern(ShaderContainer(L"EmptyShader"));
        InternedMaterial* defaults = internPinnedMaterial(MaterialContainer(shader));
        const auto* built = new KeylessDefaults{shader, defaults};
        keylessBuilt.store(built, std::memory_order_release);
        return built;
    }();
    return *instance;
}

// Built on first use, kept until unload.
constinit std::atomic<const BuiltinMaterialKeys*> keyTable{nullptr};
constinit std::mutex keyTableLock;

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
    // releases the lock, so the next caller builds again.
    if (const BuiltinMaterialKeys* built = keyTable.load(std::memory_order_acquire))
        return *built;
    std::lock_guard lock(keyTableLock);
    if (const BuiltinMaterialKeys* built = keyTable.load(std::memory_order_relaxed))
        return *built;
    const auto* built = new BuiltinMaterialKeys(BuiltinMaterialKeys::build(container.getContainer()));
    keyTable.store(built, std::memory_order_release);
    return *built;
}

void releaseDefaults() {
    delete keylessBuilt.exchange(nullptr, std::memory_order_acq_rel);
    delete keyTable.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace util::detail
