// Nine lots of a city block, each its own initial shape, through the shape-buffer encoder: every
// initial shape's model block is named "-1_model"; file output keeps each lot in a file of its own
// (GDAL reads each back), memory output keeps the blocks and their names as the encoder gave them.
#include "ShapeBufferGDALSupport.h"

#include "ObjExportSupport.h"

#include "gnr/MemoryOutputCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace objtest;

constexpr const wchar_t* SHAPE_BUFFER_ID = L"com.velk.gnr.codecs.ShapeBufferEncoder";

class ShapeBufferLots : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
    gnrtest::TempDir dir;
};

// The file of the i-th block named "-1_model" that one file output wrote.
std::string modelFile(std::size_t i) {
    return i == 0 ? "-1_model" : "-1_model_" + std::to_string(i);
}

TEST_F(ShapeBufferLots, EveryLotOfTheBlockReadsBackFromItsOwnFile) {
    const std::vector<Lot> lots = cityBlock();
    const fs::path folder = dir / "shapebuffer";
    fs::create_directories(folder);
    {
        auto output = fileOutput(folder);
        ASSERT_EQ(exportLots(lots, output.get(), {}, SHAPE_BUFFER_ID), gnr::STATUS_OK);
    }
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (std::size_t i = 0; i < lots.size(); ++i)
        expected.insert(modelFile(i));
    EXPECT_EQ(written, expected);

    // Each file holds one lot's house; the lots are those of the block, each once.
    std::size_t triangles = 0;
    std::set<std::pair<double, double>> corners; // the lot's least x and stored y (-z) of each file
    for (std::size_t i = 0; i < lots.size(); ++i) {
        SCOPED_TRACE(modelFile(i));
        const std::string bytes = readFile(folder / modelFile(i));
        const sbtest::GDALRead read = sbtest::readWithGDAL({bytes.begin(), bytes.end()});
        ASSERT_TRUE(read.read);
        triangles += sbtest::triangleCount(read.polygons);
        EXPECT_NEAR(read.box[3] - read.box[0], 10, 1e-6);
        EXPECT_NEAR(read.box[4] - read.box[1], 10, 1e-6);
        EXPECT_NEAR(read.box[2], 0, 1e-6);
        EXPECT_GT(read.box[5], 12);
        corners.insert({std::round(read.box[0]), std::round(read.box[4])});
    }
    std::set<std::pair<double, double>> lotCorners;
    for (const Lot& lot : lots)
        lotCorners.insert({lot.vertices[0], -lot.vertices[2]});
    EXPECT_EQ(corners, lotCorners);
    EXPECT_EQ(triangles, objTriangles(lots, dir / "obj"));
    EXPECT_EQ(triangles, lots.size() * (4 * 4 * 4 * 3 * 2 + 6));
}

TEST_F(ShapeBufferLots, MemoryOutputKeepsTheEncodersBlockNames) {
    const std::vector<Lot> lots = cityBlock();
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<gnr::MemoryOutputCallbacks> memory(
        gnr::MemoryOutputCallbacks::create(gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    ASSERT_EQ(exportLots(lots, memory.get(), {}, SHAPE_BUFFER_ID), gnr::STATUS_OK);
    const fs::path folder = dir / "shapebuffer";
    fs::create_directories(folder);
    {
        auto output = fileOutput(folder);
        ASSERT_EQ(exportLots(lots, output.get(), {}, SHAPE_BUFFER_ID), gnr::STATUS_OK);
    }
    ASSERT_EQ(memory->getNumBlocks(), lots.size());
    for (std::size_t i = 0; i < lots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(memory->getBlockName(i)), L"-1_model");
        ASSERT_EQ(memory->getBlockCloseValueCount(i), 1u);
        EXPECT_EQ(memory->getBlockCloseValues(i)[0], i);
        // The files hold the blocks in the order they were opened.
        std::size_t size = 0;
        const std::uint8_t* bytes = memory->getBlock(i, &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), readFile(folder / modelFile(i)));
    }
}

} // namespace
