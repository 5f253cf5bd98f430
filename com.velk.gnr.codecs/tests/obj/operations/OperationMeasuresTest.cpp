#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

// The measures of start rules of several families on their lots: volume, box, heights and counts
// of what was written. Each family's rows are in its <Family>OperationsTest.cpp.
namespace {

using namespace objtest;

TEST_F(OBJOperations, MeasuresOfEachStartRule) {
    const QueryInputs inputs(dir.path());
    std::vector<MeasureRow> rows;
    for (std::vector<MeasureRow> family : {extrudeMeasureRows(), splitMeasureRows(), scopeMeasureRows(),
                                           componentMeasureRows(inputs), queryMeasureRows(inputs)})
        rows.insert(rows.end(), std::make_move_iterator(family.begin()), std::make_move_iterator(family.end()));
    for (const MeasureRow& row : rows) {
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

} // namespace
