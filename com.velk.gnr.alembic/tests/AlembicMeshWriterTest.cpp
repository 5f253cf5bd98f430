// The poly mesh and points samples, read back with the test reader and compared with the
// reference archive's dump.
#include "AlembicMeshWriter.h"
#include "AlembicArchiveSupport.h"

#include "abcr/Reader.h"
#include "abcw/Archive.h"
#include "abcw/Schemas.h"

#include "gnrx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using alembic::MeshList;

// One face: its vertex indices, and per UV set its UV indices (an empty list: no UVs in the set).
struct Face {
    std::vector<std::uint32_t> vertices;
    // Indexed by UV set first, then by corner. The outer list may be shorter than the mesh's
    // number of sets, as for faces given with no UVs at all.
    std::vector<std::vector<std::uint32_t>> uvs;
};

// A mesh of the positions, one normal (0, 0, 1) per corner, the UV sets' coordinates and faces.
std::shared_ptr<gnrx::Mesh> meshOf(const std::vector<double>& positions, const std::vector<std::vector<double>>& uvSets,
                                   const std::vector<Face>& faces) {
    gnrx::MeshBuilder builder;
    builder.setName(L"m");
    builder.addVertexCoords(positions);
    // Normals are counted over corners, not vertices: a quad and a triangle need 4 + 3 = 7, even
    // where they share positions.
    std::uint32_t normals = 0;
    for (const Face& f : faces)
        normals += static_cast<std::uint32_t>(f.vertices.size());
    for (std::uint32_t i = 0; i < normals; ++i) {
        const double n[3] = {0.0, 0.0, 1.0};
        builder.addNormalCoords(n);
    }
    // A set's position in the list is its index, so an empty entry keeps the sets after it at
    // their numbers.
    for (std::uint32_t s = 0; s < uvSets.size(); ++s)
        builder.addUVCoords(s, uvSets[s]);
    // Runs on across the faces, so each corner refers to a normal of its own: a quad takes 0 to 3
    // and the triangle after it 4 to 6.
    std::uint32_t next = 0;
    for (const Face& f : faces) {
        std::vector<std::uint32_t> normalIndices;
        for (std::size_t k = 0; k < f.vertices.size(); ++k)
            normalIndices.push_back(next++);
        builder.addFace(f.vertices, {}, 0, normalIndices, f.uvs);
    }
    return builder.createShared();
}

// Corner 3, (0, 1, 0), differs from corner 0, so a reversed face can be told from an unreversed
// one in the indices as well as in the per-corner arrays.
const std::vector<double> QUAD{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// Quarters and halves are exact in float and double alike, so the tests can compare for equality
// after the conversion.
const std::vector<double> QUAD_UVS{0, 0, 0.25, 0, 0.25, 0.5, 0, 0.5};
const std::vector<double> TRIANGLE{0, 2, 0, 1, 2, 0, 0, 3, 0};

struct Written {
    std::vector<std::uint8_t> bytes;
    abcr::Archive archive;
    // The UV sets the writer reports as written, as indices: empty without UVs, {0, 1} with two
    // sets.
    std::set<std::uint32_t> result;
};

using abctest::keep;

// An archive whose top holds one object made by `write`.
Written write(const std::function<std::set<std::uint32_t>(abcw::Object& top)>& writeObject) {
    std::stringstream stream;
    Written w;
    {
        abcw::Archive archive(stream);
        w.result = writeObject(archive.top());
        // Closing has to come before stream.str(), or the reader would get an unfinished archive.
        // A failure is noted without ending the function, since a function that returns a value
        // cannot use ASSERT.
        EXPECT_TRUE(archive.close());
    }
    const std::string text = stream.str();
    w.bytes.assign(text.begin(), text.end());
    keep(w.bytes);
    w.archive = abcr::read(w.bytes);
    return w;
}

Written polyMesh(const MeshList& meshes) {
    return write([&](abcw::Object& top) {
        abcw::PolyMesh mesh = abcw::PolyMesh::create(top, "mesh_m");
        return alembic::writePolyMeshSample(mesh, meshes);
    });
}

Written points(const MeshList& meshes) {
    return write([&](abcw::Object& top) {
        abcw::Points p = abcw::Points::create(top, "pts");
        alembic::writePointsSample(p, meshes);
        // The points writer's result is not looked at; the empty set only satisfies the signature
        // that write expects.
        return std::set<std::uint32_t>{};
    });
}

// Searches one level only, so nested properties take one call per compound. The pointer refers
// into the given list and is valid only as long as that list is.
const abcr::Property* find(const std::vector<abcr::Property>& properties, const std::string& name) {
    for (const abcr::Property& p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The object's ".geom" compound.
const std::vector<abcr::Property>& geom(const Written& w) {
    // Returned by reference when there is no object or no .geom, so it has to outlive the call.
    // The tests then fail on a missing property instead of reading past an empty list.
    static const std::vector<abcr::Property> none;
    if (w.archive.top.children.empty())
        return none;
    const abcr::Property* g = find(w.archive.top.children[0].properties, ".geom");
    return g != nullptr ? g->children : none;
}

// Copies the raw bytes of the property into elements of T. T has to match the stored type, because
// nothing here checks it: 48 bytes read as float give 12 values, as double 6.
template <class T> std::vector<T> values(const std::vector<abcr::Property>& properties, const std::string& name) {
    const abcr::Property* p = find(properties, name);
    if (p == nullptr) {
        // A missing property fails the test by name, so it cannot pass for a property that is
        // present but empty.
        ADD_FAILURE() << "no property " << name;
        return {};
    }
    std::vector<T> out(p->first.values.size() / sizeof(T));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty())
        std::memcpy(out.data(), p->first.values.data(), out.size() * sizeof(T));
    return out;
}

// Returns a copy, and an empty list when the compound is absent, so a caller can go on to look up
// uv1 and get a named failure.
std::vector<abcr::Property> arbGeomParams(const Written& w) {
    const abcr::Property* p = find(geom(w), ".arbGeomParams");
    return p != nullptr ? p->children : std::vector<abcr::Property>{};
}

TEST(AlembicMeshWriter, AQuadIsWrittenWithItsCornersReversed) {
    const Written w = polyMesh({meshOf(QUAD, {QUAD_UVS}, {{{0, 1, 2, 3}, {{0, 1, 2, 3}}}})});
    EXPECT_EQ(w.result, std::set<std::uint32_t>{0});
    EXPECT_EQ(values<std::int32_t>(geom(w), ".faceIndices"), (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(values<std::int32_t>(geom(w), ".faceCounts"), std::vector<std::int32_t>{4});
    EXPECT_EQ(values<float>(geom(w), "P"), std::vector<float>(QUAD.begin(), QUAD.end()));
    // Each UV follows its corner: order 3, 2, 1, 0 turns (0, 0), (0.25, 0), (0.25, 0.5), (0, 0.5)
    // into the list read backwards pair by pair, not number by number.
    EXPECT_EQ(values<float>(geom(w), "uv"), (std::vector<float>{0, 0.5, 0.25, 0.5, 0.25, 0, 0, 0}));
    EXPECT_EQ(values<float>(geom(w), "N"), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // The minimum corner comes first, then the maximum: (0, 0, 0) and (1, 1, 0).
    EXPECT_EQ(values<double>(geom(w), ".selfBnds"), (std::vector<double>{0, 0, 0, 1, 1, 0}));
    EXPECT_TRUE(arbGeomParams(w).empty());
}

TEST(AlembicMeshWriter, CornersKeepTheirOwnNormals) {
    // Normals 0..3 differ per corner; reversed with the corners.
    gnrx::MeshBuilder builder;
    builder.addVertexCoords(QUAD);
    builder.addNormalCoords(std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0.6, 0.8, 0});
    builder.addFace({0, 1, 2, 3}, {}, 0, {0, 1, 2, 3}, {});
    const Written w = polyMesh({builder.createShared()});
    // The file holds floats, so 0.6 and 0.8, which binary cannot hold exactly, are compared with
    // float literals.
    EXPECT_EQ(values<float>(geom(w), "N"), (std::vector<float>{0.6f, 0.8f, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(w.result.empty());
    EXPECT_EQ(find(geom(w), "uv"), nullptr);
}

TEST(AlembicMeshWriter, LaterMeshesAreShiftedByTheVerticesBeforeThem) {
    const Written w = polyMesh({meshOf(QUAD, {}, {{{0, 1, 2, 3}, {}}}), meshOf(TRIANGLE, {}, {{{0, 1, 2}, {}}})});
    // The triangle's indices 0, 1, 2 move up by the quad's four vertices to 4, 5, 6, and are then
    // reversed within their own face. Faces and meshes keep their order.
    EXPECT_EQ(values<std::int32_t>(geom(w), ".faceIndices"), (std::vector<std::int32_t>{3, 2, 1, 0, 6, 5, 4}));
    EXPECT_EQ(values<std::int32_t>(geom(w), ".faceCounts"), (std::vector<std::int32_t>{4, 3}));
    std::vector<float> expected(QUAD.begin(), QUAD.end());
    expected.insert(expected.end(), TRIANGLE.begin(), TRIANGLE.end());
    EXPECT_EQ(values<float>(geom(w), "P"), expected);
    // The bounds span both meshes: y reaches 3 only through the triangle's last vertex, while x
    // ends at 1 in either.
    EXPECT_EQ(values<double>(geom(w), ".selfBnds"), (std::vector<double>{0, 0, 0, 1, 3, 0}));
    // A group without UVs writes neither uv nor a parameter.
    EXPECT_TRUE(w.result.empty());
    EXPECT_EQ(find(geom(w), "uv"), nullptr);
    EXPECT_EQ(find(geom(w), ".arbGeomParams"), nullptr);
}

// Arrays kept from one sample to the next write each group as fresh ones do, whatever the groups
// before it held: more or fewer UV sets, more or fewer corners.
TEST(AlembicMeshWriter, ReusedArraysWriteWhatFreshOnesWrite) {
    const std::vector<double> second{1, 1, 2, 1, 2, 2, 1, 2};
    // The sequence shrinks from seven corners to three and grows again to four. The UV sets go
    // from two to none, to set 0 alone, to set 1 alone, and back to none, so leftovers of either
    // kind would reach a later group.
    const std::vector<MeshList> groups{
        {meshOf(QUAD, {QUAD_UVS, second}, {{{0, 1, 2, 3}, {{0, 1, 2, 3}, {0, 1, 2, 3}}}}),
         meshOf(TRIANGLE, {}, {{{0, 1, 2}, {}}})},
        {meshOf(TRIANGLE, {}, {{{0, 1, 2}, {}}})},
        {meshOf(QUAD, {QUAD_UVS}, {{{0, 1, 2, 3}, {{0, 1, 2, 3}}}})},
        {meshOf(QUAD, {{}, second}, {{{0, 1, 2, 3}, {{}, {0, 1, 2, 3}}}})},
        {meshOf(QUAD, {}, {{{0, 1, 2, 3}, {}}})},
    };
    // Declared outside the loop on purpose: what one group leaves in the arrays is there when the
    // next is written.
    alembic::PolyMeshArrays arrays;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        const Written fresh = polyMesh(groups[g]);
        const Written reused = write([&](abcw::Object& top) {
            // The object needs the same name as in polyMesh, because the whole archives are
            // compared byte by byte.
            abcw::PolyMesh mesh = abcw::PolyMesh::create(top, "mesh_m");
            return alembic::writePolyMeshSample(mesh, groups[g], arrays);
        });
        EXPECT_EQ(reused.result, fresh.result);
        // Compared as a single bool, so a failure does not print the bytes. The comparison of P
        // below shows actual values.
        EXPECT_TRUE(reused.bytes == fresh.bytes);
        EXPECT_EQ(values<float>(geom(reused), "P"), values<float>(geom(fresh), "P"));
    }
}

TEST(AlembicMeshWriter, SetZeroIsTheSamplesUVsAndSetOneAParameter) {
    const std::vector<double> second{1, 1, 2, 1, 2, 2, 1, 2};
    const Written w = polyMesh({meshOf(QUAD, {QUAD_UVS, second}, {{{0, 1, 2, 3}, {{0, 1, 2, 3}, {0, 1, 2, 3}}}})});
    EXPECT_EQ(w.result, (std::set<std::uint32_t>{0, 1}));
    EXPECT_EQ(values<float>(geom(w), "uv"), (std::vector<float>{0, 0.5, 0.25, 0.5, 0.25, 0, 0, 0}));
    // Set 1 is reversed in step with the corners too: (1, 1), (2, 1), (2, 2), (1, 2) is written
    // from its last pair to its first.
    EXPECT_EQ(values<float>(arbGeomParams(w), "uv1"), (std::vector<float>{1, 2, 2, 2, 2, 1, 1, 1}));
    // Set 0 has no number in its name; the others append theirs, also with two digits.
    EXPECT_EQ(alembic::uvSetName(0), "uv");
    EXPECT_EQ(alembic::uvSetName(1), "uv1");
    EXPECT_EQ(alembic::uvSetName(12), "uv12");
}

// A face without coordinates in a set that holds coordinates elsewhere in the group gets (0, 0)
// at each corner, so that every array lines up with the face indices.
TEST(AlembicMeshWriter, FacesWithoutUVsArePaddedSoTheArraysLineUp) {
    // Three triangles over one quad's vertices; the middle one has no UVs in set 0.
    const std::vector<double> uvs{0.5, 0.5, 0.75, 0.5, 0.75, 0.75, 0.5, 0.75};
    // None of the real coordinates is (0, 0), so a zero pair in the output can only be padding.
    const auto first = meshOf(
        QUAD, {uvs, uvs},
        {{{0, 1, 2}, {{0, 1, 2}, {0, 1, 2}}}, {{0, 2, 3}, {{}, {0, 2, 3}}}, {{1, 2, 3}, {{1, 2, 3}, {1, 2, 3}}}});
    // The second mesh has set 0 only.
    const auto second = meshOf(TRIANGLE, {{0.25, 0.25, 0.5, 0.25, 0.5, 0.5}}, {{{0, 1, 2}, {{0, 1, 2}}}});
    const Written w = polyMesh({first, second});
    EXPECT_EQ(w.result, (std::set<std::uint32_t>{0, 1}));
    const std::vector<std::int32_t> indices = values<std::int32_t>(geom(w), ".faceIndices");
    // Four triangles have 12 corners, hence 24 numbers in each UV array and 36 in N. Without this
    // match a reader would assign coordinates to the wrong corners.
    ASSERT_EQ(indices.size(), 12u);
    const std::vector<float> uv = values<float>(geom(w), "uv");
    const std::vector<float> uv1 = values<float>(arbGeomParams(w), "uv1");
    EXPECT_EQ(uv.size(), 2 * indices.size());
    EXPECT_EQ(uv1.size(), 2 * indices.size());
    EXPECT_EQ(uv, (std::vector<float>{0.75, 0.75, 0.75, 0.5,  0.5,  0.5, // face 1, reversed
                                      0,    0,    0,    0,    0,    0,   // face 2 padded
                                      0.5,  0.75, 0.75, 0.75, 0.75, 0.5, // face 3
                                      0.5,  0.5,  0.5,  0.25, 0.25, 0.25}));
    // Here face 2 has coordinates and only the second mesh is padded: three corners, six zeros.
    // Padding is thus decided for each set separately.
    EXPECT_EQ(uv1, (std::vector<float>{0.75, 0.75, 0.75, 0.5,  0.5,  0.5,  //
                                       0.5,  0.75, 0.75, 0.75, 0.5,  0.5,  //
                                       0.5,  0.75, 0.75, 0.75, 0.75, 0.5,  //
                                       0,    0,    0,    0,    0,    0})); // the second mesh has no set 1
    EXPECT_EQ(values<float>(geom(w), "N").size(), 3 * indices.size());
}

TEST(AlembicMeshWriter, FacesOfOneVertexBecomePointsWithIdsAcrossTheMeshes) {
    const auto a = meshOf({5, 0, 5, 6, 0, 6}, {}, {{{0}, {}}, {{1}, {}}});
    const auto b = meshOf({1, 2, 3}, {}, {{{0}, {}}});
    const Written w = points({a, b});
    EXPECT_EQ(values<float>(geom(w), "P"), (std::vector<float>{5, 0, 5, 6, 0, 6, 1, 2, 3}));
    // The ids count on over the meshes: 0 and 1 for a's points, 2 for b's only one. Starting again
    // at 0 for each mesh would repeat an id.
    EXPECT_EQ(values<std::uint64_t>(geom(w), ".pointIds"), (std::vector<std::uint64_t>{0, 1, 2}));
    // Each axis takes its extremes from any mesh: the minimum (1, 0, 3) mixes b's x and z with a's
    // y, the maximum (6, 2, 6) a's x and z with b's y.
    EXPECT_EQ(values<double>(geom(w), ".selfBnds"), (std::vector<double>{1, 0, 3, 6, 2, 6}));
    // A face of more vertices contributes its first vertex.
    const Written mixed = points({meshOf(QUAD, {}, {{{0}, {}}, {{2, 3, 1}, {}}})});
    // The first vertex means the first one listed, not the lowest index: {2, 3, 1} gives vertex 2,
    // (1, 1, 0).
    EXPECT_EQ(values<float>(geom(mixed), "P"), (std::vector<float>{0, 0, 0, 1, 1, 0}));
}

// "<name> pod=... ext=... md={...}" of every property line of the first object of the schema, by
// property name.
std::map<std::string, std::string> propertyHeads(const std::string& dump, const std::string& schema) {
    // Keyed by the bare property name, without the compounds around it. emplace keeps the first
    // line when a name occurs twice.
    std::map<std::string, std::string> heads;
    std::istringstream lines(dump);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        const std::string body = line.substr(start);
        if (body.rfind("O ", 0) == 0) {
            // The next object line ends the search, even when that object is a child of the one
            // found or has the same schema.
            if (inside)
                break;
            // The semicolon belongs to the match, so a schema whose name merely begins with the
            // wanted one is not taken.
            inside = body.find("md={schema=" + schema + ";") != std::string::npos;
            continue;
        }
        // Only A and S lines carry the heads to compare; other lines inside the object are passed
        // over.
        if (!inside || (body.rfind("A ", 0) != 0 && body.rfind("S ", 0) != 0))
            continue;
        // Drops the two-character line tag and everything from " n=" on. The sizes and values
        // after it depend on the model, so two archives with different geometry still compare
        // equal.
        const std::string head = body.substr(2, body.find(" n=") - 2);
        heads.emplace(head.substr(0, head.find(' ')), head);
    }
    return heads;
}

std::string referenceDump() {
    std::ifstream in(std::string(GNR_ALEMBIC_TESTDATA) + "/ref-dump.txt");
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives an empty text, which is reported here. The function still
    // returns, and the counts checked by the caller then stop the test.
    EXPECT_FALSE(text.str().empty()) << "no reference dump";
    return text.str();
}

TEST(AlembicMeshWriter, PropertiesAsTheReferenceArchiveHasThem) {
    const std::string reference = referenceDump();
    const std::vector<double> second{1, 1, 2, 1, 2, 2, 1, 2};
    const Written mesh = polyMesh({meshOf(QUAD, {QUAD_UVS, second}, {{{0, 1, 2, 3}, {{0, 1, 2, 3}, {0, 1, 2, 3}}}})});
    const auto expectedMesh = propertyHeads(reference, "AbcGeom_PolyMesh_v1");
    const auto actualMesh = propertyHeads(abcr::dump(mesh.archive), "AbcGeom_PolyMesh_v1");
    // Only these names are compared, so the reference mesh may have further properties. Two UV
    // sets are written because uv1 exists only from the second set on.
    for (const char* name : {"P", "N", "uv", "uv1", ".faceIndices", ".faceCounts", ".selfBnds"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(expectedMesh.count(name), 1u);
        ASSERT_EQ(actualMesh.count(name), 1u);
        EXPECT_EQ(actualMesh.at(name), expectedMesh.at(name));
    }
    const Written pts = points({meshOf({5, 0, 5}, {}, {{{0}, {}}})});
    const auto expectedPoints = propertyHeads(reference, "AbcGeom_Points_v1");
    const auto actualPoints = propertyHeads(abcr::dump(pts.archive), "AbcGeom_Points_v1");
    // For points the whole maps are compared: an additional or a missing property fails as well as
    // a differing one.
    EXPECT_EQ(actualPoints, expectedPoints);
}

} // namespace
