#pragma once

#include "util/Vector2.h"

#include <cstdint>
#include <vector>

namespace util {

// An axis-parallel rectangle of the largest-rectangle search, double precision. centerDistance is
// the squared distance of its centre from the search frame's origin (the polygon's centroid).
struct RectangleCandidate {
    double minX = 1.0;
    double minY = 1.0;
    double maxX = -1.0;
    double maxY = -1.0;
    double area = -1.0;
    double centerDistance = 1.7976931348623157e308;

    // The rectangle spanned by two opposite corners, with its area and centre distance.
    static RectangleCandidate fromCorners(double x1, double y1, double x2, double y2);

    bool isValid() const { return maxX >= minX && maxY >= minY; }
    // Back to the empty state (invalid, area -1, the largest centre distance).
    void reset() { *this = RectangleCandidate{}; }
    // A valid candidate beats an invalid one. Areas within max(0.005, 5e-5 times the larger area)
    // count as equal; then the centre nearer the origin wins, and centre distances within 1e-10
    // keep the other (earlier) candidate.
    bool isBetterThan(const RectangleCandidate& other) const;
    // Region code of a point with the tolerance 8e-4: 1 on or below the bottom side, 2 on or right
    // of the right side, 4 on or above the top side, 8 on or left of the left side; 0 strictly inside.
    std::uint8_t getRegionCode(const Vector2d& p) const;
    // True when the segment from p to q does not enter the interior, given the end points' region
    // codes; a line through a corner into the rectangle enters it.
    bool segmentStaysOutside(const Vector2d& p, const Vector2d& q, std::uint8_t codeP, std::uint8_t codeQ) const;
    // Replaces the points by the corners counter-clockwise from the lower left, or by four points
    // (0, 0) when the area is not at least 0.
    void toPolygon(std::vector<Vector2f>& points) const;
};

// The line through an edge from p to q. A vertical edge has slope 0; only an oblique edge uses
// slope and intercept as its line.
struct EdgeLine {
    enum Kind { POINT = 0, OBLIQUE = 1, HORIZONTAL = 2, VERTICAL = 3 };

    EdgeLine(const Vector2d& p, const Vector2d& q);

    bool isOblique() const { return kind == OBLIQUE; }

    double slope = 0.0;
    double intercept = 0.0;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    Vector2d start;
    Vector2d end;
    Kind kind = POINT;
};

} // namespace util
