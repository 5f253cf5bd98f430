/*
 * Runs polygon operations on flat float arrays and returns each result as a heap vector, which the
 * caller gives back through deleteVector. Offsetting and skeleton faces are left to the cgal
 * toolbox, while convexify splits the ring and keeps one convex part.
 */
#include "coretoolbox/PolygonOps.h"

#include "util/Vector2.h"
#include "util/cgal/Toolbox.h"
#include "util/polygon/ConvexSplit.h"
#include "util/polygon/Polygon2d.h"

#include <cmath>
#include <memory>
#include <vector>

namespace CoreToolbox::PolygonOps {

namespace {
constexpr double NO_LIMIT = 3.4028234663852886e38;
} // namespace

const std::vector<float>* computeOffset(float distance, const float* points, std::uint64_t count) {
    auto out = std::make_unique<std::vector<float>>();
    out->reserve(3 * static_cast<std::size_t>(count));
    // Until release the unique_ptr owns the vector, so an exception from the toolbox does not leak
    // it.
    cgal::computeOffsetPolygon(distance, points, static_cast<std::size_t>(count), *out);
    return out.release();
}

const std::vector<float>* computeSkeleton(const float* points, std::uint64_t count) {
    auto out = std::make_unique<std::vector<float>>();
    cgal::computeSkeletonFaces(points, static_cast<std::size_t>(count), *out);
    return out.release();
}

// Reads points as x, y pairs, so the array must hold 2 * count floats; it is not changed. Returns
// null when the split fails or yields no part.
const std::vector<float>* convexify(float* points, std::uint64_t count) {
    std::vector<util::Vector2f> ring(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < ring.size(); ++i)
        ring[i] = util::Vector2f{points[2 * i], points[2 * i + 1]};
    // A clockwise ring is split as its mirror image and the part mirrored back.
    const bool mirrored = util::Polygon2d(ring).getDoubleSignedArea() < 0.0;
    if (mirrored) {
        for (util::Vector2f& p : ring)
            p.y = -p.y;
    }
    std::vector<std::shared_ptr<util::Polygon2d>> parts;
    if (!util::splitToConvexPolygons(ring, parts, NO_LIMIT) || parts.empty())
        return nullptr;
    const util::Polygon2d* best = nullptr;
    // Starts below zero so that a first part of zero area is still chosen. With equal areas the
    // earlier part stays.
    double bestArea = -1.0;
    for (const auto& part : parts) {
        const double area = std::fabs(part->getDoubleSignedArea());
        if (area > bestArea) {
            bestArea = area;
            best = part.get();
        }
    }
    auto out = std::make_unique<std::vector<float>>();
    out->reserve(2 * best->points.size());
    for (const util::Vector2f& p : best->points) {
        out->push_back(p.x);
        // A corner given at y = 3 was split at y = -3 and comes back here as 3.
        out->push_back(mirrored ? -p.y : p.y);
    }
    return out.release();
}

void deleteVector(const std::vector<float>* vector) {
    delete vector;
}

} // namespace CoreToolbox::PolygonOps
