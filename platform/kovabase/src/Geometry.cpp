/*
 * Converts geometries both ways between the little-endian bytes of a shape buffer and OGR objects.
 * Reading starts in shapeToOgr: parseLayout turns the bytes into offsets and counts, ShapeReader
 * decodes values through them, and the layout's kind selects the point, multipoint, multipart or
 * multipatch path. Writing starts in ogrToShape: the geometry is first flattened into one
 * Collected, whose counts then size a buffer of the matching class, which is filled and swapped
 * into the caller's. Both directions report through status codes and hand over a result only as
 * their last step, so a failed call leaves the output empty.
 */
#include "Geometry.h"

#include "ShapeLayout.h"

#include <shapebuffer/LittleEndian.h>
#include <shapebuffer/MultiPatchLayout.h>
#include <shapebuffer/ShapeBufferLayouts.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace KovabaseAPI::detail {

namespace le = common::mpr::le;
namespace mpr = common::mpr;
namespace sbl = shapebuffer::layout;

namespace {

// ---- Shape buffer to OGR

// Hands `part` to `whole` (add...Directly); what `whole` refuses is freed here. Whether it took it.
template <class W, class P, class F> bool give(W& whole, std::unique_ptr<P>& part, F add) {
    // OGR's add...Directly methods take ownership only when they return OGRERR_NONE, so `part`
    // stays the owner during the call. A null part, such as a curve that could not be built,
    // counts as refused.
    if (part == nullptr || (whole.*add)(part.get()) != OGRERR_NONE) {
        // `part` is null after either outcome. The multipatch code relies on this to see that a
        // polygon or group has been closed.
        part.reset();
        return false;
    }
    // Released only after acceptance; otherwise both `whole` and `part` would delete the object.
    part.release();
    return true;
}

// Decodes values on demand and copies nothing: it keeps a pointer to the bytes and a reference to
// the layout, so both must outlive it. The coordinate accessors do not compare an index with
// numPoints; callers keep it in range.
class ShapeReader {
public:
    ShapeReader(const uint8_t* bytes, const ShapeLayout& layout) : b_(bytes), l_(layout) {}

    // Points are interleaved x, y pairs of 16 bytes, while Zs and Ms are separate arrays of 8-byte
    // values. The y of point 3 is thus at l_.points + 16 * 3 + 8 = l_.points + 56.
    double x(uint64_t i) const { return le::getF64(b_ + l_.points + 16 * i); }
    double y(uint64_t i) const { return le::getF64(b_ + l_.points + 16 * i + 8); }
    double z(uint64_t i) const { return l_.hasZ ? le::getF64(b_ + l_.zs + 8 * i) : 0.0; }
    // A shape may have the M flag but fewer Ms than points; the Ms beyond numMs read as 0.0.
    double m(uint64_t i) const { return l_.hasM && i < l_.numMs ? le::getF64(b_ + l_.ms + 8 * i) : 0.0; }
    int32_t i32(uint64_t at) const { return static_cast<int32_t>(le::getU32(b_ + at)); }
    double f64(uint64_t at) const { return le::getF64(b_ + at); }

    OGRPoint point(uint64_t i) const {
        OGRPoint p(x(i), y(i));
        if (l_.hasZ) {
            p.setZ(z(i));
        }
        if (l_.hasM) {
            p.setM(m(i));
        }
        return p;
    }
    // The overload called decides which dimensions OGR gives the curve, so each combination of Z
    // and M needs its own call to keep the curve in step with the shape.
    void addTo(OGRSimpleCurve& curve, uint64_t i) const {
        if (l_.hasZ && l_.hasM) {
            curve.addPoint(x(i), y(i), z(i), m(i));
        } else if (l_.hasZ) {
            curve.addPoint(x(i), y(i), z(i));
        } else if (l_.hasM) {
            curve.addPointM(x(i), y(i), m(i));
        } else {
            curve.addPoint(x(i), y(i));
        }
    }
    // Called on new geometries before they are filled, so one that stays empty still carries the Z
    // and M of the shape.
    void shape(OGRGeometry& geometry) const {
        geometry.set3D(l_.hasZ);
        geometry.setMeasured(l_.hasM);
    }

    // Part k's points [first, end): the parts ascend inside the points.
    bool partRanges(std::vector<std::pair<uint64_t, uint64_t>>& out) const {
        // Checks all the starts before adding a range, so `out` is untouched when the answer is
        // false. `previous` begins at 0, which also rules out negative starts.
        int64_t previous = 0;
        for (uint64_t k = 0; k < l_.numParts; ++k) {
            const int64_t start = i32(l_.parts + 4 * k);
            // Equal neighbours are allowed and give an empty part: starts 0, 4, 4 with 10 points
            // become [0, 4), [4, 4) and [4, 10). The first start has to be 0 so that no point lies
            // outside the parts.
            if (start < previous || start > static_cast<int64_t>(l_.numPoints) || (k == 0 && start != 0)) {
                return false;
            }
            previous = start;
        }
        for (uint64_t k = 0; k < l_.numParts; ++k) {
            const auto start = static_cast<uint64_t>(i32(l_.parts + 4 * k));
            const uint64_t end =
                k + 1 < l_.numParts ? static_cast<uint64_t>(i32(l_.parts + 4 * (k + 1))) : l_.numPoints;
            out.emplace_back(start, end);
        }
        // Points that belong to no part are an error, but a shape with neither parts nor points is
        // valid and yields no ranges.
        return l_.numParts > 0 || l_.numPoints == 0;
    }

private:
    const uint8_t* b_;
    const ShapeLayout& l_;
};

// What partCurve needs to draw the segment from one stored point to the next as an arc through a
// third point.
struct Arc {
    double x = 0.0, y = 0.0; // the interior point
    // The segment is straight after all; x and y then stay 0.0 and are not used.
    bool line = false;
};

// The circular arcs by their first point.
int readCurves(const uint8_t* bytes, const ShapeLayout& l, std::map<uint64_t, Arc>& arcs) {
    const ShapeReader in(bytes, l);
    uint64_t at = l.curves;
    for (uint64_t i = 0; i < l.numCurves; ++i) {
        // The first test keeps the unsigned subtraction in the second from wrapping. Eight bytes
        // cover the start and the type, which are read before the full record size is checked.
        if (l.curvesEnd < at || l.curvesEnd - at < 8) {
            return E_INVALID_ARGUMENT;
        }
        const int32_t start = in.i32(at);
        const int32_t type = in.i32(at + 4);
        // Known segment types without a conversion here get a status of their own, apart from
        // malformed data.
        if (type == sbl::SEGMENT_BEZIER || type == sbl::SEGMENT_ELLIPTIC_ARC) {
            return E_NOT_SUPPORTED;
        }
        // An arc runs from point `start` to point `start` + 1, so both must exist. With 10 points
        // the last valid start is 8. The sum is taken in 64 bits and cannot overflow.
        if (type != sbl::SEGMENT_CIRCULAR_ARC || l.curvesEnd - at < sbl::CIRCULAR_ARC_SEGMENT_SIZE || start < 0 ||
            static_cast<uint64_t>(start) + 1 >= l.numPoints) {
            return E_INVALID_ARGUMENT;
        }
        // The flag bits decide what this pair means: the interior point itself, or the centre of
        // the circle.
        const double v1 = in.f64(at + 8);
        const double v2 = in.f64(at + 16);
        const auto bits = static_cast<uint32_t>(in.i32(at + 24));
        at += sbl::CIRCULAR_ARC_SEGMENT_SIZE;
        Arc arc;
        const auto s = static_cast<uint64_t>(start);
        if ((bits & sbl::ARC_LINE) != 0) {
            // A straight segment is still entered in the map. The map is then not empty, so
            // multipartToOgr picks the curve-capable OGR classes even if all the entries are
            // lines.
            arc.line = true;
        } else if ((bits & sbl::ARC_INTERIOR_POINT) != 0) {
            arc.x = v1;
            arc.y = v2;
        } else {
            // Centre form: the interior point halfway along the arc in its direction.
            const double a0 = std::atan2(in.y(s) - v2, in.x(s) - v1);
            const double a1 = std::atan2(in.y(s + 1) - v2, in.x(s + 1) - v1);
            const double turn = 2 * std::numbers::pi;
            // The raw difference may point the wrong way round, so whole turns are added or
            // subtracted until its sign fits the direction. For centre (0, 0), start (1, 0) and
            // end (0, 1) it is pi/2: counter-clockwise keeps it, with the interior point at angle
            // pi/4, while clockwise makes it -3pi/2, with the point at -3pi/4. Equal end points
            // give a full turn and the opposite point of the circle. A NaN fails both loop tests
            // and is refused by the finite check below.
            double sweep = a1 - a0;
            if ((bits & sbl::ARC_CCW) != 0) {
                while (sweep <= 0) {
                    sweep += turn;
                }
            } else {
                while (sweep >= 0) {
                    sweep -= turn;
                }
            }
            const double radius = std::hypot(in.x(s) - v1, in.y(s) - v2);
            arc.x = v1 + radius * std::cos(a0 + sweep / 2);
            arc.y = v2 + radius * std::sin(a0 + sweep / 2);
        }
        // emplace does not overwrite, so a second segment with the same start point is refused
        // here too.
        if (!std::isfinite(arc.x) || !std::isfinite(arc.y) || !arcs.emplace(s, arc).second) {
            return E_INVALID_ARGUMENT;
        }
    }
    return S_OK;
}

// One part as a curve: a line string without arcs (a linear ring for `ring`), else a compound curve.
std::unique_ptr<OGRCurve> partCurve(const ShapeReader& in, const ShapeLayout& l, uint64_t first, uint64_t end,
                                    const std::map<uint64_t, Arc>& arcs, bool ring) {
    const auto firstArc = arcs.lower_bound(first);
    // The arc's end point must lie in the part as well: in [0, 5) an arc from point 4 would end in
    // the next part and does not count. Testing the lowest start is enough, because later arcs
    // start even further on.
    const bool curved = firstArc != arcs.end() && firstArc->first + 1 < end;
    if (!curved) {
        std::unique_ptr<OGRSimpleCurve> curve;
        if (ring) {
            curve = std::make_unique<OGRLinearRing>();
        } else {
            curve = std::make_unique<OGRLineString>();
        }
        in.shape(*curve);
        for (uint64_t i = first; i < end; ++i) {
            in.addTo(*curve, i);
        }
        return curve;
    }
    auto compound = std::make_unique<OGRCompoundCurve>();
    in.shape(*compound);
    // Gathers consecutive straight segments into one line string until an arc or the end of the
    // part interrupts them.
    auto run = std::make_unique<OGRLineString>();
    in.shape(*run);
    bool joined = true;
    // OGR accepts a piece only if it begins where the previous one ended. After one refusal
    // `joined` stays false, later pieces are not offered, and each refused piece is freed with the
    // lambda's parameter.
    const auto addPiece = [&](std::unique_ptr<OGRCurve> piece) {
        joined = joined && compound->addCurveDirectly(piece.get()) == OGRERR_NONE;
        if (joined) {
            piece.release();
        }
    };
    // Closes the current straight run. Moving `run` leaves it null, so a new one has to be made
    // before the loop goes on. Between two adjacent arcs the run is empty and adds nothing.
    const auto flush = [&] {
        if (run->getNumPoints() >= 2) {
            addPiece(std::move(run));
            run = std::make_unique<OGRLineString>();
            in.shape(*run);
        } else {
            run->empty();
        }
    };
    for (uint64_t i = first; i + 1 < end; ++i) {
        const auto arc = arcs.find(i);
        if (arc == arcs.end() || arc->second.line) {
            if (run->getNumPoints() == 0) {
                in.addTo(*run, i);
            }
            in.addTo(*run, i + 1);
            continue;
        }
        flush();
        auto circular = std::make_unique<OGRCircularString>();
        in.shape(*circular);
        in.addTo(*circular, i);
        // The segment record has only x and y for the interior point, so its Z and M are taken as
        // the mean of the two end points.
        OGRPoint middle(arc->second.x, arc->second.y);
        if (l.hasZ) {
            middle.setZ((in.z(i) + in.z(i + 1)) / 2);
        }
        if (l.hasM) {
            middle.setM((in.m(i) + in.m(i + 1)) / 2);
        }
        circular->addPoint(&middle);
        in.addTo(*circular, i + 1);
        addPiece(std::move(circular));
    }
    flush();
    // Pieces that do not join (NaN coordinates) make no curve.
    return joined ? std::move(compound) : nullptr;
}

// Shoelace sum over the stored points: positive for counter-clockwise, negative for clockwise. The
// ring (0,0), (0,1), (1,1), (1,0), (0,0) sums to -2 and gives -1. No closing edge is added, so the
// ring is expected to repeat its first point at the end.
double signedArea(const ShapeReader& in, uint64_t first, uint64_t end) {
    double area = 0.0;
    for (uint64_t i = first; i + 1 < end; ++i) {
        area += in.x(i) * in.y(i + 1) - in.x(i + 1) * in.y(i);
    }
    return area / 2;
}

// Builds a collection for polylines and polygons alike, even for a single part. `out` is assigned
// only once each part has been accepted.
int multipartToOgr(const uint8_t* bytes, const ShapeLayout& l, std::unique_ptr<OGRGeometry>& out) {
    const ShapeReader in(bytes, l);
    std::vector<std::pair<uint64_t, uint64_t>> parts;
    if (!in.partRanges(parts)) {
        return E_INVALID_ARGUMENT;
    }
    std::map<uint64_t, Arc> arcs;
    if (l.hasCurves) {
        if (const int status = readCurves(bytes, l, arcs); status != S_OK) {
            return status;
        }
    }
    if (!l.polygon) {
        std::unique_ptr<OGRGeometryCollection> lines;
        // The linear collections cannot hold curves, so a single arc anywhere in the shape
        // switches the whole result to the curve classes. The polygon branch makes the same
        // choice.
        if (arcs.empty()) {
            lines = std::make_unique<OGRMultiLineString>();
        } else {
            lines = std::make_unique<OGRMultiCurve>();
        }
        in.shape(*lines);
        for (const auto& [first, end] : parts) {
            std::unique_ptr<OGRCurve> curve = partCurve(in, l, first, end, arcs, false);
            // partCurve returns null when its pieces do not join; give treats that as a refusal,
            // which ends the conversion here.
            if (!give(*lines, curve, &OGRGeometryCollection::addGeometryDirectly)) {
                return E_INVALID_ARGUMENT;
            }
        }
        out = std::move(lines);
        return S_OK;
    }
    // Clockwise rings are outer rings, the others holes of the outer ring before them.
    std::unique_ptr<OGRGeometryCollection> surfaces;
    if (arcs.empty()) {
        surfaces = std::make_unique<OGRMultiPolygon>();
    } else {
        surfaces = std::make_unique<OGRMultiSurface>();
    }
    in.shape(*surfaces);
    std::unique_ptr<OGRCurvePolygon> current;
    for (const auto& [first, end] : parts) {
        // A ring of zero area counts as outer.
        const bool outer = signedArea(in, first, end) <= 0;
        // A hole with no outer ring before it has no polygon to join, so it opens one and becomes
        // its exterior ring. The finished polygon is handed over only now, when its successor
        // begins: rings outer, hole, outer give one polygon with a hole and one without.
        if (outer || current == nullptr) {
            if (current != nullptr && !give(*surfaces, current, &OGRGeometryCollection::addGeometryDirectly)) {
                return E_INVALID_ARGUMENT;
            }
            if (arcs.empty()) {
                current = std::make_unique<OGRPolygon>();
            } else {
                current = std::make_unique<OGRCurvePolygon>();
            }
            in.shape(*current);
        }
        // OGRPolygon accepts linear rings, whereas OGRCurvePolygon takes line strings and compound
        // curves; hence the last argument follows the choice of class made above.
        std::unique_ptr<OGRCurve> ring = partCurve(in, l, first, end, arcs, arcs.empty());
        if (!give(*current, ring, &OGRCurvePolygon::addRingDirectly)) {
            return E_INVALID_ARGUMENT;
        }
    }
    // The last polygon has no successor that would hand it over. A shape without parts has none,
    // and the result is an empty collection.
    if (current != nullptr && !give(*surfaces, current, &OGRGeometryCollection::addGeometryDirectly)) {
        return E_INVALID_ARGUMENT;
    }
    out = std::move(surfaces);
    return S_OK;
}

// Turns the parts, in order, into members of a geometry collection. Consecutive triangle parts
// share one TIN and consecutive ring parts share one multipolygon; a change between the two kinds
// flushes the open group, so the members keep the order of the parts.
int multipatchToOgr(const uint8_t* bytes, const ShapeLayout& l, std::unique_ptr<OGRGeometry>& out) {
    const ShapeReader in(bytes, l);
    std::vector<std::pair<uint64_t, uint64_t>> parts;
    if (!in.partRanges(parts)) {
        return E_INVALID_ARGUMENT;
    }
    auto collection = std::make_unique<OGRGeometryCollection>();
    in.shape(*collection);
    std::unique_ptr<OGRTriangulatedSurface> tin;
    std::unique_ptr<OGRMultiPolygon> polygons;
    std::unique_ptr<OGRPolygon> polygon;
    // Moves the open polygon, if there is one, into the multipolygon, which is made on first need.
    // give leaves `polygon` null, so a second call does nothing.
    const auto closePolygon = [&] {
        if (polygon != nullptr) {
            if (polygons == nullptr) {
                polygons = std::make_unique<OGRMultiPolygon>();
                in.shape(*polygons);
            }
            give(*polygons, polygon, &OGRGeometryCollection::addGeometryDirectly);
        }
    };
    // Only one of the TIN and the multipolygon is open at a time, so the order of the two blocks
    // does not matter. Both are null afterwards, and the next part starts a new group.
    const auto flush = [&] {
        closePolygon();
        if (tin != nullptr) {
            give(*collection, tin, &OGRGeometryCollection::addGeometryDirectly);
        }
        if (polygons != nullptr) {
            give(*collection, polygons, &OGRGeometryCollection::addGeometryDirectly);
        }
    };
    const auto triangle = [&](uint64_t a, uint64_t b, uint64_t c) {
        if (tin == nullptr) {
            tin = std::make_unique<OGRTriangulatedSurface>();
            in.shape(*tin);
        }
        // addGeometry stores a copy, so the triangle can live on the stack.
        OGRTriangle t(in.point(a), in.point(b), in.point(c));
        in.shape(t);
        tin->addGeometry(&t);
    };
    for (uint64_t k = 0; k < parts.size(); ++k) {
        const auto [first, end] = parts[k];
        // Only the low four bits of a descriptor select the part type; the others are ignored.
        const uint32_t type = static_cast<uint32_t>(in.i32(l.partDescriptors + 4 * k)) & 0xfu;
        const uint64_t count = end - first;
        switch (type) {
        case mpr::PART_TRIANGLE_STRIP:
        case mpr::PART_TRIANGLE_FAN:
        case mpr::PART_TRIANGLES:
            if (polygon != nullptr || polygons != nullptr) {
                flush();
            }
            if (type == mpr::PART_TRIANGLES) {
                // Takes the points three by three; one or two left over at the end are dropped.
                for (uint64_t i = first; i + 2 < end; i += 3) {
                    triangle(i, i + 1, i + 2);
                }
            } else {
                // For points 0 to 4 a strip gives (0,1,2), (1,2,3), (2,3,4) and a fan gives
                // (0,1,2), (0,2,3), (0,3,4). Strip triangles keep the stored order without
                // swapping every other one, and addTriangles looks for exactly this order when
                // writing. Fewer than three points give no triangle.
                for (uint64_t i = 2; i < count; ++i) {
                    triangle(type == mpr::PART_TRIANGLE_STRIP ? first + i - 2 : first, first + i - 1, first + i);
                }
            }
            break;
        case mpr::PART_OUTER_RING:
        case mpr::PART_INNER_RING:
        case mpr::PART_FIRST_RING:
        case mpr::PART_RING: {
            if (tin != nullptr) {
                flush();
            }
            // Outer and first rings open a polygon. Inner and plain rings join the open one, or
            // open one themselves if there is none.
            const bool starts = type == mpr::PART_OUTER_RING || type == mpr::PART_FIRST_RING || polygon == nullptr;
            if (starts) {
                closePolygon();
                polygon = std::make_unique<OGRPolygon>();
                in.shape(*polygon);
            }
            auto ring = std::make_unique<OGRLinearRing>();
            in.shape(*ring);
            for (uint64_t i = first; i < end; ++i) {
                in.addTo(*ring, i);
            }
            give(*polygon, ring, &OGRCurvePolygon::addRingDirectly);
            break;
        }
        default:
            return E_INVALID_ARGUMENT;
        }
    }
    flush();
    out = std::move(collection);
    return S_OK;
}

// ---- OGR to shape buffer

struct Segment {
    // Index of the arc's first point, counted over all parts and not within its own. The arc ends
    // at the next stored point, and x, y is its interior point.
    int32_t start;
    double x, y;
};

// The flattened form of a geometry between OGR and the buffer. `xy` holds two values per point,
// `z` and `m` one each, and `parts` and `descriptors` grow together. Interior points of arcs live
// in `segments` and are not counted as points.
struct Collected {
    std::vector<int32_t> parts;
    std::vector<int32_t> descriptors;
    std::vector<double> xy, z, m;
    std::vector<Segment> segments;

    size_t points() const { return z.size(); }
    void add(const OGRPoint& p) {
        xy.push_back(p.getX());
        xy.push_back(p.getY());
        // A point without Z or M still adds 0.0, so the arrays stay equally long and points() can
        // count by `z`.
        z.push_back(p.Is3D() ? p.getZ() : 0.0);
        m.push_back(p.IsMeasured() ? p.getM() : 0.0);
    }
    void begin(int32_t descriptor = 0) {
        // The part starts at the current point count, so begin has to come before the part's
        // points are added.
        parts.push_back(static_cast<int32_t>(points()));
        descriptors.push_back(descriptor);
    }
    // Reverses the points of the last part.
    void reverseLast() {
        // The last part must have at least one point, or `last - 1` could wrap. Segments are not
        // adjusted: their starts and directions would no longer fit, so only parts without arcs
        // may be reversed.
        const size_t first = static_cast<size_t>(parts.back());
        const size_t last = points();
        for (size_t i = first, j = last - 1; i < j; ++i, --j) {
            std::swap(xy[2 * i], xy[2 * j]);
            std::swap(xy[2 * i + 1], xy[2 * j + 1]);
            std::swap(z[i], z[j]);
            std::swap(m[i], m[j]);
        }
    }
    double lastArea() const {
        // Follows the same sign rule as signedArea, here on the interleaved array: 2 * i + 2 and 2
        // * i + 3 are the x and y of the next point.
        double area = 0.0;
        for (size_t i = static_cast<size_t>(parts.back()); i + 1 < points(); ++i) {
            area += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
        }
        return area / 2;
    }
};

// `skipFirst` is for the later pieces of a compound curve, whose first point repeats the last
// point of the piece before and is stored once.
void addSimple(const OGRSimpleCurve& curve, Collected& c, bool skipFirst) {
    OGRPoint p;
    for (int i = skipFirst ? 1 : 0; i < curve.getNumPoints(); ++i) {
        curve.getPoint(i, &p);
        c.add(p);
    }
}

void addArcs(const OGRCircularString& arcs, Collected& c, bool skipFirst) {
    OGRPoint p, middle;
    const int n = arcs.getNumPoints();
    // Without this, getPoint(0) would be asked of an empty curve.
    if (n == 0) {
        return;
    }
    if (!skipFirst) {
        arcs.getPoint(0, &p);
        c.add(p);
    }
    // A circular string alternates end points and interior points: five points are two arcs, of
    // which 0, 2 and 4 are stored as points and 1 and 3 go into segments.
    for (int i = 0; i + 2 < n; i += 2) {
        arcs.getPoint(i + 1, &middle);
        // The arc starts at the point stored last, so the segment must be recorded before the
        // arc's end point is added. With `skipFirst` that point comes from the preceding piece.
        c.segments.push_back({static_cast<int32_t>(c.points() - 1), middle.getX(), middle.getY()});
        arcs.getPoint(i + 2, &p);
        c.add(p);
    }
}

// One curve as a part of its own.
int addCurve(const OGRCurve& curve, Collected& c) {
    // The part gets descriptor 0; addSurface replaces it for multipatches, and the multipart path
    // does not write descriptors.
    c.begin();
    switch (wkbFlatten(curve.getGeometryType())) {
    case wkbLineString:
    case wkbLinearRing:
        addSimple(*curve.toSimpleCurve(), c, false);
        return S_OK;
    case wkbCircularString:
        addArcs(*curve.toCircularString(), c, false);
        return S_OK;
    case wkbCompoundCurve: {
        const OGRCompoundCurve& compound = *curve.toCompoundCurve();
        for (int j = 0; j < compound.getNumCurves(); ++j) {
            const OGRCurve* piece = compound.getCurve(j);
            if (wkbFlatten(piece->getGeometryType()) == wkbCircularString) {
                addArcs(*piece->toCircularString(), c, j > 0);
            } else {
                addSimple(*piece->toSimpleCurve(), c, j > 0);
            }
        }
        return S_OK;
    }
    default:
        return E_NOT_SUPPORTED;
    }
}

// Adds the exterior ring as r = 0 and interior ring r - 1 after it, so a hole directly follows its
// outer ring. Readers depend on that order. Missing or empty rings make no part.
int addSurface(const OGRCurvePolygon& surface, Collected& c, bool multipatch) {
    for (int r = 0; r <= surface.getNumInteriorRings(); ++r) {
        const OGRCurve* ring = r == 0 ? surface.getExteriorRingCurve() : surface.getInteriorRingCurve(r - 1);
        if (ring == nullptr || ring->IsEmpty()) {
            continue;
        }
        if (const int status = addCurve(*ring, c); status != S_OK) {
            return status;
        }
        // In a multipatch the descriptor tells the ring's role, so its direction is left alone.
        // Otherwise the direction has to tell it. Segment starts ascend, so if the last one lies
        // before this part, the ring has no arcs and may be reversed.
        if (multipatch) {
            c.descriptors.back() = static_cast<int32_t>(r == 0 ? mpr::PART_OUTER_RING : mpr::PART_INNER_RING);
        } else if (c.segments.empty() || c.segments.back().start < c.parts.back()) {
            // Outer rings clockwise, holes counter-clockwise (rings without arcs).
            const double area = c.lastArea();
            // multipartToOgr reads the role back from this sign. An exterior ring of area 1 is
            // reversed to -1, while one that is already clockwise stays as it is.
            if ((r == 0 && area > 0) || (r > 0 && area < 0)) {
                c.reverseLast();
            }
        }
    }
    return S_OK;
}

// Compares exactly, including Z and M, so two vertices are merged only if no value gets lost. A
// NaN equals nothing, which keeps such triangles from being chained.
bool samePoint(const OGRPoint& a, const OGRPoint& b) {
    return a.getX() == b.getX() && a.getY() == b.getY() && a.getZ() == b.getZ() && a.getM() == b.getM();
}

// A TIN as one strip or fan when its triangles follow one, else as triangles.
void addTriangles(const OGRPolyhedralSurface& tin, Collected& c) {
    std::vector<std::array<OGRPoint, 3>> triangles;
    for (int i = 0; i < tin.getNumGeometries(); ++i) {
        const OGRLinearRing* ring = tin.getGeometryRef(i)->getExteriorRing();
        if (ring == nullptr || ring->getNumPoints() < 3) {
            continue;
        }
        std::array<OGRPoint, 3> t;
        for (int k = 0; k < 3; ++k) {
            // Three points define the triangle; the point that closes the ring is not read.
            ring->getPoint(k, &t[static_cast<size_t>(k)]);
        }
        triangles.push_back(t);
    }
    if (triangles.empty()) {
        return;
    }
    // Both hold for a single triangle, and the strip is then chosen. A strip continues (A,B,C)
    // with (B,C,D), a fan with (A,C,D).
    bool strip = true, fan = true;
    for (size_t k = 1; k < triangles.size(); ++k) {
        strip =
            strip && samePoint(triangles[k][0], triangles[k - 1][1]) && samePoint(triangles[k][1], triangles[k - 1][2]);
        fan = fan && samePoint(triangles[k][0], triangles[0][0]) && samePoint(triangles[k][1], triangles[k - 1][2]);
    }
    if (strip || fan) {
        c.begin(static_cast<int32_t>(strip ? mpr::PART_TRIANGLE_STRIP : mpr::PART_TRIANGLE_FAN));
        for (const OGRPoint& p : triangles[0]) {
            c.add(p);
        }
        // Each further triangle shares two points with what is already stored, so n triangles take
        // n + 2 points instead of 3 * n. For both examples the stored points are A, B, C, D.
        for (size_t k = 1; k < triangles.size(); ++k) {
            c.add(triangles[k][2]);
        }
        return;
    }
    c.begin(static_cast<int32_t>(mpr::PART_TRIANGLES));
    for (const auto& t : triangles) {
        for (const OGRPoint& p : t) {
            c.add(p);
        }
    }
}

// Flattens whatever can be a multipatch and calls itself for nested collections, in member order.
// The first member that fails ends the walk, and its status goes up to ogrToShape.
int addPatch(const OGRGeometry& geometry, Collected& c) {
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbGeometryCollection:
    case wkbMultiPolygon: {
        for (const OGRGeometry* member : *geometry.toGeometryCollection()) {
            if (const int status = addPatch(*member, c); status != S_OK) {
                return status;
            }
        }
        return S_OK;
    }
    case wkbTIN:
        addTriangles(*geometry.toPolyhedralSurface(), c);
        return S_OK;
    case wkbPolyhedralSurface:
        for (const OGRPolygon* face : *geometry.toPolyhedralSurface()) {
            if (const int status = addSurface(*face, c, true); status != S_OK) {
                return status;
            }
        }
        return S_OK;
    case wkbTriangle: {
        // A lone triangle is wrapped in a TIN so that it takes the same path as a surface of many.
        OGRTriangulatedSurface tin;
        tin.addGeometry(&geometry);
        addTriangles(tin, c);
        return S_OK;
    }
    case wkbPolygon:
        return addSurface(*geometry.toPolygon(), c, true);
    default:
        return E_NOT_SUPPORTED;
    }
}

// Swaps the storage instead of copying it and leaves `from` with what `to` held. Called after the
// last step that can fail, so a failure never leaves a half-filled shape with the caller.
template <class T> void adopt(ShapeBuffer& to, T& from) {
    std::swap(to.bytes, from.bytes);
    std::swap(to.capacity, from.capacity);
    std::swap(to.length, from.length);
}

// The plain types have a separate code for each combination of Z and M, so the caller passes all
// four. generalType instead adds flags to one base code.
uint32_t plainType(bool z, bool m, uint8_t plain, uint8_t withZ, uint8_t withZM, uint8_t withM) {
    return z ? (m ? withZM : withZ) : (m ? withM : plain);
}

uint32_t generalType(uint8_t type, bool z, bool m, bool curves) {
    return type | (z ? mpr::FLAG_Z : 0u) | (m ? mpr::FLAG_M : 0u) | (curves ? mpr::FLAG_CURVES : 0u);
}

void putDoubles(void* at, const double* values, size_t count, size_t stride = 1) {
    auto* bytes = static_cast<uint8_t*>(at);
    for (size_t i = 0; i < count; ++i) {
        // Written through le::setF64, so the bytes are little-endian on any platform. With
        // `stride` above 1 only every stride-th value is taken.
        le::setF64(bytes + 8 * i, values[i * stride]);
    }
}

void putInts(void* at, const std::vector<int32_t>& values) {
    auto* bytes = static_cast<uint8_t*>(at);
    for (size_t i = 0; i < values.size(); ++i) {
        // The cast keeps the bit pattern of a negative value.
        le::setU32(bytes + 4 * i, static_cast<uint32_t>(values[i]));
    }
}

// Fills the coordinates of a buffer that has been through Setup with the same point count. The
// point array is written as x, y pairs, which is the order of `xy`.
template <class T> int fillPoints(T& buffer, const Collected& c) {
    Point* points = nullptr;
    if (const int status = buffer.GetPoints(points); status != S_OK) {
        return status;
    }
    putDoubles(points, c.xy.data(), c.xy.size());
    double* values = nullptr;
    // Whether the buffer has Zs, and below Ms, is decided by the type given to Setup and not by
    // Collected, which always has both. A failing getter here just means there is nothing to
    // write.
    if (buffer.GetZs(values) == S_OK) {
        putDoubles(values, c.z.data(), c.z.size());
    }
    if (buffer.GetMs(values) == S_OK) {
        putDoubles(values, c.m.data(), c.m.size());
    }
    // Comes last, once the coordinates are in place.
    return buffer.CalculateExtent();
}

// Setup takes its counts as int, so this test has to come before they are cast. It also covers the
// indices that were narrowed to 32 bits during collection.
bool tooLarge(const Collected& c) {
    return c.points() > static_cast<size_t>(INT32_MAX) || c.parts.size() > static_cast<size_t>(INT32_MAX) ||
           c.segments.size() > static_cast<size_t>(INT32_MAX);
}

} // namespace

int shapeToOgr(const ShapeBuffer& shape, std::unique_ptr<OGRGeometry>& out) {
    // Cleared first, so `out` is null after a failure. Null together with S_OK means a null shape.
    out.reset();
    // parseLayout is given `length` as its limit, so that must not go beyond the storage.
    if (shape.length > shape.capacity) {
        return E_INVALID_ARGUMENT;
    }
    ShapeLayout l;
    if (const int status = parseLayout(shape.bytes, shape.length, l); status != S_OK) {
        return status;
    }
    const ShapeReader in(shape.bytes, l);
    switch (l.kind) {
    case ShapeKind::Null:
        return S_OK;
    case ShapeKind::Point:
        out = std::make_unique<OGRPoint>(in.point(0));
        return S_OK;
    case ShapeKind::Multipoint: {
        auto points = std::make_unique<OGRMultiPoint>();
        in.shape(*points);
        for (uint64_t i = 0; i < l.numPoints; ++i) {
            OGRPoint p = in.point(i);
            // addGeometry copies the point, which may therefore be a local.
            points->addGeometry(&p);
        }
        out = std::move(points);
        return S_OK;
    }
    case ShapeKind::Multipart:
        return multipartToOgr(shape.bytes, l, out);
    case ShapeKind::MultiPatch:
        return multipatchToOgr(shape.bytes, l, out);
    case ShapeKind::Unknown:
        break;
    }
    return E_INVALID_ARGUMENT;
}

int ogrToShape(const OGRGeometry* geometry, ShapeBuffer& shape) {
    // Emptied before anything else, so a null geometry, an empty point and a failed conversion all
    // leave an empty shape. The first two count as success.
    shape.SetEmpty();
    if (geometry == nullptr) {
        return S_OK;
    }
    // The dimensions of the whole geometry apply to all its members; a member point without Z in a
    // 3D geometry is written with Z 0.0.
    const bool z = geometry->Is3D() != 0;
    const bool m = geometry->IsMeasured() != 0;
    const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
    if (type == wkbPoint) {
        const OGRPoint& p = *geometry->toPoint();
        if (p.IsEmpty()) {
            return S_OK;
        }
        PointShapeBuffer buffer;
        const uint32_t word =
            plainType(z, m, sbl::TYPE_POINT, sbl::TYPE_POINT_Z, sbl::TYPE_POINT_ZM, sbl::TYPE_POINT_M);
        if (const int status = buffer.Setup(static_cast<ShapeType>(word)); status != S_OK) {
            return status;
        }
        Point* at = nullptr;
        double* value = nullptr;
        buffer.GetPoint(at);
        const double xy[2] = {p.getX(), p.getY()};
        putDoubles(at, xy, 2);
        // The getter succeeds only if the chosen type has this dimension, so its status stands in
        // for another test of `z`.
        if (buffer.GetZ(value) == S_OK) {
            le::setF64(reinterpret_cast<uint8_t*>(value), p.getZ());
        }
        if (buffer.GetM(value) == S_OK) {
            le::setF64(reinterpret_cast<uint8_t*>(value), p.getM());
        }
        adopt(shape, buffer);
        return S_OK;
    }
    Collected c;
    if (type == wkbMultiPoint) {
        for (const OGRGeometry* member : *geometry->toMultiPoint()) {
            c.add(*member->toPoint());
        }
        if (tooLarge(c)) {
            return E_NOT_SUPPORTED;
        }
        MultiPointShapeBuffer buffer;
        const uint32_t word = plainType(z, m, sbl::TYPE_MULTIPOINT, sbl::TYPE_MULTIPOINT_Z, sbl::TYPE_MULTIPOINT_ZM,
                                        sbl::TYPE_MULTIPOINT_M);
        if (const int status = buffer.Setup(static_cast<ShapeType>(word), static_cast<int>(c.points()));
            status != S_OK) {
            return status;
        }
        if (const int status = fillPoints(buffer, c); status != S_OK) {
            return status;
        }
        adopt(shape, buffer);
        return S_OK;
    }
    bool polygon = false;
    bool multipatch = false;
    int status = S_OK;
    switch (type) {
    case wkbLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
        status = addCurve(*geometry->toCurve(), c);
        break;
    case wkbMultiLineString:
    case wkbMultiCurve:
        for (const OGRGeometry* member : *geometry->toGeometryCollection()) {
            // After the first failure the remaining members are passed over, and that status is
            // returned below.
            if (status == S_OK) {
                status = addCurve(*member->toCurve(), c);
            }
        }
        break;
    case wkbPolygon:
    case wkbCurvePolygon:
        polygon = true;
        status = addSurface(*geometry->toCurvePolygon(), c, false);
        break;
    case wkbMultiPolygon:
    case wkbMultiSurface:
        polygon = true;
        for (const OGRGeometry* member : *geometry->toGeometryCollection()) {
            const OGRwkbGeometryType memberType = wkbFlatten(member->getGeometryType());
            if (status == S_OK) {
                // The member's type is checked before the cast, since toCurvePolygon is valid only
                // for these types.
                status = memberType == wkbPolygon || memberType == wkbCurvePolygon
                             ? addSurface(*member->toCurvePolygon(), c, false)
                             : E_NOT_SUPPORTED;
            }
        }
        break;
    case wkbGeometryCollection:
    case wkbTIN:
    case wkbPolyhedralSurface:
    case wkbTriangle:
        multipatch = true;
        status = addPatch(*geometry, c);
        break;
    default:
        return E_NOT_SUPPORTED;
    }
    if (status != S_OK) {
        return status;
    }
    if (tooLarge(c)) {
        return E_NOT_SUPPORTED;
    }
    const int numParts = static_cast<int>(c.parts.size());
    const int numPoints = static_cast<int>(c.points());
    if (multipatch) {
        // The multipatch buffer below is written without curves, so a geometry that brought arcs
        // cannot be stored this way.
        if (!c.segments.empty()) {
            return E_NOT_SUPPORTED;
        }
        MultiPatchShapeBuffer buffer;
        // Multipatches are always written with Z. For a 2D geometry the zeros that Collected
        // stored are used.
        const uint32_t word = generalType(mpr::TYPE_GENERAL_MULTIPATCH, true, m, false);
        if (status = buffer.Setup(static_cast<ShapeType>(word), numParts, numPoints); status != S_OK) {
            return status;
        }
        int32_t* values = nullptr;
        buffer.GetParts(values);
        putInts(values, c.parts);
        buffer.GetPartDescriptors(values);
        putInts(values, c.descriptors);
        if (status = fillPoints(buffer, c); status != S_OK) {
            return status;
        }
        adopt(shape, buffer);
        return S_OK;
    }
    // One arc anywhere makes the whole shape a general type with the curve flag; without arcs the
    // plain type codes are used.
    const bool curves = !c.segments.empty();
    uint32_t word = 0;
    if (curves) {
        word = generalType(polygon ? sbl::TYPE_GENERAL_POLYGON : sbl::TYPE_GENERAL_POLYLINE, z, m, true);
    } else if (polygon) {
        word = plainType(z, m, sbl::TYPE_POLYGON, sbl::TYPE_POLYGON_Z, sbl::TYPE_POLYGON_ZM, sbl::TYPE_POLYGON_M);
    } else {
        word = plainType(z, m, sbl::TYPE_POLYLINE, sbl::TYPE_POLYLINE_Z, sbl::TYPE_POLYLINE_ZM, sbl::TYPE_POLYLINE_M);
    }
    MultiPartShapeBuffer buffer;
    if (status = buffer.Setup(static_cast<ShapeType>(word), numParts, numPoints, static_cast<int>(c.segments.size()));
        status != S_OK) {
        return status;
    }
    int32_t* parts = nullptr;
    buffer.GetParts(parts);
    putInts(parts, c.parts);
    if (curves) {
        uint8_t* at = nullptr;
        buffer.GetCurves(at);
        // Writes the fields at the offsets readCurves reads, always in interior point form, so
        // neither centre nor direction has to be computed. An arc from point 2 through (0.5, 1.0)
        // becomes 2 at offset 0, the type at 4, 0.5 at 8, 1.0 at 16 and the flag at 24.
        for (const Segment& s : c.segments) {
            le::setU32(at, static_cast<uint32_t>(s.start));
            le::setU32(at + 4, static_cast<uint32_t>(sbl::SEGMENT_CIRCULAR_ARC));
            le::setF64(at + 8, s.x);
            le::setF64(at + 16, s.y);
            le::setU32(at + 24, sbl::ARC_INTERIOR_POINT);
            at += sbl::CIRCULAR_ARC_SEGMENT_SIZE;
        }
        // Runs once the segment records are complete; fillPoints asks for its own pointers
        // afterwards.
        if (status = buffer.PackCurves(); status != S_OK) {
            return status;
        }
    }
    if (status = fillPoints(buffer, c); status != S_OK) {
        return status;
    }
    adopt(shape, buffer);
    return S_OK;
}

} // namespace KovabaseAPI::detail
