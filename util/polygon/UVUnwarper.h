#pragma once

#include "util/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace util {

class Geometry;
class Triangulator;

// How long a geometry is along one texture direction of one UV set: every triangle contributes
// the interval of the coordinate it spans with the model length one unit of the coordinate covers
// there; the intervals are overlaid into disjoint ranges with averaged scales and laid end to end.
// The result is a monotone map between the coordinate and the accumulated (unwarped) length.
class UVUnwarper {
public:
    // One disjoint interval of the coordinate with its scales and its place in the unwarped
    // length (unset until the ranges are laid out).
    struct Range {
        float start = 0.0f;
        float end = 0.0f;
        float scaleSum = 0.0f;
        std::int32_t scaleCount = 0;
        float unwarpedStart = std::numeric_limits<float>::max();
        float unwarpedEnd = std::numeric_limits<float>::lowest();

        float averageScale() const { return scaleSum / static_cast<float>(scaleCount); }
    };

    // Disjoint ranges ordered by start, keyed by it.
    class RangeCollector {
    public:
        // Overlays [start, end] with the scale as one sample: where it meets stored ranges the
        // sums and counts add up; pieces of 1e-8 or less are dropped.
        void add(float start, float end, float scale);

        const std::map<float, Range>& ranges() const { return mRanges; }
        std::map<float, Range>& ranges() { return mRanges; }

    private:
        void store(const Range& range);

        std::map<float, Range> mRanges;
        std::vector<Range> mPending; // the working list of one add, kept for its capacity
    };

    // Collects the triangles of every mesh (triangulated by the given triangulator, or by one of
    // its own when null) with positions carried by m x the geometry's fit transform; direction 0
    // is u, 1 v. A set index of 10 or more collects nothing. Triangles whose UVs span no area or
    // no interval, or whose bounds or scale are not finite, are skipped.
    UVUnwarper(const Geometry& geometry, const Matrixf& m, std::size_t uvSet, int direction,
               Triangulator* triangulator = nullptr);
    UVUnwarper(const UVUnwarper&) = delete;
    UVUnwarper& operator=(const UVUnwarper&) = delete;

    // 0 once a range was collected, else the largest float.
    float minimum() const { return mMinimum; }
    // The total unwarped length once a range was collected, else the lowest float.
    float maximum() const { return mMaximum; }
    bool empty() const { return mCollector.ranges().empty(); }
    const std::map<float, Range>& ranges() const { return mCollector.ranges(); }

    // The coordinate at unwarped length s: clamped to [minimum, maximum], mapped linearly in the
    // first range that contains it, else the end of the last range. s itself when empty.
    float toCoordinate(float s) const;

private:
    RangeCollector mCollector;
    std::vector<const Range*> mOrder; // the ranges in order, for the search by unwarped length
    float mMinimum = std::numeric_limits<float>::max();
    float mMaximum = std::numeric_limits<float>::lowest();
};

} // namespace util
