#pragma once

// Seeded lot outlines for the setback tests and benchmark: convex faces, L, U and T letters and
// orthogonal city blocks, counter-clockwise, without holes or repeated points.

#include "operations/PolygonSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace gnrtest {

using LotLoop = std::vector<std::array<double, 2>>;

// Deterministic draws in [lo, hi).
class SeededDraws {
public:
    explicit SeededDraws(std::uint32_t seed) : mEngine(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(mEngine()) / 4294967296.0); }
    int pick(int n) { return int(mEngine() % std::uint32_t(n)); }

private:
    std::mt19937 mEngine;
};

// Turned by angle (radians) about the origin, then moved by (cx, cy).
inline LotLoop placeLot(const LotLoop& local, double cx, double cy, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    LotLoop out;
    for (const auto& p : local)
        out.push_back({cx + c * p[0] - s * p[1], cy + s * p[0] + c * p[1]});
    return out;
}

// The largest interior angle in degrees.
inline double largestCornerDegrees(const LotLoop& loop) {
    double largest = 0.0;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = loop[(i + n - 1) % n];
        const auto& q = loop[i];
        const auto& r = loop[(i + 1) % n];
        const double a = std::atan2(p[1] - q[1], p[0] - q[0]);
        const double b = std::atan2(r[1] - q[1], r[0] - q[0]);
        double inner = a - b;
        while (inner < 0)
            inner += 2 * std::numbers::pi;
        while (inner >= 2 * std::numbers::pi)
            inner -= 2 * std::numbers::pi;
        largest = std::max(largest, inner * 180.0 / std::numbers::pi);
    }
    return largest;
}

// Points on an ellipse at sorted angles, at least 25 degrees apart: 3 to 9 corners.
inline LotLoop convexLot(SeededDraws& draws) {
    const double rx = draws.uniform(6, 20), ry = draws.uniform(6, 20);
    std::vector<double> angles;
    double a = draws.uniform(0, 0.4);
    while (a < 2 * std::numbers::pi - 0.45) {
        angles.push_back(a);
        a += draws.uniform(0.45, 1.6);
    }
    if (angles.size() < 3)
        angles = {0.0, 2.1, 4.2};
    LotLoop local;
    for (double t : angles)
        local.push_back({rx * std::cos(t), ry * std::sin(t)});
    return placeLot(local, draws.uniform(-300, 300), draws.uniform(-300, 300), draws.uniform(0, 6.28));
}

// kind 0 L, 1 U, 2 T; arms at least 3 wide.
inline LotLoop letterLot(SeededDraws& draws, int kind) {
    const double w = draws.uniform(12, 30), h = draws.uniform(12, 30);
    const double t = draws.uniform(3, std::min(w, h) / 3);
    LotLoop local;
    if (kind == 0)
        local = {{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}};
    else if (kind == 1)
        local = {{0, 0}, {w, 0}, {w, h}, {w - t, h}, {w - t, t}, {t, t}, {t, h}, {0, h}};
    else
        local = {{w / 2 - t / 2, 0}, {w / 2 + t / 2, 0},    {w / 2 + t / 2, h - t}, {w, h - t}, {w, h}, {0, h},
                 {0, h - t},         {w / 2 - t / 2, h - t}};
    return placeLot(local, draws.uniform(-300, 300), draws.uniform(-300, 300), draws.uniform(0, 6.28));
}

// The union of axis-parallel rectangles on a 3 m grid, each overlapping the first; drawn again
// until the union is one polygon without holes. More rectangles give more corners.
inline LotLoop cityBlockLot(SeededDraws& draws, int rectangles) {
    const double cell = 3.0;
    for (;;) {
        core::PolygonSet united;
        const int w0 = 3 + draws.pick(4), h0 = 3 + draws.pick(4);
        const auto rect = [&](int x0, int y0, int x1, int y1) {
            const core::PolygonLoop loop{
                {x0 * cell, y0 * cell}, {x1 * cell, y0 * cell}, {x1 * cell, y1 * cell}, {x0 * cell, y1 * cell}};
            core::unionPolygonSetInto(united, *core::makePolygonSet(loop, nullptr));
        };
        rect(0, 0, w0, h0);
        for (int i = 1; i < rectangles; ++i) {
            const int x0 = draws.pick(w0 + 4) - 4, y0 = draws.pick(h0 + 4) - 4;
            rect(x0, y0, x0 + 1 + draws.pick(5), y0 + 1 + draws.pick(5));
        }
        if (united.size() != 1 || united[0].begin_holes() != united[0].end_holes())
            continue;
        LotLoop raw;
        for (auto it = united[0].begin(); it != united[0].end(); ++it)
            raw.push_back({it->x() / core::POLYGON_UNITS_PER_METRE, it->y() / core::POLYGON_UNITS_PER_METRE});
        if (raw.size() > 1 && raw.front() == raw.back())
            raw.pop_back();
        // Drop points on a straight run.
        LotLoop out;
        const std::size_t n = raw.size();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& p = raw[(i + n - 1) % n];
            const auto& q = raw[i];
            const auto& r = raw[(i + 1) % n];
            if (std::abs((q[0] - p[0]) * (r[1] - q[1]) - (q[1] - p[1]) * (r[0] - q[0])) > 1e-9)
                out.push_back(q);
        }
        if (out.size() < 4)
            continue;
        return out;
    }
}

} // namespace gnrtest
