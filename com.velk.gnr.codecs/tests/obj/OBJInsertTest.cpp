#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// The insert and primitive operations end to end: start rules of the assembled rule file run by
// gnr::generate on 10 x 10 lots, written by the OBJ encoder, read back by both readers.
namespace {

using namespace objtest;

using OBJInsert = GeneratedOBJTest;

TEST_F(OBJInsert, MeasuresOfEachStartRule) {
    // A 24-gon of circumradius 2 has no corner on an axis: its width is 4 cos 7.5 degrees.
    const double ring = 4 * std::cos(7.5 * std::numbers::pi / 180);
    const double lo = 5 - ring / 2, hi = 5 + ring / 2;
    struct Row {
        const wchar_t* rule;
        std::size_t faces; // 0: not checked
        double volume;
        std::array<double, 6> box;
    };
    const Row rows[] = {
        // Centred on the lot, whose scope x runs along world z.
        {L"PrimitiveCube", 6, 6, {3.5, 0, 4.5, 6.5, 2, 5.5}},
        {L"PrimitiveCylinder", 26, 240 * std::sin(15 * std::numbers::pi / 180), {lo, 0, lo, hi, 5, hi}},
        {L"InsertCube", 6, 1000, {0, 0, 0, 10, 10, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rule, row.rule + std::wcslen(row.rule)));
        const Measures m = generated(row.rule);
        EXPECT_EQ(m.faces, row.faces);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], row.box[a], 1e-4) << a;
    }
}

} // namespace
