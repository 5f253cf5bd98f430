// The process-wide shader intern table, behind the accessors of util/ShaderRegistry.h, which
// the runtime exports: every library's copy of util interns into this one table.
#include "util/Shader.h"
#include "util/ShaderRegistry.h"

#include "Release.h"

namespace util::detail {

namespace {

// Made on first use; deleted at unload when empty (Release.cpp). Handles held by static objects of
// other libraries may be released during process exit, after this library's own static objects
// are gone.
InternTable<InternedShader>*& tableSlot() {
    static InternTable<InternedShader>* instance = new InternTable<InternedShader>;
    return instance;
}

InternTable<InternedShader>& table() {
    return *tableSlot();
}

} // namespace

InternedShader* internShader(const ShaderContainer& container) {
    return table().intern(container);
}

void releaseShader(InternedShader* entry) {
    table().release(entry);
}

const std::shared_ptr<const ShaderKeyMap>& emptyShaderKeyMap() {
    return SharedEmpty<ShaderKeyMap>::get();
}

const std::shared_ptr<const ShaderKeyTypes>& emptyShaderKeyTypes() {
    return SharedEmpty<ShaderKeyTypes>::get();
}

std::size_t shaderTableSize() {
    return table().size();
}

bool releaseShaderTable() {
    if (!table().releasePinned())
        return false;
    delete std::exchange(tableSlot(), nullptr);
    return true;
}

void releaseShaderValues() {
    SharedEmpty<ShaderKeyMap>::release();
    SharedEmpty<ShaderKeyTypes>::release();
}

} // namespace util::detail
