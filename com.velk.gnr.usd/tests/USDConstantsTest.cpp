// The shared vocabulary, text by text: the texts built from others included.
#include "library/USDConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(USDConstants, Texts) {
    const std::vector<std::string_view> tokens{"Xform",
                                               "UsdPreviewSurface",
                                               "UsdPrimvarReader_float2",
                                               "UsdPrimvarReader_float3",
                                               "UsdUVTexture",
                                               "rgba",
                                               "rgb",
                                               "r",
                                               "g",
                                               "b",
                                               "a",
                                               "diffuseColor",
                                               "emissiveColor",
                                               "useSpecularWorkflow",
                                               "metallic",
                                               "roughness",
                                               "opacity",
                                               "opacityThreshold",
                                               "normal",
                                               "occlusion",
                                               "frame:stPrimvarName",
                                               "uv0",
                                               "varname",
                                               "fallback",
                                               "file",
                                               "st",
                                               "wrapS",
                                               "wrapT",
                                               "result",
                                               "repeat"};
    EXPECT_EQ(std::vector<std::string_view>(usd::PREVIEW_SURFACE_TOKENS.begin(), usd::PREVIEW_SURFACE_TOKENS.end()),
              tokens);
    EXPECT_EQ(usd::TOKEN_NONE, "none");
    EXPECT_EQ(usd::TOKEN_PBR_SHADER, "PBRShader");
    EXPECT_EQ(usd::GENERATED_PRIM_PATH, "/generated");
    EXPECT_EQ(usd::MATERIALS_PRIM_PATH, "/Materials");
    EXPECT_EQ(usd::ENCODER_ATTRIBUTE_PREFIX, L"/enc/");
    EXPECT_EQ(usd::METADATA_ATTRIBUTE_PREFIX, L"/enc/metaData/");
    EXPECT_EQ(usd::OBJECT_ID_ATTRIBUTE_KEY, L"/enc/objectID");
    EXPECT_EQ(usd::RANDOM_SEED_ATTRIBUTE, "RandomSeed");
    EXPECT_EQ(usd::RULE_FILE_ATTRIBUTE, "RuleFile");
    EXPECT_EQ(usd::START_RULE_ATTRIBUTE, "StartRule");
    using N = usd::AttributeNamespace;
    EXPECT_EQ(usd::ROOT_NAMESPACE, (N{"Quarnel"}));
    EXPECT_EQ(usd::OBJECT_NAMESPACE, (N{"Quarnel", "Object"}));
    EXPECT_EQ(usd::ID_NAMESPACE, (N{"Quarnel", "ID"}));
    EXPECT_EQ(usd::REPORTS_NAMESPACE, (N{"Quarnel", "Reports"}));
    EXPECT_EQ(usd::RULE_NAMESPACE, (N{"Quarnel", "Rule"}));
    EXPECT_EQ(usd::RULE_USER_NAMESPACE, (N{"Quarnel", "Rule", "User"}));
    const std::vector<std::wstring> layout{usd::ASSETS_FOLDER,       usd::LAYERS_FOLDER,        usd::TEXTURES_FOLDER,
                                           usd::PARENT_FOLDER,       usd::MATERIALS_LAYER_NAME, usd::SHARED_ASSET_NAME,
                                           usd::LAYER_NAME_SEPARATOR};
    EXPECT_EQ(layout,
              (std::vector<std::wstring>{L"assets", L"layers", L"textures", L"..", L"materials", L"generated", L"/"}));
    EXPECT_EQ(usd::MEMBER_SCHEME, L"usd");
    EXPECT_EQ(usd::decoderExtensions().toString(), L".usd;.usda;.usdc;.usdz;");
    EXPECT_EQ(usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM), L".usda");
    EXPECT_EQ(usd::encoderExtensions().item(usd::PACKAGE_EXTENSION_ITEM), L".usdz");
    EXPECT_EQ(usd::encoderExtensions().items().size(), 2u);

    const std::map<std::wstring, int> uvSets{{L"diffuseMap", 0},   {L"bumpMap", 1},      {L"specularMap", 3},
                                             {L"opacityMap", 4},   {L"normalMap", 5},    {L"emissiveMap", 6},
                                             {L"occlusionMap", 7}, {L"roughnessMap", 8}, {L"metallicMap", 9}};
    EXPECT_EQ(usd::TEXTURE_UV_SETS, uvSets);
    EXPECT_TRUE(std::none_of(uvSets.begin(), uvSets.end(), [](const auto& entry) { return entry.second == 2; }));
    EXPECT_EQ(usd::TEXTURE_ENCODER_IDS,
              (std::array<std::wstring, 6>{L"com.velk.gnr.codecs.PNGEncoder", L"com.velk.gnr.codecs.JPGEncoder",
                                           L"com.velk.gnr.codecs.TIFFEncoder", L"com.velk.gnr.codecs.DxtEncoder",
                                           L"com.velk.gnr.codecs.RAWEncoder", L"com.velk.gnr.codecs.JPGAEncoder"}));
}

} // namespace
