/*
 * Checks that edits of material attributes, given as lists of names and values, end up in the
 * right stored values, set flags and messages, and that the per-processor cache hands back earlier
 * results. Tests edit the material of the top shape through the processor, then read its value
 * container by key. Several compare container addresses, because materials with equal content are
 * expected to share one pooled container. Since edits build on the material already there, tests
 * put back a saved copy before repeating one.
 */
#include "BuiltinTestSupport.h"

#include "builtins/MaterialEdits.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialSetCache.h"
#include "operations/material/MaterialAttributeEdits.h"

#include "util/MaterialContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using builtintest::narrow;
using builtintest::str;

namespace {

// Turns a row of the key definition table into the key under which containers store values. Tests
// name rows by number, such as 8 for the diffuse colour and 2 for opacity, so reordering that
// table changes what they read.
std::uint64_t keyOf(std::size_t keyDefRow) {
    return core::builtinShaderKeyIndex()[keyDefRow];
}

// Copies the entry out, so that one vector comparison checks both length and content. A missing
// key gives an empty vector and cannot be told apart from an entry of length zero.
template <class T> std::vector<T> valuesOf(const util::detail::MaterialMap<std::uint64_t, T>& map, std::uint64_t k) {
    std::size_t n = 0;
    const T* v = map.find(k, &n);
    return v ? std::vector<T>(v, v + n) : std::vector<T>{};
}

// Returns one flag per element: 1 where an edit wrote the element, 0 where it still holds its
// default.
std::vector<std::uint8_t> maskOf(const util::Material& m, std::uint64_t k) {
    return valuesOf(*m.getOwnValues().setFlags, k);
}

class MaterialAttributeEdits : public ::testing::Test {
protected:
    // Also called directly by a test to start over: it replaces the fixture, so references taken
    // from the old processor must not be used afterwards.
    void SetUp() override {
        core::defineBuiltinShader();
        mFixture = std::make_unique<builtintest::ProcessorFixture>();
    }
    srb::Processor& processor() { return mFixture->processor(); }
    // Looks up the top shape on each call and returns a reference into it, so assigning to the
    // result replaces the shape's material.
    util::Material& material() { return processor().topShape()->material; }
    std::vector<std::wstring> messages() const { return mFixture->messages(); }

    std::unique_ptr<builtintest::ProcessorFixture> mFixture;
};

TEST_F(MaterialAttributeEdits, PairListsAsOneWrite) {
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    const std::uint64_t diffuse = keyOf(8), opacity = keyOf(2), diffuseMap = keyOf(25);
    struct Case {
        const char* what;
        Pairs pairs;
        std::vector<std::wstring> messages;
        std::function<void(srb::Processor&, const util::Material&)> check;
    };
    const Case cases[] = {
        {"one element of a colour",
         {{L"color.g", L"0.25"}},
         {},
         [&](srb::Processor&, const util::Material& m) {
             // Only green was written. Red and blue keep their default of 1, and the mask {0, 1,
             // 0} tells a written element from a default one.
             EXPECT_EQ(valuesOf(*m.getOwnValues().floatValues, diffuse), (std::vector<double>{1, 0.25, 1}));
             EXPECT_EQ(maskOf(m, diffuse), (std::vector<std::uint8_t>{0, 1, 0}));
         }},
        {"colour and dirt map layers",
         {{L"colormap", L"builtin:uvtest.png"}, {L"dirtmap", L"builtin:unknownasset.png"}},
         {},
         [&](srb::Processor& p, const util::Material& m) {
             const auto textures = valuesOf(*m.getOwnValues().textureValues, diffuseMap);
             ASSERT_EQ(textures.size(), 2u);
             // Rules out the empty texture first; otherwise the next comparison could pass with
             // both sides empty.
             EXPECT_NE(textures[0], util::detail::emptyTexture());
             EXPECT_EQ(textures[0], p.getTextureData(L"builtin:uvtest.png"));
             EXPECT_EQ(textures[1], p.getTextureData(L"builtin:unknownasset.png"));
             // The given text is kept beside the texture, in the same slot: 0 for the colour map,
             // 1 for the dirt map.
             EXPECT_EQ(valuesOf(*m.getOwnValues().stringValues, diffuseMap),
                       (std::vector<std::wstring>{L"builtin:uvtest.png", L"builtin:unknownasset.png"}));
             EXPECT_EQ(maskOf(m, diffuseMap), (std::vector<std::uint8_t>{1, 1}));
         }},
        {"the later pair wins",
         {{L"color.r", L"0.1"}, {L"opacity", L"0.6"}, {L"color.r", L"0.2"}, {L"color.a", L"0.3"}},
         {},
         [&](srb::Processor&, const util::Material& m) {
             // Pairs apply in list order, so 0.2 replaces 0.1. The name color.a writes the same
             // key as opacity, so its 0.3 replaces the earlier 0.6; the next case swaps the two
             // and gets 0.6.
             EXPECT_EQ(m.color_r(), 0.2);
             EXPECT_EQ(*m.findFloat(opacity), 0.3);
         }},
        {"opacity after color.a",
         {{L"color.a", L"0.3"}, {L"opacity", L"0.6"}},
         {},
         [&](srb::Processor&, const util::Material& m) { EXPECT_EQ(*m.findFloat(opacity), 0.6); }},
        {"an illegal opacity map mode skips only its pair",
         {{L"opacitymap.mode", L"Mask"}, {L"name", L"brick"}},
         {L"Can not set material attribute opacitymap.mode to 'Mask' (illegal value)"},
         [&](srb::Processor&, const util::Material& m) {
             // The mode keeps its default, and the name pair after the refused one is still
             // applied, so an illegal value does not end the list.
             EXPECT_EQ(*m.findString(keyOf(22)), L"blend");
             EXPECT_EQ(*m.findString(keyOf(21)), L"brick");
         }},
        {"a legal mode",
         {{L"opacitymap.mode", L"mask"}},
         {},
         [&](srb::Processor&, const util::Material& m) { EXPECT_EQ(*m.findString(keyOf(22)), L"mask"); }},
        {"a full name is unknown",
         {{L"material.color.r", L"0.5"}, {L"color.b", L"x"}},
         {L"Material attribute (material.)material.color.r unknown, ignoring."},
         [&](srb::Processor&, const util::Material& m) {
             // List names come without the "material." prefix. The message puts it in front again,
             // which is why it appears twice, and the red default of 1 stays.
             EXPECT_EQ(m.color_r(), 1.0);
             EXPECT_TRUE(std::isnan(m.color_b())); // not a number: stored silently
         }},
        {"the shader last",
         {{L"shader", L"MyShader"}, {L"name", L"n"}, {L"metallic", L"0.5"}},
         {},
         [&](srb::Processor&, const util::Material& m) {
             // The shader pair stands first in the list, yet name and metallic must both survive:
             // choosing a shader may not drop values given in the same write.
             EXPECT_EQ(m.getShader().getName(), L"MyShader");
             EXPECT_EQ(m.getOwnValues().shaderSet, 1);
             EXPECT_EQ(*m.findString(keyOf(21)), L"n");
             EXPECT_EQ(*m.findFloat(keyOf(1)), 0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives every case a new processor, so neither the material, the messages nor cached edits
        // carry over from the case before.
        SetUp();
        srb::Processor& p = processor();
        std::vector<GC::RuleString> names, values;
        for (const auto& [n, v] : c.pairs) {
            names.push_back(str(n));
            values.push_back(str(v));
        }
        core::applyMaterialAttributes(p, names, values);
        const auto got = messages();
        // Has to be fatal: the loop below runs over the received messages and indexes the expected
        // ones with the same counter.
        ASSERT_EQ(got.size(), c.messages.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The illegal value is an error, the unknown name a warning.
            EXPECT_EQ(p.out().record.srlErrors[i]->level, c.messages[i].rfind(L"Can not", 0) == 0 ? 0 : 1);
            // Compares only the end of the message, since other text may precede it. The length
            // test comes first because the unsigned subtraction would wrap round for a shorter
            // message.
            EXPECT_TRUE(got[i].size() >= c.messages[i].size() &&
                        got[i].compare(got[i].size() - c.messages[i].size(), std::wstring::npos, c.messages[i]) == 0)
                << narrow(got[i]);
        }
        c.check(p, material());
    }

    // Empty lists must leave the material equal to what it was and report nothing.
    SetUp();
    const util::Material before = material();
    core::applyMaterialAttributes(processor(), {}, {});
    EXPECT_EQ(material(), before);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialAttributeEdits, ReappliedOnlySetListingGivesTheSameContainer) {
    srb::Processor& p = processor();
    const util::Material fresh = material();
    // The fractions are exact in binary (0.015625 is 1/64, 0.375 is 3/8), so parsing them
    // introduces no rounding that could hide a difference after the round trip.
    core::applyMaterialAttributes(p,
                                  {str(L"color.g"), str(L"ambient.b"), str(L"opacity"), str(L"colormap.su"),
                                   str(L"opacitymap.mode"), str(L"name"), str(L"shader"), str(L"metallic")},
                                  {str(L"0.015625"), str(L"-12.5"), str(L"0.375"), str(L"3"), str(L"opaque"),
                                   str(L"brick"), str(L"Other"), str(L"-0.0")});
    const util::Material edited = material();
    std::vector<std::shared_ptr<const std::wstring>> listed;
    // The listing alternates name and value, hence the even length and the step of two below.
    edited.toSRLAttributes(true, listed);
    ASSERT_EQ(listed.size() % 2, 0u);
    std::vector<GC::RuleString> names, values;
    for (std::size_t i = 0; i < listed.size(); i += 2) {
        names.push_back(listed[i]);
        values.push_back(listed[i + 1]);
    }
    // Eight pairs went in and eight must come out: attributes left at their defaults are not
    // listed.
    EXPECT_EQ(names.size(), 8u);
    // Without going back to the fresh material, the second write would start from the edited one
    // and could match without doing anything.
    material() = fresh;
    core::applyMaterialAttributes(p, names, values);
    // Compares addresses, which is stricter than equal values: the re-applied listing must lead to
    // the very same pooled container.
    EXPECT_EQ(&material().getOwnValues(), &edited.getOwnValues());
    EXPECT_TRUE(messages().empty());
}

TEST_F(MaterialAttributeEdits, StringAttributeByFullName) {
    srb::Processor& p = processor();
    const util::Material before = material();
    // Two refusals that must change nothing: a full name whose attribute is a number, and a string
    // attribute without its prefix.
    EXPECT_FALSE(p.setMaterialStringAttribute(L"material.color.r", L"0.5"));
    EXPECT_FALSE(p.setMaterialStringAttribute(L"colormap", L"a.png"));
    EXPECT_EQ(material(), before);

    EXPECT_TRUE(p.setMaterialStringAttribute(L"material.colormap", L""));
    const std::uint64_t diffuseMap = keyOf(25);
    const auto textures = valuesOf(*material().getOwnValues().textureValues, diffuseMap);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], p.getTextureData(L""));
    EXPECT_EQ(valuesOf(*material().getOwnValues().stringValues, diffuseMap), (std::vector<std::wstring>{L"", L""}));
    // Both layers have a slot, but only the colour map was written, so the dirt map's flag stays
    // 0.
    EXPECT_EQ(maskOf(material(), diffuseMap), (std::vector<std::uint8_t>{1, 0}));

    EXPECT_TRUE(p.setMaterialStringAttribute(L"material.name", L"brick"));
    EXPECT_EQ(*material().findString(keyOf(21)), L"brick");
    // Here an illegal mode throws, whereas the pair list records an error and carries on with the
    // next pair.
    EXPECT_THROW(p.setMaterialStringAttribute(L"material.opacitymap.mode", L"x"), std::runtime_error);
}

TEST_F(MaterialAttributeEdits, EditCacheThroughTheProcessor) {
    srb::Processor& p = processor();
    const util::Material base = material();
    core::MaterialSetCache& cache = srb::materialSetCacheOf(p);
    EXPECT_EQ(&srb::materialSetCacheOf(p), &cache); // made once per run cache

    // A colour twice: the second comes from the list cache, the same pooled container.
    p.setMaterialColor({1, 0, 0});
    const util::Material red = material();
    material() = base;
    p.setMaterialColor({1, 0, 0});
    EXPECT_EQ(&material().getOwnValues(), &red.getOwnValues());
    // Two calls with the same starting material and colour leave a single entry.
    EXPECT_EQ(cache.listEdits.size(), 1u);

    // A NaN opacity is its own entry, never the 0.5 result.
    material() = base;
    p.setMaterialOpacity(0.5);
    material() = base;
    // NaN compares false with every number, so a key ordered by plain "less than" would take it
    // for equal to 0.5 and return that result.
    p.setMaterialOpacity(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(*material().findFloat(keyOf(2))));
    EXPECT_EQ(cache.floatEdits.size(), 2u);

    // Pair lists joined without a separator would be one key.
    material() = base;
    // This call takes one list with names and values alternating, unlike applyMaterialAttributes
    // with its two parallel lists.
    p.setMaterialAttributes({str(L"color.r"), str(L"0.5")});
    EXPECT_EQ(material().color_r(), 0.5);
    material() = base;
    // Joined, "color.r" with "0.5" and "color.r0" with ".5" both read "color.r0.5". A shared key
    // would return the red of 0.5 here instead of the default 1.
    p.setMaterialAttributes({str(L"color.r0"), str(L".5")});
    EXPECT_EQ(material().color_r(), 1.0);
    // The list whose only name is unknown gets an entry too, although it changes nothing; the
    // repeat below depends on that.
    EXPECT_EQ(cache.pairListEdits.size(), 2u);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(L"Material attribute (material.)color.r0 unknown, ignoring."), std::wstring::npos);
    // An identical later call is a hit and does not warn again.
    material() = base;
    p.setMaterialAttributes({str(L"color.r0"), str(L".5")});
    EXPECT_EQ(messages().size(), 1u);
}

} // namespace
