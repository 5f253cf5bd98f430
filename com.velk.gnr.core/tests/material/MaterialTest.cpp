/*
 * Checks the process-wide table in which equal materials share one entry, then merging, the
 * built-in defaults, bulk reading and the ordering of textures. A material holds handles to
 * entries, and an entry leaves the table with its last holder, except for the built-in ones, which
 * stay. The tests that count entries therefore touch the permanent ones first, note the table
 * size, work inside an inner block and compare the size again after it. Comparing addresses of
 * getOwnValues shows that two materials share an entry, which is more than having equal contents.
 */
#include "util/Material.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"
#include "util/base/MimeTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using util::Material;
using util::Shader;
using util::detail::MaterialContainer;

// Built from a keyless container: the default shader is the built-in one once it is defined.
Shader colourShader() {
    // Keys are numbered in the order they are added, and the tests below use the numbers directly:
    // 0 for diffuseColor, 1 for opacity, 2 for name.
    Shader shader = Shader::intern(util::detail::ShaderContainer(L"Colours"));
    shader.addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    shader.addKey(L"opacity", util::SKT_FLOAT, 1);
    shader.addKey(L"name", util::SKT_STRING, 1);
    return shader;
}

// Makes a new object on each call. Texture values are told apart by object, so a test that needs
// the same texture twice has to keep the pointer.
std::shared_ptr<const util::Texture> someTexture() {
    auto pixels = std::make_unique<std::uint8_t[]>(3);
    return std::make_shared<util::SimpleTexture>(L"t", 1, 1, 3, std::move(pixels));
}

TEST(MaterialInternTest, EqualMaterialsShareOneEntryUntilTheLastHolder) {
    const Shader shader = colourShader();
    // Has to come before the count: made inside the block, this entry would add to the difference
    // and still be there after the block.
    util::detail::defaultMaterialEntry(); // the defaults' entry, made on first use
    const std::size_t before = util::detail::materialTableSize();
    {
        const Material a(shader);
        const Material b(shader);
        EXPECT_EQ(a, b);
        EXPECT_EQ(&a.getOwnValues(), &b.getOwnValues());
        // Two materials, one new entry.
        EXPECT_EQ(util::detail::materialTableSize(), before + 1);
        Material c = a;
        // The size check after the block covers this too: a holder counted once too often here
        // would leave the entry in the table.
        c = c; // self-assignment keeps the entry
        EXPECT_EQ(c, a);
    }
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

// The built-in defaults and the built-in shader's empty container are kept for the whole run:
// materials of the default shader copy and drop handles without adding or erasing entries, also
// from many threads at once.
TEST(MaterialInternTest, DefaultMaterialsShareEntriesKeptForTheRun) {
    // Called for its effect: materials made without a shader take the built-in one only after
    // this.
    util::detail::builtinShader(); // defines the built-in model
    const std::size_t before = util::detail::materialTableSize();
    {
        const Material a;
        const Material b(a);
        EXPECT_EQ(&a.getOwnValues(), &b.getOwnValues());
        EXPECT_EQ(&a.getDefaultValues(), &util::detail::defaultMaterialEntry()->container);
        // Unchanged even while a and b are alive, because both their own empty container and their
        // defaults were in the table already.
        EXPECT_EQ(util::detail::materialTableSize(), before);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each round takes and drops handles to the permanent entries, 40,000 rounds over the
            // four threads. The material a is only read, and it outlives the threads because they
            // are joined inside the block.
            threads.emplace_back([&a] {
                for (int i = 0; i < 10000; ++i) {
                    Material copy(a);
                    copy = Material();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(util::detail::materialTableSize(), before);
    const Material again;
    EXPECT_EQ(again, Material());
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

TEST(MaterialInternTest, ShaderFlagAndSignedZeros) {
    const Shader shader = colourShader();
    MaterialContainer flagged(shader);
    flagged.shaderSet = 1;
    // shaderSet is a plain field, so writing it leaves the stored hash as it was. The hash must be
    // renewed by hand before the container is compared or interned; the setters do this
    // themselves.
    flagged.updateHash();
    const MaterialContainer plain(shader);
    EXPECT_FALSE(flagged == plain);
    // For two unequal containers exactly one direction of the order may hold.
    EXPECT_NE(flagged < plain, plain < flagged);
    Material a(shader), b(shader);
    a.intern(flagged);
    EXPECT_NE(a, b);

    MaterialContainer zero(shader), minusZero(shader);
    // The two zeros compare equal but differ in their bits. The hash has to treat them alike, or
    // equal containers would be filed as two entries.
    const double z = 0.0, mz = -0.0;
    zero.setValues(1, &z, 1, 1);
    minusZero.setValues(1, &mz, 1, 1);
    EXPECT_EQ(zero.hash, minusZero.hash);
    a.intern(zero);
    b.intern(minusZero);
    EXPECT_EQ(a, b);

    // NaN never compares equal: each interning adds an entry, which goes with its holder.
    const std::size_t before = util::detail::materialTableSize();
    MaterialContainer nan(shader);
    const double n = std::nan("");
    nan.setValues(1, &n, 1, 1);
    {
        Material x(shader), y(shader);
        x.intern(nan);
        y.intern(nan);
        EXPECT_NE(x, y);
        // Two entries although one container was interned twice. The empty entry that x and y
        // shared at first is gone, since both holders left it.
        EXPECT_EQ(util::detail::materialTableSize(), before + 2);
    }
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

TEST(MaterialInternTest, MapHashesWrittenOut) {
    util::detail::FloatMap floats;
    const double values[2] = {0.5, -0.0};
    floats.set(3, values, 2);
    // A written-out hash, so a change to the hash function is noticed even where the maps still
    // agree among themselves.
    EXPECT_EQ(floats.getHash(), 0x4747dcb077fded0cULL);

    // A character above U+FFFF counts as two UTF-16 units.
    util::detail::StringMap strings;
    // The last character is one wchar_t where that type has 32 bits and two where it has 16.
    // Counting UTF-16 units gives the same hash on both.
    const std::wstring text = L"a\U00010000";
    strings.set(7, &text, 1);
    EXPECT_EQ(strings.getHash(), 0xdf3b2bfa6746540ULL);

    // A longer write moves the key to a wider range: nothing is cut, nothing written past it.
    const double more[3] = {1, 2, 3};
    floats.set(3, more, 3);
    std::size_t count = 0;
    const double* stored = floats.find(3, &count);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::vector<double>(stored, stored + 3), (std::vector<double>{1, 2, 3}));
    util::detail::FloatMap direct;
    direct.set(3, more, 3);
    // The map that was widened equals one written with three values from the start, so no trace of
    // the earlier two-element run may remain.
    EXPECT_EQ(floats, direct);
}

TEST(MaterialMergeTest, OnlyFlaggedElementsOfAKeyBothHold) {
    const Shader shader = colourShader();
    MaterialContainer baseValues(shader);
    const double white[3] = {1, 1, 1};
    baseValues.setValues(0, white, 3, 1);
    Material base(shader);
    base.intern(baseValues);

    MaterialContainer other(shader);
    const double colour[3] = {0.2, 0.3, 0.4};
    // The last argument is the flag for the whole run. With 0 the three values are stored but do
    // not count as set.
    other.setValues(0, colour, 3, 0);
    // Writes the value that is already there; what changes is the flag of element 1.
    other.setValueAt(0, 1, 0.3); // only element 1 flagged
    const double opacity = 0.5;
    other.setValues(1, &opacity, 1, 1); // a key the base lacks comes whole

    // For key 0 the base has 1, 1, 1 and the other 0.2, 0.3, 0.4 with the flags 0, 1, 0, so the
    // result is 1, 0.3, 1. The unflagged 0.2 and 0.4 are ignored. Key 1 exists only in the other
    // and is taken over with its flag.
    const Material merged = Material::merge(base, other);
    std::size_t count = 0;
    const double* d = merged.getFloats(0, &count);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 0.3);
    EXPECT_EQ(d[2], 1.0);
    EXPECT_EQ(*merged.getFloats(1), 0.5);
    EXPECT_TRUE(merged.getOwnValues().isSet(1, 0));
    EXPECT_EQ(&merged.getDefaultValues(), &base.getDefaultValues());

    // Nothing to merge and the same shader: the base itself.
    const Material same = Material::merge(base, MaterialContainer(shader));
    // The same address shows that the merge handed back the base's entry and did not build an
    // equal one.
    EXPECT_EQ(&same.getOwnValues(), &base.getOwnValues());

    // The other's shader is taken only when it was set explicitly.
    Shader renamed = shader;
    // Renames this copy only; the base keeps the shader named Colours, which the next check relies
    // on.
    renamed.setName(L"Renamed");
    MaterialContainer withShader(renamed);
    // The other has a different shader but shaderSet is still 0, so the base's shader wins.
    EXPECT_EQ(Material::merge(base, withShader).getShader().getName(), L"Colours");
    withShader.shaderSet = 1;
    withShader.updateHash();
    const Material taken = Material::merge(base, withShader);
    EXPECT_EQ(taken.getShader().getName(), L"Renamed");
    // The flag goes along with the shader, so using this result as the other side of a further
    // merge passes the shader on again.
    EXPECT_EQ(taken.getOwnValues().shaderSet, 1);
}

TEST(BuiltinShaderTest, KeysAndDefaults) {
    const Shader& shader = util::detail::builtinShader();
    EXPECT_EQ(shader.getName(), L"QuarnelShader");
    const auto& container = shader.getContainer();
    // Valid indices are 0 to 31, which is why other tests use 32 as the first bad key. The indices
    // checked next fail if a key is inserted before them.
    EXPECT_EQ(container.getKeyCount(), 32u);
    EXPECT_EQ(shader.getKey(L"bumpValue"), 0u);
    EXPECT_EQ(shader.getKey(L"opacityMap.mode"), 22u);
    EXPECT_EQ(shader.getKey(L"bumpMap"), 23u);
    EXPECT_EQ(shader.getKey(L"specularMap"), 31u);
    // An unknown name throws and gives no index. The shader's own name is no key; getValues
    // returns it through a separate argument.
    EXPECT_THROW(shader.getKey(L"shader"), std::invalid_argument);
    const auto& types = *container.getKeyTypes();
    // Each key type is a pair of the value type and the declared number of elements.
    EXPECT_EQ(types[shader.getKey(L"opacity")], (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_FLOAT, 1}));
    EXPECT_EQ(types[shader.getKey(L"colormapTrafo")],
              (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_FLOAT, 5}));
    EXPECT_EQ(types[shader.getKey(L"name")], (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_STRING, 1}));
    EXPECT_EQ(types[shader.getKey(L"diffuseMap")],
              (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_TEXTURE, 2}));

    // A fresh material reads the defaults through its second handle.
    const Material m(shader);
    // The material stores nothing itself, so all values read from it below come from the defaults.
    EXPECT_FALSE(m.getOwnValues().hasValues());
    // Turns a key name into its values. A misspelt name throws in getKey, while a known key
    // without floats gives an empty vector.
    const auto floats = [&m, &shader](const wchar_t* key) {
        std::size_t count = 0;
        const double* v = m.getFloats(shader.getKey(key), &count);
        return v ? std::vector<double>(v, v + count) : std::vector<double>{};
    };
    EXPECT_EQ(floats(L"opacity"), (std::vector<double>{1.0}));
    EXPECT_EQ(floats(L"bumpValue"), (std::vector<double>{1.0}));
    EXPECT_EQ(floats(L"metallic"), (std::vector<double>{0.0}));
    EXPECT_EQ(floats(L"opacityMap.cutoff"), (std::vector<double>{0.5}));
    EXPECT_EQ(floats(L"diffuseColor"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(floats(L"ambientColor"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(floats(L"colormapTrafo"), (std::vector<double>{1, 1, 0, 0, 0}));
    EXPECT_EQ(floats(L"specularmapTrafo"), (std::vector<double>{1, 1, 0, 0, 0}));
    EXPECT_EQ(*m.getStrings(shader.getKey(L"name")), L"QuarnelMaterial");
    EXPECT_EQ(*m.getStrings(shader.getKey(L"opacityMap.mode")), L"blend");
    std::size_t count = 0;
    const auto* maps = m.getTextures(shader.getKey(L"diffuseMap"), &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(maps[0], util::detail::emptyTexture());
    EXPECT_FALSE(maps[1]->isValid());
    // The empty texture is not valid, yet its data pointer is not null; only the size of 0 tells
    // that there are no pixels. A null check alone does not show this.
    ASSERT_NE(maps[1]->getData(), nullptr);
    EXPECT_EQ(maps[1]->getData()->size, 0u);
    // The names of a texture key are stored as strings under the same index, one for each texture.
    const auto* names = m.getStrings(shader.getKey(L"diffuseMap"), &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(names[1], L"");
    // Every default counts as set in the defaults container.
    EXPECT_TRUE(m.getDefaultValues().isSet(shader.getKey(L"colormapTrafo"), 4));

    // The UV sets name their textures.
    EXPECT_EQ(util::BuiltinMaterialKeys::UV_SET_TEXTURES[2].slot, util::BuiltinMaterialKeys::DIFFUSE_MAP);
    EXPECT_EQ(util::BuiltinMaterialKeys::UV_SET_TEXTURES[2].element, 1u);
    EXPECT_EQ(util::BuiltinMaterialKeys::UV_SET_TEXTURES[9].slot, util::BuiltinMaterialKeys::METALLIC_MAP);
}

TEST(MaterialValuesTest, BulkReadersAndExplicitKeys) {
    const Shader& shader = util::detail::builtinShader();
    const std::uint64_t opacity = shader.getKey(L"opacity");
    const std::uint64_t diffuse = shader.getKey(L"diffuseColor");
    const std::uint64_t name = shader.getKey(L"name");
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");

    Material m(shader);
    // Sets texture and name of element 1 only, so the calls below meet one key with one explicit
    // and one default element.
    m.setValue(diffuseMap, 1, someTexture(), L"dirt.png");

    std::vector<const double*> floats, floatElements;
    std::vector<std::wstring> strings, stringElements;
    std::wstring shaderName;
    // Results come in the order of the requests, one for each. Key 100 and element 5 of a
    // three-element key do not exist and give null pointers where the setters would throw, so
    // callers must check each pointer.
    m.getValues({opacity, 100}, {{diffuse, 1}, {diffuse, 2}, {diffuse, 5}}, {name}, {{diffuseMap, 0}, {diffuseMap, 1}},
                floats, floatElements, strings, stringElements, shaderName);
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(*floats[0], 1.0);
    EXPECT_EQ(floats[1], nullptr);
    ASSERT_EQ(floatElements.size(), 3u);
    EXPECT_EQ(*floatElements[0], 1.0);
    EXPECT_EQ(*floatElements[1], 1.0);
    EXPECT_EQ(floatElements[2], nullptr);
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"QuarnelMaterial"}));
    EXPECT_EQ(stringElements, (std::vector<std::wstring>{L"", L"dirt.png"}));
    EXPECT_EQ(shaderName, L"QuarnelShader");

    std::vector<std::size_t> fp, fep, sp, sep;
    // Starts as true, so the false expected below proves that the call wrote it.
    bool shaderSet = true;
    m.getExplicitlySetKeys({opacity}, {{diffuse, 0}}, {name}, {{diffuseMap, 0}, {diffuseMap, 1}}, fp, fep, sp, sep,
                           shaderSet);
    EXPECT_TRUE(fp.empty());
    EXPECT_TRUE(fep.empty());
    EXPECT_TRUE(sp.empty());
    // The results are positions in the request lists, not key indices: 1 means the second pair
    // asked for, element 1 of the diffuse map. The other lists stay empty, because values read
    // from the defaults do not count as set.
    EXPECT_EQ(sep, (std::vector<std::size_t>{1}));
    EXPECT_FALSE(shaderSet);
}

TEST(MaterialValuesTest, SetValueAndClearTexture) {
    const Shader& shader = util::detail::builtinShader();
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");
    Material m(shader);
    const auto texture = someTexture();
    // Writes element 0 of a two-element key. Element 1 is filled from the defaults and stays
    // unflagged, as the checks below show.
    m.setValue(diffuseMap, 0, texture, L"colour.png");
    EXPECT_EQ(m.getTexture(diffuseMap, 0), texture);
    EXPECT_EQ(m.getTexture(diffuseMap, 1), util::detail::emptyTexture()); // taken from the defaults
    EXPECT_TRUE(m.getOwnValues().isSet(diffuseMap, 0));
    EXPECT_FALSE(m.getOwnValues().isSet(diffuseMap, 1));

    // Clearing resets the texture and its name together.
    m.clearTexture(diffuseMap, 0);
    EXPECT_EQ(m.getTexture(diffuseMap, 0), util::detail::emptyTexture());
    EXPECT_EQ(m.getStrings(diffuseMap)[0], L"");

    // The same edit twice lands on the same entry.
    Material again(shader);
    again.setValue(diffuseMap, 0, texture, L"colour.png");
    again.clearTexture(diffuseMap, 0);
    EXPECT_EQ(again, m);

    const Material before = m;
    // A bad key and a bad element give different exception types, and in both cases m has to keep
    // its entry.
    EXPECT_THROW(m.setValue(32, 0, texture, L"x"), std::invalid_argument);
    EXPECT_THROW(m.setValue(diffuseMap, 2, texture, L"x"), std::out_of_range);
    EXPECT_EQ(m, before);
}

// Texture values order by name, so containers holding textures sort alike on every run; distinct
// textures of one name stay distinct.
TEST(MaterialValuesTest, TexturesOrderByNameNotByAddress) {
    using TextureValue = util::detail::MaterialValue<std::shared_ptr<const util::Texture>>;
    const auto make = [](const wchar_t* name) -> std::shared_ptr<const util::Texture> {
        return std::make_shared<util::SimpleTexture>(name, 1, 1, 3, std::make_unique<std::uint8_t[]>(3));
    };
    for (int round = 0; round < 2; ++round) {
        // Allocated in both orders, so the addresses disagree with the names in one round.
        std::shared_ptr<const util::Texture> a, b;
        if (round == 0) {
            a = make(L"a.png");
            b = make(L"b.png");
        } else {
            b = make(L"b.png");
            a = make(L"a.png");
        }
        EXPECT_TRUE(TextureValue::less(a, b));
        EXPECT_FALSE(TextureValue::less(b, a));
    }
    const auto first = make(L"same.png");
    const auto second = make(L"same.png");
    // The hash follows the name, so two objects of one name collide by design and only less and
    // equality tell them apart.
    EXPECT_EQ(TextureValue::hash(first), TextureValue::hash(second));
    // Exactly one direction must hold, or a sorted container would take the two objects for the
    // same value. Which direction it is stays open, so the test asks only that the answers differ.
    EXPECT_NE(TextureValue::less(first, second), TextureValue::less(second, first));
    EXPECT_FALSE(TextureValue::less(first, first));
    // Null sorts before a texture and hashes to 0, so both functions have to accept it.
    EXPECT_TRUE(TextureValue::less(nullptr, first));
    EXPECT_FALSE(TextureValue::less(first, nullptr));
    EXPECT_EQ(TextureValue::hash(nullptr), 0u);
}

// Materials of distinct textures of one name (each shape loading its own copy without a cache)
// keep one hash, for the order, but are filed under different intern keys, so that interning
// thousands of them does not walk one bucket; one texture object gives one key and one entry.
TEST(MaterialValuesTest, DistinctTexturesOfOneNameTakeDifferentInternKeys) {
    const Shader& shader = util::detail::builtinShader();
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");
    const auto make = [] {
        return std::make_shared<util::SimpleTexture>(L"facade.jpg", 1, 1, 3, std::make_unique<std::uint8_t[]>(3));
    };
    // a and b hold this one object, while c gets another object with the same name and size.
    const std::shared_ptr<const util::Texture> shared = make();
    MaterialContainer a(shader), b(shader), c(shader);
    a.setValues(diffuseMap, &shared, 1, 1);
    b.setValues(diffuseMap, &shared, 1, 1);
    const std::shared_ptr<const util::Texture> other = make();
    c.setValues(diffuseMap, &other, 1, 1);
    // Equal hashes with different intern keys: the hash sees the name, the intern key also tells
    // the texture objects apart.
    EXPECT_EQ(a.getHash(), c.getHash());
    EXPECT_NE(a.getInternKey(), c.getInternKey());
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.getInternKey(), b.getInternKey());
    EXPECT_TRUE(a == b);
    MaterialContainer plain(shader), plainToo(shader);
    // Without textures the intern key depends on contents alone, so two separately built
    // containers agree.
    EXPECT_EQ(plain.getInternKey(), plainToo.getInternKey());

    const std::size_t before = util::detail::materialTableSize();
    {
        std::vector<Material> materials;
        std::vector<std::shared_ptr<const util::Texture>> textures;
        for (int i = 0; i < 2000; ++i) {
            Material m(shader);
            textures.push_back(make());
            m.setValue(diffuseMap, 0, textures.back(), L"facade.jpg");
            materials.push_back(m);
            // A second material with the same texture object has to land on the entry just made,
            // so each round adds one entry and not two.
            Material same(shader);
            same.setValue(diffuseMap, 0, textures.back(), L"facade.jpg");
            EXPECT_EQ(same, materials.back());
        }
        // The vector still holds all 2000 materials here. The empty container that each material
        // starts from is a permanent entry and does not add to the count.
        EXPECT_EQ(util::detail::materialTableSize(), before + 2000);
    }
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

TEST(MaterialValuesTest, ExtensionForMimeType) {
    EXPECT_EQ(util::getExtensionForMimeType(L"image/png"), ".png");
    EXPECT_EQ(util::getExtensionForMimeType(L"image/vnd-ms.dds"), ".dds");
    // The lookup is case-sensitive, and a type it does not know gives .unknown instead of an
    // error.
    EXPECT_EQ(util::getExtensionForMimeType(L"image/PNG"), ".unknown");
}

TEST(MaterialInternConcurrency, ThreadsInternAndReleaseEqualMaterials) {
    const Shader& shader = util::detail::builtinShader();
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");
    const Material reference(shader);
    // Taken while the reference is alive and before the threads start, so that the final count
    // shows whether they left entries behind or removed one too many.
    const std::size_t before = util::detail::materialTableSize();
    std::vector<std::thread> threads;
    // The threads only count mismatches; the check itself is made once in the main thread after
    // they are joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Material m(shader);
                if (!(m == reference))
                    ++wrong;
                // Alternates between elements 0 and 1, so all eight threads keep making and
                // dropping the same few entries. One thread may thus look up an entry at the
                // moment another releases its last holder.
                m.clearTexture(diffuseMap, static_cast<std::size_t>(i % 2));
                Material copy = m;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

} // namespace
