#include "SolidMeshes.h"

#include "util/InsertMeshAlongUV.h"
#include "util/PolygonMath.h"
#include "util/UVMappers.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using meshtest::Mesh;
using meshtest::Polygon;
using util::InsertAlongUVIssues;
using util::Matrixf;
using util::Vector2f;
using util::Vector3f;

// The flat tile: one quad over x, z in [0, 1] at y = 0, facing +y.
Mesh flatTile() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    return Mesh("tile", v, {meshtest::face(v, {0, 1, 2, 3})});
}

// One face whose corners carry the UVs in set 0; positions lie in the tile-space embedding
// (u, 0, -v), so the mapping keeps x and z of the tile and lifts y.
Mesh uvFace(const std::vector<Vector2f>& uvs) {
    std::vector<Vector3f> v;
    std::vector<std::uint32_t> idx;
    for (std::size_t k = 0; k < uvs.size(); ++k) {
        v.push_back(Vector3f{uvs[k].x, 0, -uvs[k].y});
        idx.push_back(std::uint32_t(k));
    }
    Polygon p(idx);
    p.uvIndices[0] = idx;
    Mesh m("shape", v, {p});
    m.uvSets[0] = uvs;
    util::mesh::updateFaceNormals(m);
    return m;
}

std::unique_ptr<Mesh> run(const Mesh& asset, const Mesh& shape, double height, std::uint8_t& issues,
                          bool alongNormals = false) {
    return util::insertMeshAlongUV(asset, Matrixf::identity(), 0, shape, Matrixf::identity(), height, alongNormals,
                                   issues);
}

double faceArea(const Mesh& m) {
    double a = 0;
    for (const Polygon& f : m.faces)
        a += std::fabs(util::computePolygonArea(m.vertices, f.indices, f.normal));
    return a;
}

struct MappingCase {
    std::string name;
    std::vector<Vector2f> uvs;
    std::size_t faces; // 0: no result
    std::size_t vertices;
    double area;
    std::uint8_t issues;
};

TEST(InsertMeshAlongUVTest, FaceCases) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<MappingCase> cases = {
        {"unit square: one uncut copy", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 4, 1.0, 0},
        {"corners within 0.001 snap",
         {{0.0005f, -0.0004f}, {0.9995f, 0}, {1.0008f, 0.9992f}, {0, 1.0009f}},
         1,
         4,
         1.0,
         0},
        {"2.5 x 1: two whole copies and one cut, no caps", {{0, 0}, {2.5f, 0}, {2.5f, 1}, {0, 1}}, 3, 8, 2.5, 0},
        {"five corners",
         {{0, 0}, {1, 0}, {1.5f, 0.5f}, {1, 1}, {0, 1}},
         0,
         0,
         0,
         InsertAlongUVIssues::NotTriangleOrQuad},
        {"corner on its neighbours' line: a triangle", {{0, 0}, {1, 0}, {0.5f, 0.500003f}, {0, 1}}, 1, 3, 0.5, 0},
        {"coincident corners", {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}, 0, 0, 0, InsertAlongUVIssues::NoUVRange},
        {"area above 10000 squares",
         {{0, 0}, {200, 0}, {200, 101}, {0, 101}},
         0,
         0,
         0,
         InsertAlongUVIssues::TooManyUVRanges},
        // Area 1250 squares, yet a box of 25 million cells.
        {"thin diagonal sliver",
         {{0, 0}, {5000, 5000}, {5000, 5000.5f}},
         0,
         0,
         0,
         InsertAlongUVIssues::TooManyUVRanges},
        // Small in area, but its cell columns lie beyond the 32-bit range.
        {"bounds beyond 32-bit cells",
         {{3e9f, 0}, {3e9f + 256, 0}, {3e9f, 1}},
         0,
         0,
         0,
         InsertAlongUVIssues::TooManyUVRanges},
        {"NaN corner", {{0, 0}, {1, 0}, {NaN, 1}, {0, 1}}, 0, 0, 0, InsertAlongUVIssues::NoUVRange},
    };
    const Mesh tile = flatTile();
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t issues = 0;
        const std::unique_ptr<Mesh> out = run(tile, uvFace(c.uvs), 1.0, issues);
        EXPECT_EQ(issues, c.issues);
        if (c.faces == 0) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->faces.size(), c.faces);
        EXPECT_EQ(out->vertices.size(), c.vertices);
        // The copies cover the face in 3D (whose corners are not snapped).
        EXPECT_NEAR(faceArea(*out), faceArea(uvFace(c.uvs)), 1e-5);
        EXPECT_NEAR(faceArea(*out), c.area, 1e-3);
        for (const Vector3f& v : out->vertices)
            EXPECT_EQ(v.y, 0.0f);
    }
}

TEST(InsertMeshAlongUVTest, UnitSquareLandsInCellZeroMinusOne) {
    std::uint8_t issues = 0;
    const auto out = run(flatTile(), uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 0.0, issues);
    ASSERT_NE(out, nullptr);
    // Tile space is (u, -v): the copy sits in t from -1 to 0, uncut.
    const std::array<float, 6> box = out->getBoundingBox();
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[2], -1.0f);
    EXPECT_FLOAT_EQ(box[3], 1.0f);
    EXPECT_FLOAT_EQ(box[5], 0.0f);
    EXPECT_EQ(out->name, "tile");
}

TEST(InsertMeshAlongUVTest, FacesWithoutUsableUVsAreFlagged) {
    Mesh noUVs = uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    noUVs.faces[0].uvIndices[0].clear();
    std::uint8_t issues = 0;
    EXPECT_EQ(run(flatTile(), noUVs, 1.0, issues), nullptr);
    EXPECT_EQ(issues, InsertAlongUVIssues::NoUVRange);

    // A UV index beyond the set, and a UV set index beyond the ten sets.
    Mesh broken = uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    broken.faces[0].uvIndices[0][2] = 99;
    issues = 0;
    EXPECT_EQ(run(flatTile(), broken, 1.0, issues), nullptr);
    EXPECT_EQ(issues, InsertAlongUVIssues::NoUVRange);
    issues = InsertAlongUVIssues::MappingError; // bits already set stay
    EXPECT_EQ(
        util::insertMeshAlongUV(flatTile(), Matrixf::identity(), 10, noUVs, Matrixf::identity(), 1.0, false, issues),
        nullptr);
    EXPECT_EQ(issues, InsertAlongUVIssues::NoUVRange | InsertAlongUVIssues::MappingError);
}

TEST(InsertMeshAlongUVTest, WindingOfTheUVOutlineDecidesReversal) {
    // (u, v) counter-clockwise is clockwise in tile space: copies keep their winding (+y);
    // clockwise in (u, v) reverses every copy.
    const struct {
        std::vector<Vector2f> uvs;
        float normalY;
    } cases[] = {
        {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 1.0f},
        {{{0, 0}, {0, 1}, {2, 1}, {2, 0}}, -1.0f},
    };
    for (const auto& c : cases) {
        std::uint8_t issues = 0;
        const auto out = run(flatTile(), uvFace(c.uvs), 1.0, issues);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->faces.size(), 2u);
        for (const Polygon& f : out->faces)
            EXPECT_FLOAT_EQ(f.normal.y, c.normalY);
    }
}

TEST(InsertMeshAlongUVTest, NegativeHeightPutsTheAssetBelowAndReverses) {
    const Mesh cube = meshtest::box();
    for (const double height : {1.0, -1.0}) {
        SCOPED_TRACE(height);
        std::uint8_t issues = 0;
        const auto out = run(cube, uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), height, issues);
        ASSERT_NE(out, nullptr);
        const std::array<float, 6> box = out->getBoundingBox();
        EXPECT_FLOAT_EQ(box[1], height < 0 ? -1.0f : 0.0f);
        EXPECT_FLOAT_EQ(box[4], height < 0 ? 0.0f : 1.0f);
        // Mirrored by the height, turned back by the reversal: still wound outward.
        EXPECT_NEAR(meshtest::signedVolume(*out), 1.0, 1e-5);
        EXPECT_TRUE(out->isClosedSurface());
    }
}

TEST(InsertMeshAlongUVTest, SolidAssetOverSeveralCellsIsClosed) {
    const Mesh cube = meshtest::box();
    const struct {
        std::vector<Vector2f> uvs;
        std::size_t faces;
        double volume;
    } cases[] = {
        // Three cubes: the four caps where neighbours meet go in pairs.
        {{{0, 0}, {3, 0}, {3, 1}, {0, 1}}, 3 * 6 - 4, 3.0},
        // The third copy cut at s = 2.5 and capped there.
        {{{0, 0}, {2.5f, 0}, {2.5f, 1}, {0, 1}}, 3 * 6 - 4, 2.5},
        // Two rows of two.
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4 * 6 - 8, 4.0},
    };
    for (const auto& c : cases) {
        std::uint8_t issues = 0;
        const auto out = run(cube, uvFace(c.uvs), 1.0, issues);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(issues, 0);
        EXPECT_EQ(out->faces.size(), c.faces);
        EXPECT_TRUE(out->isClosedSurface());
        for (const auto& [key, count] : *out->getConnectivity())
            EXPECT_EQ(count, 2);
        EXPECT_NEAR(meshtest::signedVolume(*out), c.volume, 1e-4);
    }
}

TEST(InsertMeshAlongUVTest, OnlyBorderVerticesMerge) {
    // Two triangles 0.001 apart inside the tile never merge; strips along the tile's sides at
    // x = 0 and x = 1 merge with the neighbouring copy's.
    const std::vector<Vector3f> v = {{0.2f, 0, 0.2f}, {0.2f, 0, 0.8f},   {0.5f, 0, 0.8f}, {0.501f, 0, 0.8f},
                                     {0.8f, 0, 0.8f}, {0.501f, 0, 0.2f}, {0, 0, 0},       {0, 0, 1},
                                     {0.1f, 0, 1},    {0.1f, 0, 0},      {0.9f, 0, 0},    {0.9f, 0, 1},
                                     {1, 0, 1},       {1, 0, 0}};
    const Mesh asset("detail", v,
                     {meshtest::face(v, {0, 1, 2}), meshtest::face(v, {3, 4, 5}), meshtest::face(v, {6, 7, 8, 9}),
                      meshtest::face(v, {10, 11, 12, 13})});
    std::uint8_t issues = 0;
    const auto one = run(asset, uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.0, issues);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->vertices.size(), 14u);
    const auto two = run(asset, uvFace({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), 1.0, issues);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->vertices.size(), 26u);
    EXPECT_EQ(two->faces.size(), 8u);
    EXPECT_EQ(issues, 0);
}

TEST(InsertMeshAlongUVTest, OppositeCornerNormalsDropTheCell) {
    // Corners 0 and 1 get the normal -y from two downward faces, corners 2 and 3 keep +y: the
    // blended normal vanishes halfway across, where the asset has vertices.
    const std::vector<Vector3f> av = {{0, 0, 0}, {0, 0, 0.5f}, {1, 0, 0.5f}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const Mesh asset("rows", av, {meshtest::face(av, {0, 1, 2, 3}), meshtest::face(av, {1, 4, 5, 2})});
    Mesh shape = uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    shape.vertices.push_back(Vector3f{0.5f, 0, 1});
    shape.faces.push_back(meshtest::face(shape.vertices, {0, 1, 4}));
    shape.faces.push_back(meshtest::face(shape.vertices, {0, 1, 4}));
    ASSERT_FLOAT_EQ(shape.faces[1].normal.y, -1.0f);
    ASSERT_FLOAT_EQ(shape.faces[0].normal.y, 1.0f);
    std::uint8_t issues = 0;
    EXPECT_EQ(run(asset, shape, 1.0, issues, true), nullptr);
    // The two helper faces carry no UVs.
    EXPECT_EQ(issues, InsertAlongUVIssues::MappingError | InsertAlongUVIssues::NoUVRange);

    // Along the scope's y the same face maps fine.
    issues = 0;
    EXPECT_NE(run(asset, shape, 1.0, issues, false), nullptr);
    EXPECT_EQ(issues, InsertAlongUVIssues::NoUVRange);
}

TEST(InsertMeshAlongUVTest, HeightFollowsVertexNormals) {
    // A face standing in the x-y plane facing +z: heights go along +z.
    Mesh shape = uvFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (std::size_t k = 0; k < shape.vertices.size(); ++k)
        shape.vertices[k] = Vector3f{shape.uvSets[0][k].x, shape.uvSets[0][k].y, 0};
    util::mesh::updateFaceNormals(shape);
    ASSERT_FLOAT_EQ(shape.faces[0].normal.z, 1.0f);
    std::uint8_t issues = 0;
    const auto out = run(meshtest::box(), shape, 2.0, issues, true);
    ASSERT_NE(out, nullptr);
    const std::array<float, 6> box = out->getBoundingBox();
    EXPECT_NEAR(box[2], 0.0f, 1e-6);
    EXPECT_NEAR(box[5], 2.0f, 1e-6);
    EXPECT_NEAR(meshtest::signedVolume(*out), 2.0, 1e-5);
}

// --- the mappers ---

TEST(UVMapperTest, BarycentricCornersMapOntoPositions) {
    const std::vector<Vector2f> corners = {{0.2f, -0.1f}, {1.3f, 0.4f}, {0.1f, 1.2f}};
    const std::vector<Vector3f> positions = {{1, 2, 3}, {4, -1, 0.5f}, {-2, 0, 7}};
    const std::vector<Vector3f> normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    double s = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const Vector2f& a = corners[(k + 2) % 3];
        const Vector2f& b = corners[k];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    for (const bool withNormals : {false, true}) {
        for (const double sign : {1.0, -1.0}) {
            // Reversed corners give a negative S.
            std::vector<Vector2f> c = corners;
            std::vector<Vector3f> p = positions;
            if (sign < 0) {
                std::swap(c[1], c[2]);
                std::swap(p[1], p[2]);
            }
            const util::BarycentricMapper mapper(c, p, withNormals ? normals : std::vector<Vector3f>{}, sign * s);
            for (std::size_t k = 0; k < 3; ++k) {
                Vector3f out;
                ASSERT_TRUE(mapper.map(c[k].x, c[k].y, 0.5, out));
                // Along the blended normal the height keeps its side whatever the orientation.
                meshtest::expectNear(out, Vector3f{p[k].x, p[k].y + 0.5f, p[k].z}, 1e-5f);
            }
        }
    }
    const util::BarycentricMapper flat(corners, positions, {}, 0.0);
    Vector3f out{7, 7, 7};
    EXPECT_FALSE(flat.map(0.5f, 0.5f, 0.0, out));
    EXPECT_EQ(out, (Vector3f{7, 7, 7}));
}

TEST(UVMapperTest, BilinearSeededRoundTrip) {
    std::mt19937 random(81);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto bilinear = [](const auto& v, double sigma, double tau) {
        return std::array<double, 3>{v[0][0] + sigma * (v[1][0] - v[0][0]) + tau * (v[3][0] - v[0][0]) +
                                         sigma * tau * (v[0][0] - v[1][0] + v[2][0] - v[3][0]),
                                     v[0][1] + sigma * (v[1][1] - v[0][1]) + tau * (v[3][1] - v[0][1]) +
                                         sigma * tau * (v[0][1] - v[1][1] + v[2][1] - v[3][1]),
                                     v[0][2] + sigma * (v[1][2] - v[0][2]) + tau * (v[3][2] - v[0][2]) +
                                         sigma * tau * (v[0][2] - v[1][2] + v[2][2] - v[3][2])};
    };
    for (int round = 0; round < 200; ++round) {
        const bool ccw = round % 2 == 0;
        const bool withNormals = round % 4 >= 2;
        std::vector<Vector2f> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (Vector2f& c : corners)
            c = Vector2f{c.x + jitter(random), c.y + jitter(random)};
        if (!ccw)
            std::swap(corners[1], corners[3]);
        std::vector<Vector3f> positions(4), normals;
        std::array<std::array<double, 3>, 4> p3{}, n3{};
        std::array<std::array<double, 3>, 4> c2{};
        for (std::size_t k = 0; k < 4; ++k) {
            // Positions near the corners: float rounding of the tile point stays below 1e-6 there.
            positions[k] =
                Vector3f{corners[k].x + jitter(random) / 4, jitter(random), corners[k].y + jitter(random) / 4};
            p3[k] = {positions[k].x, positions[k].y, positions[k].z};
            c2[k] = {corners[k].x, corners[k].y, 0};
            if (withNormals) {
                const Vector3f n = util::normalized(Vector3f{jitter(random), 1, jitter(random)});
                normals.push_back(n);
                n3[k] = {n.x, n.y, n.z};
            }
        }
        const util::BilinearMapper mapper(corners, positions, normals, ccw);
        for (int sample = 0; sample < 5; ++sample) {
            const double sigma = unit(random), tau = unit(random);
            const std::array<double, 3> q = bilinear(c2, sigma, tau);
            // The tile point as the mapper gets it (float), and the parameters it stands for.
            const float s = float(q[0]), t = float(q[1]);
            std::array<double, 3> expected = bilinear(p3, sigma, tau);
            const double h = 0.25;
            if (withNormals) {
                const std::array<double, 3> m = bilinear(n3, sigma, tau);
                const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                for (int i = 0; i < 3; ++i)
                    expected[i] += m[i] * h / len;
            } else {
                expected[1] += h;
            }
            Vector3f out;
            ASSERT_TRUE(mapper.map(s, t, h, out)) << round;
            EXPECT_NEAR(out.x, expected[0], 1e-6) << round;
            EXPECT_NEAR(out.y, expected[1], 1e-6) << round;
            EXPECT_NEAR(out.z, expected[2], 1e-6) << round;
        }
    }
}

} // namespace
