#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>

// Queries of the geometry and the rule package end to end (objrules/QueryRules.cpp): each rule
// lifts its geometry by the query's value.
namespace objtest {

std::vector<MeasureRow> queryMeasureRows(const QueryInputs& inputs) {
    return {
        {"extruded by area / 10 plus a table cell",
         withInputs(rectangle(L"lot", 10, 30), nullptr, inputs.package.get()),
         L"AreaTableHeight",
         10 * 30 * 37.0,
         std::array<double, 6>{0, 0, 0, 10, 37, 30},
         {0, 37}},
    };
}

} // namespace objtest

namespace {

using namespace objtest;

// Queries end to end: each rule lifts its geometry by the query's value, read back as the lowest y.
TEST_F(OBJOperations, QueriesLiftTheGeometryByTheirValue) {
    const QueryInputs inputs(dir.path());
    Lot projected = quad(L"lot");
    projected.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
    projected.indices = {0, 1, 2, 3};
    const Lot withFiles = withInputs(quad(L"lot"), nullptr, inputs.package.get());
    struct Case {
        const wchar_t* rule;
        Lot lot;
        double value;
    };
    const Case cases[] = {
        {L"QBoxFaces", quad(L"lot"), 6},       {L"QBoxVertices", quad(L"lot"), 8},
        {L"QBoxEdges", quad(L"lot"), 12},      {L"QBoxArea", quad(L"lot"), 600},
        {L"QBoxVolume", quad(L"lot"), 1000},   {L"QBoxHeight", quad(L"lot"), 10},
        {L"QBoxClosed", quad(L"lot"), 1},      {L"QBoxRectangular", quad(L"lot"), 1},
        {L"QLotBoundary", quad(L"lot"), 40},   {L"QLotHoles", lWithCourtyard(), 1},
        {L"QLotConcave", lWithCourtyard(), 1}, {L"QLotConcave", quad(L"lot"), 0},
        {L"QLotPlanar", sloped(), 1},          {L"QLotSlope", sloped(), std::atan(0.3) * 57.29577951308232},
        {L"QProjectedUMax", projected, 5},     {L"QProjectedVMax", projected, 2},
        {L"QProjectedDu", projected, 5},       {L"QFileExists", withFiles, 1},
        {L"QFileExists", quad(L"lot"), 0},     {L"QTextLength", withFiles, 5},
        {L"QTableCells", withFiles, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const Measures m = generated(c.lot, c.rule);
        // The lift runs along the scope's y: the sloped lot's (its normal) rises by 1 / |(-0.3, 1)|.
        const double rise = c.lot.name == L"sloped" ? 1 / std::sqrt(1.09) : 1.0;
        EXPECT_NEAR(m.box[1], c.value * rise, 1e-4);
    }
}

} // namespace
