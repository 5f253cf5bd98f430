#pragma once

#include "util/Mesh.h"

namespace util {

// A one-face mesh that cuts away what later geometry lies on its outer side, made from an edge
// (A, B) and classified as horizontal or vertical by that edge's slope.
class TrimPlane : public Mesh {
public:
    TrimPlane(std::string name, const Vector3f& a, const Vector3f& b, const std::vector<Vector3f>& vertices,
              const Polygon& face);
    // The transforming copy; A and B move with it and the edge is classified again.
    TrimPlane(const TrimPlane& source, const Matrixf& m);

    std::unique_ptr<Mesh> clone(const Matrixf& m) const override;

    // Sets the horizontal or the vertical flag (never clears one): a level edge is horizontal,
    // one without horizontal extent vertical, otherwise less than 50 degrees from the vertical
    // is vertical.
    void classifyEdge();

    Vector3f pointA;
    Vector3f pointB;
    bool isHorizontal = false;
    bool isVertical = false;
    bool isLimited = false; // precedes the other two in the trimmer
};

// Signed positions along the line (point, unit direction) where the edges of the polygon, with
// corners from the trim plane's vertices, meet it: |X - point|, negative behind the point. An edge
// counts a meeting at its start (within 8e-4) or inside it, not at its end.
void getPolygonLineCrossings(const TrimPlane& plane, const Mesh::Polygon& polygon, const Vector3f& point,
                             const Vector3f& direction, std::vector<float>& out);

} // namespace util
