// setbackToArea, shapeL and splitAndSetbackPerimeter nested on many lots, each leaf extruded by
// its own random height: the same OBJ text (but for the creation date) on eight worker threads as
// on one, so the children, their geometry and their seeds do not depend on the threads.

#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace objtest;

TEST(OBJSetbackFamilyConcurrency, EightWorkerThreadsWriteTheSameFilesAsOne) {
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    ShapeSet shapes;
    for (std::size_t i = 0; i < 32; ++i) {
        Lot lot = quad(L"lot" + std::to_wstring(i), 10 + static_cast<double>(i % 5), 20.0 * static_cast<double>(i));
        lot.startRule = L"Default$SeededFamily";
        shapes.add(lot);
    }
    const auto options = validatedOptions(OBJ_ID, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"meshGranularity", L"AS_GENERATED");
        b.setFloat(L"vertexPrecision", 0.00001);
    });
    const FolderExport one = exportToFolder(shapes, options.get(), 1, dir / "w1");
    ASSERT_EQ(one.status, gnr::STATUS_OK);
    ASSERT_FALSE(one.files.empty());
    // Per lot: the L, the perimeter bands and the two area children, each extruded.
    const Measures m = measure(dir / "w1" / "base_name_0.obj");
    EXPECT_GT(m.parts().size(), 32u * 5u);
    // Every lot has seed 1: the children of one lot differ in height, the lots repeat them.
    EXPECT_GT(m.heights().size(), 8u);
    const FolderExport eight = exportToFolder(shapes, options.get(), 8, dir / "w8");
    EXPECT_EQ(eight.status, gnr::STATUS_OK);
    EXPECT_EQ(eight.files, one.files);
}

} // namespace
