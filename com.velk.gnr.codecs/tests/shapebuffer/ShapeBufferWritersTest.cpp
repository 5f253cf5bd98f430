// The shape-buffer record writers: parts, point order, axes, scaling, UV pairs, material
// values, record sizes and statistics; every record read back by our record reader and by
// GDAL's shape-buffer reader.
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"
#include "textures/TextureEncoderTestSupport.h"

#include "shapebuffer/ShapeBufferLayouts.h"
#include "shapebuffer/ShapeBufferWriters.h"
#include "shapebuffer/TextureEncoderCache.h"

#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <ogr_geometry.h>

#include <boost/numeric/conversion/cast.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>

// GDAL's shape-buffer reader, declared by hand. It has to stay outside the unnamed namespace,
// where it would name a different function, and its parameters must match the GDAL that is linked,
// or the link fails.
OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);

namespace {

namespace mpr = common::mpr;
namespace sb = shapebuffer;
using Point = std::array<double, 3>;

// A hole is a face in the same list, named by its index from the face it cuts. The constructor
// lets tests write faces as nested braces.
struct Face {
    Face(std::vector<std::uint32_t> v, std::vector<std::uint32_t> h = {}, bool withUVs = false)
        : vertices(std::move(v)), holes(std::move(h)), uvs(withUVs) {}
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> holes; // face indices
    bool uvs = false;                 // UV indices = vertex indices
};

// Makes meshes whose stored values are easy to predict. The corners share one normal, (0, 0, 1),
// and vertex i has the UV pair (0.1 * i, 0.5), so the first number tells which vertex a stored
// pair came from. A face with `uvs` set needs `withUVs` as well, otherwise its indices point into
// a UV set that was not added.
std::shared_ptr<gnrx::Mesh> makeMesh(const std::vector<double>& vertices, const std::vector<Face>& faces,
                                     bool withUVs = false, const std::wstring& name = L"m") {
    gnrx::MeshBuilder b;
    b.setName(name);
    b.addVertexCoords(vertices);
    const std::vector<double> normal{0, 0, 1};
    b.addNormalCoords(normal);
    if (withUVs) {
        std::vector<double> uvs;
        for (std::size_t i = 0; i < vertices.size() / 3; ++i)
            uvs.insert(uvs.end(), {0.1 * double(i), 0.5});
        b.addUVCoords(0, uvs);
    }
    for (const Face& f : faces) {
        std::vector<std::vector<std::uint32_t>> uv;
        if (f.uvs)
            uv.push_back(f.vertices);
        b.addFace(f.vertices, f.holes, 0, std::vector<std::uint32_t>(f.vertices.size(), 0), uv);
    }
    return b.createSharedAndReset();
}

// Owns what the writers only point to. The two lists run in parallel: materials[i] belongs to
// geometries[i].
struct Feature {
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
    std::vector<std::vector<std::shared_ptr<gnrx::Material>>> materials;
    // Returns raw pointers into this object, so the Feature must outlive the view and must not be
    // changed while one is in use.
    std::vector<sb::InstanceGeometry> view() const {
        std::vector<sb::InstanceGeometry> v;
        for (std::size_t i = 0; i < geometries.size(); ++i)
            v.push_back({geometries[i].get(), &materials[i]});
        return v;
    }
};

// One geometry holding the meshes, with one material list beside it. In the tests below material i
// goes with mesh i, and an empty list means no materials.
Feature feature(const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                std::vector<std::shared_ptr<gnrx::Material>> materials = {}) {
    gnrx::GeometryBuilder g;
    g.addMeshes(meshes);
    Feature f;
    f.geometries.push_back(g.createSharedAndReset());
    f.materials.push_back(std::move(materials));
    return f;
}

// `log` switches on the statistics, and `cache` encodes the textures; without textures it can stay
// null.
sb::WrittenRecord multipatch(const Feature& f, double scale = 1.0, sb::TextureEncoderCache* cache = nullptr,
                             bool log = false) {
    const auto v = f.view();
    return sb::writeMultiPatch(v, {scale, log, cache});
}

// Joins the two arrays again: X and Y are stored in pairs, Z on its own.
std::vector<Point> storedPoints(const mpr::MultiPatchRecord& r) {
    std::vector<Point> p;
    for (std::int32_t i = 0; i < r.numPoints; ++i)
        p.push_back({r.points[2 * i], r.points[2 * i + 1], r.pointsZ[i]});
    return p;
}

// Every coordinate GDAL reads from the bytes.
void collect(const OGRGeometry& g, std::set<Point>& out) {
    // Flattening removes the Z and M marks from the type, so 2D and 3D variants meet the same
    // case.
    switch (wkbFlatten(g.getGeometryType())) {
    case wkbPoint: {
        const auto& p = *g.toPoint();
        out.insert({p.getX(), p.getY(), p.getZ()});
        break;
    }
    case wkbLineString:
    case wkbLinearRing: {
        const auto& l = *g.toSimpleCurve();
        for (int i = 0; i < l.getNumPoints(); ++i)
            out.insert({l.getX(i), l.getY(i), l.getZ(i)});
        break;
    }
    case wkbPolygon:
    case wkbTriangle: {
        const auto& p = *g.toCurvePolygon();
        for (const auto* ring : p)
            collect(*ring, out);
        break;
    }
    case wkbPolyhedralSurface:
    case wkbTIN:
        for (const auto* part : *g.toPolyhedralSurface())
            collect(*part, out);
        break;
    // Treats what is left as a collection. A type that is not one needs its own case above.
    default:
        for (const auto* part : *g.toGeometryCollection())
            collect(*part, out);
        break;
    }
}

// Takes the bytes by value because GDAL's function wants a pointer to non-const data.
std::set<Point> gdalPoints(std::vector<std::uint8_t> bytes) {
    OGRGeometry* geometry = nullptr;
    // EXPECT and not ASSERT, as ASSERT returns without a value and this function has to return the
    // points.
    EXPECT_EQ(OGRCreateFromShapeBin(bytes.data(), &geometry, int(bytes.size())), OGRERR_NONE);
    std::set<Point> points;
    if (geometry != nullptr) {
        collect(*geometry, points);
        // The geometry GDAL hands out belongs to the caller.
        delete geometry;
    }
    return points;
}

// The record reads back with our reader and GDAL's to the points written.
mpr::MultiPatchRecord readBack(const std::vector<std::uint8_t>& bytes) {
    // A reader that misjudges a field length would also disagree with the size checked next.
    mpr::MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(record.getByteSize(), bytes.size());
    const std::vector<Point> ours = storedPoints(record);
    // Compared as sets, so neither order nor repeats are covered here; the tests that care about
    // order look at the stored points.
    EXPECT_EQ(gdalPoints(bytes), std::set<Point>(ours.begin(), ours.end()));
    return record;
}

// Lies flat in the mesh's XZ plane with Y up. The writers store (x, -z, y), so C at (1, 0, -1)
// becomes (1, 1, 0) and D becomes (0, 1, 0).
const std::vector<double> QUAD{0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1}; // A B C D

// Three meshes in turn: triangles gathered in one part, a quad with a hole as two rings, and a
// scaled triangle for the axes.
TEST(ShapeBufferWriters, MultiPatchParts) {
    // Two plain triangles: one type-6 part, vertices reversed per triangle, no closing points.
    {
        const auto r = readBack(multipatch(feature({makeMesh(QUAD, {{{0, 1, 2}}, {{0, 2, 3}}})})).bytes);
        ASSERT_EQ(r.numParts, 1);
        EXPECT_EQ(r.partDesc[0], mpr::PART_TRIANGLES);
        // Triangle A, B, C comes out as C, B, A, and A, C, D as D, C, A.
        const std::vector<Point> expected{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}};
        EXPECT_EQ(storedPoints(r), expected);
        EXPECT_EQ(r.numNormals, r.numPoints);
        EXPECT_EQ(r.numTex, 0);
    }
    // The quad A, B, C, D as B, A, D, C, B; its hole as an inner ring after it.
    {
        // Seven vertices: a quad of side 4 and a triangle inside it, which serves as the hole.
        const std::vector<double> v{0, 0, 0, 4, 0, 0, 4, 0, -4, 0, 0, -4, 1, 0, -1, 2, 0, -1, 2, 0, -2};
        const auto r = readBack(multipatch(feature({makeMesh(v, {{{0, 1, 2, 3}, {1}}, {{4, 5, 6}}})})).bytes);
        ASSERT_EQ(r.numParts, 2);
        EXPECT_EQ(r.partDesc[0], mpr::PART_OUTER_RING);
        EXPECT_EQ(r.partDesc[1], mpr::PART_INNER_RING);
        // The inner ring starts at 5 because the outer one takes four corners and a closing point.
        // The hole adds 3 + 1, hence 9 points in total.
        EXPECT_EQ(r.parts[1], 5);
        const auto p = storedPoints(r);
        const std::vector<Point> outer(p.begin(), p.begin() + 5);
        EXPECT_EQ(outer, (std::vector<Point>{{4, 0, 0}, {0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}));
        EXPECT_EQ(p.size(), 9u);
    }
    // Scale 2: (1, 2, 3) is X 2, Y -6, Z 4; the normal (0, 0, 1) is (0, -1, 0).
    {
        const std::vector<double> v{1, 2, 3, 1, 2, 4, 2, 2, 3};
        const auto r = readBack(multipatch(feature({makeMesh(v, {{{0, 1, 2}}})}), 2.0).bytes);
        // Reversal puts vertex 0 last, at index 2. Its normal is therefore at 6 to 8 in the array,
        // three floats per point.
        EXPECT_EQ(storedPoints(r)[2], (Point{2, -6, 4}));
        EXPECT_EQ(r.normals[6], 0.0f);
        // The scale applies to positions alone; at scale 2 the normal still has length 1.
        EXPECT_EQ(r.normals[7], -1.0f);
        EXPECT_EQ(r.normals[8], 0.0f);
        EXPECT_EQ(r.box[0], 2);
        // The lowest Y comes from the largest mesh z: -(4 * 2) = -8.
        EXPECT_EQ(r.box[1], -8);
        EXPECT_EQ(r.minZ, 4);
    }
}

// Triangles share one part, and a part has pairs for its points or none. The first triangle
// decides: if it has UVs, a later one without them is filled with zeros; if it has none, the pairs
// of later ones are dropped.
TEST(ShapeBufferWriters, TrianglePartCarriesPairsOnlyWhenItsFirstTriangleHasThem) {
    const struct {
        bool firstUVs, secondUVs;
        std::int32_t pairs;
    } cases[] = {{true, false, 6}, {false, true, 0}, {true, true, 6}};
    // Two triangles of three corners give 6 pairs or 0.
    for (const auto& c : cases) {
        const auto mesh = makeMesh(QUAD, {{{0, 1, 2}, {}, c.firstUVs}, {{0, 2, 3}, {}, c.secondUVs}}, true);
        const auto r = readBack(multipatch(feature({mesh})).bytes);
        EXPECT_EQ(r.numTex, c.pairs);
        if (c.firstUVs && !c.secondUVs) {
            EXPECT_FLOAT_EQ(r.texCoords[0], 0.2f); // vertex 2 first
            // Floats 6 to 11 are pairs 3 to 5, which belong to the second triangle.
            for (int k = 6; k < 12; ++k)
                EXPECT_EQ(r.texCoords[k], 0.0f);
        }
    }
}

// The number of vertices in a face selects its writer: one makes a point, two a line, three or
// more a polygon. A writer that finds nothing of its kind returns no bytes at all, not an empty
// record.
TEST(ShapeBufferWriters, PointsLinesAndPolygonsAndTheirSizes) {
    const std::vector<double> v{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // One 1-vertex face: a 28-byte point; two: a 104-byte multipoint.
    const auto one = feature({makeMesh(v, {{{0}}})});
    const auto two = feature({makeMesh(v, {{{0}}, {{1}}})});
    // With default settings the coordinates are not scaled, only turned: (1, 2, 3) gives (1, -3,
    // 2).
    const auto p1 = sb::writePoints(one.view(), {});
    const auto p2 = sb::writePoints(two.view(), {});
    ASSERT_EQ(p1.bytes.size(), 28u);
    EXPECT_EQ(mpr::le::getU32(p1.bytes.data()), sb::layout::SHAPE_POINT);
    EXPECT_EQ(gdalPoints(p1.bytes), (std::set<Point>{{1, -3, 2}}));
    ASSERT_EQ(p2.bytes.size(), 104u);
    EXPECT_EQ(gdalPoints(p2.bytes), (std::set<Point>{{1, -3, 2}, {4, -6, 5}}));
    EXPECT_TRUE(multipatch(two).bytes.empty());

    // A line mesh goes to the polyline writer only.
    const auto lines = feature({makeMesh(v, {{{0, 1}}, {{1, 2}}})});
    EXPECT_TRUE(multipatch(lines).bytes.empty());
    const auto polyline = sb::writePolyline(lines.view(), {2.0, false, nullptr});
    // Two lines of two points each. The middle vertex is stored twice, yet GDAL's set below shows
    // three points.
    EXPECT_EQ(polyline.bytes.size(), sb::layout::polySize(2, 4));
    EXPECT_EQ(mpr::le::getU32(polyline.bytes.data()), std::uint32_t(sb::layout::SHAPE_POLYLINE_Z));
    EXPECT_EQ(gdalPoints(polyline.bytes), (std::set<Point>{{2, -6, 4}, {8, -12, 10}, {14, -18, 16}}));

    // A 2-vertex face inside a multipatch mesh: a 3-point ring there and a polyline part.
    const auto mixed = feature({makeMesh(QUAD, {{{0, 1, 2}}, {{2, 3}}})});
    const auto r = readBack(multipatch(mixed).bytes);
    ASSERT_EQ(r.numParts, 2);
    // The last part runs to the end of the points, so its length is the total minus its start.
    EXPECT_EQ(r.numPoints - r.parts[1], 3);
    const auto p = storedPoints(r);
    EXPECT_EQ(p[3], (Point{0, 1, 0})); // second vertex (D), first (C), second
    EXPECT_EQ(p[4], (Point{1, 1, 0}));
    EXPECT_EQ(p[5], (Point{0, 1, 0}));
    // One part of two points: the triangle in the same mesh is left out.
    EXPECT_EQ(sb::writePolyline(mixed.view(), {}).bytes.size(), sb::layout::polySize(1, 2));

    // Polygon: the quad with its hole, each closed: 60 + 4 parts + 24 points.
    const std::vector<double> h{0, 0, 0, 4, 0, 0, 4, 0, -4, 0, 0, -4, 1, 0, -1, 2, 0, -1, 2, 0, -2};
    const auto holed = feature({makeMesh(h, {{{0, 1, 2, 3}, {1}}, {{4, 5, 6}}})});
    const auto polygon = sb::writePolygon(holed.view(), {});
    // With 2 parts and 9 points this is 60 + 8 + 216 = 284 bytes.
    EXPECT_EQ(polygon.bytes.size(), sb::layout::polySize(2, 9));
    EXPECT_EQ(mpr::le::getU32(polygon.bytes.data()), std::uint32_t(sb::layout::SHAPE_POLYGON_Z));
    // Nine stored points, two of them closing points, leave seven distinct ones.
    EXPECT_EQ(gdalPoints(polygon.bytes).size(), 7u);
}

// A value that does not fit a float must end in an exception and not in an infinite number in the
// record.
TEST(ShapeBufferWriters, NormalOrUVOutsideTheFloatRangeFailsTheRecord) {
    gnrx::MeshBuilder b;
    b.addVertexCoords(QUAD);
    const std::vector<double> huge{0, 0, std::numeric_limits<double>::max()};
    b.addNormalCoords(huge);
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {});
    const auto f = feature({b.createSharedAndReset()});
    // The largest double becomes the lowest one through the sign change, so the overflow is
    // negative. With a different axis rule the exception type would differ and this would fail.
    EXPECT_THROW(multipatch(f), boost::numeric::negative_overflow); // Y = -nz
}

// The runtime has to be up before the builder is used, hence the first call. Without a texture the
// diffuse map is left unset.
std::shared_ptr<gnrx::Material> material(double opacity, double shininess, std::array<double, 3> color,
                                         std::shared_ptr<gnrx::Texture> texture = {}) {
    codecstest::ensureRuntime();
    gnrx::MaterialBuilder b;
    b.opacity(opacity);
    b.shininess(shininess);
    b.color_r(color[0]);
    b.color_g(color[1]);
    b.color_b(color[2]);
    if (texture)
        b.diffuseMap({texture}, {L""});
    return b.createSharedAndReset();
}

// Returns the first property of the type, or null if the block has none. The cast is unchecked, so
// P has to be the class that belongs to `type`.
template <class P> const P* property(const mpr::MaterialBlock& block, std::uint8_t type) {
    for (const auto& p : block.properties)
        if (p->getType() == type)
            return static_cast<const P*>(p.get());
    return nullptr;
}

// Shows how material values become bytes. Transparency is the percentage left over by opacity, so
// 0.25 gives 75, and an opaque material gets no such property. Shininess is a percentage of 128:
// 64 gives 50, and 200 is held at 100. Colours are scaled to 255 and rounded, so 0.5 (127.5)
// becomes 128.
TEST(ShapeBufferWriters, MaterialBlockValues) {
    const auto mesh = makeMesh(QUAD, {{{0, 1, 2}}});
    const struct {
        double opacity, shininess;
        std::array<double, 3> color;
        int transparency; // -1: none
        std::uint8_t shininessPercent;
        std::array<std::uint8_t, 3> rgb;
    } cases[] = {
        {1.0, 64, {1, 0.5, 0}, -1, 50, {255, 128, 0}},
        {0.25, 128, {0, 0, 1}, 75, 100, {0, 0, 255}},
        {0.0, 200, {0.2, 0.2, 0.2}, 100, 100, {51, 51, 51}},
    };
    for (const auto& c : cases) {
        const auto r = readBack(multipatch(feature({mesh}, {material(c.opacity, c.shininess, c.color)})).bytes);
        ASSERT_EQ(r.blocks.size(), 1u);
        const auto& block = *r.blocks[0];
        const auto* color = property<mpr::MaterialPropertyColor>(block, mpr::PROPERTY_COLOR);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ((std::array<std::uint8_t, 3>{color->r, color->g, color->b}), c.rgb);
        const auto* t = property<mpr::MaterialPropertyTransparency>(block, mpr::PROPERTY_TRANSPARENCY);
        // A missing property maps to -1, which no stored byte can equal.
        EXPECT_EQ(t == nullptr ? -1 : int(t->value), c.transparency);
        const auto* s = property<mpr::MaterialPropertyShininess>(block, mpr::PROPERTY_SHININESS);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value, c.shininessPercent);
        EXPECT_EQ(r.materials[0], 0); // no texture: no block total
    }
    // Two meshes of one material: two equal blocks.
    const auto m = material(0.5, 10, {1, 1, 1});
    // The same material object is passed twice and is not merged: each mesh gets its own block.
    const auto r = readBack(multipatch(feature({mesh, mesh}, {m, m})).bytes);
    ASSERT_EQ(r.blocks.size(), 2u);
    // The offsets have one more entry than there are blocks, the last being the end, so
    // neighbouring differences are the block sizes.
    EXPECT_EQ(r.materials[1] - r.materials[0], r.materials[2] - r.materials[1]);
    // The second part names block 1 in its upper 16 bits.
    EXPECT_EQ(r.partDesc[1], (1 << 16) | mpr::PART_TRIANGLES);
}

// One texture with alpha and one without, followed from the pixels to the block, the block total
// and the statistics.
TEST(ShapeBufferWriters, TexturesAreEmbeddedWithTheirBytesPerPixel) {
    codecstest::ensureRuntime();
    sb::JPEGEncoderCache cache(nullptr);
    // The name in the query is what the statistics report for this texture; for the file texture
    // below it is the last part of the path.
    const auto rgba = texturetest::makeTexture(2, 2, gnrx::Texture::RGBA8, std::vector<std::uint8_t>(16, 100),
                                               L"memory://t/rgba.raw?name=a.png");
    const auto rgb =
        texturetest::makeTexture(2, 2, gnrx::Texture::RGB8, std::vector<std::uint8_t>(12, 50), L"file:///x/y/rgb.png");
    const auto mesh = makeMesh(QUAD, {{{0, 1, 2}, {}, true}}, true);
    const auto f = feature({mesh, mesh}, {material(1, 0, {1, 1, 1}, rgba), material(1, 0, {1, 1, 1}, rgb)});
    const auto written = multipatch(f, 1.0, &cache, true);
    const auto r = readBack(written.bytes);
    ASSERT_EQ(r.blocks.size(), 2u);
    // With a texture in the record a u32 total precedes the blocks, so the first one starts at 4
    // and not at 0.
    EXPECT_EQ(r.materials[0], 4); // block total first
    const auto* t0 = property<mpr::MaterialPropertyTexture>(*r.blocks[0], mpr::PROPERTY_TEXTURE);
    const auto* t1 = property<mpr::MaterialPropertyTexture>(*r.blocks[1], mpr::PROPERTY_TEXTURE);
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t0->bpp, 4);
    EXPECT_EQ(t1->bpp, 3);
    EXPECT_EQ(t0->tcType, mpr::TC_JPEG);
    EXPECT_LT(t0->alphaOffset, t0->size); // JPEG with alpha
    // An alpha offset equal to the size means there is no alpha part.
    EXPECT_EQ(t1->alphaOffset, t1->size);
    // The blocks are the tail of the record, so stepping back over their length and 4 more bytes
    // lands on the total. It counts the blocks without itself, hence the minus 4.
    EXPECT_EQ(mpr::le::getU32(written.bytes.data() + written.bytes.size() - (r.materials[2] - r.materials[0]) - 4),
              std::uint32_t(r.materials[2] - 4));

    // Statistics: geometry then material, with their keys.
    ASSERT_EQ(written.statistics.size(), 2u);
    EXPECT_EQ(written.statistics[0].type, gnr::CT_GEOMETRY);
    const gnr::AttributeMap& g = *written.statistics[0].map;
    EXPECT_EQ(g.getInt(L"Total Meshes"), 2);
    EXPECT_EQ(g.getInt(L"Total Polygons"), 2);
    // Reused as the length of each array in turn; the geometry arrays have one element per mesh.
    std::size_t n = 0;
    g.getStringArray(L"Name", &n);
    EXPECT_EQ(n, 2u);
    g.getIntArray(L"Polygons", &n);
    EXPECT_EQ(n, 2u);
    g.getStringArray(L"Material", &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(written.statistics[1].type, gnr::CT_MATERIAL);
    const gnr::AttributeMap& m = *written.statistics[1].map;
    EXPECT_EQ(m.getInt(L"Total Materials"), 2);
    const wchar_t* const* names = m.getStringArray(L"Texture", &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(std::wstring(names[0]), L"a.png");
    EXPECT_EQ(std::wstring(names[1]), L"rgb.png");
}

// The record stores the width in 16 bits, so 65535 is the largest that fits and 65536 would wrap
// to 0.
TEST(ShapeBufferWriters, TextureWiderThanARecordHoldsIsLeftOutWithAWarning) {
    codecstest::ensureRuntime();
    sb::JPEGEncoderCache cache(nullptr);
    const auto wide = texturetest::makeTexture(65536, 1, gnrx::Texture::RGB8, std::vector<std::uint8_t>(65536 * 3, 9),
                                               L"file:///x/wide.png");
    const auto f = feature({makeMesh(QUAD, {{{0, 1, 2}}})}, {material(1, 0, {1, 1, 1}, wide)});
    codecstest::LogCapture log;
    const auto r = readBack(multipatch(f, 1.0, &cache).bytes);
    // The block itself stays, with its other properties; just the texture is missing.
    EXPECT_EQ(property<mpr::MaterialPropertyTexture>(*r.blocks[0], mpr::PROPERTY_TEXTURE), nullptr);
    // The size is tested before encoding, so no time goes into an image that cannot be stored.
    EXPECT_EQ(cache.encodeCount(), 0u);
    EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                ::testing::Contains(
                    std::wstring(L"Texture wide.png of 65536x1 pixels is too large for a shape buffer, left out.")));
}

// The three writers count different faces of the same feature. Mesh a has faces of three, two and
// one vertices, mesh b one single-vertex face. The polygon writer's total is 4, the number of
// faces whatever their size, while polylines count the one 2-vertex face and points the two
// 1-vertex faces.
TEST(ShapeBufferWriters, StatisticsOfThePolygonPolylineAndPointWriters) {
    const std::vector<double> v{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto f =
        feature({makeMesh(v, {{{0, 1, 2}}, {{0, 1}}, {{2}}}, false, L"a"), makeMesh(v, {{{0}}}, false, L"b")});
    const struct {
        // The writers share one signature, so a function pointer lets the loop treat them alike.
        sb::WrittenRecord (*write)(std::span<const sb::InstanceGeometry>, const sb::WriterSettings&);
        const wchar_t* total;
        const wchar_t* perMesh;
        std::int32_t sum;
    } cases[] = {{&sb::writePolygon, L"Total Polygons", L"Polygons", 4},
                 {&sb::writePolyline, L"Total Polylines", L"Polylines", 1},
                 {&sb::writePoints, L"Total Points", L"Points", 2}};
    for (const auto& c : cases) {
        const auto written = c.write(f.view(), {1.0, true, nullptr});
        // Prints the length of the label (14, 15 or 12) to tell the cases apart, since a wide
        // string cannot go into the message directly.
        ASSERT_EQ(written.statistics.size(), 1u) << std::wstring(c.total).size();
        const gnr::AttributeMap& s = *written.statistics[0].map;
        EXPECT_EQ(s.getInt(L"Total Meshes"), 2);
        EXPECT_EQ(s.getInt(c.total), c.sum);
        std::size_t n = 0;
        s.getIntArray(c.perMesh, &n);
        // A mesh that adds nothing still has its element: mesh b has no 2-vertex face but is
        // present in the polyline counts.
        EXPECT_EQ(n, 2u);
        const wchar_t* const* names = s.getStringArray(L"Name", &n);
        ASSERT_EQ(n, 2u);
        EXPECT_EQ(std::wstring(names[1]), L"b");
    }
}

} // namespace
