/*
 * Searches small polygons with hand-computable answers for their largest rectangle, one of them
 * with a hole. Only the area is compared, so any placement that reaches it passes.
 */
#include "PolygonTestSupport.h"

#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/LargestRectangleDanielsFast.h"

#include "cgaltest/MeshOracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace polygontest;
using util::RectangleCandidate;

RectangleCandidate search(const Ring& outer, const std::vector<Ring>& holes = {}) {
    RectangleCandidate best;
    util::Polygon2DUtils::findLargestRectangle(*makePolygon(outer, holes), best);
    return best;
}

TEST(LargestRectangleTest, Smoke) {
    const RectangleCandidate square = search({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    EXPECT_NEAR(square.area, 12.0, 1e-3);
    const RectangleCandidate ell = search({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_NEAR(ell.area, 4.0, 1e-3);
    // The expected 1.0 is the best rectangle with sides parallel to the axes; the diamond itself
    // is a tilted square of area 2.
    const RectangleCandidate diamond = search({{1, 0}, {2, 1}, {1, 2}, {0, 1}});
    EXPECT_NEAR(diamond.area, 1.0, 1e-2);
    const RectangleCandidate holed = search({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}});
    EXPECT_NEAR(holed.area, 3.0, 1e-3);
    const RectangleCandidate plus = search({{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 1}, {1, 1}});
    EXPECT_NEAR(plus.area, 3.0, 1e-3);
    // The best is the 2 by 2 square from 0.5 to 2.5, whose corners touch the cut edges; the
    // full-width strip gives only 3.
    const RectangleCandidate octagon = search({{1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1}});
    EXPECT_NEAR(octagon.area, 4.0, 1e-3);
}

} // namespace
