#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// Shape operations end to end: start rules of the assembled rule file run by gnr::generate on
// 10 x 10 lots, written by the OBJ encoder as generated, read back by both readers and measured.
namespace {

using namespace objtest;

class OBJOperations : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_SKIP() << World::get().whyNotRunning();
    }

    // Exports the lot with the start rule into a folder of its own and measures the file.
    Measures generated(Lot lot, const std::wstring& startRule) {
        lot.startRule = L"Default$" + startRule;
        const fs::path folder = dir / fs::path(startRule + L"_" + std::to_wstring(++mRuns));
        fs::create_directories(folder);
        auto output = fileOutput(folder);
        EXPECT_EQ(exportLots({lot}, output.get(),
                             [](gnr::AttributeMapBuilder& b) {
                                 b.setString(L"meshGranularity", L"AS_GENERATED");
                                 b.setFloat(L"vertexPrecision", 0.00001);
                             }),
                  gnr::STATUS_OK);
        const Measures m = measure(folder / "base_name_0.obj");
        // Both readers see the same faces, box and volume.
        EXPECT_EQ(m.assimpFaces, m.faces);
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.assimpBox[a], m.box[a], 1e-6) << a;
        EXPECT_NEAR(m.assimpVolume, m.volume, 1e-6 * std::max(1.0, std::fabs(m.volume)));
        return m;
    }

    gnrtest::TempDir dir;

private:
    int mRuns = 0;
};

Lot withUVs(Lot lot) {
    lot.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

// An L of area 64 (10 x 4 and 4 x 6) with a 2 x 2 courtyard: 60 m2.
Lot lWithCourtyard() {
    Lot lot;
    lot.name = L"L";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, // outer ring
                    1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1};                      // the courtyard
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

// A 10 x 10 lot rising 3 m along x.
Lot sloped() {
    Lot lot = quad(L"sloped");
    lot.vertices = {0, 0, 0, 10, 3, 0, 10, 3, 10, 0, 0, 10};
    return lot;
}

constexpr std::array<double, 6> kCube{0, 0, 0, 10, 10, 10};

struct Row {
    const char* what;
    Lot lot;
    const wchar_t* rule;
    double volume;
    std::optional<std::array<double, 6>> box;
    std::vector<double> heights; // empty: not checked
    std::size_t faces = 0, vertices = 0; // 0: not checked
};

TEST_F(OBJOperations, MeasuresOfEachStartRule) {
    const Row rows[] = {
        {"extruded by 10", quad(L"lot"), L"Extruded", 1000, kCube, {0, 10}, 6, 8},
        {"floating floors of 3 along y", quad(L"lot"), L"FloorsY", 1000, kCube, {0, 3.33333, 6.66667, 10}, 18, 24},
        {"floating floors with UVs (cutting path)", withUVs(quad(L"lot")), L"FloorsY", 1000, kCube,
         {0, 3.33333, 6.66667, 10}},
        {"parts 3 and 4 along x", quad(L"lot"), L"PartsX", 700, std::nullopt, {0, 10}},
        {"an L with a courtyard extruded by 5", lWithCourtyard(), L"Extruded5", 5 * 60.0,
         std::array<double, 6>{0, 0, 0, 10, 5, 10}, {0, 5}},
        {"scaled to 2, 3, 4", quad(L"lot"), L"Scaled", 24, std::nullopt, {0, 3}},
        {"scope turned", quad(L"lot"), L"ScopeTurned", 1000, kCube, {0, 10}},
        {"pivot moved", quad(L"lot"), L"Pivoted", 1000, kCube, {0, 10}},
        {"scope aligned to the axes", quad(L"lot"), L"Aligned", 1000, kCube, {0, 10}},
        {"mirrored along x", quad(L"lot"), L"Mirrored", 1000, kCube, {0, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        if (row.box) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.box[a], (*row.box)[a], 1e-5) << a;
        }
        if (!row.heights.empty()) {
            EXPECT_EQ(m.heights(), row.heights);
        }
        if (row.faces != 0) {
            EXPECT_EQ(m.faces, row.faces);
        }
        if (row.vertices != 0) {
            EXPECT_EQ(m.positions.size(), row.vertices);
        }
    }
}

// Roofs and taper on the 10 x 10 lot: closed-form volumes, the roof's height, and the lot as the
// footprint.
TEST_F(OBJOperations, RoofsAndTaperOnTheLot) {
    const double tan30 = std::tan(30 * 0.017453292519943295);
    struct RoofRow {
        const char* what;
        const wchar_t* rule;
        double volume;
        double height;
        double slope; // of every face neither flat nor vertical
    };
    const RoofRow rows[] = {
        {"skeleton hip at 30", L"RoofHip", tan30 * 100 * (30 - 10) / 12, 5 * tan30, 30},
        {"skeleton gable at 30", L"RoofGable", tan30 * 10 * 100 / 4, 5 * tan30, 30},
        {"shed at 30 from edge 0", L"RoofShed", 10 * 10 * 10 * tan30 / 2, 10 * tan30, 30},
        {"ridge at 45", L"RoofRidge", 10 * 10 * 5 / 2.0, 5, 45},
        {"pyramid at 45", L"RoofPyramid", 100 * 5 / 3.0, 5, 45},
        {"taper by 2", L"Tapered", 100 * 2 / 3.0, 2, std::atan(2 / 5.0) * 57.29577951308232},
    };
    for (const RoofRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(quad(L"lot"), row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        const std::array<double, 6> box{0, 0, 0, 10, row.height, 10};
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], box[a], 1e-4) << a;
        // The roof faces cover the lot once, seen from above.
        EXPECT_NEAR(m.upwardArea, 100, 1e-3);
        for (std::size_t f = 0; f < m.slopes.size(); ++f) {
            const double slope = m.slopes[f];
            if (slope > 1e-3 && slope < 90 - 1e-3) {
                EXPECT_NEAR(slope, row.slope, 0.01) << "face " << f;
            }
        }
    }
}

// Component splits of the box extruded by 10 on the 10 x 10 lot.
TEST_F(OBJOperations, ComponentSplitsOfTheExtrudedBox) {
    {
        SCOPED_TRACE("faces: top and sides, no bottom");
        const Measures m = generated(quad(L"lot"), L"CompFaces");
        EXPECT_EQ(m.faces, 5u);
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], kCube[a], 1e-5) << a;
        EXPECT_EQ(m.heights(), (std::vector<double>{0, 10}));
    }
    {
        SCOPED_TRACE("edges: a box on each");
        const Measures m = generated(quad(L"lot"), L"CompEdges");
        EXPECT_EQ(m.faces, 12u * 6u);
    }
    {
        SCOPED_TRACE("vertices: a cube on each");
        const Measures m = generated(quad(L"lot"), L"CompVertices");
        EXPECT_EQ(m.faces, 8u * 6u);
        EXPECT_EQ(m.positions.size(), 8u * 8u);
    }
}

TEST_F(OBJOperations, TurningTheScaledBoxAboutItsCentreSwapsItsHorizontalExtents) {
    const Measures scaled = generated(quad(L"lot"), L"Scaled");
    const Measures turned = generated(quad(L"lot"), L"ScaledTurned");
    EXPECT_NEAR(turned.volume, 24, 1e-3);
    const auto a = scaled.extent(), b = turned.extent();
    EXPECT_NEAR(std::max(a[0], a[2]), 4, 1e-5);
    EXPECT_NEAR(std::min(a[0], a[2]), 2, 1e-5);
    EXPECT_NEAR(b[0], a[2], 1e-5);
    EXPECT_NEAR(b[2], a[0], 1e-5);
    EXPECT_NEAR(b[1], a[1], 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(turned.centre()[k], scaled.centre()[k], 1e-5) << k;
}

TEST_F(OBJOperations, FlatTopLevelsEveryTopOnASlopedLot) {
    const Measures m = generated(sloped(), L"FlatTop");
    EXPECT_NEAR(m.box[1], 0, 1e-5);
    EXPECT_NEAR(m.box[4], 10, 1e-5);
    std::size_t tops = 0;
    for (const auto& p : m.positions)
        if (p[1] > 3.001) {
            EXPECT_NEAR(p[1], 10, 1e-5);
            ++tops;
        }
    EXPECT_GE(tops, 4u);
    // The prism between the slope and the level at 10: 10 x 10 x (10 - 1.5).
    EXPECT_NEAR(m.volume, 850, 1e-2);
}

} // namespace
