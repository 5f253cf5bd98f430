// GDAL as an independent writer and reader of multipatch records.
#include "ShapeBufferGDALSupport.h"
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"

#include "shapebuffer/ShapeBufferDecoder.h"

#include "gnrx/Mesh.h"

#include <cpl_vsi.h>
#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sbtest;
namespace mpr = common::mpr;

// The faces of the decoded mesh in the record's axes (mesh (x, y, z) is stored (x, -z, y)).
std::vector<Polygon> polygonsOf(const gnrx::Mesh& mesh) {
    // Flat array of coordinates, three per vertex, hence the 3 * k below.
    const std::vector<double>& v = mesh.getVertexCoords();
    auto ring = [&](std::uint32_t face) {
        Ring points;
        const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
        for (std::uint32_t i = 0; i < mesh.getFaceVertexCount(face); ++i) {
            const std::uint32_t k = indices[i];
            // Undoes the axis change: mesh vertex (1, 3, -2) becomes (1, 2, 3) again. It is
            // rounded just as the points collected from GDAL are, so that the two sides can be
            // compared with plain equality.
            points.push_back(rounded(v[3 * k], -v[3 * k + 2], v[3 * k + 1]));
        }
        return points;
    };
    std::vector<Polygon> out;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        // Holes are faces of the mesh too. They are skipped here and reached through the face
        // around them, or each would also count as a polygon of its own.
        if (mesh.getFaceEncirclingFace(f) >= 0)
            continue;
        std::vector<Ring> holes;
        for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h)
            holes.push_back(ring(mesh.getFaceHolesIndices(f)[h]));
        out.push_back(polygon(ring(f), holes));
    }
    // Sorted because the mesh may list its faces in another order than GDAL; start point and
    // direction are already settled by polygon().
    std::sort(out.begin(), out.end());
    return out;
}

// Warnings are dropped, so the tests judge the mesh alone and check it for null themselves.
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
    // Copied out first, as the buffer belongs to GDAL's allocator and is released with CPLFree
    // right after.
    const std::vector<std::uint8_t> bytes(shape, shape + size);
    CPLFree(shape);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(mpr::le::getU32(bytes.data()), 0x20u); // no Z flag, Z values all the same

    const auto mesh = decodeBytes(bytes);
    ASSERT_NE(mesh, nullptr);
    // The expected polygons come from the geometry before it was written, so the comparison spans
    // GDAL's writer and the decoder together.
    std::vector<Polygon> expected;
    collect(*geometry, expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(polygonsOf(*mesh), expected);
    EXPECT_EQ(mesh->getHolesCount(), 1u);
}

TEST_F(ShapeBufferGDALTest, GDALReadsRecordsWrittenHere) {
    // One part of each kind: separate triangles, a strip, a fan, and an outer ring directly
    // followed by its inner ring. Only geometry is compared, so the texture's 40 bytes are mere
    // filler.
    const MultiPatchRecord record =
        makeRecord({Part{mpr::PART_TRIANGLES,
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
    // Not const, because GDAL's prototype takes a pointer to mutable bytes.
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
    // GDAL and the decoder read the very same bytes, so strips and fans must be split into the
    // same triangles by both.
    EXPECT_EQ(polygonsOf(*mesh), read);
    // Six points make 2 triangles, the strip of five 5 - 2 = 3, the fan of four 4 - 2 = 2, and the
    // two rings one polygon with a hole. The fixed total also catches a part that both readers
    // leave out.
    EXPECT_EQ(read.size(), 2u + 3u + 2u + 1u);
}

} // namespace
