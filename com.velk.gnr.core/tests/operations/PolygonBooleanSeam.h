#pragma once

// The polygon-boolean seam of this test area (defined in PolygonSetTest.cpp): the next `count`
// booleans of combinePolygonSets on this thread fail.
namespace polygonseam {
void failNextBooleans(int count);
// The same after `successes` booleans that run normally.
void failBooleansAfter(int successes, int count);
} // namespace polygonseam
