// GDAL as an independent writer and reader of multipatch records: its shape-bin functions are
// exported by libgdal, but their header is not installed, so their prototypes are declared here.
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"

#include "shapebuffer/ShapeBufferDecoder.h"

#include "gnrx/Mesh.h"

#include <cpl_vsi.h>
#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <algorithm>

OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);
OGRErr OGRWriteMultiPatchToShapeBin(const OGRGeometry* geometry, GByte** shape, int* bytes);

namespace {

using namespace sbtest;
namespace mpr = common::mpr;

using Point = std::array<double, 3>;
using Ring = std::vector<Point>;
// An outer ring and its holes, each in a canonical rotation and direction.
using Polygon = std::pair<Ring, std::vector<Ring>>;

// Without repeated neighbours and the closing point, starting at its least point, in the
// direction whose second point is less.
Ring canonical(Ring ring) {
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

Polygon polygon(const Ring& outer, std::vector<Ring> holes) {
    for (Ring& hole : holes)
        hole = canonical(hole);
    std::sort(holes.begin(), holes.end());
    return {canonical(outer), holes};
}

Point rounded(double x, double y, double z) {
    auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    return {r(x), r(y), r(z)};
}

Ring ringOf(const OGRLinearRing& ring) {
    Ring points;
    for (int i = 0; i < ring.getNumPoints(); ++i)
        points.push_back(rounded(ring.getX(i), ring.getY(i), ring.getZ(i)));
    return points;
}

void collect(const OGRGeometry& geometry, std::vector<Polygon>& out) {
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

// The faces of the decoded mesh in the record's axes (mesh (x, y, z) is stored (x, -z, y)).
std::vector<Polygon> polygonsOf(const gnrx::Mesh& mesh) {
    const std::vector<double>& v = mesh.getVertexCoords();
    auto ring = [&](std::uint32_t face) {
        Ring points;
        const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
        for (std::uint32_t i = 0; i < mesh.getFaceVertexCount(face); ++i) {
            const std::uint32_t k = indices[i];
            points.push_back(rounded(v[3 * k], -v[3 * k + 2], v[3 * k + 1]));
        }
        return points;
    };
    std::vector<Polygon> out;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        if (mesh.getFaceEncirclingFace(f) >= 0)
            continue;
        std::vector<Ring> holes;
        for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h)
            holes.push_back(ring(mesh.getFaceHolesIndices(f)[h]));
        out.push_back(polygon(ring(f), holes));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<gnrx::Mesh> decodeBytes(const std::vector<std::uint8_t>& bytes) {
    const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
    std::wstring warnings;
    return shapebuffer::decodeMesh(record, nullptr, L"gdal.shapebuffer", nullptr, warnings);
}

class ShapeBufferGDALTest : public ::testing::Test {
protected:
    void SetUp() override { codecstest::ensureRuntime(); }
};

TEST_F(ShapeBufferGDALTest, RecordsGDALWritesDecodeToItsTrianglesAndHoles) {
    OGRGeometry* geometry = nullptr;
    const char* wkt = "GEOMETRYCOLLECTION Z (TIN Z (((0 0 0,1 0 0,0 1 0,0 0 0)),((1 0 0,1 1 2,0 1 0,1 0 0))),"
                      "POLYGON Z ((0 0 5,4 0 5,4 4 5,0 4 5,0 0 5),(1 1 5,1 2 5,2 2 5,2 1 5,1 1 5)))";
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry), OGRERR_NONE);
    std::unique_ptr<OGRGeometry> owned(geometry);
    GByte* shape = nullptr;
    int size = 0;
    ASSERT_EQ(OGRWriteMultiPatchToShapeBin(geometry, &shape, &size), OGRERR_NONE);
    const std::vector<std::uint8_t> bytes(shape, shape + size);
    CPLFree(shape);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(mpr::le::getU32(bytes.data()), 0x20u); // no Z flag, Z values all the same

    const auto mesh = decodeBytes(bytes);
    ASSERT_NE(mesh, nullptr);
    std::vector<Polygon> expected;
    collect(*geometry, expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(polygonsOf(*mesh), expected);
    EXPECT_EQ(mesh->getHolesCount(), 1u);
}

TEST_F(ShapeBufferGDALTest, GDALReadsRecordsWrittenHere) {
    const MultiPatchRecord record = makeRecord(
        {Part{mpr::PART_TRIANGLES,
              {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 0, 0}, {3, 0, 0}, {2, 1, 3}},
              {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {1, 1}, {0, 0.25f}},
              0},
         Part{mpr::PART_TRIANGLE_STRIP, {{5, 0, 0}, {6, 0, 0}, {5, 1, 1}, {6, 1, 1}, {5, 2, 2}}, {}, 1},
         Part{mpr::PART_TRIANGLE_FAN, {{8, 0, 0}, {9, 0, 0}, {9, 1, 0}, {8, 1, 1}}, {}, 0},
         quadRing(mpr::PART_OUTER_RING, 4.0, 2.0), quadRing(mpr::PART_INNER_RING, 1.0, 2.0)},
        true,
        blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>(1, 2, 3),
                           makeTexture(3, mpr::TC_JPEG, std::vector<std::uint8_t>(40, 1)))),
               block(props(std::make_unique<mpr::MaterialPropertyShininess>(3)))));
    std::vector<std::uint8_t> bytes = serialize(record);

    OGRGeometry* geometry = nullptr;
    ASSERT_EQ(OGRCreateFromShapeBin(bytes.data(), &geometry, int(bytes.size())), OGRERR_NONE);
    ASSERT_NE(geometry, nullptr);
    std::unique_ptr<OGRGeometry> owned(geometry);
    std::vector<Polygon> read;
    collect(*geometry, read);
    std::sort(read.begin(), read.end());

    const auto mesh = decodeBytes(bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(polygonsOf(*mesh), read);
    EXPECT_EQ(read.size(), 2u + 3u + 2u + 1u);
}

} // namespace
