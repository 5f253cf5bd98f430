/*
 * Checks how many elements a material stores for a key after each kind of write, which of them are
 * flagged as set, and what the readers then return. The fixture tests go through Material and use
 * key indices of the built-in shader, while the later tests write straight into a
 * MaterialContainer or an IntMap built for the purpose. Values and flags sit in separate maps
 * under the same key, so both are read back and compared side by side. The last tests cover copies
 * that share a map and a hash that does not depend on the order of writes.
 */
#include "material/MaterialAttributes.h"

#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using util::Material;
using util::Shader;
using util::detail::MaterialContainer;

// Key indices of the built-in shader written as plain numbers: 8 holds the three floats that
// color_r, color_g and color_b read, 24 holds two textures and their names. If the built-in keys
// are reordered, the tests below address other keys.
constexpr std::uint64_t DIFFUSE_COLOR = 8;
constexpr std::uint64_t DIFFUSE_MAP = 24;

// Defines the built-in shader before each test of this fixture, because the tests construct
// Material without naming a shader. The MaterialContainerLists tests bring their own shaders and
// do without it.
class MaterialSizing : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
};

// Reads only what the material itself stores, with no fall back to the defaults. A key without a
// stored run gives an empty vector, and the length of the result is the stored length, which may
// be below the declared one.
std::vector<double> ownFloats(const Material& m, std::uint64_t key) {
    std::size_t n = 0;
    const double* v = m.getOwnValues().floatValues->find(key, &n);
    return v ? std::vector<double>(v, v + n) : std::vector<double>{};
}

std::vector<std::uint8_t> ownFlags(const Material& m, std::uint64_t key) {
    std::size_t n = 0;
    const std::uint8_t* v = m.getOwnValues().setFlags->find(key, &n);
    return v ? std::vector<std::uint8_t>(v, v + n) : std::vector<std::uint8_t>{};
}

TEST_F(MaterialSizing, SizingAndFallBack) {
    struct Case {
        const char* name;
        // Applied to a new material for each case, so no case sees the edits of another.
        std::function<void(Material&)> edit;
        std::vector<double> floats;
        std::vector<std::uint8_t> flags;
        // What the getters return after falling back, which differs from the stored run when that
        // run is short: {0.5} is read as 0.5, 1, 1.
        std::vector<double> read; // color_r, color_g, color_b
    };
    // The writes differ in how they widen a run. setFloat touches element 0 alone, setFloatAt
    // fills the gap from the defaults (here 1) and leaves those elements unflagged, and
    // setFloatArray fills with 0 and flags the whole run.
    const std::vector<Case> cases = {
        {"setFloat makes one element", [](Material& m) { m.setFloat(DIFFUSE_COLOR, 0.5); }, {0.5}, {1}, {0.5, 1, 1}},
        {"setFloatAt copies the defaults unflagged",
         [](Material& m) { m.setFloatAt(DIFFUSE_COLOR, 1, 0.2); },
         {1, 0.2, 1},
         {0, 1, 0},
         {1, 0.2, 1}},
        {"setFloatArray of one value fills",
         [](Material& m) { m.setFloatArray(DIFFUSE_COLOR, {0.3}); },
         {0.3, 0, 0},
         {1, 1, 1},
         {0.3, 0, 0}},
        {"setFloatArray of one value keeps own elements",
         [](Material& m) {
             // Gives the key its full three elements first, so the one-value list that follows
             // replaces element 0 and finds nothing left to fill; 0.2 and 0.3 stay.
             m.setFloatArray(DIFFUSE_COLOR, {0.1, 0.2, 0.3});
             m.setFloatArray(DIFFUSE_COLOR, {0.9});
         },
         {0.9, 0.2, 0.3},
         {1, 1, 1},
         {0.9, 0.2, 0.3}},
        {"setFloatArray of three",
         [](Material& m) {
             m.setFloatArray(DIFFUSE_COLOR, {0.1, 0.2, 0.3});
         },
         {0.1, 0.2, 0.3},
         {1, 1, 1},
         {0.1, 0.2, 0.3}},
        {"setFloatArray of five writes three",
         [](Material& m) {
             // The key is declared with three elements, so 0.4 and 0.5 are dropped without an
             // error. Writing a single element past the end throws instead.
             m.setFloatArray(DIFFUSE_COLOR, {0.1, 0.2, 0.3, 0.4, 0.5});
         },
         {0.1, 0.2, 0.3},
         {1, 1, 1},
         {0.1, 0.2, 0.3}},
        {"setFloatAt widens a one-element entry from the defaults",
         [](Material& m) {
             m.setFloat(DIFFUSE_COLOR, 0.5);
             // The run holds only 0.5 at this point. Widening takes element 1 from the defaults as
             // an unflagged 1, then 0.7 goes to element 2, which gives the flags 1, 0, 1.
             m.setFloatAt(DIFFUSE_COLOR, 2, 0.7);
         },
         {0.5, 1, 0.7},
         {1, 0, 1},
         {0.5, 1, 0.7}},
        {"setFloat then setFloatArray of three",
         [](Material& m) {
             m.setFloat(DIFFUSE_COLOR, 0.5);
             m.setFloatArray(DIFFUSE_COLOR, {0.1, 0.2, 0.3});
         },
         {0.1, 0.2, 0.3},
         {1, 1, 1},
         {0.1, 0.2, 0.3}},
        {"an empty list after setFloat keeps element 0 and fills after it",
         [](Material& m) {
             m.setFloat(DIFFUSE_COLOR, 0.5);
             // An empty list still widens the run: 0.5 stays and two zeros follow, all flagged.
             // Elements 1 and 2 therefore read 0 from now on, no longer the default 1.
             m.setFloatArray(DIFFUSE_COLOR, {});
         },
         {0.5, 0, 0},
         {1, 1, 1},
         {0.5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material m;
        c.edit(m);
        EXPECT_EQ(ownFloats(m, DIFFUSE_COLOR), c.floats);
        EXPECT_EQ(ownFlags(m, DIFFUSE_COLOR), c.flags);
        EXPECT_EQ((std::vector<double>{m.color_r(), m.color_g(), m.color_b()}), c.read);
        // The pointer comes without a length and callers read three doubles from it, so a
        // one-element run cannot be handed out. After setFloat with 0.5, color_r gives 0.5 while
        // this pointer gives the default 1, 1, 1.
        const double* triple = m.diffuseColor();
        ASSERT_NE(triple, nullptr);
        if (c.floats.size() == 3)
            EXPECT_EQ(std::vector<double>(triple, triple + 3), c.floats);
        else // a colour pointer gives the own triple only when it holds three
            EXPECT_EQ(std::vector<double>(triple, triple + 3), (std::vector<double>{1, 1, 1}));
    }
}

TEST_F(MaterialSizing, TextureArrayAndNamedGetters) {
    const auto t = std::make_shared<util::SimpleTexture>(L"t", 1, 1, 1, std::make_unique<std::uint8_t[]>(1));
    Material m;
    // One texture and no names for a key of two elements: the second texture becomes the shared
    // empty one, both names become empty strings, and both elements count as set.
    m.setTextureArray(DIFFUSE_MAP, {t}, {});
    std::size_t n = 0;
    const auto* textures = m.getOwnValues().textureValues->find(DIFFUSE_MAP, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(textures[0], t);
    EXPECT_EQ(textures[1], util::detail::emptyTexture());
    const std::wstring* names = m.getOwnValues().stringValues->find(DIFFUSE_MAP, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(names[0], L"");
    EXPECT_EQ(names[1], L"");
    EXPECT_EQ(ownFlags(m, DIFFUSE_MAP), (std::vector<std::uint8_t>{1, 1}));

    // The named getters of a fresh material read the defaults.
    const Material fresh;
    EXPECT_EQ(fresh.color_g(), 1.0);
    EXPECT_EQ(fresh.ambient_r(), 0.0);
    EXPECT_EQ(fresh.bumpmap_su(), 1.0);
    EXPECT_EQ(fresh.specularmap_sv(), 1.0);
    EXPECT_EQ(fresh.opacitymap_tu(), 0.0);
    EXPECT_EQ(fresh.colormap_rw(), 0.0);
    EXPECT_EQ(*fresh.findFloat(3), 0.5);
    EXPECT_EQ(*fresh.findString(21), L"QuarnelMaterial");
    // Each named getter reads its own element.
    std::size_t getters = 0;
// Expanded once for each row of the included table; the block is kept or dropped according to
// kind. Each getter gets a new material in which only its own element holds 7.25, so a getter tied
// to a wrong key or element reads some other value and fails under its own name.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, row, element, fallback)                                       \
    GNR_MATERIAL_IF_ELEMENT(kind, {                                                                                    \
        Material g;                                                                                                    \
        g.setFloatAt(core::builtinShaderKeyIndex()[row], element, 7.25);                                               \
        EXPECT_EQ(g.ident(), 7.25) << #ident;                                                                          \
        ++getters;                                                                                                     \
    })
#include "util/MaterialAttributes.def"
    // Guards the expansion itself: if the block were dropped for some rows, the checks inside it
    // would vanish silently. The number has to follow when element getters are added or removed.
    EXPECT_EQ(getters, 62u);
}

TEST_F(MaterialSizing, BadKeysAndElementsLeaveTheMaterial) {
    Material m;
    // Gives the material some content, so that a failed write that clears or replaces values would
    // show in the comparison with the copy.
    m.setFloat(2, 0.5);
    const Material before = m;
    // The built-in keys run from 0 to 31, so 32 is the first index past the end. Each setter has
    // to reject it before it changes anything.
    const std::vector<std::function<void()>> invalidKey = {
        [&] { m.setFloat(32, 1); },      [&] { m.setInt(32, 1); },
        [&] { m.setString(32, L"x"); },  [&] { m.setFloatArray(32, {1}); },
        [&] { m.setIntArray(40, {1}); }, [&] { m.setTextureArray(32, {}, {}); },
        [&] { m.setFloatAt(32, 0, 1); }, [&] { m.setValue(32, 0, nullptr, L""); },
    };
    for (std::size_t i = 0; i < invalidKey.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            invalidKey[i]();
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid shader key index");
        }
        EXPECT_EQ(m, before);
    }
    // With a valid key but an element equal to the declared length (3 of 3, 2 of 2) the error is
    // out_of_range, a different type from the one for a bad key.
    EXPECT_THROW(m.setFloatAt(DIFFUSE_COLOR, 3, 1), std::out_of_range);
    EXPECT_THROW(m.setValue(DIFFUSE_MAP, 2, nullptr, L""), std::out_of_range);
    EXPECT_EQ(m, before);
}

TEST_F(MaterialSizing, SameValuesInAnyOrderShareOneEntry) {
    Material a, b;
    // The same three edits are made in opposite order on a and b, so equality must not depend on
    // the order in which keys were first written.
    a.setFloat(2, 0.5);
    a.setFloatAt(DIFFUSE_COLOR, 1, 0.25);
    a.setString(21, L"n");
    b.setString(21, L"n");
    b.setFloatAt(DIFFUSE_COLOR, 1, 0.25);
    b.setFloat(2, 0.5);
    EXPECT_EQ(a, b);
    Material c = a;
    c.setFloat(2, 0.5); // the same edit again
    EXPECT_EQ(c, a);
}

// A bare shader of two bool keys and one int key per declared length.
Shader listShader() {
    // Keys are numbered in the order they are added: b is 0 and i is 1, the numbers used below,
    // and 2 is the first invalid index.
    Shader shader = Shader::intern(util::detail::ShaderContainer(L"Lists"));
    shader.addKey(L"b", util::SKT_BOOL, 4);
    shader.addKey(L"i", util::SKT_INT, 4);
    return shader;
}

// Copies the run, so the result stays usable after the container is written again. An absent key
// gives an empty vector.
template <class T> std::vector<T> run(const util::detail::MaterialMap<std::uint64_t, T>& map, std::uint64_t key) {
    std::size_t n = 0;
    const T* v = map.find(key, &n);
    return v ? std::vector<T>(v, v + n) : std::vector<T>{};
}

TEST(MaterialContainerLists, PaddingOfBoolAndIntLists) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> before; // stored first with storeInts / storeBools, empty for a new key
        std::vector<std::int32_t> list;
        std::vector<std::int32_t> stored;
    };
    const std::vector<Case> cases = {
        {"short on a new key fills", {}, {1, 0}, {1, 0, 9, 9}},
        {"short keeps the tail", {1, 1, 1, 1}, {0}, {0, 1, 1, 1}},
        {"equal", {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
        {"longer is cut", {}, {1, 0, 1, 0, 1, 1}, {1, 0, 1, 0}},
        {"empty on a new key", {}, {}, {9, 9, 9, 9}},
        {"empty keeps L values", {0, 1, 0, 1}, {}, {0, 1, 0, 1}},
        {"one-element run given an empty list", {1}, {}, {1, 9, 9, 9}},
    };
    const Shader shader = listShader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ints with fill 9.
        MaterialContainer ints(shader);
        // The store uses the length of the given run, not the declared four, which is how the last
        // case starts from a run of one element.
        if (!c.before.empty())
            ints.storeInts(1, c.before.data(), c.before.size());
        ints.setIntArray(1, c.list, 9);
        EXPECT_EQ(run(*ints.intValues, 1), c.stored);
        EXPECT_EQ(run(*ints.setFlags, 1), std::vector<std::uint8_t>(4, 1));
        // Bools with fill 1 (9 stands for the fill).
        const auto toBools = [](const std::vector<std::int32_t>& v) {
            // Lets one table serve both types. In the bool pass a filled element looks like an
            // ordinary 1, so only the int pass can tell a fill from a given value.
            std::vector<std::uint8_t> out;
            for (const std::int32_t x : v)
                out.push_back(static_cast<std::uint8_t>(x == 9 ? 1 : x));
            return out;
        };
        MaterialContainer bools(shader);
        const auto before = toBools(c.before);
        if (!before.empty())
            bools.storeBools(0, before.data(), before.size());
        bools.setBoolArray(0, toBools(c.list), 1);
        EXPECT_EQ(run(*bools.boolValues, 0), toBools(c.stored));
        EXPECT_EQ(run(*bools.setFlags, 0), std::vector<std::uint8_t>(4, 1));
    }
    MaterialContainer bad(shader);
    EXPECT_THROW(bad.setIntArray(2, {1}, 0), std::invalid_argument);
    EXPECT_THROW(bad.setBoolArray(5, {1}, 0), std::invalid_argument);
    // Both failed calls must leave the container equal to a new one.
    EXPECT_TRUE(bad == MaterialContainer(shader));
}

TEST(MaterialContainerLists, ElementStoresAndSharing) {
    Shader shader = Shader::intern(util::detail::ShaderContainer(L"Elements"));
    shader.addKey(L"names", util::SKT_STRING, 3);
    shader.addKey(L"maps", util::SKT_TEXTURE, 2);
    MaterialContainer c(shader);
    // Writing one element widens the run to the declared three with empty strings, and only the
    // written element is flagged. The next write finds the full run and just adds its own flag.
    c.setString(0, 1, L"x");
    EXPECT_EQ(run(*c.stringValues, 0), (std::vector<std::wstring>{L"", L"x", L""}));
    EXPECT_EQ(run(*c.setFlags, 0), (std::vector<std::uint8_t>{0, 1, 0}));
    c.setString(0, 2, L"y");
    EXPECT_EQ(run(*c.stringValues, 0), (std::vector<std::wstring>{L"", L"x", L"y"}));
    EXPECT_EQ(run(*c.setFlags, 0), (std::vector<std::uint8_t>{0, 1, 1}));
    const auto t = std::make_shared<util::SimpleTexture>(L"t", 1, 1, 1, std::make_unique<std::uint8_t[]>(1));
    c.setTexture(1, 1, t);
    const auto textures = run(*c.textureValues, 1);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], util::detail::emptyTexture());
    EXPECT_EQ(textures[1], t);
    EXPECT_EQ(run(*c.setFlags, 1), (std::vector<std::uint8_t>{0, 1}));
    c.setString(0, L"whole"); // one-element write, flagged
    EXPECT_EQ(run(*c.stringValues, 0)[0], L"whole");
    EXPECT_EQ(run(*c.setFlags, 0), (std::vector<std::uint8_t>{1, 1, 1}));

    // A store into a container sharing a map with another leaves the other unchanged.
    const MaterialContainer shared = c;
    // Kept by value, to show below that the store changes the hash of the written container and
    // not that of its copy.
    const std::uint64_t hash = shared.hash;
    c.setString(0, 1, L"changed");
    EXPECT_EQ(run(*shared.stringValues, 0)[1], L"x");
    EXPECT_EQ(shared.hash, hash);
    EXPECT_NE(c.hash, hash);
    EXPECT_EQ(c.findBlindData(L"none"), nullptr);
}

TEST(MaterialContainerLists, IntMapHashInEitherOrder) {
    util::detail::IntMap first, second;
    const std::int32_t a[1] = {-1};
    const std::int32_t b[2] = {7, 8};
    first.set(2, a, 1);
    first.set(5, b, 2);
    second.set(5, b, 2);
    second.set(2, a, 1);
    // The written-out number pins the hash function as well: a change to it fails here even if
    // both orders still agree with each other.
    EXPECT_EQ(first.getHash(), 0x7066ec4e9eac185eULL);
    EXPECT_EQ(second.getHash(), 0x7066ec4e9eac185eULL);
    EXPECT_EQ(first, second);
}

} // namespace
