// The process-wide shader intern table, behind the accessors of util/ShaderRegistry.h, which
// the runtime exports: every library's copy of util interns into this one table.
#include "util/Shader.h"
#include "util/ShaderRegistry.h"

namespace util::detail {

namespace {

// Never destroyed: handles held by static objects of other libraries may be released during
// process exit, after this library's own static objects are gone.
InternTable<InternedShader>& table() {
    static auto* const instance = new InternTable<InternedShader>;
    return *instance;
}

} // namespace

InternedShader* internShader(const ShaderContainer& container) {
    return table().intern(container);
}

void releaseShader(InternedShader* entry) {
    table().release(entry);
}

// Never destroyed, held by pointers that own nothing: copying them touches no shared count.
const std::shared_ptr<const ShaderKeyMap>& emptyShaderKeyMap() {
    static const auto* const instance =
        new std::shared_ptr<const ShaderKeyMap>(std::shared_ptr<const ShaderKeyMap>(), new const ShaderKeyMap());
    return *instance;
}

const std::shared_ptr<const ShaderKeyTypes>& emptyShaderKeyTypes() {
    static const auto* const instance =
        new std::shared_ptr<const ShaderKeyTypes>(std::shared_ptr<const ShaderKeyTypes>(), new const ShaderKeyTypes());
    return *instance;
}

std::size_t shaderTableSize() {
    return table().size();
}

} // namespace util::detail
