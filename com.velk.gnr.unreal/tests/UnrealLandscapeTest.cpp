// Terrain initial shapes become landscapes, through gnr::generate: the host's heightmap, scale and
// offset passed on as they stand, the landscape material from the terrain's material, the scale
// warning and the warnings of broken terrains in the statistics block.
#include "UnrealGenerateSupport.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using datasmithcheck::SceneReadModel;
using objtest::Lot;

// Begins with the quote that closes the terrain's name, so an expected warning is its opening
// words, the raw name and then this.
const std::wstring TAIL = L"\". This might lead to issues when using the landscape in Unreal. Consider exporting the "
                          L"terrain layer with a uniform x- and y-scale and heightmap size.";

// Tests fill this by position, as in {name, scale}, so name and scale must stay the first two
// members. The defaults describe a complete terrain with equal x- and y-scale, which draws no
// warning.
struct Terrain {
    std::wstring name;
    std::vector<double> scale{1, 1, 1};
    // Three different values, so that an exchange of axes shows in the translation read back.
    std::vector<double> offset{100, 200, 300};
    // Unequal on purpose: LandscapeSizeX and LandscapeSizeY swapped in the material would not pass
    // unnoticed.
    std::vector<double> size{1000, 500};
    bool heightmap = true;
    std::wstring rule = L"Default$Lot";
};

class UnrealLandscapeTest : public unrealtest::GenerateTest {
protected:
    void SetUp() override {
        GenerateTest::SetUp();
        // Plain text, not an image: the tests compare the path alone. The temporary stream closes
        // at the end of the statement, so the file is complete before an export starts.
        std::ofstream(mHeightmap, std::ios::binary) << "heightmap";
    }
    // The returned lot points to an attribute map that the fixture owns, so it must not be used
    // after the fixture is gone.
    Lot terrain(const Terrain& t) {
        Lot lot = objtest::quad(t.name, 10);
        lot.startRule = t.rule;
        return withAttributes(lot, [&](gnr::AttributeMapBuilder& b) {
            b.setBool(L"/enc/isTerrain", false); // only the key's presence counts
            b.setFloatArray(L"/enc/unrealTerrainSize", t.size.data(), t.size.size());
            b.setFloatArray(L"/enc/landscapeOffset", t.offset.data(), t.offset.size());
            b.setFloatArray(L"/enc/landscapeScale", t.scale.data(), t.scale.size());
            // Without a heightmap the key is left out altogether, not set to an empty string.
            if (t.heightmap)
                b.setString(L"/enc/heightmapPath", mHeightmap.wstring().c_str());
        });
    }
    // The scene of the terrains (and other lots), the statistics block's warnings in `warnings`.
    datasmithcheck::CheckResult exportTerrains(const std::vector<Lot>& lots, const std::string& folder,
                                               std::vector<std::wstring>& warnings) {
        // Passed in so that the statistics can be read after the export; exportScene's own
        // callbacks end with its call.
        objtest::RecordingCallbacks callbacks;
        auto check = exportScene(
            lots, folder, [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }, &callbacks);
        EXPECT_EQ(mStatus, gnr::STATUS_OK) << gnr::getStatusDescription(mStatus);
        EXPECT_EQ(callbacks.stats.size(), 1u);
        // The expectation above does not stop the function, and front() of an empty list is
        // undefined. Without a block, `warnings` keeps what the caller put in.
        if (!callbacks.stats.empty())
            warnings = callbacks.stats.front().values.at(L"Warnings");
        return check;
    }
    // The result refers into `model`, so the caller must keep the check result alive while using
    // it.
    static const datasmithcheck::ActorInfo& landscape(const SceneReadModel& model, const std::string& name) {
        // A function that returns a value cannot use ASSERT_NE; a missing actor is recorded as a
        // failure and this empty one, static so that the reference stays valid, lets the test go
        // on.
        static const datasmithcheck::ActorInfo none;
        const datasmithcheck::ActorInfo* found = actor(model, name);
        EXPECT_NE(found, nullptr) << name;
        if (found == nullptr)
            return none;
        EXPECT_EQ(found->kind, "landscape");
        EXPECT_TRUE(found->topLevel);
        return *found;
    }
    // The landscape material's scalar parameter of that name.
    static std::optional<float> scalar(const SceneReadModel& model, const std::string& material,
                                       const std::string& name) {
        // A missing material and a missing parameter both give nullopt, which equals no float, so
        // the caller's EXPECT_EQ fails in either case.
        const auto found = model.pbrMaterials.find(material);
        if (found == model.pbrMaterials.end())
            return std::nullopt;
        for (const auto& expression : found->second.expressions)
            if (expression.name == name)
                return expression.scalar;
        return std::nullopt;
    }

    // The base class, and with it mDir, is constructed before this initializer runs. The file lies
    // beside the export folders, hence "../heightmap.png" in the scenes.
    fs::path mHeightmap = fs::path(mDir.path()) / "heightmap.png";
};

TEST_F(UnrealLandscapeTest, TheScaleCheckWarnsInSinglePrecisionAndEveryLandscapeIsExported) {
    const float next = 1.0f + std::numeric_limits<float>::epsilon(); // 1 + 2^-23
    struct Row {
        std::wstring name;
        std::vector<double> scale;
        std::array<float, 3> set;
        bool warns;
    };
    // The slight row differs by about 84 float epsilons and warns; the epsilon row differs by one
    // and does not. Two values are no full scale: despite 2 against 1 there is no warning, and
    // zeros are read back.
    const std::vector<Row> rows{
        {L"uniform", {1, 1, 1}, {1, 1, 1}, false},
        {L"double", {2, 1, 1}, {2, 1, 1}, true},
        {L"slight", {1, 1.00001, 1}, {1, 1.00001f, 1}, true},
        {L"epsilon", {1, next, 1}, {1, next, 1}, false},
        {L"twoValues", {2, 1}, {0, 0, 0}, false},
    };
    std::vector<Lot> lots;
    for (const Row& row : rows)
        lots.push_back(terrain({row.name, row.scale}));
    std::vector<std::wstring> warnings;
    const auto check = exportTerrains(lots, "scales", warnings);
    for (const Row& row : rows) {
        SCOPED_TRACE(util::toOSNarrow(row.name));
        const auto& info = landscape(check.model, util::toOSNarrow(row.name));
        // Compared exactly: for the epsilon row the scene's text must carry enough digits to read
        // 1 + 2^-23 back.
        EXPECT_EQ(info.scale, row.set);
        // Passed on as the host gives it: no axis exchange, no factor 100.
        EXPECT_EQ(info.translation, (std::array<float, 3>{100, 200, 300}));
        EXPECT_EQ(info.heightmap, "../heightmap.png");
        // rfind from position 0 can match at the start alone, so this tests for the prefix.
        EXPECT_EQ(info.landscapeMaterial.rfind("M_", 0), 0u) << info.landscapeMaterial;
        EXPECT_EQ(scalar(check.model, info.landscapeMaterial, "LandscapeSizeX"), 1000.0f);
        EXPECT_EQ(scalar(check.model, info.landscapeMaterial, "LandscapeSizeY"), 500.0f);
    }
    // In the order of the terrains, into the statistics block; nothing of it is logged.
    EXPECT_EQ(warnings, (std::vector<std::wstring>{
                            L"Different landscape x- (2) and y-scale (1) for terrain \"double" + TAIL,
                            L"Different landscape x- (1) and y-scale (1.00001) for terrain \"slight" + TAIL,
                        }));
}

TEST_F(UnrealLandscapeTest, TwoTerrainsOfOneNameGetTwoNamesAndTheWarningsNameTheRawName) {
    std::vector<std::wstring> warnings;
    const auto check =
        exportTerrains({terrain({L"hill 1", {2, 1, 1}}), terrain({L"hill 1", {3, 1, 1}})}, "names", warnings);
    // The map holds one entry per name, so a count of 2 already means two names; it also guards
    // the indexing below.
    std::vector<std::string> names;
    for (const auto& [name, info] : check.model.actors)
        if (info.kind == "landscape")
            names.push_back(name);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(warnings, (std::vector<std::wstring>{
                            L"Different landscape x- (2) and y-scale (1) for terrain \"hill 1" + TAIL,
                            L"Different landscape x- (3) and y-scale (1) for terrain \"hill 1" + TAIL,
                        }));
}

// Terrains the host left incomplete: no NaN and no null reaches the scene, and a landscape that is
// made has its material.
TEST_F(UnrealLandscapeTest, BrokenTerrainsGiveWarningsAndNeverAHalfLandscape) {
    Terrain nothing{L"nothing"};
    nothing.rule = L"Default$Nothing"; // no leaf shape: no geometry
    Terrain oneSize{L"oneSize"};
    // One value is the x size: 1000 is read back for x and 1 for y.
    oneSize.size = {1000};
    Terrain noSize{L"noSize"};
    noSize.size = {};
    Terrain noHeightmap{L"noHeightmap"};
    noHeightmap.heightmap = false;
    std::vector<std::wstring> warnings;
    const auto check =
        exportTerrains({terrain(nothing), terrain(oneSize), terrain(noSize), terrain(noHeightmap)}, "broken", warnings);
    const SceneReadModel& model = check.model;
    EXPECT_EQ(actor(model, "nothing"), nullptr);
    {
        // The landscape graph divides by the size: a missing value counts as 1.
        const auto& info = landscape(model, "oneSize");
        EXPECT_EQ(scalar(model, info.landscapeMaterial, "LandscapeSizeX"), 1000.0f);
        EXPECT_EQ(scalar(model, info.landscapeMaterial, "LandscapeSizeY"), 1.0f);
        const auto& none = landscape(model, "noSize");
        EXPECT_EQ(scalar(model, none.landscapeMaterial, "LandscapeSizeX"), 1.0f);
        EXPECT_EQ(scalar(model, none.landscapeMaterial, "LandscapeSizeY"), 1.0f);
    }
    {
        const auto& info = landscape(model, "noHeightmap");
        EXPECT_EQ(info.heightmap, "");
        EXPECT_EQ(model.pbrMaterials.count(info.landscapeMaterial), 1u);
    }
    // The whole list is compared, so the missing sizes must bring no warning. A terrain without
    // geometry is dropped, one without a heightmap path is still exported.
    EXPECT_EQ(warnings, (std::vector<std::wstring>{
                            L"Terrain \"nothing\" has no geometry; no landscape was exported.",
                            L"Terrain \"noHeightmap\" has no heightmap path.",
                        }));
    const std::string scene = objtest::readFile(fs::path(mDir.path()) / "broken" / "default_name.udatasmith");
    // Searches the whole text, names included: a terrain called "infill" would fail the check
    // below.
    EXPECT_EQ(scene.find("nan"), std::string::npos);
    EXPECT_EQ(scene.find("inf"), std::string::npos);
}

} // namespace
