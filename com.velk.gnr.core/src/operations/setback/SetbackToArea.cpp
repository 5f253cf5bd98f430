/*
 * Turns a wanted remainder area into an ordinary setback and holds the search for the one extra
 * distance that reaches it. The rule entries refuse a too small area first, then pack the area and
 * the optional edge arrays into SetbackParameters and hand them on. The search has no result value
 * for the distance: each trial rewrites the distances and bands of the shared face records, so the
 * state left by the last trial is the outcome.
 */
#include "operations/setback/SetbackToArea.h"

#include "operations/PolygonSet.h"
#include "operations/setback/Setback.h"
#include "operations/setback/SetbackFace.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace core::ops {

namespace {

using namespace setbackrules;

std::wstring formatG(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return util::fromOSNarrow(text);
}

// The diagonal of the bounding box of the remainder's outer rings, in metres; 0 without one.
double remainderDiagonal(const SetbackFace& record) {
    const PolygonSet* remainder = record.remainderPolygon();
    if (remainder == nullptr)
        return 0.0;
    // The bounds start inverted, so a remainder without points still has maximum below minimum
    // afterwards and yields 0.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const PolygonWithHoles& polygon : *remainder) {
        for (const PolygonPoint& p : polygon) {
            minX = std::min(minX, double(p.x()));
            maxX = std::max(maxX, double(p.x()));
            minY = std::min(minY, double(p.y()));
            maxY = std::max(maxY, double(p.y()));
        }
    }
    if (maxX < minX || maxY < minY)
        return 0.0;
    return std::hypot(maxX - minX, maxY - minY) / POLYGON_UNITS_PER_METRE;
}

SetbackParameters byArea(double area) {
    SetbackParameters parameters;
    parameters.targetArea = area;
    parameters.byArea = true;
    return parameters;
}

SetbackParameters byArea(double area, const GC::FloatArray* distances, const GC::FloatArray* maximumDistances) {
    SetbackParameters parameters = byArea(area);
    if (distances != nullptr)
        parameters.distances = distances->elements();
    if (maximumDistances != nullptr)
        parameters.maximumDistances = maximumDistances->elements();
    return parameters;
}

} // namespace

// Returns the number of trials, not the distance. The records must arrive with their bands already
// built at extra distance 0, because the first area is read from them without a trial.
std::size_t SetbackParameters::solveDistanceForArea(const std::vector<std::unique_ptr<SetbackFace>>& records) const {
    std::size_t evaluations = 0;
    const auto evaluate = [&](double extra) {
        ++evaluations;
        double area = 0.0;
        for (const auto& record : records) {
            // Distances are reset before the bands are rebuilt, and all records get the same extra
            // distance, so the sum is the area of all faces together.
            record->resetDistances(*this, extra);
            record->buildBands(false);
            area += record->remainderArea();
        }
        return area;
    };
    const double target = targetArea;
    // For a target of 100 the tolerance is 10 * 0.000345, about 0.0035.
    const double tolerance = std::sqrt(target) * AREA_SEARCH_WIDTH;

    double a0 = 0.0;
    for (const auto& record : records)
        a0 += record->remainderArea();
    // Extra distance can only shrink the remainder, so an area already at or below the target is
    // left as it is, with no trial made.
    if (a0 < target + tolerance)
        return evaluations;

    // The largest remainder diagonal serves as upper end of the bracket: a band that deep reaches
    // across any of the remainders.
    double xHi = 0.0;
    for (const auto& record : records)
        xHi = std::max(xHi, remainderDiagonal(*record));
    double aHi = evaluate(xHi);
    // If even that depth leaves too much, for instance because maximum distances hold the bands
    // back, the records stay at this largest distance.
    if (aHi > target - tolerance)
        return evaluations;

    // `last` is the distance the records currently stand at; it decides whether the chosen end
    // must be built again.
    double lo = 0.0, aLo = a0, hi = xHi, last = xHi;
    bool falsePosition = false;
    for (int step = 0; step < AREA_SEARCH_STEPS; ++step) {
        const double w = hi - lo;
        if (w < AREA_SEARCH_WIDTH) {
            // The end whose area is nearer the target wins, a tie going to `lo`. With areas 10.2
            // and 9.9 around a target of 10, `hi` is chosen.
            const double choice = aLo - target <= target - aHi ? lo : hi;
            if (choice != last)
                evaluate(choice);
            return evaluations;
        }
        // aLo >= target > aHi throughout, so the secant never divides by zero.
        const double x = falsePosition ? lo - ((aLo - target) / (aLo - aHi)) * (lo - hi) : (lo + hi) / 2.0;
        // With lo 0, hi 10, areas 100 and 0 and a target of 25, the secant tries 7.5 where
        // bisection tries 5.
        const double s = evaluate(x);
        last = x;
        if (s < target) {
            hi = x;
            aHi = s;
        } else {
            lo = x;
            aLo = s;
        }
        // A bisection is followed by a secant step, and secant steps go on only while they at
        // least halve the bracket. A bracket of 10 cut to 6 makes the next step a bisection, so at
        // least every second step halves it.
        falsePosition = !falsePosition || hi - lo <= w / 2.0;
    }
    // When the steps run out, the records stay at the last distance tried.
    return evaluations;
}

bool checkSetbackArea(OperationContext& context, double area) {
    // NaN fails this comparison too and is refused like a small area.
    if (area >= MIN_TARGET_AREA)
        return true;
    context.addSRLError(L"Provided area " + formatG(area) + L" too small (<" + formatG(MIN_TARGET_AREA) +
                        L"). Keeping original geometry.");
    return false;
}

void setbackToArea(OperationContext& context, double area, const GC::SplitNodeParent& node) {
    if (!checkSetbackArea(context, area))
        return;
    runSetback(context, byArea(area), 0, node);
}

void setbackToArea(OperationContext& context, double area, double uvSet, const GC::SplitNodeParent& node) {
    if (!checkSetbackArea(context, area))
        return;
    setbackWithUVSet(context, byArea(area), uvSet, node);
}

void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::FloatArray& maximumDistances, const GC::SplitNodeParent& node) {
    // The area check comes first, so a refused area never reaches the array checks.
    if (!checkSetbackArea(context, area))
        return;
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    validateEdgeArray(context, maximumDistances.size(), EdgeArrayKind::MaximumDistances);
    runSetback(context, byArea(area, &distances, &maximumDistances), 0, node);
}

void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::FloatArray& maximumDistances, double uvSet, const GC::SplitNodeParent& node) {
    if (!checkSetbackArea(context, area))
        return;
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    validateEdgeArray(context, maximumDistances.size(), EdgeArrayKind::MaximumDistances);
    setbackWithUVSet(context, byArea(area, &distances, &maximumDistances), uvSet, node);
}

void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::SplitNodeParent& node) {
    if (!checkSetbackArea(context, area))
        return;
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    // Without maximum distances the null pointer leaves that list of the parameters at its
    // default.
    runSetback(context, byArea(area, &distances, nullptr), 0, node);
}

void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances, double uvSet,
                   const GC::SplitNodeParent& node) {
    if (!checkSetbackArea(context, area))
        return;
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    setbackWithUVSet(context, byArea(area, &distances, nullptr), uvSet, node);
}

} // namespace core::ops
