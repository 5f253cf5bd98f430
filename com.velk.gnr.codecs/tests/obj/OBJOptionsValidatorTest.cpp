/*
 * Runs the option validators of the OBJ and MTL encoders and compares what comes back as text.
 * Each OBJ case edits the default options, has validatedOptions return the corrected values
 * together with a second map of option states, and checks the keys it lists in both. The MTL test
 * looks at the base name alone. Both need the shared World to be running and fail with its reason
 * otherwise.
 */
#include "ObjExportSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace objtest;

TEST(OBJOptionsValidator, CorrectedValuesAndStates) {
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    // Short codes that keep the table readable; the loop at the end turns them into the texts
    // ENABLED and DISABLED before comparing.
    constexpr int E = 0, D = 1; // ENABLED, DISABLED
    // A case lists just the keys it is about: a key missing from values or states is not compared,
    // so an empty map checks nothing. An empty edit stands for the unchanged defaults.
    struct Case {
        const char* what;
        OptionEdit edit;
        std::map<std::wstring, std::wstring> values;
        std::map<std::wstring, int> states;
    };
    // The first row pins the defaults, and the later rows change one option or a few to show which
    // others follow. An option can be disabled because of another's default: maxAtlasDim is
    // disabled in the first row and enabled once createTextureAtlases is true.
    const Case cases[] = {
        {"defaults",
         {},
         {{L"baseName", L"base_name"},
          {L"fileGranularity", L"MEMORY_BUDGET"},
          {L"meshGranularity", L"PER_MATERIAL"},
          {L"vertexNormals", L"PASS"},
          {L"textureCoordinates", L"FIRST"},
          {L"localOffset", L"NONE"},
          {L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES"},
          {L"existingFiles", L"OVERWRITE"},
          {L"vertexPrecision", L"0.001"},
          {L"normalPrecision", L"0.001"},
          {L"texcoordPrecision", L"0.0001"},
          {L"maxAtlasDim", L"11"}},
         {{L"memoryBudget", E},
          {L"localOffset", D},
          {L"mergeNormals", E},
          {L"mergeTexcoords", E},
          {L"vertexPrecision", E},
          {L"normalPrecision", E},
          {L"texcoordPrecision", E},
          {L"collectTextures", E},
          {L"createTextureAtlases", E},
          {L"maxAtlasDim", D},
          {L"atlasAddWrapBorder", D},
          {L"facesWithHoles", E}}},
        {"start shape keeps its offset",
         [](gnr::AttributeMapBuilder& b) {
             // The offset is kept here because files are split by start shape. Under the default
             // MEMORY_BUDGET, the next case sees SHAPE_CENTROID corrected to NONE and the option
             // disabled.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"MODEL_CENTROID");
         },
         {{L"localOffset", L"MODEL_CENTROID"}},
         {{L"memoryBudget", D}, {L"localOffset", E}}},
        {"budget drops the offset",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"localOffset", L"SHAPE_CENTROID"); },
         {{L"localOffset", L"NONE"}},
         {{L"localOffset", D}}},
        {"no normals",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"vertexNormals", L"NONE"); },
         {},
         {{L"mergeNormals", D}, {L"normalPrecision", D}}},
        {"no merged normals",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"mergeNormals", false); },
         {},
         {{L"mergeNormals", E}, {L"normalPrecision", D}}},
        {"no texture coordinates",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", L"NONE"); },
         {},
         {{L"mergeTexcoords", D}, {L"texcoordPrecision", D}}},
        {"no merged vertices",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"mergeVertices", false); },
         {},
         {{L"vertexPrecision", D}}},
        {"no materials",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); },
         {},
         {{L"collectTextures", D}, {L"createTextureAtlases", D}, {L"maxAtlasDim", D}, {L"atlasAddWrapBorder", D}}},
        {"atlases",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"createTextureAtlases", E}, {L"maxAtlasDim", E}, {L"atlasAddWrapBorder", E}}},
        {"atlases without collecting",
         [](gnr::AttributeMapBuilder& b) {
             // Atlases depend on collected textures: with collectTextures off,
             // createTextureAtlases is disabled although it was set to true, and maxAtlasDim is
             // disabled with it.
             b.setBool(L"createTextureAtlases", true);
             b.setBool(L"collectTextures", false);
         },
         {},
         {{L"createTextureAtlases", D}, {L"maxAtlasDim", D}}},
        {"triangulated",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", true); },
         {},
         {{L"facesWithHoles", D}}},
        {"values out of range or unknown",
         [](gnr::AttributeMapBuilder& b) {
             // Numbers outside the range move to its nearer end: 5 becomes 1, 0 becomes 1e-05 and
             // 20 becomes 16. The last case covers the lower end of maxAtlasDim, where 2 becomes
             // 4.
             b.setFloat(L"vertexPrecision", 5);
             b.setFloat(L"normalPrecision", 0);
             b.setInt(L"maxAtlasDim", 20);
             // Unknown words fall back to the default, not to a similar value. The comparison is
             // case-sensitive, so start_shape below ends as MEMORY_BUDGET.
             b.setString(L"meshGranularity", L"INSTANCED");
             b.setString(L"textureCoordinates", L"ALL");
             b.setString(L"facesWithHoles", L"PASS");
             b.setString(L"fileGranularity", L"start_shape");
             // SKIP is a known value among the unknown ones and has to come through unchanged.
             b.setString(L"existingFiles", L"SKIP");
             b.setString(L"baseName", L"a/b?c");
         },
         {{L"vertexPrecision", L"1"},
          {L"normalPrecision", L"1e-05"},
          {L"maxAtlasDim", L"16"},
          {L"meshGranularity", L"PER_MATERIAL"},
          {L"textureCoordinates", L"FIRST"},
          {L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES"},
          {L"fileGranularity", L"MEMORY_BUDGET"},
          {L"existingFiles", L"SKIP"},
          {L"baseName", L"a_b_c"}},
         {}},
        {"small atlas", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 2); }, {{L"maxAtlasDim", L"4"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by validatedOptions through the pointer passed as its third argument.
        Owned<const gnr::AttributeMap> states;
        const auto validated = validatedOptions(OBJ_ID, c.edit, &states);
        // Both maps are dereferenced below, so a null one ends the whole test here, later cases
        // included.
        ASSERT_NE(validated, nullptr);
        ASSERT_NE(states, nullptr);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(valueText(*validated, key.c_str()), value) << util::toUTF8FromUTF16(key);
        // The states arrive as strings in an attribute map of their own, under the same keys as
        // the options.
        for (const auto& [key, state] : c.states)
            EXPECT_EQ(valueText(*states, key.c_str()), state == D ? L"DISABLED" : L"ENABLED")
                << util::toUTF8FromUTF16(key);
    }
}

TEST(MTLOptionsValidator, LegalisesTheBaseName) {
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    // Without an edit the encoder's own default name is returned.
    const auto defaults = validatedOptions(MTL_ID);
    EXPECT_EQ(valueText(*defaults, L"baseName"), L"gnr_mtl_encoder");
    const auto odd =
        validatedOptions(MTL_ID, [](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", L"lib/caf\u00e9 1"); });
    // The slash and the accented letter each become one underscore, while the space stays.
    EXPECT_EQ(valueText(*odd, L"baseName"), L"lib_caf_ 1");
}

} // namespace
