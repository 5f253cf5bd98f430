#pragma once

// The intersector's frustum, snap and ray tests on one entry (TriIntersector's queries run them
// under the data lock).

#include "TriIntersector.h"

namespace toolbox {

// Whether any triangle of the box, its corners projected through m (a corner with |w| not above
// 1e-25 keeps its world coordinates), overlaps the clip cube; true for no box.
bool boxOverlapsFrustum(const util::TriangleMesh* box, const Matrixf& m);
// Whether the entry touches the clip cube of m: the box test, then any triangle of any part.
bool entryIntersectsFrustum(const TriIntersector::Entry& entry, const Matrixf& m);
// Whether the entry lies inside the clip cube of m: decided by the box's corners when all or none
// are inside, else by every vertex of every part.
bool entryInsideFrustum(const TriIntersector::Entry& entry, const Matrixf& m);

struct SnapResult {
    Intersector::SnapKind kind = 0;
    Vector3f point;
    Vector3f corner1;
    Vector3f corner2;
    Vector3f corner3;
};
// The snap of one part: a face hit by the ray (3), a vertex (1, -1) or an edge of the source
// mesh (2, -2) inside the pick matrix's clip cube, ranked by depth (x - o) . d along the ray.
SnapResult snapPart(const TriIntersector::Part& part, const Matrixf& pick, const Vector3f& o, const Vector3f& d);
// The snap over the entry's parts: nothing when the box test fails; the part with the smallest
// depth wins, an earlier part on a tie.
SnapResult snapEntry(const TriIntersector::Entry& entry, const Matrixf& pick, const Vector3f& o, const Vector3f& d);

// Whether the segment between the projected points meets the clip cube (slabs on the axes where
// it moves by 1e-4 or more; the others are checked at its entry and exit parameters).
bool segmentMeetsClipCube(const Vector3f& a, const Vector3f& b);
// The point of the segment p1 p2 nearest the line o + t d (p1 when they are near parallel).
Vector3f nearestPointToRay(const Vector3f& p1, const Vector3f& p2, const Vector3f& o, const Vector3f& d);

} // namespace toolbox
