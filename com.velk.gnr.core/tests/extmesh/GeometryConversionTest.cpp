/*
 * Tests the conversion between core geometry and extension meshes in both directions, together
 * with the geometry object that caches the result and the builder that assembles it. Inputs are
 * small hand-built meshes whose expected indices, counts and messages can be worked out on paper,
 * plus one large grid for the batch threads. Most checks convert once and inspect the result,
 * while the first test goes there and back and compares with its source. Warnings are collected in
 * a string handed to the conversion, and log lines by a recorder that has to exist before the call
 * being observed. The caching tests call the same object repeatedly or from several threads and
 * compare addresses to tell a kept geometry from a fresh one.
 */
#include "ExtGeometrySupport.h"
#include "util/tests/mesh/MeshTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/SameExtensionMesh.h"
#include "gnrtest/TestGeometry.h"

#include "gnrx/GeometryBuilder.h"

#include "material/MaterialImpl.h"
#include "util/base/BatchThreads.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Indices = std::vector<std::uint32_t>;
using util::Mesh;
using util::Vector3f;

// Matches a substring, not a whole line, so callers can leave out the end of a message. One
// matching line is enough, and an empty list gives false.
bool contains(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

// A square face (0-3) with a smaller square hole wound against it (4-7); all values are exact
// in single precision.
std::shared_ptr<gnrx::Mesh> squareWithHole(const std::shared_ptr<gnrx::Material>& a,
                                           const std::shared_ptr<gnrx::Material>& b) {
    // The arguments of addFace are the corner indices, the faces that are holes of this one, the
    // material index, a normal index per corner, and one UV index list per UV set.
    gnrx::MeshBuilder mb;
    mb.setName(L"sq");
    mb.addVertexCoords(std::vector<double>{0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0, //
                                           1, 0, 1, 3, 0, 1, 3, 0, 3, 1, 0, 3, //
                                           5, 0, 0, 5, 0, 1, 6, 0, 1});
    mb.addNormalCoords(std::vector<double>{0, 1, 0});
    mb.addUVCoords(
        0, std::vector<double>{0, 0, 0, 1, 1, 1, 1, 0, 0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75, 0.5, 0.5});
    // Set 1 holds just two coordinates shared by several corners, so its indices differ from the
    // vertex indices. A conversion that mixed up the two index lists would show in the comparison.
    mb.addUVCoords(1, std::vector<double>{0.5, 0, 0.5, 1});
    mb.addMaterial(a);
    mb.addMaterial(b);
    // Face 0 names face 1 as its hole. Its corners run so that the normal points to +y, while face
    // 1 runs the other way round (4, 5, 6 turns towards -y), so no winding needs repair and the
    // round trip can return the same indices.
    mb.addFace({0, 1, 2, 3}, {1}, 0, {0, 0, 0, 0}, {{0, 1, 2, 3}, {0, 1, 1, 0}});
    mb.addFace({4, 5, 6, 7}, {}, 0, {0, 0, 0, 0}, {{4, 5, 6, 7}, {0, 0, 1, 1}});
    mb.addFace({8, 9, 10}, {}, 1, {0, 0, 0}, {{8, 8, 8}, {1, 1, 0}});
    return mb.createSharedAndReset();
}

TEST(GeometryConversion, RoundTripKeepsCoordinatesUVsHolesAndMaterials) {
    const auto mesh = squareWithHole(exttest::material(0.25), exttest::material(0.5));
    const auto geometry = exttest::geometryOf({mesh}, L"file:/x.obj");
    std::wstring warnings;
    const util::GeometryPtr core = exttest::impl(geometry).getCoreGeometry(&warnings);
    ASSERT_EQ(core->getMeshCount(), 1u);
    const Mesh& cm = core->getMesh(0);
    // One group: face 0 heads it, face 1 is its hole, and the end mark closes it.
    EXPECT_EQ(cm.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    // The material indices 0, 0, 1 form two runs, starting at faces 0 and 2.
    EXPECT_EQ(cm.faceMaterialStarts, (Indices{0, 2}));
    EXPECT_EQ(core->getName(), "file:/x.obj");

    std::vector<std::shared_ptr<gnrx::Mesh>> back;
    // With a zero offset the coordinates must come back unchanged, which lets them be compared
    // exactly.
    const double offset[3] = {0, 0, 0};
    core::convertCoreGeometryToMeshes(core, {}, offset, back, nullptr);
    ASSERT_EQ(back.size(), 1u);
    const gnrx::Mesh& m = *back[0];
    EXPECT_EQ(m.getName(), L"sq");
    EXPECT_EQ(m.getVertexCoords(), mesh->getVertexCoords());
    // ASSERT rather than EXPECT, since the following lines index by this count and would read past
    // the end if it were smaller.
    ASSERT_EQ(m.getUVSetsCount(), 2u);
    EXPECT_EQ(m.getUVCoords(0), mesh->getUVCoords(0));
    EXPECT_EQ(m.getUVCoords(1), mesh->getUVCoords(1));
    ASSERT_EQ(m.getFaceCount(), 3u);
    for (std::uint32_t f = 0; f < 3; ++f) {
        // The accessors give a pointer to the first index and a separate count, so the list is
        // copied into a vector to be compared as a whole.
        const Indices v(m.getFaceVertexIndices(f), m.getFaceVertexIndices(f) + m.getFaceVertexCount(f));
        const Indices w(mesh->getFaceVertexIndices(f), mesh->getFaceVertexIndices(f) + mesh->getFaceVertexCount(f));
        EXPECT_EQ(v, w) << f;
        for (std::uint32_t s = 0; s < 2; ++s) {
            const Indices a(m.getFaceUVIndices(f, s), m.getFaceUVIndices(f, s) + m.getFaceUVCount(f, s));
            const Indices b(mesh->getFaceUVIndices(f, s), mesh->getFaceUVIndices(f, s) + mesh->getFaceUVCount(f, s));
            EXPECT_EQ(a, b) << f << " " << s;
        }
    }
    EXPECT_EQ(m.getFaceHolesCount(0), 1u);
    EXPECT_EQ(m.getFaceHolesIndices(0)[0], 1u);
    // The hole relation has to be readable from both sides: face 0 lists face 1, and face 1 points
    // back to face 0.
    EXPECT_EQ(m.getFaceEncirclingFace(1), 0);
    EXPECT_EQ(m.getFaceMaterialIndices(), (Indices{0, 0, 1}));
    ASSERT_EQ(m.getMaterials().size(), 2u);
    EXPECT_EQ(m.getMaterials()[0]->getFloat(L"color.r"), 0.25);
    EXPECT_EQ(m.getMaterials()[1]->getFloat(L"color.r"), 0.5);
}

// Core geometry into extension meshes.
TEST(GeometryConversion, CoreMeshesBecomeExtensionMeshes) {
    const double zero[3] = {0, 0, 0};
    { // An empty mesh is dropped with a debug line naming it.
        gnrtest::ScopedLogRecorder log;
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<Mesh>("empty"));
        meshes.push_back(std::make_unique<Mesh>("tri", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon({0, 2, 1})}));
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes), "gap"), {}, zero, out, nullptr);
        // One of two input meshes is left, and it moves up to position 0, so output positions need
        // not match input positions.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->getName(), L"tri");
        EXPECT_TRUE(contains(log.lines(gnr::LOG_DEBUG), L"GeometryImpl::GeometryImpl() : mesh with no faces "
                                                        L"encountered, ignoring. [mesh 'empty', 0 of 2 of GAP 'gap']"));
    }
    { // UV slots 0 and 2 give three sets; ranges at faces 0 and 4.
        std::vector<Mesh::Polygon> faces;
        for (int i = 0; i < 6; ++i) {
            Mesh::Polygon p({0, 2, 1});
            p.uvIndices[0] = {0, 0, 0};
            // Face 0 alone uses slot 2. The set still exists for the whole mesh, and the other
            // faces report a UV count of 0 in it.
            if (i == 0)
                p.uvIndices[2] = {0, 0, 0};
            faces.push_back(p);
        }
        auto m = std::make_unique<Mesh>("m", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, faces);
        m->uvSets[0] = {{0.5f, 0.5f}};
        m->uvSets[2] = {{0.25f, 0.25f}};
        // With no return type given, the lambda returns the core material by value. That copy is
        // needed because the object made by exttest::material is a temporary that is gone when the
        // lambda ends.
        const auto coreMaterial = [](double red) {
            return dynamic_cast<const core::MaterialImpl&>(*exttest::material(red)).getCoreMaterial();
        };
        m->faceMaterials = {coreMaterial(0.25), coreMaterial(0.75)};
        m->faceMaterialStarts = {0, 4};
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::move(m));
        // One entry per mesh, and in it one entry per UV set: a list of regions at four numbers
        // each, then a region index for each of the six faces. Set 1 holds two regions, and its
        // faces all pick the second.
        core::TextureRegions regions(1);
        regions[0].push_back({{0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}});
        regions[0].push_back({{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {1, 1, 1, 1, 1, 1}});
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        const double offset[3] = {10, 20, 30};
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), regions, offset, out, nullptr);
        ASSERT_EQ(out.size(), 1u);
        const gnrx::Mesh& e = *out[0];
        EXPECT_EQ(e.getUVSetsCount(), 3u);
        // Slot 1 lies between the two used slots and is kept as an empty set, so slot 2 keeps its
        // number.
        EXPECT_TRUE(e.getUVCoords(1).empty());
        EXPECT_EQ(e.getFaceUVCount(1, 2), 0u);
        EXPECT_EQ(e.getFaceUVCount(0, 2), 3u);
        // The ranges starting at 0 and 4 are spread out per face: faces 0 to 3 get material 0,
        // faces 4 and 5 get material 1.
        EXPECT_EQ(e.getFaceMaterialIndices(), (Indices{0, 0, 0, 0, 1, 1}));
        EXPECT_EQ(e.getTextureRegions(0), (std::vector<double>{0, 0, 1, 1}));
        EXPECT_EQ(e.getTextureRegions(1), (std::vector<double>{0, 0, 1, 1, 0, 0, 0.5, 0.5}));
        EXPECT_EQ(e.getFaceTextureRegionIndices(1), (Indices{1, 1, 1, 1, 1, 1}));
        // Entries 3 to 5 belong to vertex 1 at (1, 0, 0). With the offset (10, 20, 30) added, its
        // x is 1 + 10 = 11 and its z is 0 + 30 = 30.
        EXPECT_EQ(e.getVertexCoords()[3], 11.0);
        EXPECT_EQ(e.getVertexCoords()[5], 30.0);
    }
    { // Points become one-vertex faces after a warning.
        gnrtest::ScopedLogRecorder log;
        // A point is a polygon with a single vertex index and its own normal. The points go in as
        // a separate argument, after an empty list of faces.
        std::vector<Mesh::Polygon> pts{Mesh::Polygon(0, Vector3f{0, 1, 0}), Mesh::Polygon(1, Vector3f{0, 1, 0}),
                                       Mesh::Polygon(2, Vector3f{0, 1, 0})};
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<Mesh>("p", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                std::vector<Mesh::Polygon>{}, pts, util::Material()));
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, nullptr);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->getFaceVertexCounts(), (Indices{1, 1, 1}));
        EXPECT_EQ(out[0]->getFaceMaterialIndices(), (Indices{0, 0, 0}));
        EXPECT_TRUE(
            contains(log.lines(gnr::LOG_WARNING),
                     L"convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!"));
    }
    { // A material cache hands out its own material objects.
        const auto cached = exttest::material(0.75);
        // A reference is enough here because cached keeps the material alive to the end of the
        // block. The next line takes a copy, since its material object is a temporary.
        const util::Material& key = dynamic_cast<const core::MaterialImpl&>(*cached).getCoreMaterial();
        const util::Material other = dynamic_cast<const core::MaterialImpl&>(*exttest::material(0.5)).getCoreMaterial();
        // Exactly one of the two comparisons may be true. If both were false, the materials would
        // count as equal to an ordered lookup, and one could be returned for the other.
        EXPECT_NE(key < other, other < key); // distinct materials are ordered one way
        EXPECT_FALSE(key < key);
        core::MaterialCache cache{{key, cached}, {other, exttest::material(0.5)}};
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<Mesh>("tri", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon({0, 2, 1})}, key));
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, &cache);
        ASSERT_EQ(out.size(), 1u);
        // Compares the shared pointers, so an equal but newly created material would fail: the
        // result must hold the very object from the cache.
        EXPECT_EQ(out[0]->getMaterials().at(0), cached);
    }
    { // A material cache without the mesh's material.
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<Mesh>("tri", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon({0, 2, 1})}));
        // The mesh keeps its default material, which an empty cache cannot supply. Passing an
        // empty cache differs from passing null, as other cases here do: with null the conversion
        // goes ahead.
        core::MaterialCache cache;
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        try {
            core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, &cache);
            ADD_FAILURE();
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "`anonymous-namespace'::convertCoreGeometryToMeshes: material cache did not "
                                   "contain all materials as expected, aborting.");
        }
        // The failure must leave the output list untouched, without a partly converted mesh in it.
        EXPECT_TRUE(out.empty());
    }
    { // Repairs of the check are logged.
        gnrtest::ScopedLogRecorder log;
        Mesh::Polygon p({0, 2, 1});
        // All three corners use normal 0, which is the zero vector. With its sole normal dropped,
        // the mesh ends up with no vertex normals at all.
        p.normalIndices = {0, 0, 0};
        auto m = std::make_unique<Mesh>("n", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                        std::vector<Vector3f>{{0, 0, 0}}, std::vector<Mesh::Polygon>{p});
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::move(m));
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, nullptr);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0]->getVertexNormalsCoords().empty());
        EXPECT_TRUE(contains(
            log.lines(gnr::LOG_DEBUG),
            L"convertCoreGeometryToMeshes() : GNRX mesh cleanup: detected zero length vertex normal (0, 0, 0"));
    }
    { // A face without vertex indices fails the check.
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::make_unique<Mesh>("bad", std::vector<Vector3f>{{0, 0, 0}},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon()}));
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        // The default polygon above has no indices. It is rejected with an exception, unlike a
        // mesh without faces, which is dropped while the others go on.
        EXPECT_THROW(core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, nullptr),
                     std::invalid_argument);
    }
}

// Builds a mesh named "m" from coordinates and faces, without normals, UVs or holes. Faces beyond
// the end of the materials list get material 0, so callers that don't care about materials can
// leave both lists out. The name shows up in the expected messages further down.
std::shared_ptr<gnrx::Mesh> meshOf(const std::vector<double>& v, const std::vector<Indices>& faces,
                                   const std::vector<std::uint32_t>& materials = {},
                                   std::vector<std::shared_ptr<gnrx::Material>> list = {}) {
    gnrx::MeshBuilder b;
    b.setName(L"m");
    b.addVertexCoords(v);
    for (std::size_t i = 0; i < faces.size(); ++i)
        b.addFace(faces[i], {}, i < materials.size() ? materials[i] : 0, {}, {});
    b.addMaterials(list);
    return b.createSharedAndReset();
}

// Eight vertices at y = 0 for three unit squares in a row along x. Neighbouring squares share two
// vertices: 1 and 2 between the first and second, 4 and 5 between the second and third.
const std::vector<double> QUADS{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 1, 3, 0, 0, 3, 0, 1};

// Extension meshes into core geometry.
// A face gets the holes of the first group it heads, up to the next group end or the table's
// end, as util::Mesh's hole queries read the table; in the builder's way and filled directly.
TEST(GeometryConversion, FacesGetTheHolesOfTheFirstGroupTheyHead) {
    constexpr std::uint32_t END = util::HOLE_GROUP_END;
    const struct {
        const char* name;
        Indices table;
        std::vector<Indices> holes; // per face
    } cases[] = {
        {"two groups", {0, 1, END, 2, 3, END}, {{1}, {}, {3}, {}}},
        {"the first group of a face wins", {0, 1, END, 0, 3, END}, {{1}, {}, {}, {}}},
        {"a repeated end starts a group", {0, 1, END, END, 2, 3, END}, {{1}, {}, {3}, {}}},
        {"a leading end", {END, 0, 1, 3, END}, {{1, 3}, {}, {}, {}}},
        {"last group without its end", {2, 1, END, 0, 3}, {{3}, {}, {1}, {}}},
    };
    const double zero[3] = {0, 0, 0};
    const util::Material material = static_cast<const core::MaterialImpl&>(*exttest::material(0.5)).getCoreMaterial();
    for (const auto& c : cases) {
        // Both routes must read the table alike, so each case runs twice with the same expected
        // holes.
        for (const bool viaBuilder : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (viaBuilder ? " (builder)" : " (direct)"));
            std::vector<Vector3f> vertices;
            std::vector<Mesh::Polygon> faces;
            for (std::uint32_t f = 0; f < 4; ++f) { // squares side by side, wound alike
                const float x = 2.0f * static_cast<float>(f);
                // Taken before the four vertices are appended, so it is the index of this square's
                // first corner: 0, 4, 8 and 12.
                const auto v = static_cast<std::uint32_t>(vertices.size());
                vertices.insert(vertices.end(), {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 1}, {x + 1, 0, 0}});
                faces.emplace_back(Indices{v, v + 1, v + 2, v + 3}, Vector3f{0, 1, 0});
            }
            auto mesh = std::make_unique<Mesh>("m", vertices, faces);
            mesh->material = material;
            // A single range covering all faces with the mesh's own material changes nothing in
            // the result but selects the builder route.
            if (viaBuilder) {
                mesh->faceMaterials = {material};
                mesh->faceMaterialStarts = {0};
            }
            mesh->holes = c.table;
            std::vector<std::unique_ptr<Mesh>> meshes;
            meshes.push_back(std::move(mesh));
            std::vector<std::shared_ptr<gnrx::Mesh>> out;
            core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, zero, out, nullptr);
            ASSERT_EQ(out.size(), 1u);
            ASSERT_EQ(out[0]->getFaceCount(), 4u);
            for (std::uint32_t f = 0; f < 4; ++f) {
                const std::uint32_t* h = out[0]->getFaceHolesIndices(f);
                // For a face without holes the count is 0, so both iterators are equal and the
                // list is empty.
                EXPECT_EQ(Indices(h, h + out[0]->getFaceHolesCount(f)), c.holes[f]) << "face " << f;
            }
        }
    }
}

// The last three arguments of convertToCoreGeometry are optional outputs: the centroid, the
// warnings and the corner map. Null means the caller does not want that one.
TEST(GeometryConversion, ExtensionMeshesBecomeCoreGeometry) {
    const auto A = exttest::material(0.1), B = exttest::material(0.2);
    { // Lines get normals across them, preferring up.
        const struct {
            std::vector<double> v;
            // The line along y cannot have an upward normal, since that would run along the line
            // itself, so it gets +x. The line along x can, and gets +y.
            Vector3f normal;
        } lines[] = {{{0, 0, 0, 0, 2, 0}, {1, 0, 0}}, {{0, 0, 0, 2, 0, 0}, {0, 1, 0}}};
        for (const auto& l : lines) {
            const auto core =
                core::GeometryImpl::convertToCoreGeometry(L"g", {meshOf(l.v, {{0, 1}})}, nullptr, nullptr, nullptr);
            const Mesh& m = core->getMesh(0);
            ASSERT_EQ(m.edges.size(), 1u);
            EXPECT_EQ(m.edges[0].normal.x, l.normal.x);
            EXPECT_EQ(m.edges[0].normal.y, l.normal.y);
            EXPECT_EQ(m.edges[0].normal.z, l.normal.z);
        }
    }
    { // A line whose corner normals cancel out, and a null mesh.
        gnrx::MeshBuilder b;
        b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0});
        // The two corner normals are (0, 0, 1) and (0, 0, -1). Their sum is zero and has no
        // direction, so the edge falls back to the upward normal that a line without normals would
        // get.
        b.addNormalCoords(std::vector<double>{0, 0, 1, 0, 0, -1});
        b.addFace({0, 1}, {}, 0, {0, 1}, {});
        const auto core =
            core::GeometryImpl::convertToCoreGeometry(L"g", {b.createSharedAndReset()}, nullptr, nullptr, nullptr);
        EXPECT_EQ(core->getMesh(0).edges.at(0).normal.y, 1.0f);
        EXPECT_THROW(core::GeometryImpl::convertToCoreGeometry(L"g", {nullptr}, nullptr, nullptr, nullptr),
                     std::invalid_argument);
    }
    { // Mixed lines and points.
        try {
            // Lines and points without any face cannot be reduced to one kind, so the call throws.
            // Once a face is present, the other kinds are dropped instead, as the next case shows.
            core::GeometryImpl::convertToCoreGeometry(L"g", {meshOf({0, 0, 0, 1, 0, 0}, {{0, 1}, {0}})}, nullptr,
                                                      nullptr, nullptr);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Mesh m contains mixed components (0 faces, 1 lines, 1 points), not supported.");
        }
    }
    { // A triangle and a line: only the triangle stays.
        std::wstring warnings;
        const auto core = core::GeometryImpl::convertToCoreGeometry(
            L"g", {meshOf({0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 5, 5}, {{0, 2, 1}, {0, 3}})}, nullptr, &warnings, nullptr);
        EXPECT_EQ(core->getMesh(0).faces.size(), 1u);
        // Vertex 3 was used by the dropped line alone, so it goes too and three vertices are left.
        EXPECT_EQ(core->getMesh(0).vertices.size(), 3u);
        EXPECT_NE(warnings.find(L"mesh 'm': contained 1 faces, 1 lines and 0 points - only faces are kept.\n"),
                  std::wstring::npos);
    }
    { // Material ranges: A, B, A gives three; A, A, B two.
        // A range is a run of neighbouring faces, so A, B, A needs a second range for A. Faces are
        // not reordered to merge the two, which would change the face numbering.
        const struct {
            std::vector<std::uint32_t> materials;
            Indices starts;
        } cases[] = {{{0, 1, 0}, {0, 1, 2}}, {{0, 0, 1}, {0, 2}}};
        for (const auto& c : cases) {
            const auto core = core::GeometryImpl::convertToCoreGeometry(
                L"g", {meshOf(QUADS, {{0, 1, 2, 3}, {1, 4, 5, 2}, {4, 6, 7, 5}}, c.materials, {A, B})}, nullptr,
                nullptr, nullptr);
            EXPECT_EQ(core->getMesh(0).faceMaterialStarts, c.starts);
        }
    }
    { // Missing normals and UVs are filled, with their warnings.
        gnrx::MeshBuilder b;
        b.addVertexCoords(QUADS);
        b.addNormalCoords(std::vector<double>{0, 1, 0});
        b.addUVCoords(0, std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1});
        b.addFace({0, 3, 2, 1}, {}, 0, {0, 0, 0, 0}, {{0, 1, 2, 3}});
        // Empty index lists mark the face as having neither normals nor UVs, while face 0 has
        // both. This mix within one mesh is what triggers the filling.
        b.addFace({1, 2, 5, 4}, {}, 0, {}, {});
        std::wstring warnings;
        const auto core =
            core::GeometryImpl::convertToCoreGeometry(L"g", {b.createSharedAndReset()}, nullptr, &warnings, nullptr);
        const Mesh& m = core->getMesh(0);
        // The supplied normal plus one added for face 1. The same goes for the UVs: four supplied
        // ones at 0 to 3 and a single (0, 0) at index 4, shared by the four corners of face 1.
        EXPECT_EQ(m.normals.size(), 2u);
        EXPECT_EQ(m.uvSets[0].size(), 5u);
        EXPECT_EQ(m.faces[1].uvIndices[0], (Indices{4, 4, 4, 4}));
        EXPECT_NE(warnings.find(L"Missing vertex normals were set to face normal.\n"), std::wstring::npos);
        EXPECT_NE(warnings.find(L"Missing texture coordinates were set to (0,0).\n"), std::wstring::npos);
    }
    { // The centroid weighs every vertex alike.
        double c[3];
        core::GeometryImpl::convertToCoreGeometry(
            L"g", {meshOf({0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4}, {{0, 3, 2, 1}}), exttest::cube(10)}, c, nullptr,
            nullptr);
        // The square's x values add up to 0 + 4 + 4 + 0 = 8, and the cube's eight vertices average
        // 10.5, giving (8 + 84) / 12, about 7.67. Averaging the two meshes' centres instead would
        // give (2 + 10.5) / 2 = 6.25.
        EXPECT_DOUBLE_EQ(c[0], (8 + 8 * 10.5) / 12);
        EXPECT_DOUBLE_EQ(c[1], 8 * 10.5 / 12);
    }
    { // A zero-length edge is collapsed and reported.
        std::wstring warnings;
        gnrtest::ScopedLogRecorder log;
        // Vertices 1 and 2 are 0.0001 apart, so an edge counts as zero-length below a tolerance
        // and not just at exactly 0. The five corners become four.
        const auto core = core::GeometryImpl::convertToCoreGeometry(
            L"geo", {meshOf({0, 0, 0, 4, 0, 0, 4, 0, 0.0001, 4, 0, 4, 0, 0, 4}, {{0, 4, 3, 2, 1}})}, nullptr, &warnings,
            nullptr);
        const std::wstring report = L"Geometry 'geo (mesh: m)' contained: 1 0-length edges (removed); ";
        EXPECT_NE(warnings.find(report + L"\n"), std::wstring::npos) << warnings;
        EXPECT_TRUE(contains(log.lines(gnr::LOG_INFO), L"mesh cleanup: " + report));
        EXPECT_EQ(core->getMesh(0).faces[0].indices.size(), 4u);
    }
    { // A spike of 0.001 degrees is removed and reported.
        std::wstring warnings;
        gnrtest::ScopedLogRecorder log;
        // Vertex 2 at x = 104 is the tip of the spike. Its neighbours lie 100 away and 0.001745
        // apart, and 0.001745 / 100 radians is about 0.001 degrees.
        const auto core = core::GeometryImpl::convertToCoreGeometry(
            L"geo", {meshOf({0, 0, 0, 4, 0, 0, 104, 0, 0, 4, 0, 0.001745, 4, 0, 4, 0, 0, 4}, {{0, 5, 4, 3, 2, 1}})},
            nullptr, &warnings, nullptr);
        const std::wstring report = L"Geometry 'geo (mesh: m)' contained: 1 0-angles (removed); ";
        EXPECT_NE(warnings.find(report + L"\n"), std::wstring::npos) << warnings;
        EXPECT_TRUE(contains(log.lines(gnr::LOG_INFO), L"mesh cleanup: " + report));
        const Mesh& m = core->getMesh(0);
        ASSERT_EQ(m.faces.size(), 1u);
        // Only the tip is removed. Its two neighbours are 0.001745 apart, and the edge now joining
        // them is long enough to stay.
        EXPECT_EQ(m.faces[0].indices.size(), 5u);
        EXPECT_EQ(m.vertices.size(), 5u);
    }
    { // A face with a 0.001-degree spike and a hole wound like it: both repaired and reported.
        gnrx::MeshBuilder mb;
        mb.setName(L"m");
        mb.addVertexCoords(std::vector<double>{0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0.001745, 104, 0, 0, 4, 0, 0, //
                                               1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1});
        mb.addMaterial(A);
        mb.addFace({0, 1, 2, 3, 4, 5}, {1}, 0, {}, {});
        // These corners turn towards +y like those of the outer face. A hole has to turn the
        // opposite way, so the conversion inverts it.
        mb.addFace({6, 7, 8, 9}, {}, 0, {}, {});
        std::wstring warnings;
        const auto core =
            core::GeometryImpl::convertToCoreGeometry(L"geo", {mb.createSharedAndReset()}, nullptr, &warnings, nullptr);
        // Both repairs end up in one line for the mesh, with the holes before the angles.
        const std::wstring report = L"Geometry 'geo (mesh: m)' contained: 1 hole(s) with wrong vertex order "
                                    L"(inverted); 1 0-angles (removed); ";
        EXPECT_NE(warnings.find(report + L"\n"), std::wstring::npos) << warnings;
        const Mesh& m = core->getMesh(0);
        ASSERT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.faces[0].indices.size(), 5u);
        EXPECT_EQ(m.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
        // A negative dot product means the normals of the face and its hole point to opposite
        // sides, which shows that the inversion reached the stored geometry.
        EXPECT_LT(util::Vector3f::dot(m.faces[0].normal, m.faces[1].normal), 0.0f);
    }
    { // Nothing left.
        // All three corners coincide, so cleanup leaves no face and no mesh. That is reported as
        // an exception and not as an empty geometry.
        EXPECT_THROW(core::GeometryImpl::convertToCoreGeometry(L"g", {meshOf({0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 1, 2}})},
                                                               nullptr, nullptr, nullptr),
                     std::runtime_error);
    }
}

// The centred geometry is kept and handed out again, but a request for the corner map gets a
// freshly converted one. Holding centred throughout keeps its address in use, so the address
// comparisons are meaningful.
TEST(GeometryImpl, CoreGeometryCachesAndCentres) {
    const auto geometry = exttest::geometryOf({exttest::cube(10)});
    const auto& g = exttest::impl(geometry);
    EXPECT_EQ(geometry->getBoundingBox().getMin(), (std::vector<double>{10, 10, 10}));
    double x, y, z;
    const auto centred = g.getCenteredCoreGeometry(x, y, z, nullptr, nullptr);
    EXPECT_EQ(x, 10.5);
    EXPECT_EQ(y, 10.5);
    EXPECT_EQ(z, 10.5);
    const auto box = centred->getBoundingBox();
    // The cube spans 10 to 11 on each axis. With the centre 10.5 subtracted, it reaches from -0.5
    // to 0.5.
    EXPECT_EQ(box[0], -0.5f);
    EXPECT_EQ(box[5], 0.5f);
    EXPECT_EQ(g.getCenteredCoreGeometry(x, y, z, nullptr, nullptr).get(), centred.get());
    std::vector<std::uint32_t> corners;
    EXPECT_NE(g.getCenteredCoreGeometry(x, y, z, nullptr, &corners).get(), centred.get());
    // Six faces with four corners each make 24. Nothing is dropped from the cube, so the map is
    // the identity and the last entry is 23.
    EXPECT_EQ(corners.size(), 24u);
    EXPECT_EQ(corners[23], 23u);

    // The corner map names source corners: a dropped line and a mesh of lines before the faces
    // still count theirs.
    const auto lines = meshOf({0, 0, 0, 1, 0, 0}, {{0, 1}});
    // The source corners are counted through both meshes: 0 and 1 for the separate line, 2 and 3
    // for the line in this mesh, and 4 to 7 for its quad. Only the quad survives.
    const auto mixed = meshOf({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {{0, 1}, {0, 3, 2, 1}});
    std::wstring dropped;
    core::GeometryImpl::convertToCoreGeometry(L"g", {lines, mixed}, nullptr, &dropped, &corners);
    // The vector still held 24 entries from the cube, so this also checks that the map is replaced
    // and not appended to.
    EXPECT_EQ(corners, (std::vector<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_NE(dropped.find(L"only faces are kept"), std::wstring::npos);

    // A geometry made from a core geometry hands that one back.
    const util::GeometryPtr core = g.getCoreGeometry(nullptr);
    // Built from the core geometry alone, so the meshes and the bounding box asked for below have
    // to be derived from it. The maximum of 11 shows that the positions are those of the uncentred
    // geometry.
    const core::GeometryImpl fromCore(gnrx::URI::create(), core);
    std::wstring warnings;
    EXPECT_EQ(fromCore.getCoreGeometry(&warnings).get(), core.get());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(fromCore.getMeshes().size(), 1u);
    EXPECT_EQ(fromCore.getBoundingBox().getMax(), (std::vector<double>{11, 11, 11}));
    // No store: answers as an empty one.
    EXPECT_FALSE(fromCore.hasKey(L"a"));
    // The two getters fail with different exception types: a missing key gives invalid_argument,
    // while blind data gives runtime_error.
    EXPECT_THROW(fromCore.getBool(L"a"), std::invalid_argument);
    EXPECT_THROW(fromCore.getBlindData(L"a"), std::runtime_error);
}

// A failed conversion must not be remembered as done. The second call has to run into the same
// exception with the same text, and neither call may leave anything in the warnings.
TEST(GeometryImpl, FailedConversionIsTriedAgain) {
    const auto geometry = exttest::geometryOf({meshOf({0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 1, 2}})});
    for (int call = 0; call < 2; ++call) {
        std::wstring warnings;
        try {
            exttest::impl(geometry).getCoreGeometry(&warnings);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no valid meshes remain in geometry after cleanup");
        }
        EXPECT_TRUE(warnings.empty()); // nothing stored
    }
}

TEST(GeometryImpl, ATakenGeometryIsTheCallersOnceAndKeptFromTheSecondCall) {
    // A zero-length edge: reported in the warnings and, once per geometry, in the log.
    const std::vector<double> v{10, 0, 0, 14, 0, 0, 14, 0, 0.0001, 14, 0, 4, 10, 0, 4};
    // The warnings quote the geometry's name, so the reference has to be converted under exactly
    // the text that geometryOf produces. A throwaway geometry supplies it.
    const std::wstring name = exttest::geometryOf({meshOf(v, {{0, 4, 3, 2, 1}})}, L"geo")->getURI()->getText();
    std::wstring expectedWarnings;
    // Passing an array for the centroid also makes the conversion return the centred geometry,
    // which is why the reference can be compared with the centred results below.
    double c[3];
    const auto reference =
        core::GeometryImpl::convertToCoreGeometry(name, {meshOf(v, {{0, 4, 3, 2, 1}})}, c, &expectedWarnings, nullptr);
    // With an empty expectation the warning checks in the loop would pass without proving
    // anything.
    ASSERT_FALSE(expectedWarnings.empty());
    enum Call { TAKE, GET };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<bool> own; // per call: handed over, not kept
    };
    // A take hands its geometry over if nothing has been kept or handed over before. The next call
    // then has to make another, which is kept and shared from there on. A get keeps its geometry
    // at once, so later takes get that one and own stays false.
    const Case cases[] = {
        {"taken three times", {TAKE, TAKE, TAKE}, {true, false, false}},
        {"kept first", {GET, TAKE, TAKE}, {false, false, false}},
        {"taken, then read", {TAKE, GET, TAKE}, {true, false, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto geometry = exttest::geometryOf({meshOf(v, {{0, 4, 3, 2, 1}})}, L"geo");
        const auto& g = exttest::impl(geometry);
        // Created after the reference conversion, whose own cleanup line would otherwise be
        // counted, and anew for each case, since the count below is per geometry.
        gnrtest::ScopedLogRecorder log;
        std::vector<util::GeometryPtr> results;
        for (std::size_t i = 0; i < k.calls.size(); ++i) {
            SCOPED_TRACE(i);
            double x = 0, y = 0, z = 0;
            // The text already present checks that warnings are appended. A later call has to
            // append the same text again, even when it converts nothing.
            std::wstring warnings = L"before\n";
            bool own = false;
            // Keeping all results alive rules out that a freed geometry's address is reused, which
            // would make two different ones compare equal.
            results.push_back(k.calls[i] == TAKE ? g.takeCenteredCoreGeometry(x, y, z, &warnings, own)
                                                 : g.getCenteredCoreGeometry(x, y, z, &warnings, nullptr));
            EXPECT_EQ(own, k.own[i]);
            EXPECT_EQ(warnings, L"before\n" + expectedWarnings);
            EXPECT_EQ(x, c[0]);
            EXPECT_EQ(y, c[1]);
            EXPECT_EQ(z, c[2]);
            ASSERT_EQ(results.back()->getMeshCount(), 1u);
            meshtest::expectSameMesh(results.back()->getMesh(0), reference->getMesh(0));
        }
        // What was handed over is no other call's; everything else is the one kept geometry.
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Two results may be the same object exactly if neither was handed over. For three
            // takes, results 1 and 2 are equal and result 0 differs from both.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_EQ(results[i].get() == results[j].get(), !k.own[i] && !k.own[j]) << i << " " << j;
        }
        const auto cleanups = log.lines(gnr::LOG_INFO);
        // rfind with position 0 tests whether the line starts with the prefix. The count stays 1
        // even where one geometry was handed over and another had to be made for the next call.
        EXPECT_EQ(std::count_if(cleanups.begin(), cleanups.end(),
                                [](const std::wstring& l) { return l.rfind(L"mesh cleanup: ", 0) == 0; }),
                  1);
    }
}

// The same degenerate triangle as above, through the take call. A failed first take must not use
// anything up, so the second throws as well. The coordinates are not read, since the call does not
// get to deliver them.
TEST(GeometryImpl, AFailedTakeIsTriedAgain) {
    const auto geometry = exttest::geometryOf({meshOf({0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 1, 2}})});
    for (int call = 0; call < 2; ++call) {
        std::wstring warnings;
        double x, y, z;
        bool own = false;
        EXPECT_THROW(exttest::impl(geometry).takeCenteredCoreGeometry(x, y, z, &warnings, own), std::runtime_error);
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(GeometryImplConcurrency, OneConversionForAllThreads) {
    // Each thread asks with its own warnings; the normal fill-in produces a stored warning.
    gnrx::MeshBuilder b;
    b.addVertexCoords(QUADS);
    b.addNormalCoords(std::vector<double>{0, 1, 0});
    b.addFace({0, 3, 2, 1}, {}, 0, {0, 0, 0, 0}, {});
    // Face 1 has no normal indices while face 0 has them, which causes the fill-in and with it a
    // warning that must reach all eight threads.
    b.addFace({1, 2, 5, 4}, {}, 0, {}, {});
    const auto geometry = exttest::geometryOf({b.createSharedAndReset()});
    // Both vectors get their full size before the threads start. Each thread writes just the
    // element with its own number, so no lock is needed and nothing is reallocated meanwhile.
    std::vector<util::Geometry*> results(8);
    std::vector<std::wstring> warnings(8);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run. The rest is captured by reference and outlives them, as they are joined below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { results[t] = exttest::impl(geometry).getCoreGeometry(&warnings[t]).get(); });
    // The results may be read only after all threads are joined, which makes their writes visible
    // here.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(warnings[0].rfind(L"Missing vertex normals were set to face normal.\n", 0), 0u);
    // Equal pointers mean one shared geometry, and equal texts mean that threads which did not
    // convert themselves still got the full warnings.
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(results[t], results[0]);
        EXPECT_EQ(warnings[t], warnings[0]);
    }
}

TEST(GeometryBuilder, CreatesAndResets) {
    gnrx::GeometryBuilder b;
    b.setURI(gnrx::URI::create(L"file:/a.obj"));
    b.setInt(L"n", 3);
    try {
        b.createShared();
        ADD_FAILURE();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "GNRX geometry violation: geometry must at least contain one mesh");
    }
    // The failed call must not reset the builder: the URI and n = 3 set above are still there when
    // a mesh is added and first is created.
    EXPECT_THROW(b.createSharedAndReset(), std::range_error);
    b.addMesh(exttest::cube(0));
    const auto first = b.createShared();
    // Changing the builder after createShared must not reach the geometry already created, so
    // first keeps 3 while second gets 4.
    b.setInt(L"n", 4);
    const auto second = b.createShared();
    EXPECT_EQ(first->getInt(L"n"), 3);
    EXPECT_EQ(second->getInt(L"n"), 4);
    EXPECT_EQ(first->getURI()->getText(), L"file:/a.obj");

    // A builder can start from an existing geometry and takes over its meshes and attributes, so
    // it can create at once without addMesh.
    gnrx::GeometryBuilder copy(*second);
    EXPECT_EQ(copy.createShared()->getInt(L"n"), 4);
    const auto handed = b.createSharedAndReset();
    EXPECT_EQ(handed->getInt(L"n"), 4);
    // The reset removed the meshes too, so the builder is back at the error for an empty geometry.
    EXPECT_THROW(b.createShared(), std::range_error);
    b.addMesh(exttest::cube(0));
    // Needs the mesh added above to be created at all. What it must lack is what the reset
    // cleared: the attribute n and the URI.
    const auto empty = b.createSharedAndReset();
    EXPECT_FALSE(empty->hasKey(L"n"));
    EXPECT_TRUE(empty->getURI()->getText().empty());
    EXPECT_THROW(b.setBlindData(L"x", nullptr), std::runtime_error);

    gnrtest::TestGeometry other(gnrx::URI::create());
    // The builder accepts the library's own geometry implementation and refuses another class
    // behind the same interface. The braces matter: with parentheses the statement would declare a
    // new variable called other.
    EXPECT_THROW(gnrx::GeometryBuilder{other}, std::bad_cast);
}

} // namespace

namespace {

// A grid of quads over many faces (more than one run of the batch conversion): a normal per
// corner on the even rows, UV set 0 on every face and set 1 on every third, and a hole in
// faces of the first, middle and last rows whose encircling face lies in another row.
std::unique_ptr<Mesh> largeGrid(std::uint32_t rows, std::uint32_t columns) {
    auto mesh = std::make_unique<Mesh>("grid");
    // One more vertex than faces in both directions. Most coordinates are not exact in single
    // precision, and the height varies with r * c % 7 (row 3, column 5 gives 15 % 7 = 1, so 0.01),
    // which makes misplaced vertices show up.
    for (std::uint32_t r = 0; r <= rows; ++r)
        for (std::uint32_t c = 0; c <= columns; ++c) {
            mesh->vertices.push_back({0.1f * float(c), 0.01f * float(r * c % 7), -0.3f * float(r)});
            mesh->uvSets[0].push_back({0.5f * float(c), 0.25f * float(r)});
        }
    mesh->normals = {{0, 1, 0}, {0, 0.6f, 0.8f}};
    mesh->uvSets[1] = {{0, 0}, {1, 0}, {1, 1}};
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            // Vertices are numbered row by row with columns + 1 in each. With 200 columns, row 1
            // and column 2 give a = 203 and b = 404, so the face is 203, 404, 405, 204.
            const std::uint32_t a = r * (columns + 1) + c, b = a + columns + 1;
            Mesh::Polygon face(std::vector<std::uint32_t>{a, b, b + 1, a + 1});
            if (r % 2 == 0)
                face.normalIndices = {0, 1, 1, c % 2};
            // UV set 0 was filled in step with the vertices, one entry each, so the vertex indices
            // serve as UV indices too.
            face.uvIndices[0] = face.indices;
            if ((r + c) % 3 == 0)
                face.uvIndices[1] = {0, 1, 2, 1};
            mesh->faces.push_back(std::move(face));
        }
    // Faces are numbered with columns per row, unlike the vertices with columns + 1. The columns
    // used below go up to 5, so the grid must be at least 6 wide for them to lie in the intended
    // row.
    const auto faceAt = [&](std::uint32_t r, std::uint32_t c) { return r * columns + c; };
    // For 180 rows of 200 the groups are: face 1 with hole 18003, face 18000 with holes 35802 and
    // 5, and face 35800 with hole 18004. Holes thus point forwards and backwards, so a run of
    // faces cannot work out its hole data from its own faces alone.
    mesh->holes = {faceAt(0, 1),        faceAt(rows / 2, 3), util::HOLE_GROUP_END,                       //
                   faceAt(rows / 2, 0), faceAt(rows - 1, 2), faceAt(0, 5),         util::HOLE_GROUP_END, //
                   faceAt(rows - 1, 0), faceAt(rows / 2, 4), util::HOLE_GROUP_END};
    return mesh;
}

// Every list of the two meshes is the same, coordinates by their bits, and so are the materials.
void expectSameExtensionMesh(const gnrx::Mesh& a, const gnrx::Mesh& b) {
    gnrtest::expectSameMeshLists(a, b);
    // A failing ASSERT leaves just this function and the calling test goes on. It is needed here
    // because the loop indexes both lists by the first one's size.
    ASSERT_EQ(a.getMaterials().size(), b.getMaterials().size());
    for (std::size_t m = 0; m < a.getMaterials().size(); ++m)
        EXPECT_EQ(a.getMaterials()[m]->getFloat(L"color.r"), b.getMaterials()[m]->getFloat(L"color.r"));
}

} // namespace

// A mesh of faces alone is filled straight into the mesh's lists, on the calling thread or in
// runs on the batch threads: the mesh the builder makes of it (reached here through one face
// material range of the same material, which takes the builder's way).
TEST(GeometryConversionConcurrency, AMeshOfFacesAloneGivesTheBuildersMeshOnEveryThreadCount) {
    // 0.001 has no exact binary value, so both routes must add the offset with the same arithmetic
    // for the coordinates to agree bit by bit.
    const double offset[3] = {1000.25, -3.5, 1e-3};
    const util::Material material = static_cast<const core::MaterialImpl&>(*exttest::material(0.75)).getCoreMaterial();
    // Builds its input anew on each call, because the meshes are moved into the core geometry. The
    // flag chooses the route, and batch and threads are passed on to the conversion.
    const auto convert = [&](bool viaBuilder, util::BatchThreads* batch, unsigned threads) {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(largeGrid(180, 200));
        // A tiny second mesh beside the grid checks that a mesh far too small to be worth
        // splitting also comes out right, and in its place in the order.
        meshes.push_back(std::make_unique<Mesh>("tri", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                std::vector<Mesh::Polygon>{Mesh::Polygon({0, 2, 1})}));
        for (auto& mesh : meshes) {
            mesh->material = material;
            if (viaBuilder) {
                mesh->faceMaterials = {material};
                mesh->faceMaterialStarts = {0};
            }
        }
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        gnrtest::ScopedLogRecorder log;
        core::convertCoreGeometryToMeshes(exttest::coreOf(std::move(meshes)), {}, offset, out, nullptr, batch, threads);
        // Neither route may log anything for this input. EXPECT is used because an ASSERT cannot
        // stand in a lambda that returns a value.
        EXPECT_TRUE(log.records.empty());
        return out;
    };
    const auto reference = convert(true, nullptr, 1);
    ASSERT_EQ(reference.size(), 2u);
    ASSERT_EQ(reference[0]->getFaceCount(), 36000u);
    // Face 3 of row 90 is number 18003, the hole that face 1 heads. Checking it here makes sure
    // that the reference itself contains holes spanning distant rows.
    EXPECT_EQ(reference[0]->getFaceEncirclingFace(3 + 90 * 200), 1);
    // One pool serves all three rounds, so it is also reused after earlier work, while the thread
    // count passed along varies from 1 to 4.
    util::BatchThreads batch(4);
    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        const auto direct = convert(false, &batch, threads);
        ASSERT_EQ(direct.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m)
            expectSameExtensionMesh(*direct[m], *reference[m]);
    }
    // Without a pool the direct route runs on the calling thread and must still give the same
    // grid.
    const auto alone = convert(false, nullptr, 1);
    ASSERT_EQ(alone.size(), 2u);
    expectSameExtensionMesh(*alone[0], *reference[0]);
}
