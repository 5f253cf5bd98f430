#include "util/Shader.h"
#include "util/ShaderRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

util::Shader sameKeys() {
    util::Shader shader;
    shader.setName(L"CrossLibrary");
    shader.addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    shader.addKey(L"\U00010000", util::SKT_INT, 1);
    return shader;
}

TEST(UtilCrossLibraryTest, PluginInternsIntoTheRuntimeTable) {
    util::Shader::getEmptyShader();
    const std::size_t before = util::detail::shaderTableSize();
    void* plugin = dlopen(GNR_UTIL_CROSSLIB_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    using Make = util::Shader* (*)();
    using Delete = void (*)(util::Shader*);
    using Empty = const util::Shader* (*)();
    const auto make = reinterpret_cast<Make>(dlsym(plugin, "gnrUtilTestMakeShader"));
    const auto destroy = reinterpret_cast<Delete>(dlsym(plugin, "gnrUtilTestDeleteShader"));
    const auto empty = reinterpret_cast<Empty>(dlsym(plugin, "gnrUtilTestEmptyShader"));
    ASSERT_TRUE(make && destroy && empty);

    EXPECT_EQ(empty(), &util::Shader::getEmptyShader());

    util::Shader* theirs = make();
    const util::Shader ours = sameKeys();
    EXPECT_EQ(&theirs->getContainer(), &ours.getContainer());
    EXPECT_EQ(util::detail::shaderTableSize(), before + 1);
    destroy(theirs);

    // The entry made from the plug-in's container outlives the plug-in.
    EXPECT_EQ(dlclose(plugin), 0);
    EXPECT_EQ(ours.getKey(L"\U00010000"), 1u);
    EXPECT_EQ(ours.getContainer().getKeyMap()->rbegin()->first, L"\U00010000");
    const util::Shader copy = ours;
    EXPECT_EQ(copy.getName(), L"CrossLibrary");
}

} // namespace
