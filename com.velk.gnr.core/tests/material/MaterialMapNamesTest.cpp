/*
 * Maps the name of each texture map to the shader's texture array key and the layer within it, and
 * refuses names that are not texture maps.
 */
#include "material/MaterialAttributes.h"

#include "gnrx/Material.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

TEST(MaterialMapNames, TextureMapNamesGiveTheirArrayKeyAndLayer) {
    core::defineBuiltinShader();
    // dirtmap is the one entry on layer 1: it shares diffuseMap with colormap. The other maps are
    // layer 0 of an array of their own.
    const std::pair<const wchar_t*, std::pair<std::wstring, std::uint64_t>> known[] = {
        {L"bumpmap", {L"bumpMap", 0}},           {L"colormap", {L"diffuseMap", 0}},
        {L"dirtmap", {L"diffuseMap", 1}},        {L"emissivemap", {L"emissiveMap", 0}},
        {L"metallicmap", {L"metallicMap", 0}},   {L"normalmap", {L"normalMap", 0}},
        {L"occlusionmap", {L"occlusionMap", 0}}, {L"opacitymap", {L"opacityMap", 0}},
        {L"roughnessmap", {L"roughnessMap", 0}}, {L"specularmap", {L"specularMap", 0}},
    };
    for (const auto& [name, expected] : known)
        EXPECT_EQ(gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(name), expected) << name;
    // Names have to match exactly. A shader key such as diffuseMap, a different case as in
    // ColorMap, attributes that are not maps and the empty name are all refused.
    for (const wchar_t* name : {L"diffuseMap", L"ColorMap", L"color.r", L"name", L"opacitymap.mode", L"shader", L""}) {
        try {
            gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(name);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // The expected message is narrowed one character at a time, which is correct because
            // these names are plain ASCII.
            EXPECT_EQ(std::string(e.what()), "unknown SRL map name: " + std::string(name, name + std::wcslen(name)));
        }
    }
    // Pins the numeric values, so that inserting or reordering a constant shows up here; PT_COUNT
    // is one past the last type.
    EXPECT_EQ(gnrx::Material::PT_TEXTURE, 11);
    EXPECT_EQ(gnrx::Material::PT_TEXTURE_ARRAY, 12);
    EXPECT_EQ(gnrx::Material::PT_COUNT, 13);
}

} // namespace
