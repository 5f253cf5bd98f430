/*
 * Wraps a util::Shader behind the public gnrx::Shader interface: the name and key queries forward
 * to it, and the comparisons first cast the other object back to CoreShader.
 */
#include "material/CoreShader.h"

#include "util/ShaderContainer.h"

#include <typeinfo>

namespace gnrx {

Shader::Shader() = default;
Shader::~Shader() = default;

// Each call makes a new wrapper, so compare default shaders by content and not by pointer.
std::shared_ptr<Shader> Shader::getDefault() {
    return std::make_shared<core::CoreShader>(util::Shader::getEmptyShader());
}

} // namespace gnrx

namespace core {

CoreShader::CoreShader(const util::Shader& shader) : mShader(shader) {}

CoreShader::~CoreShader() = default;

// The pointer cast gives null for content of another class, which therefore compares unequal
// instead of throwing.
bool CoreShader::equals(const gnrx::ComparableContent& other) const {
    const auto* shader = dynamic_cast<const CoreShader*>(&other);
    return shader != nullptr && shader->mShader == mShader;
}

bool CoreShader::operator==(const gnrx::ComparableContent& other) const {
    return equals(other);
}

bool CoreShader::operator!=(const gnrx::ComparableContent& other) const {
    return !equals(other);
}

bool CoreShader::operator<(const gnrx::ComparableContent& other) const {
    const auto& shader = dynamic_cast<const CoreShader&>(other);
    // Equal shaders must answer false in both directions for a valid strict ordering; the
    // containers are compared only when the shaders differ.
    if (shader.mShader == mShader)
        return false;
    return mShader.getContainer().less(shader.mShader.getContainer());
}

const std::wstring& CoreShader::getName() const {
    return mShader.getName();
}

std::uint64_t CoreShader::getKeyIndex(const std::wstring& name) const {
    return mShader.getKey(name);
}

bool CoreShader::hasKey(const std::wstring& name) const {
    return mShader.hasKey(name);
}

std::vector<std::wstring> CoreShader::getKeys() const {
    return mShader.getKeys();
}

} // namespace core
