#pragma once

// Seeded inputs of the area split: star-shaped polygons with holes, histograms (orthogonal, with
// holes) and grids of records sharing their edges.

#include "Poly2dRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace poly2dtest {

struct Rng {
    std::mt19937_64 engine;
    explicit Rng(std::uint64_t seed) : engine(seed) {}
    double uniform(double a, double b) { return a + (b - a) * double(engine() >> 11) * 0x1p-53; }
    int below(int n) { return int(engine() % std::uint64_t(n)); }
};

// corners points around the centre at increasing angles, radii in [r0, r1].
inline Ring starRing(Rng& rng, P centre, int corners, double r0, double r1, bool clockwise) {
    Ring ring;
    const double step = 2 * M_PI / corners;
    for (int k = 0; k < corners; ++k) {
        const double angle = step * (k + rng.uniform(-0.4, 0.4));
        const double r = rng.uniform(r0, r1);
        ring.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    if (clockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// An outer star of radius 5 to 10 around the origin with up to nine disjoint star holes.
inline std::vector<Ring> starWithHoles(Rng& rng, int corners, int holes) {
    std::vector<Ring> rings{starRing(rng, {0, 0}, corners, 5, 10, false)};
    std::vector<int> cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::shuffle(cells.begin(), cells.end(), rng.engine);
    for (int h = 0; h < std::min(holes, 9); ++h) {
        const P centre{-2.0 + 2 * (cells[h] % 3), -2.0 + 2 * (cells[h] / 3)};
        rings.push_back(starRing(rng, centre, 3 + rng.below(6), 0.3, 0.8, true));
    }
    return rings;
}

// Columns of width 1 and integer heights 2 to 6 on the x axis; some columns hold a square hole.
inline std::vector<Ring> histogram(Rng& rng, int columns, std::vector<double>* columnAreas = nullptr) {
    std::vector<int> heights;
    for (int i = 0; i < columns; ++i)
        heights.push_back(2 + rng.below(5));
    Ring outer{{0, 0}, {double(columns), 0}};
    for (int i = columns - 1; i >= 0; --i) {
        const P top{double(i + 1), double(heights[i])};
        if (outer.back() != top)
            outer.push_back(top);
        outer.push_back({double(i), double(heights[i])});
    }
    std::vector<Ring> rings{outer};
    for (int i = 0; i < columns; ++i) {
        const bool hole = rng.below(3) == 0;
        if (hole)
            rings.push_back(clockwiseSquare(i + 0.25, 0.5, i + 0.75, 1.5));
        if (columnAreas != nullptr)
            columnAreas->push_back(heights[i] - (hole ? 0.5 : 0.0));
    }
    return rings;
}

// A grid of rectangles, one record each, with shared edges.
inline std::vector<std::vector<Ring>> grid(Rng& rng, int columns, int rows) {
    std::vector<double> xs{0}, ys{0};
    for (int i = 0; i < columns; ++i)
        xs.push_back(xs.back() + rng.uniform(0.5, 2));
    for (int j = 0; j < rows; ++j)
        ys.push_back(ys.back() + rng.uniform(0.5, 2));
    std::vector<std::vector<Ring>> records;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            records.push_back({square(xs[i], ys[j], xs[i + 1], ys[j + 1])});
    return records;
}

} // namespace poly2dtest
