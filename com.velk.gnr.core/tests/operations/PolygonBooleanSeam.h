#pragma once

// The runtime's polygon-boolean test seam, defined once for this test area
// (PolygonSetTest.cpp).
namespace polygonsettest {

// The next `count` main booleans of combinePolygonSets on this thread fail, after `after` that
// run normally.
void failNextPolygonBooleans(int count, int after = 0);

} // namespace polygonsettest
