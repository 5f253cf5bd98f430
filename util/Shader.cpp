/*
 * Implements a handle whose changes leave the shared container alone: setName and addKey edit a
 * copy, intern it and swap the new handle in. Copying obtains its entry through addHandle and
 * destruction passes it to releaseShader, so the two must stay paired.
 */
#include "util/Shader.h"

#include "util/ShaderRegistry.h"

#include <utility>

namespace util {

Shader::Shader() : Shader(getEmptyShader()) {}

Shader::Shader(const Shader& other) : mEntry(detail::InternTable<detail::InternedShader>::addHandle(other.mEntry)) {}

Shader& Shader::operator=(const Shader& other) {
    // The new handle is taken before the old one is released by copy's destructor, which keeps
    // self-assignment valid.
    Shader copy(other);
    swap(copy);
    return *this;
}

Shader::~Shader() {
    detail::releaseShader(mEntry);
}

void Shader::swap(Shader& other) noexcept {
    std::swap(mEntry, other.mEntry);
}

Shader Shader::intern(const detail::ShaderContainer& container) {
    return Shader(detail::internShader(container));
}

const Shader& Shader::getEmptyShader() {
    return detail::emptyShader();
}

const detail::ShaderContainer& Shader::getContainer() const {
    return mEntry->container;
}

bool Shader::hasKey(const std::wstring& name) const {
    return getContainer().getKeyMap()->count(name) != 0;
}

std::vector<std::wstring> Shader::getKeys() const {
    const detail::ShaderKeyMap& keys = *getContainer().getKeyMap();
    std::vector<std::wstring> names;
    names.reserve(keys.size());
    for (const auto& entry : keys)
        names.push_back(entry.first);
    return names;
}

void Shader::setName(const std::wstring& name) {
    if (name == getContainer().getName())
        return;
    detail::ShaderContainer copy(getContainer());
    copy.setName(name);
    Shader renamed = intern(copy);
    swap(renamed);
}

std::uint64_t Shader::addKey(const std::wstring& name, ShaderKeyType type, std::uint64_t size) {
    detail::ShaderContainer copy(getContainer());
    const std::uint64_t id = copy.addKey(name, type, size);
    Shader changed = intern(copy);
    // After the swap `changed` holds the former entry and releases it on return; anything thrown
    // earlier leaves mEntry as it was.
    swap(changed);
    return id;
}

} // namespace util
