/*
 * Builds polygon records from plain point lists and reads rings and areas back from records.
 * makeRecord lays the points of all rings one after another in the vertex columns and notes for
 * each ring its first row and its count; ringOf follows the same pair to get the points back.
 * Records keeps input records alive while their raw pointers are in its list, and Parts releases
 * the lists it was given when it goes out of scope. The two square builders give the same corners
 * in opposite directions, counterclockwise for an outer ring and clockwise for a hole.
 */
#pragma once

// Records of the 2D polygon library built from point lists, and their rings read back, for the
// graph, ring-assembly and area-split tests.

#include "util/Vector2.h"
#include "util/Vector3.h"
#include "util/poly2d/AreaSplit.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace poly2dtest {

namespace p2 = util::poly2d;
using P = util::Vector2<double>;
using Ring = std::vector<P>;

inline constexpr std::uint32_t position3dColumnId = 30000;
inline constexpr std::uint32_t uvColumnId = 30002;

// A record of the rings; with attributes, a 3D position (x, y, x + y) and a UV (x, y) per vertex,
// both float.
inline std::unique_ptr<p2::MultiPolygon> makeRecord(const std::vector<Ring>& rings, bool attributes = false) {
    auto record = std::make_unique<p2::MultiPolygon>();
    std::uint64_t n = 0;
    for (const Ring& ring : rings)
        n += ring.size();
    // The rows must exist first, since the points are written by index below.
    record->vertices.resize(n);
    p2::MultiPolygon::Positions* positions = record->getPositions();
    p2::PropertyDataVector<util::Vector3<float>>* p3 = nullptr;
    p2::PropertyDataVector<util::Vector2<float>>* uv = nullptr;
    if (attributes) {
        p3 = new p2::PropertyDataVector<util::Vector3<float>>({});
        record->vertices.addColumn(p3, position3dColumnId, "", true);
        uv = new p2::PropertyDataVector<util::Vector2<float>>({});
        record->vertices.addColumn(uv, uvColumnId, "", true);
    }
    std::uint32_t v = 0;
    for (const Ring& ring : rings) {
        // v is still the ring's first row here. A square with a square hole gives {0, 4} and {4,
        // 4}.
        record->rings.push_back({v, std::uint32_t(ring.size())});
        for (const P& p : ring) {
            (*positions)[v] = p;
            if (attributes) {
                (*p3)[v] = {float(p.x), float(p.y), float(p.x + p.y)};
                (*uv)[v] = {float(p.x), float(p.y)};
            }
            ++v;
        }
    }
    return record;
}

// Owns a list of records.
struct Records {
    std::vector<std::unique_ptr<p2::MultiPolygon>> owned;
    p2::MultiPolygonList list;
    void add(std::unique_ptr<p2::MultiPolygon> record) {
        // The raw pointer is taken before the move, which leaves record null. It stays valid when
        // owned grows, because the unique_ptrs move and the records do not.
        list.push_back(record.get());
        owned.push_back(std::move(record));
    }
};

// The parts of one split, released at the end.
struct Parts {
    std::vector<p2::MultiPolygonList*> lists;
    Parts() = default;
    // A copy would hold the same lists and release them a second time.
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
    ~Parts() {
        for (p2::MultiPolygonList* list : lists)
            p2::deleteMultiPolygonList(list);
    }
};

inline Ring ringOf(const p2::MultiPolygon& record, std::uint32_t r) {
    const auto* positions = dynamic_cast<const p2::MultiPolygon::Positions*>(record.vertices.column(1));
    Ring ring;
    for (std::uint32_t k = 0; k < record.rings[r].count; ++k)
        ring.push_back((*positions)[record.rings[r].first + k]);
    return ring;
}

// Adds up the ring areas as they come, with no hole test of its own: a hole reduces the sum
// through the sign that getRingArea gives it.
inline double recordArea(const p2::MultiPolygon& record) {
    double area = 0;
    for (std::uint32_t r = 0; r < record.rings.size(); ++r)
        area += record.getRingArea(r);
    return area;
}

inline double partArea(const p2::MultiPolygonList& part) {
    double area = 0;
    for (const p2::MultiPolygon* record : part)
        area += recordArea(*record);
    return area;
}

// Starts at the lower left corner, so vertex 1 is (x1, y0) and vertex 2 is (x1, y1). It runs
// counterclockwise as long as x0 < x1 and y0 < y1.
inline Ring square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
inline Ring clockwiseSquare(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

} // namespace poly2dtest
