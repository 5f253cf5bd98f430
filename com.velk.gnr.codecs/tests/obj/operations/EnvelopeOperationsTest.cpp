#include "obj/operations/OperationsTestSupport.h"

#include "cgaltest/MeshOracles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

// Zoning envelopes end to end (objrules/EnvelopeRules.cpp): closed volumes of their closed forms.
namespace {

using namespace objtest;

// The closed surface tinyobjloader read, welded by position: whether every edge is used by two
// faces, and CGAL's closedness and volume.
cgaltest::SolidMeasures readSolid(const Measures& m, bool& edgesTwice) {
    std::vector<cgaltest::Point3> points;
    std::vector<cgaltest::Cycle> cycles;
    // Welded by position, as the writer may repeat them per mesh.
    std::map<std::array<long long, 3>, std::size_t> index;
    std::vector<std::size_t> welded(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const auto& p = m.positions[i];
        const std::array<long long, 3> key{std::llround(p[0] * 1e4), std::llround(p[1] * 1e4),
                                           std::llround(p[2] * 1e4)};
        const auto [it, added] = index.emplace(key, points.size());
        if (added)
            points.push_back(p);
        welded[i] = it->second;
    }
    std::map<std::pair<std::size_t, std::size_t>, int> uses;
    for (const auto& corners : m.faceCorners) {
        cgaltest::Cycle cycle;
        for (const std::size_t c : corners)
            cycle.push_back(welded[c]);
        for (std::size_t k = 0; k < cycle.size(); ++k)
            ++uses[std::minmax(cycle[k], cycle[(k + 1) % cycle.size()])];
        cycles.push_back(cycle);
    }
    edgesTwice = !uses.empty();
    for (const auto& [edge, count] : uses)
        edgesTwice = edgesTwice && count == 2;
    return cgaltest::soupSolid(points, cycles);
}

// Envelopes over a 10 x 6 lot with edge 0 leaning at 45 degrees from 2 m up to the 6 m cap, and
// a vertical one over the L with its courtyard (60 m2).
TEST_F(OBJOperations, EnvelopesAreClosedVolumesOfTheirClosedForms) {
    struct EnvelopeRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        double volume;
        double height;
    };
    // Edge 0 runs 6 m along z; the lot is 10 m deep: W D H - W (H - h0)^2 / 2.
    const EnvelopeRow rows[] = {
        {"leaning edge", rectangle(L"lot", 10, 6), L"EnvelopeLeaning", 6.0 * 10 * 6 - 6.0 * 16 / 2, 6},
        {"courtyard", lWithCourtyard(), L"EnvelopeVertical", 60.0 * 8, 8},
    };
    for (const EnvelopeRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.box[4] - m.box[1], row.height, 1e-4);
        EXPECT_NEAR(std::fabs(m.volume), row.volume, 1e-4 * row.volume);
        bool edgesTwice = false;
        const cgaltest::SolidMeasures solid = readSolid(m, edgesTwice);
        EXPECT_TRUE(edgesTwice);
        EXPECT_TRUE(solid.closed);
        EXPECT_NEAR(std::fabs(solid.volume), row.volume, 1e-4 * row.volume);
    }
}

} // namespace
