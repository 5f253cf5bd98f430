#pragma once

// Shape buffers to OGR geometries and back.

#include <kovabase/KovabaseAPI.h>

#include <ogr_geometry.h>

#include <memory>

namespace KovabaseAPI::detail {

// The geometry of the buffer's bytes (null for an empty or null shape). E_INVALID_ARGUMENT for
// bytes whose counts, parts or curves do not fit; E_NOT_SUPPORTED for Bezier and elliptic arcs,
// which OGR cannot hold. Points, multipoints, polylines (MultiLineString, MultiCurve with circular
// arcs), polygons (MultiPolygon, MultiSurface) and multipatches (GeometryCollection Z of TIN and
// MultiPolygon parts).
int shapeToOgr(const ShapeBuffer& shape, std::unique_ptr<OGRGeometry>& out);

// The buffer of a geometry (an empty buffer for null); E_NOT_SUPPORTED for a geometry no shape
// holds.
int ogrToShape(const OGRGeometry* geometry, ShapeBuffer& shape);

} // namespace KovabaseAPI::detail
