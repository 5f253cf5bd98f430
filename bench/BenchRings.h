#pragma once

// Seeded float rings, counter-clockwise in x-y, for the benchmarks of skeletons and roofs.

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace benchrings {

using Ring = std::vector<std::array<float, 2>>;

// An orthogonal staircase of n corners (steps of 1 to 4).
inline Ring staircase(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(1, 4);
    Ring r{{0, 0}};
    int x = 0, y = 0;
    for (int s = 0; s < (n - 2) / 2; ++s) {
        x += step(rng);
        r.push_back({static_cast<float>(x), static_cast<float>(y)});
        y += step(rng);
        r.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    r.push_back({0, static_cast<float>(y)});
    return r;
}

// A star of n corners, radius 10 and `innerRadius` alternating, each with noise of +-0.5.
inline Ring star(int n, unsigned seed, float innerRadius) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    Ring r;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        const float radius = (k % 2 ? innerRadius : 10.0f) + noise(rng);
        r.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return r;
}

} // namespace benchrings
