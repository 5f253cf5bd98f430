/*
 * Checks mesh construction, reversal, bounding boxes, transforms, copying and above all appending,
 * in which one mesh's vertices, indices, holes and materials are shifted behind another's. A
 * shared table of append cases pairs a receiver and a source with a check. The plain append is
 * tested against those checks, and the append that takes its source over and the transforming ones
 * are compared with the result of simpler steps. The concurrency tests do the same for batch
 * threads, with the serial result as reference. Bounding boxes are cached, so several tests read a
 * box before changing the mesh to reveal a stale one.
 */
#include "MeshTestSupport.h"

#include "util/PolygonMath.h"
#include "util/base/BatchThreads.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"

#include <functional>
#include <utility>

namespace {

using namespace meshtest;
using util::Matrixf;
using util::Vector2f;

// Several tests and helpers build on these three corners, whose counter-clockwise order gives a
// face normal of (0, 0, 1).
const std::vector<Vector3f> TRIANGLE = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

Mesh triangle() {
    return Mesh("tri", TRIANGLE, {face(TRIANGLE, {0, 1, 2})});
}

TEST(MeshTest, SquareNormalAndReversedSquare) {
    Mesh m = square();
    EXPECT_EQ(m.faces[0].normal, (Vector3f{0, 0, 1}));
    util::mesh::reverseNormals(m);
    EXPECT_EQ(m.faces[0].normal, (Vector3f{0, 0, -1}));
    // Recomputing from the corners must give the reversed normal again. That holds only if the
    // reversal changed the corner order as well as the stored normal.
    util::mesh::updateFaceNormals(m);
    EXPECT_EQ(m.faces[0].normal, (Vector3f{0, 0, -1}));
    EXPECT_DOUBLE_EQ(m.getArea(), 1.0);
}

TEST(MeshTest, AreaLessHoles) {
    // A 2x2 face with a 1x1 hole wound the other way.
    const std::vector<Vector3f> v = {{0, 0, 0},       {2, 0, 0},       {2, 2, 0},       {0, 2, 0},
                                     {0.5f, 0.5f, 0}, {0.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {1.5f, 0.5f, 0}};
    Mesh m("holed", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
    EXPECT_EQ(m.faces[1].normal, (Vector3f{0, 0, -1}));
    // The 2x2 outline has area 4 and the hole 1, so 3 remains. Adding the faces without regard to
    // the hole list would give 5.
    EXPECT_DOUBLE_EQ(m.getArea(), 3.0);
}

TEST(MeshTest, ReverseNormalsTwiceRestores) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    Polygon f = face(v, {0, 1, 2, 3});
    f.normalIndices = {0, 1, 2, 3};
    f.uvIndices[0] = {3, 2, 1, 0};
    // Sets 0 and 4 are filled and those between are empty, so the reversal has to reorder each UV
    // list that exists and cope with those that don't.
    f.uvIndices[4] = {1, 1, 2, 2};
    Polygon edgeFace = face(v, {0, 4, 1});
    // Here normal index i belongs to the edge from corner i to the next corner, not to the corner
    // itself.
    edgeFace.edgeNormals = true;
    edgeFace.normalIndices = {0, 1, 2};
    Mesh m("m", v, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.6f, 0, 0.8f}}, {f, edgeFace});
    m.edges.push_back(Polygon(0, 1, Vector3f{1, 0, 0}));
    const Mesh before(m);

    util::mesh::reverseNormals(m);
    // The old second corner comes first; per-edge normals keep their edge.
    EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{1, 0, 3, 2}));
    // UV indices follow their corners: the corners are now taken in the order 1, 0, 3, 2, which
    // turns {3, 2, 1, 0} into {2, 3, 0, 1}.
    EXPECT_EQ(m.faces[0].uvIndices[0], (std::vector<std::uint32_t>{2, 3, 0, 1}));
    // The corners {0, 4, 1} become {4, 0, 1}. The edge 4-0 is still the first, 0-1 was the third
    // and 1-4 the second, hence {0, 2, 1}.
    EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{0, 2, 1}));
    // The shared normals are negated in the array. Negative zero compares equal to zero, so the
    // sign of the zeros does not affect the check.
    EXPECT_EQ(m.normals[0], (Vector3f{-0.0f, -0.0f, -1}));
    // Only the faces are turned round; an edge keeps its own normal.
    EXPECT_EQ(m.edges[0].normal, (Vector3f{1, 0, 0}));

    util::mesh::reverseNormals(m);
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        EXPECT_EQ(m.faces[i].indices, before.faces[i].indices);
        EXPECT_EQ(m.faces[i].normalIndices, before.faces[i].normalIndices);
        EXPECT_EQ(m.faces[i].uvIndices, before.faces[i].uvIndices);
        EXPECT_EQ(m.faces[i].normal, before.faces[i].normal);
    }
    EXPECT_EQ(m.normals, before.normals);
}

TEST(MeshTest, AlwaysTenUVSets) {
    // The empty set in the middle must keep its place, so that the third set is still found at
    // index 2 after the list is padded to ten.
    const std::vector<std::vector<Vector2f>> three = {{{0, 0}}, {}, {{1, 1}}};
    Mesh fewer("m", TRIANGLE, {}, three, {}, util::Material());
    EXPECT_EQ(fewer.uvSets.size(), 10u);
    EXPECT_EQ(fewer.uvSets[2].size(), 1u);
    EXPECT_TRUE(fewer.uvSets[9].empty());
    // Sets beyond the tenth are dropped: of these twelve, the last two are lost.
    std::vector<std::vector<Vector2f>> twelve(12, std::vector<Vector2f>{{0.5f, 0.5f}});
    Mesh more("m", TRIANGLE, {}, twelve, {}, util::Material(), {});
    EXPECT_EQ(more.uvSets.size(), 10u);
    EXPECT_EQ(more.uvSets[9].size(), 1u);
}

TEST(MeshTest, CachedBoundingBoxCollapsesThinAxes) {
    // y spans 0.0003 (collapsed), z spans exactly 0.0004 (kept).
    Mesh m("m", {{0, 1, 0}, {2, 1.0003f, 0.0004f}}, std::vector<Polygon>{});
    // The box holds the minimum x, y, z in elements 0 to 2 and the maximum in 3 to 5.
    const auto box = m.getBoundingBox();
    EXPECT_EQ(box[0], 0.0f);
    EXPECT_EQ(box[3], 2.0f);
    // A collapsed axis gets its midpoint for both ends, here about 1.00015.
    EXPECT_EQ(box[1], box[4]);
    EXPECT_FLOAT_EQ(box[1], (1.0f + 1.0003f) * 0.5f);
    EXPECT_EQ(box[2], 0.0f);
    EXPECT_EQ(box[5], 0.0004f);

    // Served from the cache until reset.
    m.vertices[0].x = -5;
    EXPECT_EQ(m.getBoundingBox()[0], 0.0f);
    // Writing to the vertices directly does not invalidate the cached box, so code that does so
    // must call resetCache before it reads the box again.
    m.resetCache();
    EXPECT_EQ(m.getBoundingBox()[0], -5.0f);

    // Without vertices the minimum stays at the largest float and the maximum at its negative.
    // Callers have to expect a box whose minimum exceeds its maximum.
    Mesh empty("e");
    const auto inverted = empty.getBoundingBox();
    EXPECT_EQ(inverted[0], 3.4028235e38f);
    EXPECT_EQ(inverted[3], -3.4028235e38f);
}

TEST(MeshTest, TransformedBoundingBoxDoesNotCollapse) {
    Mesh m("m", {{0, 1, 0}, {1, 1.0001f, 1}}, std::vector<Polygon>{});
    Matrixf t = Matrixf::identity();
    Matrixf::translateXYZ(t, 10, 0, 0);
    // The box under a matrix is computed from the transformed vertices and keeps the y span of
    // 0.0001, which the cached box would collapse.
    const auto box = m.getBoundingBox(t);
    EXPECT_EQ(box[0], 10.0f);
    EXPECT_EQ(box[3], 11.0f);
    EXPECT_EQ(box[1], 1.0f);
    EXPECT_EQ(box[4], 1.0001f);
}

TEST(MeshTest, TransformingCopy) {
    Mesh src = square();
    src.normals = {{0, 0, 1}, {0, 0, 0}};
    src.points.push_back(Polygon(0, Vector3f{1, 0, 0}));
    Matrixf s;
    s[0] = s[5] = s[10] = 2;
    s[15] = 1;
    Mesh doubled(src, s);
    // The position (1, 1, 0) doubles, while the normals are brought back to unit length after the
    // scaling.
    EXPECT_EQ(doubled.vertices[2], (Vector3f{2, 2, 0}));
    EXPECT_EQ(doubled.normals[0], (Vector3f{0, 0, 1}));
    EXPECT_EQ(doubled.normals[1], (Vector3f{0, 1, 0})); // a zero normal normalises to (0, 1, 0)
    EXPECT_EQ(doubled.points[0].normal, (Vector3f{1, 0, 0}));

    // Mirroring x keeps the corner order, so the recomputed face normal flips; the vertex
    // normal follows through the cofactor matrix.
    Matrixf mirror = Matrixf::identity();
    // The cofactors of this mirror are (1, -1, -1) on the diagonal, so a z normal changes sign
    // while an x normal would stay as it is.
    mirror[0] = -1;
    Mesh mirrored(src, mirror);
    EXPECT_EQ(mirrored.faces[0].normal, (Vector3f{0, 0, -1}));
    EXPECT_EQ(mirrored.normals[0], (Vector3f{0, 0, -1}));

    util::Shader other;
    other.setName(L"Override");
    const util::Material overrideMaterial(other);
    src.faceMaterials = {util::Material(), util::Material()};
    // Both ranges start at face 0, which is enough here: the test only needs the lists to be
    // filled, so that dropping them shows.
    src.faceMaterialStarts = {0, 0};
    // An override replaces the mesh material and also discards the per-face ranges, which would
    // otherwise still win for their faces.
    Mesh overridden(src, Matrixf::identity(), &overrideMaterial);
    EXPECT_TRUE(overridden.material == overrideMaterial);
    EXPECT_TRUE(overridden.faceMaterials.empty());
    EXPECT_TRUE(overridden.faceMaterialStarts.empty());
}

TEST(MeshTest, InPlaceTransformDropsCache) {
    Mesh m = square();
    m.normals = {{1, 0, 0}};
    // Reading the box here fills the cache. If the transform kept it, the minimum x below would
    // still be 0 instead of -1.
    EXPECT_EQ(m.getBoundingBox()[3], 1.0f);
    Matrixf mirror = Matrixf::identity();
    mirror[0] = -1;
    m.transform(mirror);
    EXPECT_EQ(m.getBoundingBox()[0], -1.0f);
    EXPECT_EQ(m.normals[0], (Vector3f{1, 0, 0})); // cofactors carry the determinant's sign
    EXPECT_EQ(m.faces[0].normal, (Vector3f{0, 0, -1}));
}

TEST(MeshTest, CloneGeometryKeepsOnePrimitiveKind) {
    Mesh m = square();
    m.normals = {{0, 0, 1}};
    m.uvSets[0] = {{0, 0}};
    // A group with an outline and no hole is enough to show that the list, end marker included, is
    // carried over.
    m.holes = {0, util::HOLE_GROUP_END};
    util::Shader named;
    named.setName(L"Named");
    m.material = util::Material(named);
    // For a mesh of faces the clone keeps positions, faces and holes but leaves out vertex
    // normals, UVs and the material. Face normals are still there.
    const auto plain = m.cloneGeometry(Matrixf::identity());
    EXPECT_EQ(plain->faces.size(), 1u);
    EXPECT_EQ(plain->holes, m.holes);
    EXPECT_TRUE(plain->normals.empty());
    EXPECT_TRUE(plain->uvSets[0].empty());
    EXPECT_TRUE(plain->faces[0].normalIndices.empty());
    EXPECT_FALSE(plain->material == m.material);
    EXPECT_EQ(plain->faces[0].normal, (Vector3f{0, 0, 1}));

    // With both edges and points present, the points win and the edges are dropped. Unlike the
    // face clone, this one keeps the material.
    Mesh pe("pe", TRIANGLE, {Polygon(0, 1, Vector3f{0, 1, 0})}, {Polygon(2, Vector3f{0, 1, 0})}, m.material);
    const auto points = pe.cloneGeometry(Matrixf::identity());
    EXPECT_EQ(points->points.size(), 1u);
    EXPECT_TRUE(points->edges.empty());
    EXPECT_TRUE(points->material == m.material);
}

TEST(MeshTest, AssignmentCopiesAndResetsCache) {
    Mesh a = square();
    Mesh b("b");
    // This caches the inverted box of an empty mesh, so an assignment that kept the old cache
    // would fail the check below.
    EXPECT_EQ(b.getBoundingBox()[0], 3.4028235e38f);
    b = a;
    EXPECT_EQ(b.name, "square");
    EXPECT_EQ(b.faces.size(), 1u);
    EXPECT_EQ(b.getBoundingBox()[0], 0.0f);
    // Assigning a mesh to itself must not empty the vectors it is about to copy from.
    Mesh& self = b;
    b = self;
    EXPECT_EQ(b.vertices.size(), 4u);
}

// --- append ---

struct AppendCase {
    const char* name;
    // The receiver and the source are given as functions, because each test changes its meshes and
    // needs fresh ones.
    std::function<Mesh()> d;
    std::function<Mesh()> s;
    // Asks append to reconcile the two materials, by building per-face ranges where they differ.
    bool merge;
    std::function<void(const Mesh&)> check;
};

util::Material otherMaterial() {
    util::Shader shader;
    shader.setName(L"Other");
    return util::Material(shader);
}

// The ten faces share three vertices, so the face offset (10) differs from the vertex offset (3)
// and mixing them up shows in the results.
Mesh tenFaces() {
    std::vector<Polygon> faces(10, face(TRIANGLE, {0, 1, 2}));
    return Mesh("ten", TRIANGLE, faces);
}

Mesh holedPair() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}};
    std::vector<Polygon> faces = {face(v, {0, 1, 2}), face(v, {0, 2, 3}), face(v, {0, 1, 2, 3}), face(v, {4, 5, 6})};
    // Faces 0 and 1 stand alone; face 2 is an outline and face 3 its hole, wound the opposite way.
    return Mesh("holed", v, faces, {2, 3, util::HOLE_GROUP_END});
}

const std::vector<AppendCase>& appendCases() {
    // Built once on first use and then shared by the tests, which may only read it.
    static const std::vector<AppendCase> cases = {
        {"uv set only in the appended mesh", [] { return triangle(); },
         [] {
             Mesh s = triangle();
             s.uvSets[0] = {{0.5f, 0.5f}, {1, 1}, {0, 1}};
             s.faces[0].uvIndices[0] = {0, 1, 2};
             return s;
         },
         false,
         [](const Mesh& m) {
             // The receiver's face needs a UV in the new set, so a (0, 0) entry is put first and
             // used for all its corners. The source's indices then move up by one, from {0, 1, 2}
             // to {1, 2, 3}.
             ASSERT_EQ(m.uvSets[0].size(), 4u);
             EXPECT_EQ(m.uvSets[0][0], (Vector2f{0, 0}));
             EXPECT_EQ(m.faces[0].uvIndices[0], (std::vector<std::uint32_t>{0, 0, 0}));
             EXPECT_EQ(m.faces[1].uvIndices[0], (std::vector<std::uint32_t>{1, 2, 3}));
         }},
        {"uv set only in the receiving mesh",
         [] {
             Mesh d = triangle();
             d.uvSets[3] = {{0.1f, 0.1f}};
             d.faces[0].uvIndices[3] = {0, 0, 0};
             return d;
         },
         [] { return triangle(); }, false,
         [](const Mesh& m) {
             // The other way round, the (0, 0) entry goes behind the receiver's single UV, at
             // index 1, for the appended face. Sets that are empty on both sides stay empty.
             ASSERT_EQ(m.uvSets[3].size(), 2u);
             EXPECT_EQ(m.uvSets[3][1], (Vector2f{0, 0}));
             EXPECT_EQ(m.faces[1].uvIndices[3], (std::vector<std::uint32_t>{1, 1, 1}));
             EXPECT_TRUE(m.uvSets[0].empty());
             EXPECT_TRUE(m.faces[1].uvIndices[0].empty());
         }},
        {"normals: receiver has them, appended has none (flat)",
         [] {
             Mesh d = triangle();
             d.normals = {{1, 0, 0}};
             d.faces[0].normalIndices = {0, 0, 0};
             return d;
         },
         [] {
             Mesh s = triangle();
             s.faces[0].normal = {0, 1, 0}; // the stored normal is what is copied
             return s;
         },
         false,
         [](const Mesh& m) {
             // The appended face gets one new normal for all three corners. It is (0, 1, 0) as
             // stored; recomputing it from the corners would give (0, 0, 1).
             ASSERT_EQ(m.normals.size(), 2u);
             EXPECT_EQ(m.normals[1], (Vector3f{0, 1, 0}));
             EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{1, 1, 1}));
         }},
        {"normals: both have them (offset)",
         [] {
             Mesh d = triangle();
             d.normals = {{1, 0, 0}};
             d.faces[0].normalIndices = {0, 0, 0};
             return d;
         },
         [] {
             Mesh s = triangle();
             s.normals = {{0, 1, 0}, {0, 0, 1}};
             s.faces[0].normalIndices = {0, 1, 0};
             return s;
         },
         false,
         [](const Mesh& m) {
             EXPECT_EQ(m.normals, (std::vector<Vector3f>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
             // The receiver has one normal, so the source's {0, 1, 0} becomes {1, 2, 1}.
             EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{1, 2, 1}));
         }},
        {"normals: receiver has faces without normals, appended has them", [] { return triangle(); },
         [] {
             Mesh s = triangle();
             s.normals = {{0, 1, 0}};
             s.faces[0].normalIndices = {0, 0, 0};
             return s;
         },
         false,
         [](const Mesh& m) {
             // The receiver's face normal is added first, so that its corners have something to
             // refer to. The source's normal follows and its index 0 becomes 1.
             EXPECT_EQ(m.normals, (std::vector<Vector3f>{{0, 0, 1}, {0, 1, 0}}));
             EXPECT_EQ(m.faces[0].normalIndices, (std::vector<std::uint32_t>{0, 0, 0}));
             EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{1, 1, 1}));
         }},
        {"normals: receiver without faces copies the appended ones", [] { return Mesh("empty"); },
         [] {
             Mesh s = triangle();
             s.normals = {{0, 1, 0}};
             s.faces[0].normalIndices = {0, 0, 0};
             return s;
         },
         false,
         [](const Mesh& m) {
             // There is no receiving face to fill, so nothing is put in front and the source's
             // indices stay as they are.
             EXPECT_EQ(m.normals, (std::vector<Vector3f>{{0, 1, 0}}));
             EXPECT_EQ(m.faces[0].normalIndices, (std::vector<std::uint32_t>{0, 0, 0}));
             EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
         }},
        {"normals: receiver without faces keeps the normals its points use",
         [] {
             Mesh d("points", {{5, 5, 5}}, {}, {Polygon(0, Vector3f{1, 0, 0})}, util::Material());
             d.normals = {{1, 0, 0}};
             d.points[0].normalIndices = {0};
             return d;
         },
         [] {
             Mesh s = triangle();
             s.normals = {{0, 1, 0}};
             s.faces[0].normalIndices = {0, 0, 0};
             return s;
         },
         false,
         [](const Mesh& m) {
             // Having no faces does not mean having no normals: the entry used by the point must
             // survive, and the source's indices are shifted past it. Vertex indices move by one
             // as well.
             EXPECT_EQ(m.normals, (std::vector<Vector3f>{{1, 0, 0}, {0, 1, 0}}));
             EXPECT_EQ(m.faces[0].normalIndices, (std::vector<std::uint32_t>{1, 1, 1}));
             EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{1, 2, 3}));
         }},
        {"normals: none on either side", [] { return triangle(); }, [] { return triangle(); }, false,
         [](const Mesh& m) {
             // Normals are not invented when neither side has them; only the vertex indices move,
             // by three.
             EXPECT_TRUE(m.normals.empty());
             EXPECT_TRUE(m.faces[1].normalIndices.empty());
             EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{3, 4, 5}));
         }},
        {"hole group behind ten faces", [] { return tenFaces(); }, [] { return holedPair(); }, false,
         [](const Mesh& m) {
             // Hole entries are face indices, so 2 and 3 move by ten to 12 and 13. The end marker
             // must not be shifted, or the group would never close.
             EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{12, 13, util::HOLE_GROUP_END}));
             EXPECT_EQ(m.faces.size(), 14u);
         }},
        {"equal materials merge into no ranges", [] { return triangle(); }, [] { return triangle(); }, true,
         [](const Mesh& m) {
             EXPECT_TRUE(m.faceMaterials.empty());
             EXPECT_TRUE(m.faceMaterialStarts.empty());
         }},
        {"different materials give ranges at 0 and W", [] { return tenFaces(); },
         [] {
             Mesh s = triangle();
             s.material = otherMaterial();
             return s;
         },
         true,
         [](const Mesh& m) {
             // Each start is the first face of its range, so face 9 is the last with the
             // receiver's material and face 10 the first with the source's.
             ASSERT_EQ(m.faceMaterials.size(), 2u);
             EXPECT_EQ(m.faceMaterialStarts, (std::vector<std::uint32_t>{0, 10}));
             EXPECT_TRUE(m.faceMaterials[0] == util::Material());
             EXPECT_TRUE(m.faceMaterials[1] == otherMaterial());
             EXPECT_TRUE(m.getFaceMaterial(9) == util::Material());
             EXPECT_TRUE(m.getFaceMaterial(10) == otherMaterial());
         }},
        {"different materials without the merge flag", [] { return tenFaces(); },
         [] {
             Mesh s = triangle();
             s.material = otherMaterial();
             return s;
         },
         false, [](const Mesh& m) { EXPECT_TRUE(m.faceMaterials.empty()); }},
        {"empty receiver takes the appended material", [] { return Mesh("empty"); },
         [] {
             Mesh s = triangle();
             s.material = otherMaterial();
             return s;
         },
         true,
         [](const Mesh& m) {
             // A receiver without faces has nothing that needs its own material, so it takes over
             // the source's and no ranges are needed.
             EXPECT_TRUE(m.material == otherMaterial());
             EXPECT_TRUE(m.faceMaterials.empty());
         }},
        {"ranges on both sides skip a repeated first range",
         [] {
             Mesh d = tenFaces();
             d.faceMaterials = {util::Material(), otherMaterial()};
             d.faceMaterialStarts = {0, 5};
             return d;
         },
         [] {
             Mesh s = tenFaces();
             s.faceMaterials = {otherMaterial(), util::Material()};
             s.faceMaterialStarts = {0, 3};
             return s;
         },
         true,
         [](const Mesh& m) {
             // The source's ranges move from 0 and 3 to 10 and 13. The one at 10 has the same
             // material as the receiver's range from 5, so it is left out and that range now runs
             // to face 12.
             EXPECT_EQ(m.faceMaterialStarts, (std::vector<std::uint32_t>{0, 5, 13}));
             EXPECT_TRUE(m.getFaceMaterial(12) == otherMaterial());
             EXPECT_TRUE(m.getFaceMaterial(13) == util::Material());
         }},
    };
    return cases;
}

TEST(MeshTest, AppendTable) {
    for (const AppendCase& c : appendCases()) {
        SCOPED_TRACE(c.name);
        Mesh d = c.d();
        const Mesh s = c.s();
        d.append(s, c.merge);
        // A failed ASSERT inside the check leaves only that function, so the remaining cases still
        // run; the trace above names the case at fault.
        c.check(d);
    }
}

TEST(MeshTest, AppendTakingTheSourceOverGivesWhatTheCopyingAppendGives) {
    for (const AppendCase& c : appendCases()) {
        SCOPED_TRACE(c.name);
        Mesh copied = c.d();
        const Mesh copiedSource = c.s();
        copied.append(copiedSource, c.merge);
        Mesh taken = c.d();
        Mesh source = c.s();
        // Remembered because the source is expected to keep its vertices even though its
        // primitives are taken.
        const std::vector<Vector3f> sourceVertices = source.vertices;
        taken.append(std::move(source), c.merge);
        c.check(taken);
        expectSameMesh(taken, copied);
        // After the call the source has no primitives or holes left but is still a usable mesh,
        // which is more than a moved-from object normally promises.
        EXPECT_TRUE(source.faces.empty() && source.edges.empty() && source.points.empty() && source.holes.empty());
        EXPECT_EQ(source.vertices, sourceVertices);
    }
}

// The matrices the transformed appends are checked under: a turn with scale and shift, a mirror
// and a flattening (singular) matrix.
namespace {
struct AppendMatrices {
    AppendMatrices() {
        // The x axis goes to (0, 2, 0) and the y axis to (-2, 0, 0), with z halved. With the shift
        // in elements 12 to 14, the point (1, 0, 0) ends at (3.25, 1, 7).
        turn.m[0] = 0.0f;
        turn.m[1] = 2.0f;
        turn.m[4] = -2.0f;
        turn.m[5] = 0.0f;
        turn.m[10] = 0.5f;
        turn.m[12] = 3.25f;
        turn.m[13] = -1.0f;
        turn.m[14] = 7.0f;
        mirror.m[0] = -1.0f;
        mirror.m[13] = 0.1f;
        // Dropping z makes the determinant 0, so the matrix has no inverse and normals cannot rely
        // on one.
        flat.m[10] = 0.0f;
    }
    // These initialisers run before the constructor body, which therefore only overwrites selected
    // elements of identity matrices.
    Matrixf turn = Matrixf::identity();
    Matrixf mirror = Matrixf::identity();
    Matrixf flat = Matrixf::identity();
};
} // namespace

// Appending a transformed source in place equals appending its transformed copy, for every case
// of the table and a turn with scale and shift, a mirror and a flattening (singular) matrix.
TEST(MeshTest, AppendTransformedGivesTheAppendOfTheTransformedCopy) {
    const AppendMatrices matrices;
    const Matrixf& turn = matrices.turn;
    const Matrixf& mirror = matrices.mirror;
    const Matrixf& flat = matrices.flat;
    for (const Matrixf& m : {turn, mirror, flat}) {
        for (const AppendCase& c : appendCases()) {
            SCOPED_TRACE(c.name);
            Mesh copied = c.d();
            // The reference takes the longer way: it builds a transformed copy and then appends
            // that.
            copied.append(Mesh(c.s(), m), c.merge);
            Mesh direct = c.d();
            const Mesh source = c.s();
            direct.appendTransformed(source, m, c.merge);
            expectSameMesh(direct, copied);
        }
    }
    // Here the source is the receiver itself, so its vectors grow while they are being read. The
    // expected mesh is built from separate objects and is free of that overlap.
    Mesh self = triangle();
    Mesh expected = triangle();
    expected.append(Mesh(triangle(), turn), true);
    self.appendTransformed(self, turn, true);
    expectSameMesh(self, expected);
}

// Appending a source under two matrices equals the merge of a transformed copy that was transformed
// again (Mesh(s, first), transform(second), append taking it over, materials not reconciled), for
// every case of the table and pairs of a turn, a mirror, a flattening matrix and a shift.
TEST(MeshTest, AppendTransformedTwiceGivesTheAppendOfTheTwiceTransformedCopy) {
    const AppendMatrices matrices;
    const Matrixf& turn = matrices.turn;
    const Matrixf& mirror = matrices.mirror;
    const Matrixf& flat = matrices.flat;
    Matrixf shift = Matrixf::identity();
    // Large and small shifts make rounding matter: multiplying the two matrices first can give
    // other last digits than applying them one after the other, as the reference does.
    shift.m[12] = -1234.5f;
    shift.m[13] = 0.3f;
    shift.m[14] = 77.7f;
    const std::pair<Matrixf, Matrixf> pairs[] = {{turn, shift}, {mirror, shift}, {flat, turn}, {shift, mirror}};
    for (const auto& [first, second] : pairs) {
        for (const AppendCase& c : appendCases()) {
            SCOPED_TRACE(c.name);
            Mesh copied = c.d();
            Mesh copy(c.s(), first);
            copy.transform(second);
            // The overload with two matrices has no merge flag, so the reference must not
            // reconcile materials either.
            copied.append(std::move(copy), false);
            Mesh direct = c.d();
            const Mesh source = c.s();
            direct.appendTransformed(source, first, second);
            expectSameMesh(direct, copied);
        }
    }
    // The self-append is repeated for this overload, again with a reference that shares no storage
    // with the mesh under test.
    Mesh self = triangle();
    Mesh expected = triangle();
    Mesh copy(triangle(), turn);
    copy.transform(shift);
    expected.append(copy, false);
    self.appendTransformed(self, turn, shift);
    expectSameMesh(self, expected);
}

// Appending many sources at once on batch threads equals appending them in turn, for sources
// with and without vertex normals, with UV sets and holes, on one to four threads; sources of
// another form, or a mesh that is not empty, leave the mesh unchanged.
TEST(MeshConcurrencyTest, AppendAllTransformedEqualsAppendingInTurn) {
    const AppendMatrices matrices;
    const auto withNormals = [] {
        Mesh s = triangle();
        s.normals = {{0, 1, 0}, {0, 0, 1}};
        s.faces[0].normalIndices = {0, 1, 0};
        return s;
    };
    // Gives a mesh with holes and two UV sets, and one normal for all corners if asked.
    const auto withUVs = [](bool normals) {
        Mesh s = holedPair();
        if (normals) {
            s.normals = {{0, 0, 1}};
            for (Polygon& f : s.faces)
                f.normalIndices.assign(f.indices.size(), 0);
        }
        // Set 1 between them stays empty, so code that stops at the first empty set would lose set
        // 2.
        for (const std::size_t k : {0u, 2u}) {
            s.uvSets[k] = {{0.5f, 0.25f}, {1, 1}, {0, 1}};
            for (Polygon& f : s.faces) {
                f.uvIndices[k].clear();
                // There are three UVs, so the fourth corner of the quad wraps round to index 0.
                for (std::size_t c = 0; c < f.indices.size(); ++c)
                    f.uvIndices[k].push_back(static_cast<std::uint32_t>(c % 3));
            }
        }
        return s;
    };
    // Despite the name the triangle keeps its face; the extra edge alone is enough for the batch
    // append to refuse it.
    const auto edgesOnly = [] {
        Mesh s = triangle();
        s.edges = {Polygon(0, 1, {0, 0, 1})};
        return s;
    };
    // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
    const auto outOfRange = [] {
        Mesh s = triangle();
        s.faces[0].indices = {0, 1, 3};
        return s;
    };
    // Set 2 has UVs, but face 1 has no indices into it, so the lists no longer match the corners.
    const auto missingList = [&] {
        Mesh s = withUVs(false);
        s.faces[1].uvIndices[2].clear();
        return s;
    };
    struct Case {
        const char* name;
        std::vector<std::function<Mesh()>> kinds; // source i is kinds[i % size]
        std::size_t count;
        // Whether the batch append is expected to accept the sources and return true.
        bool taken;
    };
    // The accepted cases have sources that agree on which attributes they carry. Mixing meshes
    // with and without normals or a UV set is refused, as are edges, bad vertex indices and
    // incomplete UV lists.
    const std::vector<Case> cases = {
        {"faces and holes without normals",
         {[] { return triangle(); }, [] { return holedPair(); }, tenFaces},
         90,
         true},
        {"vertex normals", {withNormals}, 40, true},
        {"UV sets and holes", {[&] { return withUVs(false); }}, 40, true},
        {"normals on all, UV sets on some", {[&] { return withUVs(true); }, withNormals}, 2, false},
        {"UV sets, holes and vertex normals", {[&] { return withUVs(true); }}, 33, true},
        {"one source", {withNormals}, 1, true},
        {"some with normals", {[] { return triangle(); }, withNormals}, 6, false},
        {"some with a UV set", {[&] { return withUVs(false); }, [] { return holedPair(); }}, 6, false},
        {"a face without a UV list", {[&] { return withUVs(false); }, missingList}, 6, false},
        {"edges", {[] { return triangle(); }, edgesOnly}, 6, false},
        {"a vertex index out of range", {[] { return triangle(); }, outOfRange}, 6, false},
    };
    util::BatchThreads batch(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Mesh> meshes;
        for (std::size_t i = 0; i < c.count; ++i)
            meshes.push_back(c.kinds[i % c.kinds.size()]());
        // The sources hold pointers into the mesh vector, so they are collected only after it is
        // complete; adding more meshes could move the earlier ones.
        std::vector<Mesh::TransformedSource> sources;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            Matrixf shift = Matrixf::identity();
            // The shift along x differs for each source, so a block written to the wrong place
            // cannot go unnoticed.
            shift.m[12] = 0.37f * static_cast<float>(i);
            shift.m[14] = -1.5f * static_cast<float>(i % 7);
            // The matrices alternate by index: source 0 is turned, 1 mirrored, 2 flattened, 3
            // turned again.
            const Matrixf& first = i % 3 == 0 ? matrices.turn : i % 3 == 1 ? matrices.mirror : matrices.flat;
            sources.push_back({&meshes[i], first, shift});
        }
        // Appending in turn is the reference only for the sources it can take: an index out of range
        // is read there.
        Mesh expected("merged");
        if (c.taken)
            for (const auto& source : sources)
                expected.appendTransformed(*source.mesh, source.first, source.second);
        // Three threads cannot split 40 sources evenly, which also covers shares of different
        // size.
        for (const unsigned threads : {1u, 3u, 4u}) {
            Mesh merged("merged");
            // The result must not depend on the thread count. On refusal the mesh has to equal a
            // new empty one, so nothing may be written before the sources are found suitable.
            EXPECT_EQ(merged.appendAllTransformed(sources, batch, threads), c.taken);
            if (c.taken)
                expectSameMesh(merged, expected);
            else
                expectSameMesh(merged, Mesh("merged"));
        }
    }
    // The source here is acceptable in itself; the call must return false only because the
    // receiver already has content.
    Mesh notEmpty = triangle();
    const Mesh source = triangle();
    EXPECT_FALSE(notEmpty.appendAllTransformed({{&source, matrices.turn, matrices.mirror}}, batch, 4));
    expectSameMesh(notEmpty, triangle());
}

// The normal and UV passes on batch threads give the serial results on a mesh long enough to be
// spread: faces with and without normals, hole faces (whose filled normal is negated), unused
// normals and UVs, and indices out of range (left as they are).
TEST(MeshConcurrencyTest, NormalAndUVPassesOnBatchThreadsEqualTheSerialOnes) {
    Mesh big("big");
    for (int i = 0; i < 17000; ++i)
        big.append(holedPair(), false); // 68,000 faces, a quarter of them holes
    // Assigned after the appends, so the whole mesh shares these four entries and the indices set
    // below need no shifting.
    big.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    big.uvSets[1] = {{0, 0}, {0.5f, 0}, {1, 1}, {0.25f, 0.75f}};
    for (std::size_t f = 0; f < big.faces.size(); ++f) {
        Polygon& face = big.faces[f];
        if (f % 3 == 0)
            face.normalIndices.assign(face.indices.size(), f % 7 == 0 ? 2u : 0u); // 1 and 3 stay unused
        if (f % 5 != 0)
            face.uvIndices[1].assign(face.indices.size(), f % 2 == 0 ? 2u : 3u); // 0 and 1 unused
        // 40001 is not a multiple of 5, so the list was filled just above and its first element
        // exists.
        if (f == 40001)
            face.uvIndices[1][0] = 1000000;
        // 50001 is a multiple of 3 and so already had normals; they are replaced by indices far
        // beyond the array.
        if (f == 50001)
            face.normalIndices.assign(face.indices.size(), 1000000u);
    }
    // Runs the three passes and records how many entries each removal dropped. Without a batch it
    // calls the serial overloads. Filling comes first, because it appends normals that the removal
    // then has to keep and renumber.
    const auto passes = [](Mesh& m, util::BatchThreads* batch, unsigned threads, std::vector<std::size_t>& removed) {
        if (batch != nullptr)
            util::mesh::fillMissingNormals(m, batch, threads);
        else
            util::mesh::fillMissingNormals(m);
        removed.push_back(batch != nullptr ? util::mesh::removeUnusedNormals(m, batch, threads)
                                           : util::mesh::removeUnusedNormals(m));
        // The count for UV set k lands at index k + 1, since the count for the normals comes
        // first.
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
            removed.push_back(batch != nullptr ? util::mesh::removeUnusedUVs(m, k, batch, threads)
                                               : util::mesh::removeUnusedUVs(m, k));
    };
    Mesh expected = big;
    std::vector<std::size_t> expectedRemoved;
    passes(expected, nullptr, 1, expectedRemoved);
    // Makes sure the passes have real work: normals 1 and 3 go, and so do UVs 0 and 1 of set 1,
    // whose count is at index 2. Otherwise the comparison could pass with nothing removed.
    ASSERT_EQ(expectedRemoved[0], 2u);
    ASSERT_EQ(expectedRemoved[2], 2u);
    util::BatchThreads batch(4);
    for (const unsigned threads : {1u, 3u, 4u}) {
        SCOPED_TRACE(threads);
        // The passes change the mesh, so each thread count starts from a new copy.
        Mesh m = big;
        std::vector<std::size_t> removed;
        passes(m, &batch, threads, removed);
        EXPECT_EQ(removed, expectedRemoved);
        expectSameMesh(m, expected);
    }
}

TEST(MeshTest, AppendToItself) {
    Mesh m = triangle();
    // The counts to copy must be settled before the vectors grow, or the append would chase its
    // own tail. The second face refers to the new vertices 3 to 5.
    m.append(m, true);
    EXPECT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{3, 4, 5}));
}

TEST(MeshTest, AppendResetsCache) {
    Mesh d = triangle();
    // Fills the cache with a maximum x of 1, so that an append which forgot to reset it would not
    // report 6 afterwards.
    EXPECT_EQ(d.getBoundingBox()[3], 1.0f);
    // The face is built from TRIANGLE although the mesh lies further along x; the shape is the
    // same, so the normal fits as well.
    Mesh s("far", {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {face(TRIANGLE, {0, 1, 2})});
    d.append(s, false);
    EXPECT_EQ(d.getBoundingBox()[3], 6.0f);
}

} // namespace
