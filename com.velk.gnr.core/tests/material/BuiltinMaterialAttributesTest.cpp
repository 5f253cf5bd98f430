/*
 * Checks that the built-in material attributes can be listed, typed, read and written by
 * wide-string name. The readers run on a stub whose checked floats equal the key's position in the
 * list and whose strings equal the key, so a wrong dispatch shows up as a wrong value. The writers
 * run on a builder that notes the last key and value it received; clearing its key before rejected
 * names shows that none of them reached a setter.
 */
#include "gnrtest/StubMaterial.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(BuiltinMaterialAttributes, KeysTypesAndGetByName) {
    const gnrtest::StubMaterial material;
    std::vector<std::wstring> keys{L"kept"};
    material.fillBuiltinKeys(keys);
    // One existing entry plus 82 keys: 69 floats at indices 1 to 69, then 13 strings at 70 to 82.
    // The second fill gives 83 + 82 = 165.
    ASSERT_EQ(keys.size(), 83u);
    EXPECT_EQ(keys[0], L"kept");
    EXPECT_EQ(keys[1], L"ambient.b");
    EXPECT_EQ(keys[69], L"specularmap.tv");
    EXPECT_EQ(keys[70], L"bumpmap");
    EXPECT_EQ(keys[82], L"specularmap");
    material.fillBuiltinKeys(keys); // appends again, nothing de-duplicated
    EXPECT_EQ(keys.size(), 165u);

    // Names are matched with exact case, and color.a has no type here although the core table has
    // a float setter for it.
    const struct {
        const wchar_t* key;
        gnr::Attributable::PrimitiveType type;
    } types[] = {
        {L"ambient.r", gnr::Attributable::PT_FLOAT},
        {L"opacitymap.cutoff", gnr::Attributable::PT_FLOAT},
        {L"opacityMap.cutoff", gnr::Attributable::PT_UNDEFINED},
        {L"color.a", gnr::Attributable::PT_UNDEFINED},
        {L"diffuseColor", gnr::Attributable::PT_UNDEFINED},
        {L"", gnr::Attributable::PT_UNDEFINED},
        {L"shader", gnr::Attributable::PT_STRING},
        {L"opacitymap.mode", gnr::Attributable::PT_STRING},
        {L"dirtmap", gnr::Attributable::PT_STRING},
    };
    for (const auto& t : types)
        EXPECT_EQ(material.getBuiltinType(t.key), t.type) << t.key;

    // Starts as true to show that a failed lookup clears it.
    bool found = true;
    EXPECT_FALSE(material.getBuiltinBool(L"ambient.r", found));
    EXPECT_FALSE(found);
    EXPECT_EQ(material.getBuiltinFloat(L"ambient.r", found), 3.0); // the third float key
    EXPECT_TRUE(found);
    EXPECT_EQ(material.getBuiltinFloat(L"specularmap.tv", found), 69.0);
    // The key name exists but holds a string, so a float read counts as not found and gives 0.0.
    EXPECT_EQ(material.getBuiltinFloat(L"name", found), 0.0);
    EXPECT_FALSE(found);
    EXPECT_EQ(material.getBuiltinString(L"opacitymap.mode", found), L"opacitymap.mode");
    EXPECT_TRUE(found);
    const std::wstring& missing = material.getBuiltinString(L"Name", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(missing, L"");
    // Both misses return the same object, so the reference does not point to a temporary.
    EXPECT_EQ(&missing, &material.getBuiltinString(L"other", found));
}

TEST(BuiltinMaterialAttributes, SetByName) {
    gnrtest::RecordingMaterialBuilder builder;
    EXPECT_FALSE(builder.setBuiltinBool(L"ambient.r", true));
    EXPECT_TRUE(builder.key.empty());
    EXPECT_TRUE(builder.setBuiltinFloat(L"colormap.rw", 0.5));
    EXPECT_EQ(builder.key, L"colormap.rw");
    EXPECT_EQ(builder.number, 0.5);
    EXPECT_TRUE(builder.setBuiltinFloat(L"opacitymap.cutoff", 0.25));
    EXPECT_EQ(builder.key, L"opacitymap.cutoff");
    builder.key.clear();
    for (const wchar_t* other : {L"opacityMap.cutoff", L"color.a", L"name", L"", L"Ambient.r"})
        EXPECT_FALSE(builder.setBuiltinFloat(other, 1.0)) << other;
    EXPECT_TRUE(builder.key.empty());

    for (const wchar_t* key : {L"name", L"opacitymap.mode", L"shader"}) {
        EXPECT_TRUE(builder.setBuiltinString(key, L"v"));
        EXPECT_EQ(builder.key, key);
        EXPECT_EQ(builder.text, L"v");
    }
    builder.key.clear();
    // These names read as strings, but setting one throws, while an unknown name or a float key
    // just returns false.
    for (const wchar_t* reserved : {L"bumpmap", L"colormap", L"dirtmap", L"emissivemap", L"metallicmap", L"normalmap",
                                    L"occlusionmap", L"opacitymap", L"roughnessmap", L"specularmap"}) {
        try {
            builder.setBuiltinString(reserved, L"x.png");
            ADD_FAILURE() << "accepted";
        } catch (const std::domain_error& e) {
            const std::wstring w(reserved);
            EXPECT_EQ(std::string(e.what()), "Key " + std::string(w.begin(), w.end()) + " reserved.");
        }
    }
    EXPECT_TRUE(builder.key.empty());
    EXPECT_FALSE(builder.setBuiltinString(L"ambient.r", L"1"));
    EXPECT_FALSE(builder.setBuiltinString(L"opacityMap.mode", L"mask"));
}

} // namespace
