#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

// Material edits end to end: a start rule of the assembled rule file run by gnr::generate on a
// 10 x 10 lot, written by the OBJ encoder and its material library, read back.
namespace {

using namespace objtest;

class OBJMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
    gnrtest::TempDir dir;
};

TEST_F(OBJMaterials, ColourTextGivesTheDiffuseColourOfEveryFace) {
    Lot lot = quad(L"lot");
    lot.startRule = L"Default$Coloured";
    auto output = fileOutput(dir.path());
    ASSERT_EQ(exportLots({lot}, output.get(),
                         [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              gnr::STATUS_OK);
    const ReadCounts counts = readBack(dir / "base_name_0.obj");
    EXPECT_EQ(counts.faces, 6u);
    ASSERT_EQ(counts.faceDiffuse.size(), 6u);
    for (const auto& kd : counts.faceDiffuse) {
        EXPECT_NEAR(kd[0], 1.0, 1e-4);
        EXPECT_NEAR(kd[1], 128 / 255.0, 1e-4); // 0.502
        EXPECT_NEAR(kd[2], 0.0, 1e-4);
    }
}

} // namespace
