/*
 * Checks that three ways to set a built-in attribute leave equal materials: the free setters, the
 * name-keyed core tables and direct writes through the shader's keys. Each float setter gets the
 * same number on fresh materials, and target() supplies the expected shader key independently of
 * the tables under test. String setters are compared between the first two ways only.
 */
#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"

#include "util/MaterialRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using util::Material;

// The built-in shader is defined before each test, since the test looks up shader keys by name.
class BuiltinMaterialSetters : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
};

// Shader key name and element each float key writes, as written out by hand.
std::pair<std::wstring, std::size_t> target(const std::wstring& key) {
    // color.g gives (diffuseColor, 1). A group not listed here gets the suffix Trafo, so
    // colormap.tu gives (colormapTrafo, 2).
    static const std::map<std::wstring, std::wstring> colours = {{L"ambient", L"ambientColor"},
                                                                 {L"color", L"diffuseColor"},
                                                                 {L"emissive", L"emissiveColor"},
                                                                 {L"specular", L"specularColor"}};
    static const std::map<std::wstring, std::size_t> parts = {{L"r", 0},  {L"g", 1},  {L"b", 2},  {L"su", 0},
                                                              {L"sv", 1}, {L"tu", 2}, {L"tv", 3}, {L"rw", 4}};
    const std::size_t dot = key.find(L'.');
    // Has to come before the split: cutoff is not in parts, and parts.at() would throw.
    if (key == L"opacitymap.cutoff")
        return {L"opacityMap.cutoff", 0};
    if (dot == std::wstring::npos)
        return {key, 0};
    const std::wstring group = key.substr(0, dot);
    const std::wstring part = key.substr(dot + 1);
    const auto colour = colours.find(group);
    return {colour != colours.end() ? colour->second : group + L"Trafo", parts.at(part)};
}

TEST_F(BuiltinMaterialSetters, FreeSettersAndTableEntriesWriteTheSameContainer) {
    const util::Shader& shader = util::Shader::getEmptyShader();
    for (const auto& [key, set] : core::builtin::FLOAT_SETTERS) {
        SCOPED_TRACE(std::wstring(key));
        const auto [shaderKey, element] = target(std::wstring(key));
        Material viaFree, viaTable, viaCore;
        set(viaFree, 0.375);
        const auto* entry = core::findMaterialFloatSetter(L"material." + std::wstring(key));
        ASSERT_NE(entry, nullptr);
        (*entry)(viaTable, 0.375);
        // A key with one element takes the whole-value setter, the others the setter for a single
        // element.
        if (shader.getContainer().getKeyTypes()->at(shader.getKey(shaderKey)).second == 1)
            viaCore.setFloat(shader.getKey(shaderKey), 0.375);
        else
            viaCore.setFloatAt(shader.getKey(shaderKey), element, 0.375);
        EXPECT_EQ(viaFree, viaTable);
        EXPECT_EQ(viaFree, viaCore);
        EXPECT_EQ(core::builtin::findFloatSetter(key), set);
    }
    // "color.a" is a second name of "opacity".
    Material alpha, opacity;
    (*core::findMaterialFloatSetter(L"material.color.a"))(alpha, 0.5);
    core::builtin::opacity(opacity, 0.5);
    EXPECT_EQ(alpha, opacity);
    // The second name exists only in the core table; the free setters have no entry for it.
    EXPECT_EQ(core::builtin::findFloatSetter(L"color.a"), nullptr);

    for (const auto& [key, set] : core::builtin::STRING_SETTERS) {
        SCOPED_TRACE(std::wstring(key));
        Material viaFree, viaTable;
        set(viaFree, L"mask");
        (*core::findMaterialStringSetter(L"material." + std::wstring(key)))(viaTable, L"mask");
        EXPECT_EQ(viaFree, viaTable);
    }
    Material m;
    // Differs from the accepted blend only by case; the throw leaves m equal to a fresh material.
    EXPECT_THROW(core::builtin::opacitymap_mode(m, L"Blend"), std::runtime_error);
    EXPECT_EQ(m, Material());

    // Two values for three channels: the third reads as 0.0.
    core::builtin::diffuseColor(m, {0.1, 0.2});
    EXPECT_EQ(m.color_r(), 0.1);
    EXPECT_EQ(m.color_g(), 0.2);
    EXPECT_EQ(m.color_b(), 0.0);
}

} // namespace
