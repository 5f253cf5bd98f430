#pragma once

#include "util/Vector2.h"

#include <cstdint>

namespace util {

// An axis-aligned rectangle in single precision, with the region codes and the clearance test of
// a segment against it.
struct Rect2f {
    // Region code flags: the point lies on that side's line or beyond it, or within the
    // tolerance inside it. A point well inside has code 0.
    static constexpr std::uint8_t BELOW = 1;
    static constexpr std::uint8_t RIGHT = 2;
    static constexpr std::uint8_t ABOVE = 4;
    static constexpr std::uint8_t LEFT = 8;

    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    std::uint8_t getRegionCode(const Vector2f& p, float tolerance) const;
    // True when the segment from p to q certainly does not enter the rectangle, given the end
    // points' region codes (computed by the caller with its own tolerance). The crossings of the
    // segment's line with the sides are tested with the tolerance 8e-4; a line passing within it of
    // a corner on the rectangle's side counts as entering.
    bool isSegmentClear(const Vector2f& p, const Vector2f& q, std::uint8_t codeP, std::uint8_t codeQ) const;
};

} // namespace util
