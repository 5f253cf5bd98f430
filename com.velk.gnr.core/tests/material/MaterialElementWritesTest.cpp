/*
 * Tests the containers under a material at the level of single elements: the values kept per key
 * and type, and the flags that say which elements were set. Writes are made on a copy of a
 * material's own values, then read back as plain vectors together with the flag mask. The later
 * tests cover what builds on these parts: choosing between two materials by flag, turning colour
 * channels into hex text, and the ordering of doubles.
 */
#include "material/MaterialAttributes.h"

#include "util/HexColor.h"
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using util::Material;
using util::detail::MaterialContainer;

class MaterialElementWrites : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
    // Rows of the key definitions and key indices of the shader are different numberings. The
    // containers are addressed by the index, so a row has to pass through this table first.
    static std::uint64_t key(std::size_t keyDefRow) { return core::builtinShaderKeyIndex()[keyDefRow]; }
    // An empty result means the key has no entry, which differs from an entry whose flags are all
    // 0, such as {0, 0, 0}.
    static std::vector<std::uint8_t> mask(const MaterialContainer& c, std::uint64_t k) {
        std::size_t n = 0;
        const std::uint8_t* m = c.setFlags->find(k, &n);
        return m ? std::vector<std::uint8_t>(m, m + n) : std::vector<std::uint8_t>{};
    }
    template <class T>
    static std::vector<T> values(const util::detail::MaterialMap<std::uint64_t, T>& map, std::uint64_t k) {
        // find() returns the start of the run and writes its length to n; copying the run frees
        // the result from the map's storage.
        std::size_t n = 0;
        const T* v = map.find(k, &n);
        return v ? std::vector<T>(v, v + n) : std::vector<T>{};
    }
};

TEST_F(MaterialElementWrites, DefaultsThenOneElementOfEachType) {
    const Material m;
    const MaterialContainer& defaults = m.getDefaultValues();
    const std::uint64_t ambient = key(7), diffuseMap = key(25);

    MaterialContainer doubles = m.getOwnValues();
    std::size_t n = 0;
    const double* run = defaults.floatValues->find(ambient, &n);
    ASSERT_EQ(n, 3u);
    // Brings the three defaults in as own values without marking them set. The write after it then
    // changes element 1 alone, so the mask reads {0, 1, 0} although all three values are stored.
    doubles.addDefaultItems({ambient}, std::vector<const double*>{run}, {n});
    doubles.setItems({ambient}, {1}, std::vector<double>{0.75});
    EXPECT_EQ(values(*doubles.floatValues, ambient), (std::vector<double>{run[0], 0.75, run[2]}));
    EXPECT_EQ(mask(doubles, ambient), (std::vector<std::uint8_t>{0, 1, 0}));
    // The interned original is untouched (copy on write).
    EXPECT_FALSE(m.getOwnValues().floatValues->contains(ambient));

    const auto texture = std::make_shared<util::SimpleTexture>(L"t.png", 1, 1, 1, std::make_unique<std::uint8_t[]>(1));
    MaterialContainer textures = m.getOwnValues();
    const std::shared_ptr<const util::Texture>* textureRun = defaults.textureValues->find(diffuseMap, &n);
    ASSERT_EQ(n, 2u);
    textures.addDefaultItems({diffuseMap}, std::vector<const std::shared_ptr<const util::Texture>*>{textureRun}, {n});
    textures.setItems({diffuseMap}, {1}, std::vector<std::shared_ptr<const util::Texture>>{texture});
    const auto stored = values(*textures.textureValues, diffuseMap);
    ASSERT_EQ(stored.size(), 2u);
    // The untouched layer still points to the default texture object; filling in defaults shares
    // the pointer and does not clone the texture.
    EXPECT_EQ(stored[0], textureRun[0]);
    EXPECT_EQ(stored[1], texture);
    EXPECT_EQ(mask(textures, diffuseMap), (std::vector<std::uint8_t>{0, 1}));

    // A key without an entry gets its declared count of empty values.
    MaterialContainer strings = m.getOwnValues();
    // No defaults are added first here, so layer 0 is filled with an empty string and its flag
    // stays 0.
    strings.setItems({diffuseMap}, {1}, std::vector<std::wstring>{L"b.png"});
    EXPECT_EQ(values(*strings.stringValues, diffuseMap), (std::vector<std::wstring>{L"", L"b.png"}));
    EXPECT_EQ(mask(strings, diffuseMap), (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(MaterialElementWrites, WritesStayInsideTheKeyRange) {
    const Material m;
    const std::uint64_t ambient = key(7), diffuse = key(8);
    MaterialContainer c = m.getOwnValues();
    c.setItems({diffuse}, {0}, std::vector<double>{0.5});
    // An element at the declared count, or a key the shader lacks, fails; the other key's values
    // are untouched.
    EXPECT_THROW(c.setItems({ambient}, {3}, std::vector<double>{9.0}), std::out_of_range);
    // Key indices run from 0 to the count less one, which makes the count itself the smallest
    // invalid index.
    const std::uint64_t count = c.getContainer().getKeyCount();
    try {
        c.setItems({count}, {0}, std::vector<double>{9.0});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid shader key index");
    }
    const double three[3] = {1, 2, 3};
    // A run of 4 is announced for a key that declares 3, and the array holds just three doubles,
    // so the length has to be refused before the run is read.
    EXPECT_THROW(c.addDefaultItems({ambient}, std::vector<const double*>{three}, {4}), std::out_of_range);
    EXPECT_EQ(values(*c.floatValues, diffuse), (std::vector<double>{0.5, 0.0, 0.0}));
    EXPECT_FALSE(c.floatValues->contains(ambient));

    // A shorter own range is widened before a write beyond it.
    const double one = 0.25;
    // Stores a run of one value for a key that declares three. The write to element 2 then grows
    // it: element 1 appears as 0.0 with flag 0, while elements 0 and 2 are flagged.
    c.setValues(ambient, &one, 1, 1);
    c.setItems({ambient}, {2}, std::vector<double>{0.5});
    EXPECT_EQ(values(*c.floatValues, ambient), (std::vector<double>{0.25, 0.0, 0.5}));
    EXPECT_EQ(mask(c, ambient), (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST_F(MaterialElementWrites, SelectIfSetFollowsTheElementFlag) {
    Material shape, geometry;
    shape.setFloatAt(key(7), 0, 0.1);
    // The result is a reference to one of the two materials, so addresses are compared. Element 0
    // is set in shape; element 1 of the same key is not, and key(8) has no own entry, so both of
    // those fall back to geometry.
    EXPECT_EQ(&shape.selectIfSet(geometry, key(7), 0), &shape);
    EXPECT_EQ(&shape.selectIfSet(geometry, key(7), 1), &geometry);
    EXPECT_EQ(&shape.selectIfSet(geometry, key(8), 0), &geometry);
}

TEST(HexColorTest, LowByteOfTheRoundedChannel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Channels are scaled by 255 and rounded, and the low byte is kept, so values outside 0 to 1
    // wrap instead of being clamped. NaN, infinities and huge values such as 1e300 give 00. In the
    // last row 0.998 * 255 is 254.49, which rounds to 254, or fe.
    const struct {
        double r, g, b;
        const wchar_t* text;
    } cases[] = {
        {1, 0.5, 0, L"#ff8000"},      // rint(127.5) is 128
        {2.0, -1.0, nan, L"#fe0100"}, // 510 mod 256; -255 + 256; NaN
        {inf, -inf, 0.2, L"#000033"}, // infinities; 51
        {1e300, 0.001, 0.998, L"#0000fe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*util::toHexColor(c.r, c.g, c.b), c.text) << c.r << " " << c.g << " " << c.b;
}

TEST(MaterialValueOrder, DoublesAreTotallyOrdered) {
    using V = util::detail::MaterialValue<double>;
    // With plain < NaN would be equivalent to every number, although those numbers differ among
    // themselves, and sorted lookups would break. Here NaN comes after the numbers and is
    // equivalent to itself, and both zeros count as one value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(V::less(0.5, nan));
    EXPECT_TRUE(V::less(-1e308, nan));
    EXPECT_FALSE(V::less(nan, 0.5));
    EXPECT_FALSE(V::less(nan, nan));
    EXPECT_FALSE(V::less(-0.0, 0.0));
    EXPECT_FALSE(V::less(0.0, -0.0));
}

} // namespace
