// The polygon operations on many lots: the same OBJ text (but for the creation date) on several
// worker threads as on one.

#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace objtest;

// An L of 60 m2 with a courtyard, moved along x.
Lot courtyardL(const std::wstring& name, double x) {
    Lot lot;
    lot.name = name;
    // The first six corners are the outline (10 by 4 plus 4 by 6, 64 m2), the last four the 2 by 2
    // courtyard, which leaves 60.
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, 1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1};
    // Coordinates are stored as x, y, z in a row, so a step of three touches x alone.
    for (std::size_t i = 0; i < lot.vertices.size(); i += 3)
        lot.vertices[i] += x;
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

TEST(OBJPolygonOperationsConcurrency, WorkerThreadsWriteTheSameFilesAsOne) {
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    gnrtest::TempDir dir;
    const wchar_t* rules[] = {L"Default$Footprinted", L"Default$OffsetInside", L"Default$OffsetBorder",
                              L"Default$Convexified", L"Default$InnerRected",  L"Default$InnerRectangles"};
    ShapeSet shapes;
    for (std::size_t i = 0; i < 48; ++i) {
        const double x = 20.0 * static_cast<double>(i);
        Lot lot = i % 2 == 0 ? quad(L"lot" + std::to_wstring(i), 10, x) : courtyardL(L"L" + std::to_wstring(i), x);
        // Dividing by two gives a quad and the L after it the same rule: lots 0 and 1 take the
        // first, 2 and 3 the second, 12 and 13 the first again. Over 48 lots, each rule meets four
        // of either form.
        lot.startRule = rules[(i / 2) % 6];
        shapes.add(lot);
    }
    const auto options = validatedOptions(OBJ_ID, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"meshGranularity", L"AS_GENERATED");
        // Finer than the default of 0.001, so smaller differences between the runs still reach the
        // text.
        b.setFloat(L"vertexPrecision", 0.00001);
    });
    const FolderExport none = exportToFolder(shapes, options.get(), 0, dir / "w0");
    ASSERT_EQ(none.status, gnr::STATUS_OK);
    // Without this check two empty exports would compare as equal.
    ASSERT_FALSE(none.files.empty());
    EXPECT_GE(readBack(dir / "w0" / "base_name_0.obj").faces, 48u);
    const FolderExport four = exportToFolder(shapes, options.get(), 4, dir / "w4");
    EXPECT_EQ(four.status, gnr::STATUS_OK);
    EXPECT_EQ(four.files, none.files);
}

} // namespace
