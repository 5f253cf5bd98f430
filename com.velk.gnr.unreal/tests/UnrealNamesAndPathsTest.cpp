// Names and paths through gnr::generate: every element of a scene gets a file and an actor name of
// its own however long or close the lots' names are, and non-ASCII output folders and texture
// files are written under the process's "C" locale (nothing here changes the locale). The scene
// folder is read back by xmllint and the scene checker (assimp for the mesh files).
#include "UnrealGenerateSupport.h"

#include "gnr/ExtensionQueries.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using objtest::Lot;
using unrealtest::Owned;

class UnrealNamesAndPathsTest : public unrealtest::GenerateTest {
protected:
    Lot terrain(const std::wstring& name) {
        return withAttributes(objtest::quad(name, 10, 40),
                              [](gnr::AttributeMapBuilder& b) { b.setBool(L"/enc/isTerrain", true); });
    }
    static std::size_t filesWithExtension(const fs::path& folder, const std::string& extension) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            count += entry.path().extension() == extension ? 1 : 0;
        return count;
    }
};

// Two lots 250 x "A" apart from their ends, CJK names past the file-name limit (67 characters of
// three bytes), a lot "A_Root" beside a lot "A", and a terrain and a building of one name.
TEST_F(UnrealNamesAndPathsTest, NoTwoElementsShareAFileOrAnActorName) {
    const std::wstring as(250, L'A');
    const std::wstring cjk(70, L'\u8857');
    struct Case {
        const char* folder;
        std::vector<Lot> lots;
        std::size_t meshes, actors;
    };
    const std::vector<Case> cases = {
        {"long", {objtest::quad(as + L"_north"), objtest::quad(as + L"_south", 10, 20)}, 2, 4},
        {"cjk", {objtest::quad(cjk + L"\u5317"), objtest::quad(cjk + L"\u5357", 10, 20)}, 2, 4},
        {"cjkShort",
         {objtest::quad(std::wstring(66, L'\u8857') + L"\u5317"),
          objtest::quad(std::wstring(66, L'\u8857') + L"\u5357", 10, 20)},
         2,
         4},
        {"root", {objtest::quad(L"A_Root"), objtest::quad(L"A", 10, 20)}, 2, 4},
        {"rootAfter", {objtest::quad(L"A"), objtest::quad(L"A_Root", 10, 20)}, 2, 4},
        {"terrain", {terrain(L"lot 1"), objtest::quad(L"lot 1", 10, 20)}, 1, 3},
        {"terrainAfter", {objtest::quad(L"lot 1", 10, 20), terrain(L"lot 1")}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> findings;
        const datasmithcheck::CheckResult check = exportScene(
            c.lots, c.folder, [](gnr::AttributeMapBuilder&) {}, nullptr, &findings);
        EXPECT_EQ(mStatus, gnr::STATUS_OK) << gnr::getStatusDescription(mStatus);
        for (const std::string& finding : findings)
            ADD_FAILURE() << finding;
        EXPECT_EQ(check.model.meshes.size(), c.meshes);
        EXPECT_EQ(check.model.actors.size(), c.actors);
        std::set<std::string> files;
        for (const auto& [name, mesh] : check.model.meshes) {
            files.insert(mesh.file);
            EXPECT_LE(fs::path(mesh.file).filename().string().size(), 204u) << name;
        }
        EXPECT_EQ(files.size(), c.meshes);
        EXPECT_EQ(filesWithExtension(fs::path(mDir.path()) / c.folder / "default_name_Assets", ".glb"), c.meshes);
    }
}

// An output folder and a texture file named with non-ASCII letters.
TEST_F(UnrealNamesAndPathsTest, NonASCIIFoldersAndTexturesAreWritten) {
    const gnr::ResolveMap* facade = pngTexture(L"wall.png", "fassade_\xC3\xA4.png");
    const std::string folder = "exports_j\xC3\xBCrgen";
    const datasmithcheck::CheckResult check = exportScene({objtest::ruleLot(L"facade", L"Default$TexturedPNG", facade)},
                                                          folder, [](gnr::AttributeMapBuilder&) {});
    EXPECT_EQ(mStatus, gnr::STATUS_OK) << gnr::getStatusDescription(mStatus);
    EXPECT_EQ(check.model.meshes.size(), 1u);
    EXPECT_EQ(check.model.actors.size(), 2u);
    EXPECT_EQ(check.model.textures.count("T_fassade___"), 1u);
    // The copied file keeps its name but for the two bytes of "ä", which the SDK's file names cannot hold.
    const fs::path assets = fs::path(mDir.path()) / folder / "default_name_Assets";
    ASSERT_TRUE(fs::is_directory(assets));
    std::vector<std::string> pngs;
    for (const auto& entry : fs::directory_iterator(assets))
        if (entry.path().extension() == ".png") {
            pngs.push_back(entry.path().filename().string());
            EXPECT_EQ(unrealtest::checkImage(entry.path()), 0);
        }
    EXPECT_EQ(pngs, (std::vector<std::string>{"fassade___.png"}));
}

// A global offset that is not a finite number is refused by the option validation.
TEST_F(UnrealNamesAndPathsTest, ANonFiniteGlobalOffsetIsRefused) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        for (int position = 0; position < 3; ++position) {
            double offset[] = {1, 2, 3};
            offset[position] = bad;
            const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(unreal::ENCODER_ID));
            ASSERT_NE(info, nullptr);
            Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
            builder->setFloatArray(L"globalOffset", offset, 3);
            const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
            const gnr::AttributeMap* validated = nullptr;
            EXPECT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated), gnr::STATUS_ILLEGAL_VALUE);
            const Owned<const gnr::AttributeMap> keep(validated);
        }
    }
}

} // namespace
