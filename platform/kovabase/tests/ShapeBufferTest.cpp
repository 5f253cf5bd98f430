// Shape buffers: built with Setup and the getters' pointers, stored through SetGeometry, read by
// ogrinfo (through the stand-in's own conversion) and by GDAL's own shape reader
// (OGRCreateFromShapeBin, exported by libgdal) from the bytes alone.
#include "StandInSupport.h"

#include <kovabase/KovabaseAPI.h>

#include <shapebuffer/LittleEndian.h>
#include <shapebuffer/MultiPatchLayout.h>
#include <shapebuffer/ShapeBufferLayouts.h>

#include <gnrtest/TempDir.h>

#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);

using namespace KovabaseAPI;
using kovabasetest::run;
using kovabasetest::u16;
namespace le = common::mpr::le;

namespace {

void putDoubles(void* at, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        le::setF64(static_cast<uint8_t*>(at) + 8 * i, values[i]);
    }
}

void putInts(void* at, const std::vector<int32_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        le::setU32(static_cast<uint8_t*>(at) + 4 * i, static_cast<uint32_t>(values[i]));
    }
}

std::vector<double> doublesAt(const void* at, uint64_t count) {
    std::vector<double> out;
    for (uint64_t i = 0; i < count; ++i) {
        out.push_back(le::getF64(static_cast<const uint8_t*>(at) + 8 * i));
    }
    return out;
}

// The ISO WKT of GDAL's reading of the bytes, promoted to `layerType` as a layer of that type
// promotes it (none: as read).
std::string gdalWkt(const ShapeBuffer& shape, OGRwkbGeometryType layerType = wkbUnknown) {
    std::vector<GByte> bytes(shape.bytes, shape.bytes + shape.length);
    OGRGeometry* geometry = nullptr;
    if (OGRCreateFromShapeBin(bytes.data(), &geometry, static_cast<int>(bytes.size())) != OGRERR_NONE ||
        geometry == nullptr) {
        return "(none)";
    }
    if (layerType != wkbUnknown) {
        geometry = OGRGeometryFactory::forceTo(geometry, layerType);
    }
    OGRWktOptions options;
    options.variant = wkbVariantIso;
    const std::string wkt = geometry->exportToWkt(options, nullptr);
    delete geometry;
    return wkt;
}

std::string featureClass(const std::string& name, const std::string& shapeType, bool hasZ) {
    return "<DEFeatureClassInfo><Name>" + name + "</Name><ShapeType>" + shapeType + "</ShapeType><HasZ>" +
           (hasZ ? "true" : "false") + "</HasZ></DEFeatureClassInfo>";
}

std::unique_ptr<ShapeBuffer> pointZ() {
    auto shape = std::make_unique<PointShapeBuffer>();
    EXPECT_EQ(shape->Setup(shapePointZ), S_OK);
    Point* point = nullptr;
    double* z = nullptr;
    EXPECT_EQ(shape->GetPoint(point), S_OK);
    putDoubles(point, {1, 2});
    EXPECT_EQ(shape->GetZ(z), S_OK);
    putDoubles(z, {3});
    return shape;
}

std::unique_ptr<ShapeBuffer> multipoint() {
    auto shape = std::make_unique<MultiPointShapeBuffer>();
    EXPECT_EQ(shape->Setup(shapeMultipoint, 3), S_OK);
    Point* points = nullptr;
    EXPECT_EQ(shape->GetPoints(points), S_OK);
    putDoubles(points, {0, 0, 1, 1, 2, 0});
    EXPECT_EQ(shape->CalculateExtent(), S_OK);
    return shape;
}

std::unique_ptr<MultiPartShapeBuffer> multipart(ShapeType type, const std::vector<int32_t>& parts,
                                                const std::vector<double>& xy) {
    auto shape = std::make_unique<MultiPartShapeBuffer>();
    EXPECT_EQ(shape->Setup(type, static_cast<int>(parts.size()), static_cast<int>(xy.size() / 2)), S_OK);
    Point* points = nullptr;
    int32_t* partStarts = nullptr;
    EXPECT_EQ(shape->GetPoints(points), S_OK);
    putDoubles(points, xy);
    EXPECT_EQ(shape->GetParts(partStarts), S_OK);
    putInts(partStarts, parts);
    EXPECT_EQ(shape->CalculateExtent(), S_OK);
    return shape;
}

std::unique_ptr<ShapeBuffer> polyline() {
    return multipart(shapePolyline, {0, 2}, {0, 0, 1, 1, 2, 2, 3, 2});
}

std::unique_ptr<ShapeBuffer> polygonWithHole() {
    return multipart(shapePolygon, {0, 5}, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2});
}

std::unique_ptr<ShapeBuffer> triangleStrip() {
    auto shape = std::make_unique<MultiPatchShapeBuffer>();
    EXPECT_EQ(shape->Setup(shapeMultiPatch, 1, 4), S_OK);
    Point* points = nullptr;
    double* zs = nullptr;
    int32_t* ints = nullptr;
    EXPECT_EQ(shape->GetPoints(points), S_OK);
    putDoubles(points, {0, 0, 1, 0, 0, 1, 1, 1});
    EXPECT_EQ(shape->GetZs(zs), S_OK);
    putDoubles(zs, {0, 0, 1, 1});
    EXPECT_EQ(shape->GetParts(ints), S_OK);
    putInts(ints, {0});
    EXPECT_EQ(shape->GetPartDescriptors(ints), S_OK);
    putInts(ints, {static_cast<int32_t>(common::mpr::PART_TRIANGLE_STRIP)});
    EXPECT_EQ(shape->CalculateExtent(), S_OK);
    return shape;
}

struct StoredCase {
    const char* name;
    const char* shapeType;
    bool hasZ;
    std::function<std::unique_ptr<ShapeBuffer>()> make;
    const char* wkt;
    int points;
    OGRwkbGeometryType layerType;
};

// Counts and coordinates of a buffer, whichever kind it holds.
std::vector<double> coordinates(const ShapeBuffer& shape) {
    MultiPartShapeBuffer copy;
    std::vector<double> out;
    ShapeType type = shapeNull;
    EXPECT_EQ(shape.GetShapeType(type), S_OK);
    const auto copyInto = [&](auto& typed) {
        EXPECT_TRUE(typed.Allocate(shape.length));
        std::memcpy(typed.bytes, shape.bytes, shape.length);
        typed.length = shape.length;
    };
    GeometryType geometry = geometryNull;
    EXPECT_EQ(shape.GetGeometryType(geometry), S_OK);
    uint64_t values = 0;
    Point* points = nullptr;
    double* zs = nullptr;
    switch (geometry) {
    case geometryPoint: {
        PointShapeBuffer p;
        copyInto(p);
        EXPECT_EQ(p.GetPoint(points, &values), S_OK);
        out = doublesAt(points, values);
        if (p.GetZ(zs, &values) == S_OK) {
            const auto z = doublesAt(zs, values);
            out.insert(out.end(), z.begin(), z.end());
        }
        return out;
    }
    case geometryMultipoint: {
        MultiPointShapeBuffer p;
        copyInto(p);
        EXPECT_EQ(p.GetPoints(points, &values), S_OK);
        return doublesAt(points, values);
    }
    case geometryPolyline:
    case geometryPolygon: {
        copyInto(copy);
        EXPECT_EQ(copy.GetPoints(points, &values), S_OK);
        return doublesAt(points, values);
    }
    case geometryMultiPatch: {
        MultiPatchShapeBuffer p;
        copyInto(p);
        EXPECT_EQ(p.GetPoints(points, &values), S_OK);
        out = doublesAt(points, values);
        EXPECT_EQ(p.GetZs(zs, &values), S_OK);
        const auto z = doublesAt(zs, values);
        out.insert(out.end(), z.begin(), z.end());
        return out;
    }
    default:
        return out;
    }
}

} // namespace

TEST(KovabaseShapeBuffer, StoredShapesReadByOgrinfoGdalAndBack) {
    const StoredCase cases[] = {
        {"pointz", "esriGeometryPoint", true, pointZ, "POINT Z (1 2 3)", 1, wkbUnknown},
        {"multipoint", "esriGeometryMultipoint", false, multipoint, "MULTIPOINT ((0 0),(1 1),(2 0))", 3, wkbUnknown},
        {"polyline", "esriGeometryPolyline", false, polyline, "MULTILINESTRING ((0 0,1 1),(2 2,3 2))", 4,
         wkbMultiLineString},
        {"polygon", "esriGeometryPolygon", false, polygonWithHole,
         "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)))", 10, wkbMultiPolygon},
        {"strip", "esriGeometryMultiPatch", true, triangleStrip,
         "TIN Z (((0 0 0,1 0 0,0 1 1,0 0 0)),((1 0 0,0 1 1,1 1 1,1 0 0)))", 4, wkbUnknown},
    };
    gnrtest::TempDir dir;
    const auto gdb = dir / "shapes.gdb";
    std::vector<std::vector<double>> written;
    {
        Geodatabase geodatabase;
        ASSERT_EQ(CreateGeodatabase(u16(gdb.string()), geodatabase), S_OK);
        for (const StoredCase& c : cases) {
            SCOPED_TRACE(c.name);
            Table table;
            ASSERT_EQ(geodatabase.CreateTable(featureClass(c.name, c.shapeType, c.hasZ), u"", table), S_OK);
            const auto shape = c.make();
            EXPECT_EQ(gdalWkt(*shape, c.layerType), c.wkt);
            written.push_back(coordinates(*shape));
            Row row;
            ASSERT_EQ(table.CreateRowObject(row), S_OK);
            ASSERT_EQ(row.SetGeometry(*shape), S_OK);
            ASSERT_EQ(table.Insert(row), S_OK);
        }
        ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
    }
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -al '" + gdb.string() + "'", &info), 0) << info;
    for (const StoredCase& c : cases) {
        EXPECT_NE(info.find(std::string("  ") + c.wkt + "\n"), std::string::npos) << c.wkt << "\n" << info;
    }

    Geodatabase geodatabase;
    ASSERT_EQ(OpenGeodatabase(u16(gdb.string()), geodatabase), S_OK);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const StoredCase& c = cases[i];
        SCOPED_TRACE(c.name);
        Table table;
        ASSERT_EQ(geodatabase.OpenTable(u16(c.name), table), S_OK);
        EnumRows rows;
        ASSERT_EQ(table.Search(u"*", u"", true, rows), S_OK);
        Row row;
        ASSERT_EQ(rows.Next(row), S_OK);
        ShapeBuffer shape;
        ASSERT_EQ(row.GetGeometry(shape), S_OK);
        EXPECT_EQ(coordinates(shape), written[i]);
        EXPECT_EQ(gdalWkt(shape, c.layerType), c.wkt);
        int points = 0;
        MultiPatchShapeBuffer patch;
        if (i == 4) {
            ASSERT_TRUE(patch.Allocate(shape.length));
            std::memcpy(patch.bytes, shape.bytes, shape.length);
            patch.length = shape.length;
            EXPECT_EQ(patch.GetNumPoints(points), S_OK);
            EXPECT_EQ(points, c.points);
        }
    }
}

TEST(KovabaseShapeBuffer, CircularArcsRoundTripAndOtherCurvesAreNotSupported) {
    const auto general = static_cast<ShapeType>(shapeGeneralPolyline | common::mpr::FLAG_CURVES);
    MultiPartShapeBuffer shape;
    ASSERT_EQ(shape.Setup(general, 1, 3, 1), S_OK);
    Point* points = nullptr;
    int32_t* parts = nullptr;
    uint8_t* curves = nullptr;
    ASSERT_EQ(shape.GetPoints(points), S_OK);
    putDoubles(points, {0, 0, 1, 0, 3, 0});
    ASSERT_EQ(shape.GetParts(parts), S_OK);
    putInts(parts, {0});
    uint64_t room = 0;
    ASSERT_EQ(shape.GetCurves(curves, &room), S_OK);
    EXPECT_EQ(room, shapebuffer::layout::MAX_SEGMENT_SIZE);
    le::setU32(curves, 1);
    le::setU32(curves + 4, shapebuffer::layout::SEGMENT_CIRCULAR_ARC);
    le::setF64(curves + 8, 2);
    le::setF64(curves + 16, 1);
    le::setU32(curves + 24, shapebuffer::layout::ARC_INTERIOR_POINT);
    ASSERT_EQ(shape.PackCurves(), S_OK);
    ASSERT_EQ(shape.CalculateExtent(), S_OK);
    const char* wkt = "MULTICURVE (COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0)))";
    EXPECT_EQ(gdalWkt(shape, wkbMultiCurve), wkt);

    gnrtest::TempDir dir;
    const auto gdb = dir / "curves.gdb";
    {
        Geodatabase geodatabase;
        ASSERT_EQ(CreateGeodatabase(u16(gdb.string()), geodatabase), S_OK);
        Table table;
        ASSERT_EQ(geodatabase.CreateTable(featureClass("arcs", "esriGeometryPolyline", false), u"", table), S_OK);
        Row row;
        ASSERT_EQ(table.CreateRowObject(row), S_OK);
        ASSERT_EQ(row.SetGeometry(shape), S_OK);
        ASSERT_EQ(table.Insert(row), S_OK);
        ShapeBuffer back;
        ASSERT_EQ(row.GetGeometry(back), S_OK);
        EXPECT_EQ(gdalWkt(back, wkbMultiCurve), wkt);

        // A Bezier curve and an elliptic arc have no OGR form.
        for (const int32_t segment : {shapebuffer::layout::SEGMENT_BEZIER, shapebuffer::layout::SEGMENT_ELLIPTIC_ARC}) {
            MultiPartShapeBuffer other;
            ASSERT_EQ(other.Setup(general, 1, 3, 1), S_OK);
            ASSERT_EQ(other.GetCurves(curves), S_OK);
            le::setU32(curves + 4, static_cast<uint32_t>(segment));
            ASSERT_EQ(other.PackCurves(), S_OK);
            EXPECT_EQ(row.SetGeometry(other), E_NOT_SUPPORTED) << segment;
        }
        ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
    }
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -al '" + gdb.string() + "'", &info), 0) << info;
    EXPECT_NE(info.find(wkt), std::string::npos) << info;
}

TEST(KovabaseShapeBuffer, CountsThatDoNotFitTheBytesAreInvalid) {
    MultiPointShapeBuffer shape;
    ASSERT_EQ(shape.Setup(shapeMultipoint, 2), S_OK);
    Point* points = nullptr;
    uint64_t values = 0;
    ASSERT_EQ(shape.GetPoints(points, &values), S_OK);
    EXPECT_EQ(values, 4u);
    le::setU32(shape.bytes + 36, 1000);
    EXPECT_EQ(shape.GetPoints(points, &values), E_INVALID_ARGUMENT);
    EXPECT_EQ(points, nullptr);
    Row row;
    EXPECT_EQ(row.SetGeometry(shape), E_INVALID_HANDLE);

    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16((dir / "bad.gdb").string()), geodatabase), S_OK);
    Table table;
    ASSERT_EQ(geodatabase.CreateTable(featureClass("many", "esriGeometryMultipoint", false), u"", table), S_OK);
    ASSERT_EQ(table.CreateRowObject(row), S_OK);
    EXPECT_EQ(row.SetGeometry(shape), E_INVALID_ARGUMENT);
    // Negative and huge counts, parts out of order, a buffer shorter than its header.
    MultiPartShapeBuffer line;
    ASSERT_EQ(line.Setup(shapePolyline, 2, 3), S_OK);
    le::setU32(line.bytes + 44, 0);
    le::setU32(line.bytes + 48, 5);
    EXPECT_EQ(row.SetGeometry(line), E_INVALID_ARGUMENT);
    le::setU32(line.bytes + 36, 0xffffffffu);
    EXPECT_EQ(row.SetGeometry(line), E_INVALID_ARGUMENT);
    line.length = 10;
    EXPECT_EQ(row.SetGeometry(line), E_INVALID_ARGUMENT);
    // A point into a multipoint table.
    EXPECT_EQ(row.SetGeometry(*pointZ()), E_WRONG_FIELD_TYPE);
    ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
}

TEST(KovabaseShapeBuffer, TypeTestsAndSetupSizes) {
    EXPECT_TRUE(ShapeBuffer::HasZs(shapePolylineZ));
    EXPECT_FALSE(ShapeBuffer::HasZs(shapePolylineM));
    EXPECT_TRUE(ShapeBuffer::HasMs(shapePointZM));
    EXPECT_TRUE(ShapeBuffer::HasZs(static_cast<ShapeType>(shapebuffer::layout::SHAPE_POINT)));
    EXPECT_TRUE(ShapeBuffer::HasNormals(
        static_cast<ShapeType>(common::mpr::SHAPE_GENERAL_MULTIPATCH | common::mpr::FLAG_NORMALS)));
    EXPECT_FALSE(ShapeBuffer::HasNormals(shapeMultiPatch));
    EXPECT_FALSE(ShapeBuffer::HasCurves(shapePolyline));

    // The export's layouts: the sizes of ShapeBufferLayouts.h.
    MultiPartShapeBuffer line;
    ASSERT_EQ(line.Setup(shapePolylineZ, 2, 5), S_OK);
    EXPECT_EQ(line.length, shapebuffer::layout::polySize(2, 5));
    MultiPointShapeBuffer points;
    ASSERT_EQ(points.Setup(static_cast<ShapeType>(shapebuffer::layout::SHAPE_MULTIPOINT), 3), S_OK);
    EXPECT_EQ(points.length, shapebuffer::layout::multipointSize(3));
    PointShapeBuffer point;
    ASSERT_EQ(point.Setup(static_cast<ShapeType>(shapebuffer::layout::SHAPE_POINT)), S_OK);
    EXPECT_EQ(point.length, shapebuffer::layout::POINT_SIZE);
    EXPECT_EQ(point.Setup(shapePolyline), E_INVALID_ARGUMENT);
    EXPECT_EQ(line.Setup(shapePolyline, -1, 2), E_INVALID_ARGUMENT);

    // A general multipatch with normals, textures and materials.
    const auto type = static_cast<ShapeType>(common::mpr::SHAPE_GENERAL_MULTIPATCH | common::mpr::FLAG_NORMALS |
                                             common::mpr::FLAG_TEXTURES | common::mpr::FLAG_MATERIALS);
    MultiPatchShapeBuffer patch;
    ASSERT_EQ(patch.Setup(type, 1, 3, 3, 2, 1, 12), S_OK);
    float* normals = nullptr;
    uint64_t values = 0;
    ASSERT_EQ(patch.GetNormals(normals, &values), S_OK);
    EXPECT_EQ(values, 9u);
    int numTextures = 0, dimension = 0, numMaterials = 0, compression = 0;
    int32_t* textureParts = nullptr;
    float* coords = nullptr;
    uint64_t partValues = 0, coordValues = 0;
    ASSERT_EQ(patch.GetTextures(numTextures, dimension, textureParts, coords, &partValues, &coordValues), S_OK);
    EXPECT_EQ(numTextures, 3);
    EXPECT_EQ(dimension, 2);
    EXPECT_EQ(partValues, 1u);
    EXPECT_EQ(coordValues, 6u);
    int32_t* offsets = nullptr;
    uint8_t* data = nullptr;
    ASSERT_EQ(patch.GetMaterials(numMaterials, compression, offsets, data, &partValues, &coordValues), S_OK);
    EXPECT_EQ(numMaterials, 1);
    EXPECT_EQ(partValues, 2u);
    EXPECT_EQ(coordValues, 12u);
    EXPECT_EQ(data + 12, patch.bytes + patch.length);

    ShapeBuffer empty;
    EXPECT_TRUE(empty.IsEmpty());
    GeometryType geometry = geometryPoint;
    EXPECT_EQ(empty.GetGeometryType(geometry), S_OK);
    EXPECT_EQ(geometry, geometryNull);
}

TEST(KovabaseShapeBuffer, MultipatchOfStripAndRingsKeepsItsParts) {
    namespace mpr = common::mpr;
    MultiPatchShapeBuffer shape;
    ASSERT_EQ(shape.Setup(static_cast<ShapeType>(mpr::SHAPE_GENERAL_MULTIPATCH), 3, 13), S_OK);
    Point* points = nullptr;
    double* zs = nullptr;
    int32_t* ints = nullptr;
    ASSERT_EQ(shape.GetPoints(points), S_OK);
    putDoubles(points, {0, 0, 1, 0,  0,  1,  1,  1,       // strip
                        0, 0, 0, 10, 10, 10, 10, 0, 0, 0, // outer ring, clockwise
                        2, 2, 4, 2,  4,  4,  2,  2});     // inner ring
    ASSERT_EQ(shape.GetZs(zs), S_OK);
    putDoubles(zs, {0, 0, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    ASSERT_EQ(shape.GetParts(ints), S_OK);
    putInts(ints, {0, 4, 9});
    ASSERT_EQ(shape.GetPartDescriptors(ints), S_OK);
    putInts(ints, {static_cast<int32_t>(mpr::PART_TRIANGLE_STRIP), static_cast<int32_t>(mpr::PART_OUTER_RING),
                   static_cast<int32_t>(mpr::PART_INNER_RING)});
    ASSERT_EQ(shape.CalculateExtent(), S_OK);
    const std::string wkt = "GEOMETRYCOLLECTION Z (TIN Z (((0 0 0,1 0 0,0 1 1,0 0 0)),((1 0 0,0 1 1,1 1 1,1 0 0))),"
                            "MULTIPOLYGON Z (((0 0 5,0 10 5,10 10 5,10 0 5,0 0 5),(2 2 5,4 2 5,4 4 5,2 2 5))))";
    EXPECT_EQ(gdalWkt(shape), wkt);

    gnrtest::TempDir dir;
    const auto gdb = dir / "patch.gdb";
    {
        Geodatabase geodatabase;
        ASSERT_EQ(CreateGeodatabase(u16(gdb.string()), geodatabase), S_OK);
        Table table;
        ASSERT_EQ(geodatabase.CreateTable(featureClass("patch", "esriGeometryMultiPatch", true), u"", table), S_OK);
        Row row;
        ASSERT_EQ(table.CreateRowObject(row), S_OK);
        ASSERT_EQ(row.SetGeometry(shape), S_OK);
        ASSERT_EQ(table.Insert(row), S_OK);
        ShapeBuffer back;
        ASSERT_EQ(row.GetGeometry(back), S_OK);
        EXPECT_EQ(gdalWkt(back), wkt);
        EXPECT_EQ(coordinates(back), coordinates(shape));
        ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
    }
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -al '" + gdb.string() + "'", &info), 0) << info;
    EXPECT_NE(info.find("  " + wkt + "\n"), std::string::npos) << info;
}

TEST(KovabaseShapeBuffer, ZAndMValuesTravelBothWays) {
    MultiPartShapeBuffer line;
    ASSERT_EQ(line.Setup(shapePolylineZM, 1, 2), S_OK);
    Point* points = nullptr;
    double* values = nullptr;
    int32_t* parts = nullptr;
    ASSERT_EQ(line.GetPoints(points), S_OK);
    putDoubles(points, {0, 0, 3, 4});
    ASSERT_EQ(line.GetParts(parts), S_OK);
    putInts(parts, {0});
    ASSERT_EQ(line.GetZs(values), S_OK);
    putDoubles(values, {1, 2});
    ASSERT_EQ(line.GetMs(values), S_OK);
    putDoubles(values, {10, 20});
    ASSERT_EQ(line.CalculateExtent(), S_OK);
    const char* wkt = "MULTILINESTRING ZM ((0 0 1 10,3 4 2 20))";
    EXPECT_EQ(gdalWkt(line, wkbMultiLineStringZM), wkt);
    uint64_t count = 0;
    ASSERT_EQ(line.GetMExtent(values, &count), S_OK);
    EXPECT_EQ(doublesAt(values, count), (std::vector<double>{10, 20}));

    gnrtest::TempDir dir;
    Geodatabase geodatabase;
    ASSERT_EQ(CreateGeodatabase(u16((dir / "zm.gdb").string()), geodatabase), S_OK);
    Table table;
    ASSERT_EQ(geodatabase.CreateTable("<DEFeatureClassInfo><Name>zm</Name><ShapeType>esriGeometryPolyline</ShapeType>"
                                      "<HasZ>true</HasZ><HasM>true</HasM></DEFeatureClassInfo>",
                                      u"", table),
              S_OK);
    Row row;
    ASSERT_EQ(table.CreateRowObject(row), S_OK);
    ASSERT_EQ(row.SetGeometry(line), S_OK);
    ShapeBuffer back;
    ASSERT_EQ(row.GetGeometry(back), S_OK);
    ShapeType type = shapeNull;
    ASSERT_EQ(back.GetShapeType(type), S_OK);
    EXPECT_EQ(type, shapePolylineZM);
    EXPECT_EQ(gdalWkt(back, wkbMultiLineStringZM), wkt);
    ASSERT_EQ(table.Insert(row), S_OK);
    ASSERT_EQ(CloseGeodatabase(geodatabase), S_OK);
    std::string info;
    ASSERT_EQ(run("ogrinfo -ro -al '" + (dir / "zm.gdb").string() + "'", &info), 0) << info;
    EXPECT_NE(info.find(wkt), std::string::npos) << info;
}
