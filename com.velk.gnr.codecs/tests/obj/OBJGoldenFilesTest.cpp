/*
 * Runs one export per table row and holds the recorded output against a folder named after the
 * row. The row supplies the lots and the option changes, and the callbacks object collects the
 * entities the export hands over. From these the test builds a list of names and a masked text per
 * entity, which it either stores or compares. Both paths share the same masking, so stored text is
 * already masked.
 */
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// Every file the OBJ and MTL encoders write for a set of lots and option choices, against the
// files in tests/golden/obj/<case>/ (dates and application lines masked). Setting
// GNR_CODECS_WRITE_GOLDEN writes the files instead of comparing them.
namespace {

using namespace objtest;

struct GoldenCase {
    const char* name;
    // A function pointer, so the table holds no lots and they are built only when the test body
    // calls it.
    std::vector<Lot> (*lots)();
    OptionEdit edit;
};

Lot withRule(Lot lot, const std::wstring& rule) {
    // L"Coloured" becomes L"Default$Coloured".
    lot.startRule = L"Default$" + rule;
    return lot;
}

std::vector<Lot> plainLots() {
    Lot uv = quad(L"uv", 4, 30);
    uv.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    // The second corner takes uv 3, which is (0, 1), not (1, 0).
    uv.uvIndices = {0, 3, 2, 1};
    return {quad(L"parcel1"), quad(L"parcel2", 5, 20), uv};
}

std::vector<Lot> generatedLots() {
    return {withRule(quad(L"coloured"), L"Coloured"), withRule(quad(L"floors", 6, 20), L"FloorsY"),
            withRule(quad(L"box", 3, 40), L"Extruded")};
}

// The name serves as golden folder and as test name suffix, so it must be unique and keep to
// letters, digits and underscores.
const GoldenCase CASES[] = {
    {"defaults", &plainLots, {}},
    {"generated_defaults", &generatedLots, {}},
    {"as_generated_start_shape", &generatedLots,
     [](gnr::AttributeMapBuilder& b) {
         b.setString(L"meshGranularity", L"AS_GENERATED");
         b.setString(L"fileGranularity", L"START_SHAPE");
         b.setString(L"vertexNormals", L"SET_ALL");
         b.setString(L"baseName", L"model");
         b.setString(L"localOffset", L"SHAPE_CENTROID");
         const double offset[] = {1, 2, 3};
         b.setFloatArray(L"globalOffset", offset, 3);
     }},
    {"no_materials_coarse", &generatedLots,
     [](gnr::AttributeMapBuilder& b) {
         b.setBool(L"includeMaterials", false);
         b.setString(L"textureCoordinates", L"NONE");
         b.setFloat(L"vertexPrecision", 0.1);
         b.setFloat(L"normalPrecision", 5.0);
         b.setBool(L"triangulateMeshes", true);
         b.setBool(L"writeLog", true);
     }},
};

std::string goldenText(const std::wstring& text) {
    return util::toUTF8FromUTF16(maskDate(text));
}

class OBJGoldenFiles : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

TEST_P(OBJGoldenFiles, WrittenFilesEqualTheGoldenOnes) {
    const GoldenCase& c = GetParam();
    RecordingCallbacks callbacks;
    // Stops here on a failed export, before any golden file could be overwritten.
    ASSERT_EQ(exportLots(c.lots(), &callbacks, c.edit), gnr::STATUS_OK);
    const fs::path folder = fs::path(GNR_CODECS_GOLDEN_DIR) / "obj" / c.name;
    std::vector<std::string> names;
    for (const auto& e : callbacks.entities)
        names.push_back(util::toUTF8FromUTF16(e.name));
    // Names in recorded order, so a missing, extra or reordered file fails too.
    std::string listing;
    for (const std::string& n : names)
        listing += n + "\n";

    // Even an empty value counts as set, and the run then returns without comparing anything.
    if (std::getenv("GNR_CODECS_WRITE_GOLDEN") != nullptr) {
        fs::create_directories(folder);
        std::ofstream(folder / "FILES", std::ios::binary) << listing;
        for (const auto& e : callbacks.entities)
            std::ofstream(folder / util::toUTF8FromUTF16(e.name), std::ios::binary) << goldenText(e.text);
        return;
    }
    EXPECT_EQ(listing, readFile(folder / "FILES"));
    for (const auto& e : callbacks.entities) {
        const std::string name = util::toUTF8FromUTF16(e.name);
        // Entities with bytes are checked by name only, through the listing.
        if (!e.bytes.empty())
            continue; // textures come from the stand-in encoders
        EXPECT_EQ(goldenText(e.text), readFile(folder / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OBJGoldenFiles, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

} // namespace
