#include "obj/operations/OperationsTestSupport.h"

// Splits along a scope axis end to end (objrules/SplitRules.cpp); the split along u is with the
// texture coordinates (UVOperationsTest.cpp).
namespace objtest {

namespace {

Lot withUVs(Lot lot) {
    lot.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

} // namespace

std::vector<MeasureRow> splitMeasureRows() {
    return {
        {"floating floors of 3 along y", quad(L"lot"), L"FloorsY", 1000, kCube, {0, 3.33333, 6.66667, 10}, 18, 24},
        {"floating floors with UVs (cutting path)",
         withUVs(quad(L"lot")),
         L"FloorsY",
         1000,
         kCube,
         {0, 3.33333, 6.66667, 10}},
        {"parts 3 and 4 along x", quad(L"lot"), L"PartsX", 700, std::nullopt, {0, 10}},
    };
}

} // namespace objtest
