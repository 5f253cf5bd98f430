/*
 * Checks how a material is turned into a flat list of texts that alternates attribute name and
 * value. With the onlySet flag the list holds what the own values mark as set; without it, the
 * list holds each of the 82 attributes with its default or own value. Common texts are shared
 * objects, so several checks compare pointers instead of characters. A list made with onlySet can
 * be fed back through the setters and gives an equal material, which the round-trip test relies
 * on.
 */
#include "material/MaterialListing.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "values/StringToFloat.h"

#include "gnrtest/StubMaterial.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MaterialUtils.h"
#include "util/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

class MaterialListing : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }

    static Pairs pairs(const util::Material& m, bool onlySet) {
        // The list starts with a leftover entry on purpose. If toSRLAttributes() appended instead
        // of replacing the content, the size would be odd and the check below would fail.
        std::vector<std::shared_ptr<const std::wstring>> out{std::make_shared<const std::wstring>(L"stale")};
        m.toSRLAttributes(onlySet, out);
        EXPECT_EQ(out.size() % 2, 0u);
        Pairs p;
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            p.emplace_back(*out[i], *out[i + 1]);
        return p;
    }

    static void setFloat(util::Material& m, const std::wstring& name, double value) {
        const core::MaterialFloatSetter* setter = core::findMaterialFloatSetter(L"material." + name);
        // In a helper an ASSERT leaves just the helper, which is enough to keep the null setter
        // from being called; the test itself goes on and reports the name.
        ASSERT_NE(setter, nullptr) << name;
        (*setter)(m, value);
    }
    static void setString(util::Material& m, const std::wstring& name, const std::wstring& value) {
        const core::MaterialStringSetter* setter = core::findMaterialStringSetter(L"material." + name);
        ASSERT_NE(setter, nullptr) << name;
        (*setter)(m, value);
    }
    static std::uint64_t keyOf(util::BuiltinMaterialKeys::Slot key) {
        // Two steps lead to the key index: the slot gives its row in the key definitions, and the
        // row gives the index within the shader.
        return core::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(key)];
    }
};

TEST_F(MaterialListing, TheDefaultMaterialListsEveryAttributeAndSharesItsTexts) {
    const util::Material m;
    EXPECT_TRUE(pairs(m, true).empty());

    std::vector<std::shared_ptr<const std::wstring>> out;
    m.toSRLAttributes(false, out);
    // 7 floats, 62 elements of lists, 2 strings, 10 maps and the shader name make 82 attributes,
    // with two texts for each.
    ASSERT_EQ(out.size(), 2u * 82);
    const Pairs all = pairs(m, false);
    EXPECT_EQ(all.front(), (std::pair<std::wstring, std::wstring>{L"bumpValue", L"1"}));
    EXPECT_EQ(all[7].first, L"ambient.b"); // the 7 floats, then the 62 elements
    EXPECT_EQ(all[69].first, L"name");
    EXPECT_EQ(all[70].first, L"opacitymap.mode");
    EXPECT_EQ(all[71].first, L"bumpmap");
    EXPECT_EQ(all.back(), (std::pair<std::wstring, std::wstring>{L"shader", L"QuarnelShader"}));
    const auto valueOf = [&all](const std::wstring& name) {
        for (const auto& [n, v] : all) {
            if (n == name)
                return v;
        }
        // A marker that cannot be mistaken for an attribute whose value is empty, such as
        // colormap.
        return std::wstring(L"<absent>");
    };
    EXPECT_EQ(valueOf(L"color.r"), L"1");
    EXPECT_EQ(valueOf(L"opacitymap.cutoff"), L"0.5");
    EXPECT_EQ(valueOf(L"name"), L"QuarnelMaterial");
    EXPECT_EQ(valueOf(L"opacitymap.mode"), L"blend");
    EXPECT_EQ(valueOf(L"colormap"), L"");
    // color.a can be written but is not listed under that name; its value appears as opacity, as
    // the cases of the next test show.
    EXPECT_EQ(valueOf(L"color.a"), L"<absent>");

    const core::MaterialAttributeLists& lists = core::materialAttributeLists();
    // These comparisons are on the shared pointers: the listing reuses the prepared texts and does
    // not make equal new ones.
    EXPECT_EQ(out[0], lists.floats[0].name);
    EXPECT_EQ(out[1], lists.oneText);
    EXPECT_EQ(out[3], lists.zeroText); // metallic
    EXPECT_EQ(out[out.size() - 2], lists.shaderText);
    // The attributes ahead of colormap are the 7 floats, 62 elements, 2 strings and bumpmap, 72 in
    // all. Its name is therefore at 144 and its value at 145.
    const std::size_t colormap = 2 * (7 + 62 + 2 + 1);
    EXPECT_EQ(*out[colormap], L"colormap");
    EXPECT_EQ(out[colormap + 1], lists.emptyText);
}

TEST_F(MaterialListing, OnlySetListsWhatTheOwnValuesMark) {
    struct Case {
        const char* what;
        std::function<void(util::Material&)> edit;
        // Given in the order of the listing, not of the writes: the last case sets mode, name and
        // opacity and gets opacity, name and mode back.
        Pairs expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"one element", [](util::Material& m) { setFloat(m, L"color.g", 0.25); }, {{L"color.g", L"0.25"}}},
        {"whole list",
         [](util::Material& m) {
             // The values are passed as r, g, b, but the elements are listed by name, so the
             // expected pairs run b, g, r.
             m.setFloatArray(keyOf(util::BuiltinMaterialKeys::DIFFUSE_COLOR), {0.5, 0.25, 2});
         },
         {{L"color.b", L"2"}, {L"color.g", L"0.25"}, {L"color.r", L"0.5"}}},
        {"color.a is opacity", [](util::Material& m) { setFloat(m, L"color.a", 0.75); }, {{L"opacity", L"0.75"}}},
        {"shader renamed", [](util::Material& m) { setString(m, L"shader", L"MyShader"); }, {{L"shader", L"MyShader"}}},
        {"negative zero and NaN",
         [nan](util::Material& m) {
             // Metallic is 0 by default, yet it is listed, because the flag counts and not a
             // difference from the default. The text drops the sign of the zero.
             setFloat(m, L"metallic", -0.0);
             setFloat(m, L"roughness", nan);
         },
         {{L"metallic", L"0"}, {L"roughness", L"nan"}}},
        {"strings and one",
         [](util::Material& m) {
             setString(m, L"opacitymap.mode", L"mask");
             // An empty name is still a set value and has to be listed.
             setString(m, L"name", L"");
             setFloat(m, L"opacity", 1.0);
         },
         {{L"opacity", L"1"}, {L"name", L""}, {L"opacitymap.mode", L"mask"}}},
    };
    for (const Case& c : cases) {
        util::Material m;
        c.edit(m);
        EXPECT_EQ(pairs(m, true), c.expected) << c.what;
    }
}

TEST_F(MaterialListing, ValueTexts) {
    const core::MaterialAttributeLists& lists = core::materialAttributeLists();
    // Zero, negative zero and one return the prepared text objects, so these three compare
    // pointers; the other values compare characters.
    EXPECT_EQ(core::materialValueText(0.0), lists.zeroText);
    EXPECT_EQ(core::materialValueText(-0.0), lists.zeroText);
    EXPECT_EQ(core::materialValueText(1.0), lists.oneText);
    EXPECT_EQ(*core::materialValueText(std::nan("")), L"nan");
    EXPECT_EQ(*core::materialValueText(0.015625), L"0.015625");
    EXPECT_EQ(*core::materialValueText(-3), L"-3");
}

TEST_F(MaterialListing, ReappliedOnlySetListGivesTheSameContainer) {
    util::Material m;
    // The numbers here are exact in binary and have short decimal forms (0.015625 is 1/64), so
    // going to text and back loses nothing and the containers can be compared for equality.
    setFloat(m, L"color.g", 0.015625);
    setFloat(m, L"ambient.b", -12.5);
    setFloat(m, L"opacity", 0.375);
    setFloat(m, L"colormap.su", 3.0);
    setString(m, L"opacitymap.mode", L"opaque");
    setString(m, L"name", L"brick");
    setString(m, L"shader", L"Other");
    const Pairs listed = pairs(m, true);
    ASSERT_EQ(listed.size(), 7u);

    util::Material again;
    for (const auto& [name, value] : listed) {
        // The listing leaves out the "material." prefix and does not give a type, so the prefix is
        // put back and the kind of setter found decides whether the text is parsed as a number.
        if (core::findMaterialFloatSetter(L"material." + name) != nullptr)
            setFloat(again, name, GC::stringToFloat(value));
        else
            setString(again, name, value);
    }
    EXPECT_EQ(again, m);
    // Equal own values are interned: both materials refer to one container, hence the comparison
    // of addresses.
    EXPECT_EQ(&again.getOwnValues(), &m.getOwnValues());
}

TEST_F(MaterialListing, ExtensionMaterialsAsPlainStrings) {
    gnrx::MaterialBuilder builder;
    builder.setFloat(L"opacity", 0.5);
    builder.setString(L"name", L"glass");
    const std::shared_ptr<gnrx::Material> material = builder.createShared();
    EXPECT_EQ(gnrx::MaterialUtils::getMaterialAsSRLStrings(*material, true),
              (std::vector<std::wstring>{L"opacity", L"0.5", L"name", L"glass"}));
    const std::vector<std::wstring> all = gnrx::MaterialUtils::getMaterialAsSRLStrings(*material, false);
    ASSERT_EQ(all.size(), 164u);
    // opacity is the third float, so its name is at 2 * 2 = 4 and its value follows.
    EXPECT_EQ(all[4], L"opacity");
    EXPECT_EQ(all[5], L"0.5");
    // The stub is a gnrx::Material without a core material behind it, and the listing refuses it.
    EXPECT_THROW(gnrx::MaterialUtils::getMaterialAsSRLStrings(gnrtest::StubMaterial(), true), std::invalid_argument);
}

} // namespace
