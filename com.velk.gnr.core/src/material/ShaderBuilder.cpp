/*
 * Builds a shader by replacing the held object: each change copies the core shader out, alters the
 * copy, wraps it anew and deletes the old wrapper. createShared hands out a copy and keeps the
 * builder's state, while createSharedAndReset gives away the held shader and starts over from the
 * empty one.
 */
#include "gnrx/ShaderBuilder.h"

#include "material/CoreShader.h"

#include <utility>

namespace gnrx {

namespace {

// The cast is unchecked: whatever is stored in mShader must be a core::CoreShader.
core::CoreShader& coreOf(Shader* shader) {
    return static_cast<core::CoreShader&>(*shader);
}

} // namespace

ShaderBuilder::ShaderBuilder() : mShader(new core::CoreShader(util::Shader::getEmptyShader())) {}

ShaderBuilder::~ShaderBuilder() {
    delete mShader;
}

void ShaderBuilder::setName(const std::wstring& name) {
    util::Shader shader = coreOf(mShader).getCoreShader();
    shader.setName(name);
    auto* renamed = new core::CoreShader(shader);
    delete mShader;
    mShader = renamed;
}

std::uint64_t ShaderBuilder::addKey(const std::wstring& name, Shader::KeyType type, std::uint64_t count) {
    const auto value = static_cast<std::int32_t>(type);
    // A type outside 0 to 4 is taken as an int key, so 7 becomes SKT_INT.
    const auto coreType = value >= 0 && value <= 4 ? static_cast<util::ShaderKeyType>(value) : util::SKT_INT;
    util::Shader shader = coreOf(mShader).getCoreShader();
    const std::uint64_t index = shader.addKey(name, coreType, count); // throws before anything changes
    auto* changed = new core::CoreShader(shader);
    delete mShader;
    mShader = changed;
    return index;
}

std::shared_ptr<Shader> ShaderBuilder::createShared(std::wstring* /*warnings*/) const {
    return std::make_shared<core::CoreShader>(coreOf(mShader).getCoreShader());
}

std::shared_ptr<Shader> ShaderBuilder::createSharedAndReset(std::wstring* /*warnings*/) {
    auto fresh = std::make_unique<core::CoreShader>(util::Shader::getEmptyShader());
    // The builder holds the fresh shader before the handed-out one is wrapped.
    return std::shared_ptr<Shader>(std::exchange(mShader, fresh.release()));
}

} // namespace gnrx
