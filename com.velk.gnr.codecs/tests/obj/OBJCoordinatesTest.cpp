#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

// The coordinate built-ins end to end: start rules of the assembled rule file run by gnr::generate
// on 10 x 10 lots placed in the world, written by the OBJ encoder and read back.
namespace {

using namespace objtest;

class OBJCoordinates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    Measures generated(Lot lot, const std::wstring& startRule) {
        lot.startRule = L"Default$" + startRule;
        const fs::path folder = dir / fs::path(startRule);
        fs::create_directories(folder);
        auto output = fileOutput(folder);
        EXPECT_EQ(exportLots({lot}, output.get(),
                             [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
                  gnr::STATUS_OK);
        return measure(folder / "base_name_0.obj");
    }

    gnrtest::TempDir dir;
};

// A 10 x 10 lot at height `y`.
Lot raised(double y) {
    Lot lot = quad(L"raised");
    for (std::size_t i = 1; i < lot.vertices.size(); i += 3)
        lot.vertices[i] = y;
    return lot;
}

} // namespace

// scope$elevation is the world height of the scope origin: 5 on a lot at height 5, so the lot is
// extruded by 8 and its top lies at 13.
TEST_F(OBJCoordinates, ExtrudingByTheElevationPlusThree) {
    const Measures m = generated(raised(5), L"ElevationExtruded");
    EXPECT_EQ(m.heights(), (std::vector<double>{5, 13}));
    EXPECT_NEAR(m.volume, 800, 1e-3);
    EXPECT_NEAR(m.box[0], 0, 1e-5);
    EXPECT_NEAR(m.box[5], 10, 1e-5);
}
