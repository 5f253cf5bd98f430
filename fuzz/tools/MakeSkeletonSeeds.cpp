// Writes the generated seeds of the skeleton harness into a folder, one file per seed:
//   gnr_fuzz_make_skeleton_seeds <folder>
// Run by hand; the files are checked in (the hand-made seeds beside them stay as they are).
// Layout (see SkeletonFuzzer.cpp): flags (bit 0 snapped, bits 1-2 hole count, bits 3-4 grid),
// distance byte, per ring a point count and the points (raw: two little-endian floats; snapped:
// two grid bytes), then the roof's code, value and two overhang bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ring = std::vector<std::pair<float, float>>;

struct Roof {
    std::uint8_t code = 0;        // bits 0-1 type, bit 2 by height
    std::uint8_t value = 62;      // (value - 32) * 1.5: 45 degrees
    std::uint8_t overhangX = 128; // (byte - 128) / 64
    std::uint8_t overhangY = 128;
};

std::uint8_t distanceByte(double d) {
    return static_cast<std::uint8_t>(std::lround(d * 16) + 128);
}

std::vector<std::uint8_t> raw(const Ring& outer, const std::vector<Ring>& holes, double d, Roof roof) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(holes.size() << 1), distanceByte(d)};
    auto ring = [&](const Ring& r) {
        b.push_back(static_cast<std::uint8_t>(r.size()));
        for (const auto& [x, y] : r)
            for (float f : {x, y}) {
                std::uint8_t q[4];
                std::memcpy(q, &f, 4);
                b.insert(b.end(), q, q + 4);
            }
    };
    ring(outer);
    for (const Ring& h : holes)
        ring(h);
    b.insert(b.end(), {roof.code, roof.value, roof.overhangX, roof.overhangY});
    return b;
}

// Points on the grid of the given index (0.5, 1, 0.25, 2), coordinates 0 to 31 grid steps.
std::vector<std::uint8_t> snapped(int grid, const std::vector<std::vector<std::pair<int, int>>>& rings, double d,
                                  Roof roof) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(1 | ((rings.size() - 1) << 1) | (grid << 3)),
                                distanceByte(d)};
    for (const auto& r : rings) {
        b.push_back(static_cast<std::uint8_t>(r.size()));
        for (const auto& [x, y] : r)
            b.insert(b.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    }
    b.insert(b.end(), {roof.code, roof.value, roof.overhangX, roof.overhangY});
    return b;
}

Ring square(float x0, float y0, float side, bool clockwise = false) {
    Ring r{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    if (clockwise)
        r = {r[0], r[3], r[2], r[1]};
    return r;
}

Ring regular(int n, float radius, float phase = 0) {
    Ring r;
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2 * M_PI * k / n;
        r.emplace_back(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)));
    }
    return r;
}

Ring star(int points, float inner, float outer) {
    Ring r;
    for (int k = 0; k < 2 * points; ++k) {
        const double a = M_PI * k / points;
        const float radius = k % 2 ? inner : outer;
        r.emplace_back(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)));
    }
    return r;
}

Ring comb(int teeth) {
    Ring c{{0, 0}, {2.0f * teeth + 1, 0}, {2.0f * teeth + 1, 4}, {2.0f * teeth, 4}, {2.0f * teeth, 2}};
    for (int t = teeth - 1; t >= 0; --t) {
        const float x = 2.0f * static_cast<float>(t);
        c.insert(c.end(), {{x + 1, 2}, {x + 1, 4}, {x, 4}});
        if (t > 0)
            c.emplace_back(x, 2);
    }
    return c;
}

Ring rotated(const Ring& r, double degrees) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Ring out;
    for (const auto& [x, y] : r)
        out.emplace_back(static_cast<float>(c * x - s * y), static_cast<float>(s * x + c * y));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    const Ring rect{{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    const Ring ell{{0, 0}, {10, 0}, {10, 4}, {3, 4}, {3, 8}, {0, 8}};
    const Ring tee{{5, 0}, {7, 0}, {7, 4}, {12, 4}, {12, 8}, {0, 8}, {0, 4}, {5, 4}};
    const Ring you{{0, 0}, {9, 0}, {9, 7}, {6, 7}, {6, 3}, {3, 3}, {3, 7}, {0, 7}};
    const Ring bump{{0, 0}, {4, 0}, {4, -1}, {6, -1}, {6, 0}, {10, 0}, {10, 4}, {0, 4}};
    const Ring nearStraight{{0, 0}, {4, 0}, {4, -1}, {6, -1}, {6, 0}, {9.9995f, 0.00001f}, {10, 0}, {10, 4}, {0, 4}};
    const Ring collinear{{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 4}, {5, 4}, {0, 4}};
    const char* codeNames[] = {"hip", "hip-level", "gable", "gable-level"};
    for (std::uint8_t code = 0; code < 4; ++code) {
        const std::string c = codeNames[code];
        seeds.emplace_back("rect-" + c, raw(rect, {}, -1, {code, 62, 128, 128}));
        seeds.emplace_back("rect-" + c + "-overhangs", raw(rect, {}, 0.5, {code, 52, 160, 160}));
        seeds.emplace_back("ell-" + c + "-by-height",
                           raw(ell, {}, -1.5, {static_cast<std::uint8_t>(code | 4), 34, 128, 128}));
        seeds.emplace_back("tee-" + c, raw(tee, {}, 1, {code, 62, 144, 144}));
        seeds.emplace_back("square-" + c, raw(square(0, 0, 10), {}, -5, {code, 62, 128, 96}));
    }
    seeds.emplace_back("you", raw(you, {}, -1.5, {2, 62, 128, 192}));
    seeds.emplace_back("bump", raw(bump, {}, -0.5, {0, 62, 128, 128}));
    seeds.emplace_back("near-straight-corner", raw(nearStraight, {}, -0.5, {0, 62, 129, 128}));
    seeds.emplace_back("collinear", raw(collinear, {}, 2, {1, 62, 128, 128}));
    seeds.emplace_back("comb-13", raw(comb(6), {}, -0.5, {2, 62, 128, 128}));
    seeds.emplace_back("comb-rotated-30", raw(rotated(comb(6), 30), {}, 0.7, {3, 62, 150, 150}));
    seeds.emplace_back("three-holes",
                       raw(square(0, 0, 12), {square(1, 1, 2, true), square(6, 1, 3, true), square(2, 7, 4, true)},
                           -1.3, {0, 62, 140, 128}));
    seeds.emplace_back("dumbbell-hole", raw({{0, 0}, {20, 0}, {20, 10}, {0, 10}},
                                            {{{2, 7},
                                              {6, 7},
                                              {6, 5.25f},
                                              {12, 5.25f},
                                              {12, 7},
                                              {16, 7},
                                              {16, 3},
                                              {12, 3},
                                              {12, 4.75f},
                                              {6, 4.75f},
                                              {6, 3},
                                              {2, 3}}},
                                            0.5, {2, 62, 128, 128}));
    for (int n : {3, 5, 6, 8, 12, 31})
        seeds.emplace_back("regular-" + std::to_string(n), raw(regular(n, 5), {}, -1.25, {0, 62, 128, 128}));
    seeds.emplace_back("star-16", raw(star(16, 3, 8), {}, -0.75, {1, 62, 128, 128}));
    seeds.emplace_back("star-32-rotated", raw(rotated(star(32, 6, 7), 13), {}, 0.25, {0, 62, 128, 128}));
    seeds.emplace_back("tiny", raw(square(0, 0, 0.0005f), {}, -0.0625, {2, 62, 128, 128}));
    seeds.emplace_back("large", raw(square(-1e30f, -1e30f, 2e30f), {}, -1, {0, 62, 128, 128}));
    // Grid rings: parallel edges, coinciding events and collinear points.
    seeds.emplace_back("grid-square-four-holes", snapped(1,
                                                         {{{0, 0}, {12, 0}, {12, 12}, {0, 12}},
                                                          {{1, 1}, {1, 4}, {4, 4}, {4, 1}},
                                                          {{7, 1}, {7, 4}, {10, 4}, {10, 1}},
                                                          {{1, 7}, {1, 10}, {4, 10}, {4, 7}}},
                                                         -1, {2, 62, 128, 128}));
    seeds.emplace_back(
        "grid-cross",
        snapped(1,
                {{{4, 0}, {8, 0}, {8, 4}, {12, 4}, {12, 8}, {8, 8}, {8, 12}, {4, 12}, {4, 8}, {0, 8}, {0, 4}, {4, 4}}},
                -2, {3, 62, 128, 128}));
    std::mt19937 rng(58);
    for (int i = 0; i < 8; ++i) {
        // Orthogonal staircases on the grid of 0.5.
        std::uniform_int_distribution<int> step(1, 5);
        std::vector<std::pair<int, int>> r{{0, 0}};
        int x = 0, y = 0;
        for (int s = 0; s < 4; ++s) {
            x += step(rng);
            r.emplace_back(x, y);
            y += step(rng);
            r.emplace_back(x, y);
        }
        r.emplace_back(0, y);
        const auto code = static_cast<std::uint8_t>(i % 4);
        seeds.emplace_back("grid-staircase-" + std::to_string(i),
                           snapped(0, {r}, (i % 2 ? 1 : -1) * 0.25 * (1 + i), {code, 62, 128, 128}));
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
