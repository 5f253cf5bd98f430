// The area split against CGAL's exact set operations on seeded inputs: every part has its wanted
// area, is the input clipped to its slab between two cut lines, and the records are valid polygons
// with holes.
#include "Poly2dShapes.h"

#include "cgaltest/ExactPolygonSet.h"
#include "cgaltest/MeshOracles.h"
#include "util/poly2d/AreaSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace poly2dtest;
using cgaltest::ExactPolygonSet;

// Cuts seeded shapes along x or y into parts of given areas and compares the result with
// independent set operations. checkSplit draws a shape and a list of areas from one random
// sequence, runs the split, and then walks the parts from the low end of the axis to the high end.
// Each part is compared with the shape clipped between the previous cut line and its own, and with
// the union of the parts before it. The toCgal overloads turn rings and records into the types
// this comparison works on.
cgaltest::Ring toCgal(const Ring& ring) {
    cgaltest::Ring out;
    for (const P& p : ring)
        out.push_back({p.x, p.y});
    return out;
}

std::vector<cgaltest::PolygonWithHoles> toCgal(const p2::MultiPolygonList& records) {
    std::vector<cgaltest::PolygonWithHoles> polygons;
    for (const p2::MultiPolygon* record : records) {
        cgaltest::PolygonWithHoles polygon;
        // Ring 0 is the outer boundary. For the others emplace_back adds a hole and returns it, so
        // the conditional picks the ring to assign to and creates a hole only when it needs one.
        for (std::uint32_t r = 0; r < record->rings.size(); ++r)
            (r == 0 ? polygon.outer : polygon.holes.emplace_back()) = toCgal(ringOf(*record, r));
        polygons.push_back(polygon);
    }
    return polygons;
}

// A(a) + A(b) - 2 A(a n b): the area of the symmetric difference.
double mismatch(const ExactPolygonSet& a, const ExactPolygonSet& b) {
    // A copy, because intersection changes the set it is called on. Areas 3 and 2 with 2 in common
    // give 3 + 2 - 4 = 1. Unlike a difference of areas, the result is also above zero for equal
    // areas in different places.
    ExactPolygonSet both = a;
    both.intersection(b);
    return a.area() + b.area() - 2 * both.area();
}

enum class Kind { Star, Histogram, Grid };

struct Input {
    Records records;
    bool touching = false; // rings of different records share edges
    // Filled for histograms only; the other kinds leave it empty.
    std::vector<double> columnAreas;
};

Input makeInput(Kind kind, Rng& rng) {
    Input input;
    switch (kind) {
    case Kind::Star:
        input.records.add(makeRecord(starWithHoles(rng, 40 + rng.below(80), rng.below(6))));
        break;
    case Kind::Histogram:
        input.records.add(makeRecord(histogram(rng, 3 + rng.below(10), &input.columnAreas)));
        break;
    case Kind::Grid:
        for (const auto& rings : grid(rng, 2 + rng.below(4), 2 + rng.below(3)))
            input.records.add(makeRecord(rings));
        input.touching = true;
        break;
    }
    return input;
}

void checkSplit(Kind kind, std::uint64_t seed, P axis) {
    Rng rng(seed);
    // Drawn before the weights from the same generator, so a change in how shapes are drawn also
    // changes the cuts of that seed.
    Input input = makeInput(kind, rng);
    const ExactPolygonSet whole(toCgal(input.records.list));
    const double total = whole.area();

    // 2 to 20 cuts; histograms with an odd seed cut along whole columns (lines through vertices).
    const int count = 2 + int(seed % 19);
    std::vector<p2::AreaCut> cuts;
    if (kind == Kind::Histogram && seed % 2 == 1 && axis.x == 1) {
        for (const double area : input.columnAreas)
            cuts.push_back({area, false});
    } else {
        std::vector<double> weights;
        for (int k = 0; k < count; ++k)
            weights.push_back(rng.uniform(0.2, 1));
        double sum = 0;
        for (const double w : weights)
            sum += w;
        // For seeds divisible by 3 the cuts ask for 90 % of the area, and an added cut of
        // unlimited size takes what is left. With a total of 10 and two equal weights, the cuts
        // are 4.5, 4.5 and the remaining 1.
        const double share = seed % 3 == 0 ? 0.9 : 1.0;
        for (const double w : weights)
            cuts.push_back({w / sum * total * share, false});
        if (seed % 3 == 0)
            cuts.push_back({std::numeric_limits<double>::max(), false});
    }

    Parts parts;
    std::wstring message;
    ASSERT_TRUE(p2::AreaSplit(input.records.list, axis, cuts, parts.lists, &message))
        << std::string(message.begin(), message.end());
    // There may be fewer parts than cuts but not more; the loop below reads cuts[k] for each part.
    ASSERT_LE(parts.lists.size(), cuts.size());

    // One pair of bounds covers both coordinates, so it serves either axis. The margin of 1 keeps
    // the long ends of a slab clear of the shape.
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const p2::MultiPolygon* record : input.records.list)
        for (std::uint32_t r = 0; r < record->rings.size(); ++r)
            for (const P& p : ringOf(*record, r)) {
                lo = std::min({lo, p.x, p.y});
                hi = std::max({hi, p.x, p.y});
            }
    lo -= 1;
    hi += 1;
    const auto slab = [&](double from, double to) {
        cgaltest::PolygonWithHoles box;
        box.outer = axis.x == 1 ? cgaltest::Ring{{from, lo}, {to, lo}, {to, hi}, {from, hi}}
                                : cgaltest::Ring{{lo, from}, {hi, from}, {hi, to}, {lo, to}};
        ExactPolygonSet clipped({box});
        clipped.intersection(whole);
        return clipped;
    };

    const double tolerance = 1e-9 * total;
    double before = lo;
    double wantedSoFar = 0;
    ExactPolygonSet all;
    for (std::size_t k = 0; k < parts.lists.size(); ++k) {
        SCOPED_TRACE("part " + std::to_string(k));
        const p2::MultiPolygonList& part = *parts.lists[k];
        const ExactPolygonSet exact(toCgal(part));
        const bool last = k + 1 == parts.lists.size();
        // The unlimited cut, or one that rounding pushes past the total, can get no more than the
        // area left. A last part reduced in this way is not held to an area; the slab comparison
        // covers it.
        const double wanted = std::min(cuts[k].area, total - wantedSoFar);
        wantedSoFar += cuts[k].area;
        if (!last || wanted == cuts[k].area) {
            EXPECT_NEAR(exact.area(), wanted, 1e-9 * wanted);
        }
        // The split does not hand back its cut lines, so the line is taken from the part's
        // furthest point. The axis is a unit vector along x or y, and the product picks that
        // coordinate.
        double line = before;
        for (const p2::MultiPolygon* record : part)
            for (std::uint32_t r = 0; r < record->rings.size(); ++r)
                for (const P& p : ringOf(*record, r))
                    line = std::max(line, axis.x * p.x + axis.y * p.y);
        // When the cuts use up the whole area, the last slab reaches past the shape, so that
        // anything the split left out at the far end shows as a mismatch.
        if (last && wantedSoFar >= total)
            line = hi;
        EXPECT_LE(mismatch(exact, slab(before, line)), tolerance);
        ExactPolygonSet overlap = all;
        overlap.intersection(exact);
        EXPECT_LE(overlap.area(), tolerance);
        // Joined only after the overlap check, or the part would overlap with itself.
        all.join(exact);
        before = line;
        // Validity is tested record by record, and only for inputs whose records don't share
        // edges.
        if (!input.touching) {
            for (const p2::MultiPolygon* record : part) {
                // The list type holds non-const pointers, hence the cast; toCgal only reads the
                // record. One record gives one polygon, so index 0 is enough below.
                const std::vector<cgaltest::PolygonWithHoles> polygon = toCgal({const_cast<p2::MultiPolygon*>(record)});
                std::vector<cgaltest::Point2> outer(polygon[0].outer.begin(), polygon[0].outer.end());
                std::vector<std::vector<cgaltest::Point2>> holes;
                for (const cgaltest::Ring& h : polygon[0].holes)
                    holes.emplace_back(h.begin(), h.end());
                EXPECT_TRUE(cgaltest::isValidPolygonWithHoles(outer, holes));
            }
        }
    }
    // Together the parts must fill the shape up to the last line with no gap between them. If the
    // cuts used up the area, that line is hi and this covers the whole input.
    EXPECT_LE(mismatch(all, slab(lo, before)), tolerance);
}

TEST(AreaSplitCgal, PartsAreTheSlabsOfTheInputWithTheWantedAreas) {
    for (const Kind kind : {Kind::Star, Kind::Histogram, Kind::Grid}) {
        for (const P axis : {P{1, 0}, P{0, 1}}) {
            // Seeds 1 to 20 reach each cut count from 2 (seed 19) to 20 (seed 18). A failed ASSERT
            // ends only its own checkSplit call, and the traces name the combination.
            for (std::uint64_t seed = 1; seed <= 20; ++seed) {
                SCOPED_TRACE("kind " + std::to_string(int(kind)) + " axis " + std::to_string(axis.y) + " seed " +
                             std::to_string(seed));
                checkSplit(kind, seed, axis);
            }
        }
    }
}

} // namespace
