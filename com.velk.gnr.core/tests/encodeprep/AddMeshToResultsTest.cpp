// Per-mesh finalization of the encode preparator: the flags in their order, the texture region
// table kept aligned with the faces, the property words and mesh naming.
#include "encodeprep/EncodePreparatorImpl.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include "gnrtest/LogRecorder.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using core::EncodePreparatorImpl;
using core::TextureRegionRecord;
using Flags = gnrx::EncodePreparator::PreparationFlags;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

// Default position of run(), so output coordinates equal the input ones unless a test passes a
// position of its own.
constexpr double ORIGIN[3] = {0.0, 0.0, 0.0};

// The normal is worked out on a throwaway mesh because updateFaceNormals takes a whole mesh. The
// returned polygon still indexes into the given vertex list, so the final mesh must be built from
// that same list.
Polygon face(const std::vector<Vector3f>& vertices, std::vector<std::uint32_t> indices) {
    Mesh tmp("tmp", vertices, {Polygon(indices)});
    util::mesh::updateFaceNormals(tmp);
    return tmp.faces.front();
}

// Faces get UV set 0 indices equal to their vertex indices, so regions reach the output.
void addUVs(Mesh& mesh) {
    // Appends to UV set 0, so the set must be empty on entry. Otherwise entry i would no longer
    // belong to vertex i and the copied face indices would read the wrong UVs.
    for (const Vector3f& v : mesh.vertices)
        mesh.uvSets[0].push_back(util::Vector2f{v.x, v.y});
    for (Polygon& p : mesh.faces)
        p.uvIndices[0] = p.indices;
}

std::unique_ptr<Mesh> quad() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto mesh = std::make_unique<Mesh>("quad", v, std::vector<Polygon>{face(v, {0, 1, 2, 3})});
    addUVs(*mesh);
    return mesh;
}

// Face 0 is the 4 by 4 outline and face 1 the 2 by 2 ring inside it, wound the opposite way. The
// index list names the outer face first, then its hole, then the end mark.
std::unique_ptr<Mesh> squareWithHole() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                     {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    auto mesh = std::make_unique<Mesh>("holed", v, std::vector<Polygon>{face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7})},
                                       std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END});
    addUVs(*mesh);
    return mesh;
}

// Two edges, 0-1 and 1-2, with no faces, points or UVs. The test expects the output to count them
// as two faces.
std::unique_ptr<Mesh> edgesOnly() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    return std::make_unique<Mesh>("edges", v, std::vector<Polygon>{Polygon(0, 1, {0, 0, 1}), Polygon(1, 2, {0, 0, 1})},
                                  std::vector<Polygon>{}, util::Material());
}

// A tiny triangle that vertex merging collapses, then a quad.
std::unique_ptr<Mesh> tinyThenQuad() {
    // Vertices 0 to 2 lie within about 0.00014 of each other, while the quad starts at x = 2, so
    // merging can only affect the triangle.
    const std::vector<Vector3f> v = {{0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0}, {2, 0, 0},
                                     {3, 0, 0}, {3, 1, 0},       {2, 1, 0}};
    auto mesh = std::make_unique<Mesh>("tiny", v, std::vector<Polygon>{face(v, {0, 1, 2}), face(v, {3, 4, 5, 6})});
    addUVs(*mesh);
    return mesh;
}

// Regions of UV set 0: the default region, then two more; one entry per face.
std::vector<TextureRegionRecord> regions(std::vector<std::uint32_t> faceRegions) {
    // The entries must follow face order. Values 1 and 2 pick the two regions after the default
    // one, so a lost or shifted entry shows up as a different number.
    return {TextureRegionRecord{{0, 0, 1, 1, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1}, std::move(faceRegions)}};
}

struct Result {
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries;
    std::vector<std::wstring> warnings;

    // The reference points into the geometry held by this Result, so the Result must outlive it.
    // With no geometry at() throws, which is why tests of vanishing meshes look at geometries
    // directly.
    const gnrx::Mesh& mesh() const { return *geometries.at(0)->getMeshes().at(0); }
};

class AddMeshToResultsTest : public testing::Test {
protected:
    // Each call starts with an empty geometry list and its own recorder, so a Result holds only
    // what this call produced. The preparator is shared by all calls within one test, so names
    // already used carry over from case to case.
    Result run(std::unique_ptr<Mesh> mesh, std::vector<TextureRegionRecord> table, const Flags& flags,
               const double* position = ORIGIN) {
        Result result;
        gnrtest::ScopedLogRecorder recorder;
        // The mesh and the table are moved in and can't be used again, so each run needs a freshly
        // built mesh.
        preparator.addMeshToResults(std::move(mesh), std::move(table), position, result.geometries, flags, nullptr);
        result.warnings = recorder.lines(gnr::LOG_WARNING);
        return result;
    }

    // Must stay declared before the preparator: members are initialized in declaration order, and
    // the preparator's initializer takes this object and two namespaces made by it.
    gnrx::DefaultNamePreparator names;
    EncodePreparatorImpl preparator{true, names, names.newNamespace(), names.newNamespace(), nullptr};
};

TEST_F(AddMeshToResultsTest, TriangulationAndHoles) {
    // Compared with whole recorded lines, so it has to match the logged text character for
    // character.
    const std::wstring edgeWarning =
        L"EncodePreparator::addMeshToResults() : vertex/edge mesh encountered, ignoring triangulate option!";
    struct Case {
        const char* name;
        // A maker function rather than a mesh, since run() consumes its mesh and the table of
        // cases is const.
        std::unique_ptr<Mesh> (*make)();
        std::vector<std::uint32_t> faceRegions;
        Flags flags;
        std::size_t faces;
        std::size_t holes;                     // faces with holes in the output
        std::vector<std::uint32_t> outRegions; // empty: every face reads the first entry given
        bool warns;
    };
    // Joining a hole to its outline gives corners + 2 * holes - 2 triangles, here 8 + 2 - 2 = 8,
    // all taking the region of the outer face. The last case relies on that count: had the hole
    // been deleted first, the plain square would have given 2 triangles.
    const Case cases[] = {
        {"quad triangulated", quad, {1}, Flags().triangulate(true), 2, 0, {1, 1}, false},
        {"edges only", edgesOnly, {}, Flags().triangulate(true), 2, 0, {}, true},
        {"hole kept", squareWithHole, {1, 2}, Flags(), 2, 1, {1, 2}, false},
        {"faces with holes triangulated",
         squareWithHole,
         {1, 2},
         Flags().processHoles(gnrx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES),
         8,
         0,
         {},
         false},
        {"holes deleted",
         squareWithHole,
         {1, 2},
         Flags().processHoles(gnrx::HoleProcessor::DELETE_HOLES),
         1,
         0,
         {1},
         false},
        {"hole table dropped",
         squareWithHole,
         {1, 2},
         Flags().processHoles(gnrx::HoleProcessor::DROP_HOLE_TABLE),
         2,
         0,
         {1, 2},
         false},
        {"triangulation skips hole processing",
         squareWithHole,
         {1, 2},
         Flags().triangulate(true).processHoles(gnrx::HoleProcessor::DELETE_HOLES),
         8,
         0,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without face regions the table itself is empty, rather than holding one record with no
        // entries.
        const Result r =
            run(c.make(), c.faceRegions.empty() ? std::vector<TextureRegionRecord>{} : regions(c.faceRegions), c.flags);
        ASSERT_EQ(r.geometries.size(), 1u);
        const gnrx::Mesh& m = r.mesh();
        EXPECT_EQ(m.getFaceCount(), c.faces);
        EXPECT_EQ(m.getHolesCount(), c.holes);
        // Three ways to check: an exact list when one is given, otherwise the first region
        // repeated for every face, and no check when the case had no regions at all.
        if (!c.outRegions.empty()) {
            EXPECT_EQ(m.getFaceTextureRegionIndices(0), c.outRegions);
        } else if (!c.faceRegions.empty()) {
            // For the triangulated square with a hole this expects eight times region 1; a 2 would
            // mean that a triangle took its region from the hole.
            EXPECT_EQ(m.getFaceTextureRegionIndices(0), std::vector<std::uint32_t>(c.faces, c.faceRegions[0]));
        }
        // Counting shows that the warning is logged once per mesh and not once per edge. Other
        // warnings don't affect the result.
        EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(), edgeWarning), c.warns ? 1 : 0);
    }
}

TEST_F(AddMeshToResultsTest, VertexNormals) {
    // Face 0 with a vertex normal of its own, face 1 without; a point with a normal.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {5, 5, 5}};
    auto make = [&] {
        auto mesh = std::make_unique<Mesh>("normals", v, std::vector<Vector3f>{{1, 0, 0}},
                                           std::vector<Polygon>{face(v, {0, 1, 2, 3}), face(v, {1, 4, 5, 2})});
        // All four corners use the one normal (1, 0, 0), which differs from the face's own (0, 0,
        // 1). That makes a kept normal distinguishable from one computed from the face.
        mesh->faces[0].normalIndices.assign(4, 0);
        return mesh;
    };
    struct Case {
        const char* name;
        gnrx::VertexNormalProcessor::Action action;
        std::size_t normals;                     // vertex normals in the output
        std::vector<std::uint32_t> normalCounts; // per face
        std::vector<double> firstNormal;
    };
    // With missing normals set, face 1 adds (0, 0, 1) after the given normal, which makes 2. With
    // all set, both faces lie in the same plane and share a single stored normal, so the count is
    // 1 for eight corners.
    const Case cases[] = {
        {"pass", gnrx::VertexNormalProcessor::PASS, 1, {4, 0}, {1, 0, 0}},
        {"delete", gnrx::VertexNormalProcessor::NONE, 0, {0, 0}, {}},
        {"set missing", gnrx::VertexNormalProcessor::SET_MISSING, 2, {4, 4}, {1, 0, 0}},
        {"set all", gnrx::VertexNormalProcessor::SET_ALL, 1, {4, 4}, {0, 0, 1}}, // both faces show (0, 0, 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(make(), {}, Flags().processVertexNormals(c.action));
        const gnrx::Mesh& m = r.mesh();
        EXPECT_EQ(m.getVertexNormalsCoords().size(), 3 * c.normals);
        EXPECT_EQ(m.getFaceVertexNormalCounts(), c.normalCounts);
        // The delete case has no normals, so the guard also keeps begin() + 3 from running past
        // the end of an empty vector.
        if (!c.firstNormal.empty()) {
            const std::vector<double>& n = m.getVertexNormalsCoords();
            EXPECT_EQ(std::vector<double>(n.begin(), n.begin() + 3), c.firstNormal);
        }
    }

    // Delete empties the normal lists of edges and points too.
    auto points = std::make_unique<Mesh>("points", v, std::vector<Polygon>{},
                                         std::vector<Polygon>{Polygon(6, Vector3f{0, 1, 0})}, util::Material());
    // The point and both ends of the edge refer to this single normal, so emptying the normal
    // table requires their index lists to be dealt with as well.
    points->normals = {Vector3f{0, 1, 0}};
    points->points[0].normalIndices = {0};
    points->edges.push_back(Polygon(0, 1, Vector3f{0, 0, 1}));
    points->edges[0].normalIndices = {0, 0};
    const Result r = run(std::move(points), {}, Flags().processVertexNormals(gnrx::VertexNormalProcessor::NONE));
    EXPECT_TRUE(r.mesh().getVertexNormalsCoords().empty());
}

// Each cube corner lies on three faces with three different normals. Sharing one index between
// position and normal therefore splits 8 vertices into 8 * 3 = 24.
std::unique_ptr<Mesh> uvCube() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<std::vector<std::uint32_t>> rings = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                           {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    std::vector<Polygon> faces;
    std::vector<Vector3f> normals;
    for (std::uint32_t f = 0; f < rings.size(); ++f) {
        Polygon p = face(v, rings[f]);
        normals.push_back(p.normal);
        // The normal of face f was pushed just above, so f is its index in the normal list.
        p.normalIndices.assign(4, f);
        p.uvIndices[0] = {0, 1, 2, 3};
        faces.push_back(p);
    }
    auto mesh = std::make_unique<Mesh>("cube", v, normals, faces);
    mesh->uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

// Two triangles sharing vertices 0 and 2, each with a normal of its own.
std::unique_ptr<Mesh> creasedPair() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto mesh = std::make_unique<Mesh>("pair", v, std::vector<Vector3f>{{0, 0, 1}, {0, 1, 0}},
                                       std::vector<Polygon>{face(v, {0, 1, 2}), face(v, {0, 2, 3})});
    // Vertices 0 and 2 carry a different normal in each triangle, while 1 and 3 belong to one
    // triangle each. With shared indices the two common vertices are doubled: 4 + 2 = 6.
    mesh->faces[0].normalIndices = {0, 0, 0};
    mesh->faces[1].normalIndices = {1, 1, 1};
    return mesh;
}

TEST_F(AddMeshToResultsTest, IndexSharing) {
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> (*make)();
        Flags::IndexSharing sharing;
        std::size_t vertices;
        bool normalsShared;
    };
    // The cast values 4 and 5 are not taken from named flags. They pin down that 4 on its own
    // leaves the indices separate and that adding it to 1 changes nothing compared with the
    // normals case.
    const Case cases[] = {
        {"separate", creasedPair, Flags::INDICES_SEPARATE, 4, false},
        {"normals", creasedPair, Flags::INDICES_SAME_FOR_VERTICES_AND_NORMALS, 6, true},
        {"4 alone does nothing", creasedPair, static_cast<Flags::IndexSharing>(4), 4, false},
        {"5 acts as 1", creasedPair, static_cast<Flags::IndexSharing>(5), 6, true},
        {"all on the cube", uvCube, Flags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES, 24, true},
        {"normals and first UVs on the cube", uvCube, Flags::INDICES_SAME_FOR_VERTICES_NORMALS_AND_FIRST_UVS, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.make(), {}, Flags().indexSharing(c.sharing));
        const gnrx::Mesh& m = r.mesh();
        EXPECT_EQ(m.getVertexCoords().size(), 3 * c.vertices);
        if (c.normalsShared) {
            // Sharing means that the two index lists of a face agree corner by corner; a matching
            // vertex count alone would not show that.
            for (std::uint32_t f = 0; f < m.getFaceCount(); ++f) {
                const std::uint32_t* vi = m.getFaceVertexIndices(f);
                const std::uint32_t* ni = m.getFaceVertexNormalIndices(f);
                EXPECT_EQ(std::vector<std::uint32_t>(vi, vi + m.getFaceVertexCount(f)),
                          std::vector<std::uint32_t>(ni, ni + m.getFaceVertexCount(f)));
            }
        }
    }
}

// Vertex 2 at (1, 0.5) lies inside the triangle of the other three, since 1 + 0.5 is less than 2.
// That makes the corner there reflex and the quad concave, though still planar.
std::unique_ptr<Mesh> dart() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {1, 0.5f, 0}, {0, 2, 0}};
    return std::make_unique<Mesh>("dart", v, std::vector<Polygon>{face(v, {0, 1, 2, 3})});
}

std::unique_ptr<Mesh> triangle() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return std::make_unique<Mesh>("triangle", v, std::vector<Polygon>{face(v, {0, 1, 2})});
}

TEST_F(AddMeshToResultsTest, PropertyWords) {
    struct Case {
        const char* name;
        std::unique_ptr<Mesh> (*make)();
        bool determine;
        std::uint32_t word;
    };
    // The same triangle gives 3 or 0 depending only on the flag, so a word of 0 can also mean that
    // nothing was determined.
    const Case cases[] = {
        {"planar concave quad", dart, true, 2},
        {"triangle", triangle, true, 3},
        {"not determined", triangle, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.make(), {}, Flags().determineMeshProperties(c.determine));
        // The word is asked of the preparator with the output mesh as key, so the Result has to
        // stay alive until after this call.
        EXPECT_EQ(preparator.getMeshProperties(r.geometries.at(0)->getMeshes().at(0)), c.word);
    }
    EXPECT_EQ(preparator.getMeshProperties(nullptr), 0u);
}

TEST_F(AddMeshToResultsTest, PropertyWordOfADeadMeshIsNotReadForANewOne) {
    // Kept only to compare addresses; it is never dereferenced, because the mesh is released with
    // the Result at the end of the block below.
    const gnrx::Mesh* deadAddress = nullptr;
    {
        const Result r = run(triangle(), {}, Flags().determineMeshProperties(true));
        deadAddress = r.geometries.at(0)->getMeshes().at(0).get();
    }
    // Allocators often hand the freed block to the next mesh of the same size; where that
    // happens, the old word must not count for the newcomer.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Run without determining properties, so the only way to get a nonzero word here is to
        // pick up the one stored for the dead triangle.
        const Result r = run(dart(), {}, Flags());
        const auto& mesh = r.geometries.at(0)->getMeshes().at(0);
        EXPECT_EQ(preparator.getMeshProperties(mesh), 0u);
        // Once the address has come back the interesting case has been checked and the loop can
        // stop. The limit of 20 keeps the test finite when the allocator never reuses the block.
        if (mesh.get() == deadAddress)
            break;
    }
}

TEST_F(AddMeshToResultsTest, MergingDropsFacesAndTheirRegions) {
    // The collapsing triangle has region 2 and the quad region 1. If the face were dropped but its
    // table entry kept, the quad would read 2 instead of 1.
    const Result merged = run(tinyThenQuad(), regions({2, 1}), Flags());
    ASSERT_EQ(merged.geometries.size(), 1u);
    EXPECT_EQ(merged.mesh().getFaceCount(), 1u);
    EXPECT_EQ(merged.mesh().getFaceTextureRegionIndices(0), (std::vector<std::uint32_t>{1}));

    auto collapsing = tinyThenQuad();
    // Removes the quad, leaving only the triangle that collapses. A mesh left with no faces must
    // add no geometry at all.
    collapsing->faces.pop_back();
    const Result empty = run(std::move(collapsing), regions({2}), Flags());
    EXPECT_TRUE(empty.geometries.empty());

    // Merging is on in default flags, as the runs above show; switching it off keeps the tiny
    // triangle.
    const Result unmerged = run(tinyThenQuad(), regions({2, 1}), Flags().mergeVertices(false));
    EXPECT_EQ(unmerged.mesh().getFaceCount(), 2u);
}

TEST_F(AddMeshToResultsTest, PositionIsAddedInDouble) {
    const double far[3] = {1.0e7, 0.5, -2.0};
    const Result r = run(quad(), {}, Flags(), far);
    const std::vector<double>& coords = r.mesh().getVertexCoords();
    // Entries 3 to 5 are vertex 1 of the quad, (1, 0, 0), moved to (10000001, 0.5, -2). The
    // comparison is exact, with no tolerance.
    EXPECT_EQ(coords[3], 1.0e7 + 1.0);
    EXPECT_EQ(coords[4], 0.5);
    EXPECT_EQ(coords[5], -2.0);
}

// All four meshes go through the fixture's one preparator, so the second "wall" meets the first
// and becomes "wall_1". An empty name is replaced by "unnamed".
TEST_F(AddMeshToResultsTest, MeshNamesAreMadeUnique) {
    std::vector<std::wstring> out;
    for (const char* name : {"wall", "wall", "a:b", ""}) {
        auto mesh = quad();
        mesh->name = name;
        // Changes the name in the mesh itself, so it has to come before run() takes the mesh away.
        preparator.prepareMeshName(*mesh);
        // The Result is a temporary that lives until the end of this statement, long enough for
        // the name to be stored in the list.
        out.push_back(run(std::move(mesh), {}, Flags()).mesh().getName());
    }
    // Kind 1 is not legalized by the default preparator.
    EXPECT_EQ(out, (std::vector<std::wstring>{L"wall", L"wall_1", L"a:b", L"unnamed"}));
}

TEST_F(AddMeshToResultsTest, OneTriangulatorPerPreparator) {
    util::Triangulator& first = preparator.getTriangulator();
    run(quad(), {}, Flags().triangulate(true));
    // Compares addresses, so a triangulator created anew during the run would fail even if it
    // behaved the same.
    EXPECT_EQ(&preparator.getTriangulator(), &first);
}

} // namespace
