#pragma once

// Checks polygon records before an area split: outer rings counter-clockwise, holes clockwise, no
// repeated consecutive points, no ring crossing itself, holes inside their outer ring and apart,
// records apart unless one lies in a hole of the other. Exact double predicates on the "position
// 2D" column, no tolerance; the first defect found is named and nothing is changed.

#include "util/Vector2.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>
#include <string>

namespace util::poly2d {

// One ring of a record: vertex k is position first + k, the last connects to the first.
struct RingView {
    const MultiPolygon* record = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    const MultiPolygon::Positions* positions = nullptr;

    const Vector2<double>& at(std::uint32_t k) const { return (*positions)[first + k]; }
    // 0 when the boundaries do not meet, 2 when they meet; with analyse, meetings only at shared
    // vertices where the rings touch without crossing give 1 instead.
    int getBoundaryContact(const RingView& other, bool analyse) const;
    // Whether two edges that are not neighbours meet, other than where the ring passes a vertex
    // twice without crossing itself there.
    bool isSelfIntersecting() const;
    // Whether this ring lies inside outer (shared vertices and touches allowed, running along an
    // edge of outer against its direction not); touches is set when the boundaries touch.
    bool isInside(const RingView& outer, bool* touches = nullptr) const;
};

// Even-odd containment; a point equal to a vertex sets onVertex and is not inside.
bool pointInRing(const Vector2<double>& point, const RingView& ring, bool& onVertex);
// Whether ring B crosses ring A at their shared vertex v, given A's neighbours a0, a1 and B's
// neighbours b0, b1 of v.
bool isCrossingAtContact(const Vector2<double>& a0, const Vector2<double>& v, const Vector2<double>& a1,
                         const Vector2<double>& b0, const Vector2<double>& b1);
// Whether the rings share area or their boundaries meet anywhere (a shared vertex or edge too).
bool ringsOverlap(const RingView& a, const RingView& b);

// True when the records form a clean planar subdivision; otherwise false with the message of the
// first defect ("operation: input ...").
bool validateAreaSplitInput(const MultiPolygonList& records, std::wstring* message = nullptr);

} // namespace util::poly2d
