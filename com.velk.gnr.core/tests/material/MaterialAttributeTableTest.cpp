/*
 * Checks the core attribute table against the materials it writes to. A row of
 * MATERIAL_ATTRIBUTE_DEFS leads to a shader key through keyDef, an index into
 * builtinShaderKeyIndex(), and to an element in that key's array. Setters are found by full name,
 * such as material.color.r, while attribute lookups take the name without the prefix. After a
 * setter has run, footprint() collects what the material holds differently from its defaults, so a
 * stray write to a neighbouring element is found. Other tests pin the table sizes, the sorted
 * listings and the accepted string values.
 */
#include "material/MaterialAttributes.h"

#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using util::Material;
using util::detail::MaterialContainer;

class MaterialAttributeTable : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }

    static std::uint64_t keyOf(std::size_t row) {
        return core::builtinShaderKeyIndex()[core::MATERIAL_ATTRIBUTE_DEFS[row].keyDef];
    }
};

// Every call makes a new object, so comparing pointers tells textures apart even when their names
// match.
std::shared_ptr<const util::Texture> texture(const wchar_t* name) {
    return std::make_shared<util::SimpleTexture>(name, 1, 1, 1, std::make_unique<std::uint8_t[]>(1));
}

// Every (key, element) whose own value differs from the defaults' or is flagged, per map.
struct Footprint {
    std::set<std::pair<std::uint64_t, std::size_t>> floats, textures, names, flags;
};

// Own values are compared with the defaults because an own array may also hold untouched elements:
// after ambient.r is set to 42.5, g and b count only if they differ from their defaults. A write
// equal to the default leaves no trace in floats and can show only through its flag.
Footprint footprint(const Material& m) {
    Footprint f;
    const MaterialContainer& own = m.getOwnValues();
    const MaterialContainer& d = m.getDefaultValues();
    // A range is (first, count) into one flat data array, so element e of a key lies at first + e.
    for (const auto& [key, range] : own.floatValues->ranges()) {
        std::size_t n = 0;
        const double* dv = d.floatValues->find(key, &n);
        for (std::size_t e = 0; e < range.second; ++e) {
            // A key without defaults, or an element past their end, counts as changed; testing
            // this first keeps dv[e] in range.
            if (!dv || e >= n || own.floatValues->data()[range.first + e] != dv[e])
                f.floats.insert({key, e});
        }
    }
    for (const auto& [key, range] : own.textureValues->ranges()) {
        for (std::size_t e = 0; e < range.second; ++e) {
            // Textures are measured against emptyTexture(), not against the defaults.
            if (own.textureValues->data()[range.first + e] != util::detail::emptyTexture())
                f.textures.insert({key, e});
        }
    }
    for (const auto& [key, range] : own.stringValues->ranges()) {
        std::size_t n = 0;
        const std::wstring* dv = d.stringValues->find(key, &n);
        for (std::size_t e = 0; e < range.second; ++e) {
            if (!dv || e >= n || own.stringValues->data()[range.first + e] != dv[e])
                f.names.insert({key, e});
        }
    }
    for (const auto& [key, range] : own.setFlags->ranges()) {
        for (std::size_t e = 0; e < range.second; ++e) {
            if (own.setFlags->data()[range.first + e] == 1)
                f.flags.insert({key, e});
        }
    }
    return f;
}

TEST_F(MaterialAttributeTable, EveryFloatAndTextureSetterWritesExactlyItsElement) {
    const auto& defs = core::MATERIAL_ATTRIBUTE_DEFS;
    for (std::size_t row = 0; row < defs.size(); ++row) {
        const auto& def = defs[row];
        const std::wstring full = L"material." + std::wstring(def.name);
        SCOPED_TRACE(full);
        const std::pair<std::uint64_t, std::size_t> target{keyOf(row), def.element};
        Material m;
        // The first 70 rows are the floats, color.a included; the other 13 are told apart by kind.
        // The value 42.5 must not be the default of a float, or its entry would be absent from
        // floats.
        if (row < 70) {
            const auto* setter = core::findMaterialFloatSetter(full);
            ASSERT_NE(setter, nullptr);
            (*setter)(m, 42.5);
            const Footprint f = footprint(m);
            EXPECT_EQ(f.floats, (std::set<std::pair<std::uint64_t, std::size_t>>{target}));
            EXPECT_EQ(f.flags, (std::set<std::pair<std::uint64_t, std::size_t>>{target}));
            // The element pointer has to lie inside the key's own array, not in a copy.
            EXPECT_EQ(m.floatElement(target.first, target.second), m.getFloats(target.first) + target.second);
            EXPECT_EQ(*m.floatElement(target.first, target.second), 42.5);
        } else if (def.kind == util::BuiltinKeyKind::TEXTURE_ARRAY) {
            const auto* setter = core::findMaterialTextureSetter(full);
            ASSERT_NE(setter, nullptr);
            const auto t = texture(L"t.png");
            (*setter)(m, t, L"t.png");
            const Footprint f = footprint(m);
            // One call writes texture, name and flag, all at the same element.
            EXPECT_EQ(f.textures, (std::set<std::pair<std::uint64_t, std::size_t>>{target}));
            EXPECT_EQ(f.names, (std::set<std::pair<std::uint64_t, std::size_t>>{target}));
            EXPECT_EQ(f.flags, (std::set<std::pair<std::uint64_t, std::size_t>>{target}));
            EXPECT_EQ(m.getTexture(target.first, target.second), t);
            EXPECT_EQ(core::findMaterialFloatSetter(full), nullptr);
        } else {
            EXPECT_EQ(core::findMaterialFloatSetter(full), nullptr);
            EXPECT_EQ(core::findMaterialTextureSetter(full), nullptr);
        }
    }
}

TEST_F(MaterialAttributeTable, SecondNamesAndLayers) {
    const std::uint64_t opacity = core::builtinShaderKeyIndex()[2];
    // colormap and dirtmap share this key as elements 0 and 1, so the second setter must keep what
    // the first one wrote.
    const std::uint64_t diffuseMap = core::builtinShaderKeyIndex()[25];
    Material a, b;
    (*core::findMaterialFloatSetter(L"material.color.a"))(a, 0.25);
    (*core::findMaterialFloatSetter(L"material.opacity"))(b, 0.25);
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a.findFloat(opacity), 0.25);

    const auto colour = texture(L"c.png");
    const auto dirt = texture(L"d.png");
    Material m;
    (*core::findMaterialTextureSetter(L"material.colormap"))(m, colour, L"c.png");
    (*core::findMaterialTextureSetter(L"material.dirtmap"))(m, dirt, L"d.png");
    EXPECT_EQ(m.getTexture(diffuseMap, 0), colour);
    EXPECT_EQ(m.getTexture(diffuseMap, 1), dirt);
    std::size_t count = 0;
    const std::wstring* names = m.getStrings(diffuseMap, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(names[0], L"c.png");
    EXPECT_EQ(names[1], L"d.png");
}

TEST_F(MaterialAttributeTable, IndexSpecialNamesAndCase) {
    const auto& tables = core::materialAttributeTables();
    // shader is left out of the index and kept in special, so 83 rows give 82 entries. The setters
    // still add up to 70 + 10 + 3 = 83, because shader does have a string setter.
    EXPECT_EQ(tables.index.size(), 82u);
    EXPECT_EQ(tables.floatSetters.size(), 70u);
    EXPECT_EQ(tables.textureSetters.size(), 10u);
    EXPECT_EQ(tables.stringSetters.size(), 3u);
    EXPECT_EQ(core::findMaterialAttribute(L"shader"), nullptr);
    EXPECT_TRUE(core::isSpecialMaterialAttribute(L"shader"));
    EXPECT_EQ(tables.special.size(), 1u);
    for (std::size_t row = 0; row < core::MATERIAL_ATTRIBUTE_DEFS.size(); ++row) {
        if (row == core::SHADER_ATTRIBUTE_ROW)
            continue;
        const auto* entry = core::findMaterialAttribute(std::wstring(core::MATERIAL_ATTRIBUTE_DEFS[row].name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->row, row);
    }
    EXPECT_EQ(core::findMaterialAttribute(L"opacitymap.mode")->allowedValues,
              (std::vector<std::wstring>{L"blend", L"mask", L"opaque"}));
    EXPECT_TRUE(core::findMaterialAttribute(L"name")->allowedValues.empty());
    EXPECT_NE(core::findMaterialFloatSetter(L"material.opacitymap.cutoff"), nullptr);
    EXPECT_EQ(core::findMaterialFloatSetter(L"material.opacityMap.cutoff"), nullptr);
    EXPECT_EQ(core::findMaterialAttribute(L"Color.r"), nullptr);
    EXPECT_EQ(core::findMaterialFloatSetter(L"color.r"), nullptr); // setters take full names
}

TEST_F(MaterialAttributeTable, ListingGroups) {
    const auto& lists = core::materialAttributeLists();
    const auto names = [](const std::vector<core::MaterialAttributeLists::Member>& group) {
        std::vector<std::wstring> out;
        for (const auto& m : group)
            out.push_back(*m.name);
        return out;
    };
    // Floats that are not part of an array, in name order; opacitymap.cutoff is one of them
    // despite its dot.
    EXPECT_EQ(names(lists.floats),
              (std::vector<std::wstring>{L"bumpValue", L"metallic", L"opacity", L"opacitymap.cutoff", L"reflectivity",
                                         L"roughness", L"shininess"}));
    // 4 colours with 3 parts and 10 maps with 5 give 12 + 50 = 62. With the 7 above that makes 69:
    // the second name color.a is not listed.
    ASSERT_EQ(lists.elements.size(), 62u);
    EXPECT_EQ(*lists.elements.front().name, L"ambient.b");
    // Sorting by name puts b before g and r, but the element stays the position in the array,
    // where b is the third.
    EXPECT_EQ(lists.elements.front().element, 2u);
    EXPECT_EQ(*lists.elements[8].name, L"color.b"); // after ambient (3) and bumpmap (5)
    EXPECT_EQ(*lists.elements.back().name, L"specularmap.tv");
    EXPECT_EQ(names(lists.strings), (std::vector<std::wstring>{L"name", L"opacitymap.mode"}));
    EXPECT_EQ(names(lists.textures), (std::vector<std::wstring>{L"bumpmap", L"colormap", L"dirtmap", L"emissivemap",
                                                                L"metallicmap", L"normalmap", L"occlusionmap",
                                                                L"opacitymap", L"roughnessmap", L"specularmap"}));
    // dirtmap stands third in the listing yet is element 1 of its key: list position and element
    // are unrelated.
    EXPECT_EQ(lists.textures[2].element, 1u);
    EXPECT_EQ(lists.textures[2].key, core::builtinShaderKeyIndex()[25]);
    EXPECT_EQ(lists.strings[1].key, 22u);
    EXPECT_EQ(*lists.shaderText, L"shader");
    EXPECT_EQ(*lists.zeroText, L"0");
    EXPECT_EQ(*lists.oneText, L"1");
    EXPECT_EQ(*lists.emptyText, L"");
}

TEST_F(MaterialAttributeTable, StringSetters) {
    const auto& mode = *core::findMaterialStringSetter(L"material.opacitymap.mode");
    Material m;
    mode(m, L"mask");
    EXPECT_EQ(*m.findString(22), L"mask");
    const Material before = m;
    // Matching is exact: other case, a trailing space and the empty string each lead to a throw,
    // and the material stays as it was.
    for (const wchar_t* bad : {L"", L"Blend", L"MASK", L"opaque ", L"other"}) {
        // Printed with quotes, so the empty string and the trailing space can be seen in a
        // failure.
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        try {
            mode(m, bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal value");
        }
        EXPECT_EQ(m, before);
    }

    (*core::findMaterialStringSetter(L"material.name"))(m, L"Brick");
    EXPECT_EQ(*m.findString(21), L"Brick");

    // Setting the shader name gives this material a shader of its own with the same keys. The
    // empty shader and the other materials must keep the old name, so the rename can't be done in
    // place on a shared shader.
    Material renamed, other;
    (*core::findMaterialStringSetter(L"material.shader"))(renamed, L"S");
    EXPECT_EQ(renamed.getShader().getName(), L"S");
    EXPECT_EQ(renamed.getShader().getKeys(), util::Shader::getEmptyShader().getKeys());
    EXPECT_EQ(renamed.getShader().getContainer().getKeyCount(), 32u);
    EXPECT_EQ(renamed.getOwnValues().shaderSet, 1);
    EXPECT_EQ(util::Shader::getEmptyShader().getName(), L"QuarnelShader");
    EXPECT_EQ(other.getShader().getName(), L"QuarnelShader");
    EXPECT_EQ(m.getShader().getName(), L"QuarnelShader");
}

} // namespace
