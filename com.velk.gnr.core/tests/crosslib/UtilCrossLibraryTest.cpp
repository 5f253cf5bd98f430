/*
 * Shows that shaders and materials are interned in tables of the runtime library that host and
 * plug-in share: equal content made on either side ends in one entry, which stays usable after the
 * plug-in is unloaded. The first two tests compare table sizes before and after the plug-in's
 * work, so entries that must not count have to exist before the first reading. The last test runs
 * a separate program to watch the runtime itself being unloaded.
 */
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Shader.h"
#include "util/ShaderRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <sys/wait.h>

namespace {

// Must stay equal in content to the shader that gnrUtilTestMakeShader builds, or the two would not
// share a container.
util::Shader sameKeys() {
    util::Shader shader;
    shader.setName(L"CrossLibrary");
    shader.addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    shader.addKey(L"\U00010000", util::SKT_INT, 1);
    return shader;
}

TEST(UtilCrossLibraryTest, PluginInternsIntoTheRuntimeTable) {
    // Creates the empty shader's entry up front, so that its first use does not disturb the count
    // below.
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
    // One entry for two shaders: theirs adds it, ours finds it.
    EXPECT_EQ(util::detail::shaderTableSize(), before + 1);
    destroy(theirs);

    // The entry made from the plug-in's container outlives the plug-in.
    EXPECT_EQ(dlclose(plugin), 0);
    EXPECT_EQ(ours.getKey(L"\U00010000"), 1u);
    // U+10000 sorts after the letters of diffuseColor, so it is the last key in the map although
    // it was added as index 1. Reading it here touches map nodes that must not depend on the
    // unloaded plug-in.
    EXPECT_EQ(ours.getContainer().getKeyMap()->rbegin()->first, L"\U00010000");
    const util::Shader copy = ours;
    EXPECT_EQ(copy.getName(), L"CrossLibrary");
}

TEST(UtilCrossLibraryTest, PluginMaterialsShareTheRuntimeEntries) {
    const util::Shader& shader = util::detail::builtinShader();
    const util::Material ours(shader);
    util::Material edited(shader);
    edited.clearTexture(shader.getKey(L"diffuseMap"), 1);
    // Both ours and edited exist by now, so the plug-in's two materials have to find their entries
    // and the size must not change.
    const std::size_t before = util::detail::materialTableSize();

    void* plugin = dlopen(GNR_UTIL_CROSSLIB_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    using Make = util::Material* (*)();
    using Delete = void (*)(util::Material*);
    const auto make = reinterpret_cast<Make>(dlsym(plugin, "gnrUtilTestMakeBuiltinMaterial"));
    const auto makeEdited = reinterpret_cast<Make>(dlsym(plugin, "gnrUtilTestMakeEditedMaterial"));
    const auto destroy = reinterpret_cast<Delete>(dlsym(plugin, "gnrUtilTestDeleteMaterial"));
    ASSERT_TRUE(make && makeEdited && destroy);

    util::Material* theirs = make();
    EXPECT_TRUE(*theirs == ours);
    // Equal addresses say more than == above: both materials refer to the same stored values.
    EXPECT_EQ(&theirs->getOwnValues(), &ours.getOwnValues());
    EXPECT_EQ(&theirs->getDefaultValues(), &ours.getDefaultValues());
    util::Material* theirEdit = makeEdited();
    EXPECT_TRUE(*theirEdit == edited);
    EXPECT_EQ(util::detail::materialTableSize(), before);
    // A copy held here outlives the plug-in.
    const util::Material kept = *theirEdit;
    destroy(theirs);
    destroy(theirEdit);
    EXPECT_EQ(dlclose(plugin), 0);
    EXPECT_EQ(kept, edited);
    // The cleared texture still reads as the shared empty one, so the edit survives in the copy.
    EXPECT_EQ(kept.getTexture(shader.getKey(L"diffuseMap"), 1), util::detail::emptyTexture());
}

// A host that loads the runtime, makes its tables and unloads it, eight times: the tables go
// with the runtime each time (the heap does not grow from round to round; under
// AddressSanitizer LeakSanitizer reports nothing).
TEST(UtilCrossLibraryTest, UnloadingTheRuntimeReleasesItsTables) {
    // A child process does the reloading, because this one uses the runtime itself. The quotes
    // keep paths with blanks whole, and 2>&1 brings error output into the pipe so that a failure
    // can show it.
    const std::string command = std::string("'") + GNR_RUNTIME_RELOAD_HOST + "' '" + GNR_CORE_LIBRARY + "' 8 2>&1";
    std::FILE* host = popen(command.c_str(), "r");
    ASSERT_NE(host, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, host) != nullptr)
        output += buffer;
    const int status = pclose(host);
    // The exit code has a meaning only after a normal exit, so a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

} // namespace
