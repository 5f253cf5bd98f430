#pragma once

// GDAL as the independent reader of multipatch records: its shape-bin functions are exported by
// libgdal, but their header is not installed, so their prototypes are declared here. A record
// read by GDAL becomes a sorted list of canonical polygons.

#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);
OGRErr OGRWriteMultiPatchToShapeBin(const OGRGeometry* geometry, GByte** shape, int* bytes);

namespace sbtest {

using Point = std::array<double, 3>;
using Ring = std::vector<Point>;
// An outer ring and its holes, each in a canonical rotation and direction.
using Polygon = std::pair<Ring, std::vector<Ring>>;

// Without repeated neighbours and the closing point, starting at its least point, in the
// direction whose second point is less.
inline Ring canonical(Ring ring) {
    Ring unique;
    for (const Point& p : ring)
        if (unique.empty() || unique.back() != p)
            unique.push_back(p);
    while (unique.size() > 1 && unique.front() == unique.back())
        unique.pop_back();
    Ring best;
    for (int direction = 0; direction < 2; ++direction) {
        Ring r = unique;
        if (direction == 1)
            std::reverse(r.begin(), r.end());
        std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
        if (best.empty() || r < best)
            best = r;
    }
    return best;
}

inline Polygon polygon(const Ring& outer, std::vector<Ring> holes) {
    for (Ring& hole : holes)
        hole = canonical(hole);
    std::sort(holes.begin(), holes.end());
    return {canonical(outer), holes};
}

inline Point rounded(double x, double y, double z) {
    auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    return {r(x), r(y), r(z)};
}

inline Ring ringOf(const OGRLinearRing& ring) {
    Ring points;
    for (int i = 0; i < ring.getNumPoints(); ++i)
        points.push_back(rounded(ring.getX(i), ring.getY(i), ring.getZ(i)));
    return points;
}

inline void collect(const OGRGeometry& geometry, std::vector<Polygon>& out) {
    const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbPolygon || type == wkbTriangle) {
        const auto& poly = static_cast<const OGRPolygon&>(geometry);
        std::vector<Ring> holes;
        for (int i = 0; i < poly.getNumInteriorRings(); ++i)
            holes.push_back(ringOf(*poly.getInteriorRing(i)));
        out.push_back(polygon(ringOf(*poly.getExteriorRing()), holes));
    } else if (type == wkbPolyhedralSurface || type == wkbTIN) {
        const auto& surface = static_cast<const OGRPolyhedralSurface&>(geometry);
        for (int i = 0; i < surface.getNumGeometries(); ++i)
            collect(*surface.getGeometryRef(i), out);
    } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        const auto& collection = static_cast<const OGRGeometryCollection&>(geometry);
        for (int i = 0; i < collection.getNumGeometries(); ++i)
            collect(*collection.getGeometryRef(i), out);
    } else {
        ADD_FAILURE() << "unexpected geometry " << OGRGeometryTypeToName(type);
    }
}

// Triangles of the polygons: n - 2 for an outer ring of n corners, n + 2 more for each hole.
inline std::size_t triangleCount(const std::vector<Polygon>& polygons) {
    std::size_t triangles = 0;
    for (const auto& [outer, holes] : polygons) {
        triangles += outer.size() >= 3 ? outer.size() - 2 : 0;
        for (const Ring& hole : holes)
            triangles += hole.size() + 2;
    }
    return triangles;
}

// What GDAL reads from one record: its polygons (sorted) and its box (x, y, z lows, then highs);
// a failure and nothing when GDAL refuses the record.
struct GDALRead {
    bool read = false;
    std::vector<Polygon> polygons;
    std::array<double, 6> box{};
};

inline GDALRead readWithGDAL(std::vector<std::uint8_t> bytes) {
    GDALRead result;
    OGRGeometry* geometry = nullptr;
    if (OGRCreateFromShapeBin(bytes.data(), &geometry, static_cast<int>(bytes.size())) != OGRERR_NONE ||
        geometry == nullptr) {
        ADD_FAILURE() << "GDAL refuses the record of " << bytes.size() << " bytes";
        return result;
    }
    const std::unique_ptr<OGRGeometry> owned(geometry);
    result.read = true;
    collect(*geometry, result.polygons);
    std::sort(result.polygons.begin(), result.polygons.end());
    OGREnvelope3D box;
    geometry->getEnvelope(&box);
    result.box = {box.MinX, box.MinY, box.MinZ, box.MaxX, box.MaxY, box.MaxZ};
    return result;
}

} // namespace sbtest
