/*
 * Pins down how shaders and materials behave as handles on shared, interned data. Shaders with the
 * same name and key sequence are expected to refer to one container, so many checks compare
 * addresses, and the size of the intern table shows whether entries disappear with their last
 * handle. The other tests cover key ids, error messages, key order, a fixed hash value and the
 * texture lookup of materials.
 */
#include "util/Shader.h"
#include "util/Material.h"
#include "util/ShaderRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using util::Shader;

// The name is fixed, so two results differ only through their key sequence. Ids follow that
// sequence from 0.
Shader build(const std::vector<std::wstring>& keys) {
    Shader s;
    s.setName(L"Built");
    for (const auto& k : keys)
        s.addKey(k, util::SKT_FLOAT, 3);
    return s;
}

TEST(ShaderTest, EmptyShader) {
    const Shader& empty = Shader::getEmptyShader();
    EXPECT_EQ(empty.getName(), L"EmptyShader");
    EXPECT_EQ(empty.getContainer().getKeyCount(), 0u);
    EXPECT_EQ(&empty, &Shader::getEmptyShader());
    EXPECT_TRUE(Shader() == empty);
    // Key maps are handed out by pointer, so this asks for the one shared empty map, not just for
    // equal contents.
    EXPECT_EQ(empty.getContainer().getKeyMap(), util::detail::emptyShaderKeyMap());
}

TEST(ShaderTest, AddKey) {
    Shader s;
    EXPECT_EQ(s.addKey(L"diffuseColor", util::SKT_FLOAT, 3), 0u);
    const Shader before = s;
    // Adding a key again with the same type and size returns its id and changes nothing.
    EXPECT_EQ(s.addKey(L"diffuseColor", util::SKT_FLOAT, 3), 0u);
    EXPECT_TRUE(s == before);
    EXPECT_EQ(s.addKey(L"opacity", util::SKT_FLOAT, 1), 1u);
    EXPECT_EQ(s.getKey(L"opacity"), 1u);
    EXPECT_EQ(s.getContainer().getKeyTypes()->at(0),
              (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_FLOAT, 3}));
}

TEST(ShaderTest, FailuresLeaveTheShaderUnchanged) {
    Shader s;
    s.addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    const Shader before = s;
    try {
        s.addKey(L"diffuseColor", util::SKT_FLOAT, 4);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "tried to add an existing key with non-matching type/size");
    }
    try {
        s.addKey(L"list", util::SKT_STRING, 0);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "support for dynamic arrays as shader key type is not yet implemented!");
    }
    try {
        s.getKey(L"gr\u00fcn");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // The message is expected in UTF-8, where the u with diaeresis takes the two bytes C3 BC.
        EXPECT_STREQ(e.what(), "unknown shader key: gr\xc3\xbcn");
    }
    EXPECT_TRUE(s == before);
    EXPECT_EQ(s.getContainer().getKeyCount(), 1u);
}

TEST(ShaderTest, EqualSequencesShareOneContainer) {
    const Shader a = build({L"a", L"b"});
    const Shader b = build({L"a", L"b"});
    const Shader c = build({L"b", L"a"});
    EXPECT_EQ(&a.getContainer(), &b.getContainer());
    // Order is part of the identity, because it decides the ids: b has id 1 in the first two
    // shaders and 0 in the third.
    EXPECT_NE(&a.getContainer(), &c.getContainer());
    EXPECT_EQ(c.getKey(L"b"), 0u);
}

TEST(ShaderTest, RenameToOwnNameKeepsContainer) {
    Shader s = build({L"k"});
    const auto* container = &s.getContainer();
    s.setName(L"Built");
    EXPECT_EQ(&s.getContainer(), container);
    s.setName(L"Other");
    EXPECT_NE(&s.getContainer(), container);
    EXPECT_EQ(s.getName(), L"Other");
}

TEST(ShaderTest, EntriesGoWithTheirLastHandle) {
    // Called before counting, so that the lasting entry of the empty shader is part of the
    // baseline.
    Shader::getEmptyShader(); // made once, on first use
    const std::size_t before = util::detail::shaderTableSize();
    {
        const Shader s = build({L"only-here"});
        const Shader copy = s;
        EXPECT_EQ(util::detail::shaderTableSize(), before + 1); // the keyless step is gone already
    }
    EXPECT_EQ(util::detail::shaderTableSize(), before);
}

// In UTF-16, U+10000 starts with the unit D800, which sorts before FFFD although its code point is
// larger. Its id is still 1, since ids follow insertion and not map order.
TEST(ShaderTest, KeyMapInUTF16Order) {
    Shader s;
    s.addKey(L"\uFFFD", util::SKT_INT, 1);
    s.addKey(L"\U00010000", util::SKT_INT, 1);
    const auto& keys = *s.getContainer().getKeyMap();
    EXPECT_EQ(keys.begin()->first, L"\U00010000");
    EXPECT_EQ(keys.begin()->second, 1u);
}

TEST(ShaderTest, HashWrittenOut) {
    // Name "A", one key "k" (id 0) of type float (2) and size 1. The value was computed apart from
    // this code, by a separate script that applies the 64-bit hash-combine mix to the name's
    // units, the (key hash, id) pair, the (type, size) pair and the key count.
    util::detail::ShaderContainer c(L"A");
    // Built directly on a container, without a Shader handle. Any change to the hash mix or to
    // what it takes in shows up here.
    c.addKey(L"k", util::SKT_FLOAT, 1);
    EXPECT_EQ(c.getHash(), 0xa13966bcd62db9c9ULL);
}

TEST(ShaderInternConcurrency, EightThreadsEndWithOneEntry) {
    Shader::getEmptyShader(); // made once, on first use
    const std::size_t before = util::detail::shaderTableSize();
    // Sized up front, so each thread assigns to its own element and the vector never moves.
    std::vector<Shader> results(8);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each assignment releases the thread's previous handle, so entries may be dropped
            // while other threads look up the same keys. The index is captured by value because
            // the loop goes on changing it.
            threads.emplace_back([&results, t] {
                for (int i = 0; i < 200; ++i)
                    results[t] = build({L"x", L"y", L"z"});
            });
        }
        for (auto& th : threads)
            th.join();
    }
    for (const Shader& s : results)
        EXPECT_EQ(&s.getContainer(), &results[0].getContainer());
    // The three-key container is the only entry left beyond the ones before.
    EXPECT_EQ(util::detail::shaderTableSize(), before + 1);
}

TEST(MaterialTest, TextureLookupOwnValuesFirstThenDefaults) {
    Shader shader;
    const std::uint64_t key = shader.addKey(L"diffuseMap", util::SKT_TEXTURE, 2);
    util::Material material(shader);
    EXPECT_EQ(material.getTexture(key, 0), nullptr);

    auto pixels = std::make_unique<std::uint8_t[]>(3);
    std::shared_ptr<const util::Texture> colour =
        std::make_shared<util::SimpleTexture>(L"colour", 1, 1, 3, std::move(pixels));
    util::detail::MaterialContainer values(shader);
    // The key has size 2, hence two slots. Slot 1 is set to null on purpose, and index 2 lies past
    // the end; both lookups must give null.
    const std::shared_ptr<const util::Texture> maps[2] = {colour, nullptr};
    values.setValues(key, maps, 2, 1);
    const util::Material before = material;
    material.intern(values);
    EXPECT_EQ(material.getTexture(key, 0), colour);
    EXPECT_EQ(material.getTexture(key, 1), nullptr);
    EXPECT_EQ(material.getTexture(key, 2), nullptr);
    EXPECT_FALSE(material == before);
}

} // namespace
