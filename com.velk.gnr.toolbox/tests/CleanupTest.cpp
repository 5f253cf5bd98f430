/*
 * Runs the Cleanup operations on small hand-made, malformed and random records and checks what
 * comes back. A Record collects geometry in vectors, data() lends it out as a MeshData view, and
 * the record an operation returns is held in a Result that frees it. Record contents therefore
 * have to be complete before data() is called, and the Record must outlive the view. Returned
 * records are checked against their structural rules by expectConsistent, against expected counts,
 * or, through points() and cycles(), by geometric oracles. The conversion checks run twice, in
 * this process and in a child process that sets up the built-in shader first.
 */
#include "toolbox/Toolbox.h"

#include "cgaltest/OcclusionOracles.h"
#include "cgaltest/SurfaceOracles.h"

#include "util/MaterialRegistry.h"
#include "util/Mesh.h"
#include "util/Shader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace {

using MeshData = Cleanup::MeshData;

// Hands a returned record back to Cleanup::freeMeshData. unique_ptr does not call this for null,
// so a Result may hold the null that an operation gives for a rejected record.
struct Freed {
    void operator()(MeshData* d) const { Cleanup::freeMeshData(d); }
};
using Result = std::unique_ptr<MeshData, Freed>;

// A record the test owns, its arrays in vectors; data() points into them.
struct Record {
    // Disengaged means a null name pointer in the view, which is different from an empty name.
    std::optional<std::string> name = std::string("m");
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    // Engaged means the record has texture coordinates. face(), faceOf() and vertex() look at this
    // while they append, so it has to be set before the geometry is added; withUVs() does that.
    std::optional<std::vector<float>> uvs;
    std::vector<std::uint32_t> uvIndices;
    std::vector<std::int32_t> counts;
    std::vector<std::optional<std::string>> textures;
    std::optional<std::vector<std::uint32_t>> starts;
    // Groups of face indices, each closed by 0xFFFFFFFF: first the outer face, then its holes. {0,
    // 1, 0xFFFFFFFF} makes face 1 a hole in face 0.
    std::optional<std::vector<std::uint32_t>> holes;
    std::vector<char*> texturePointers;

    // Counts are copied and pointers borrowed at this moment. Changing an element later shows
    // through the view, but growing a vector may leave a dangling pointer and a stale count, so
    // call it again after adding geometry.
    MeshData data() {
        texturePointers.clear();
        for (auto& t : textures)
            texturePointers.push_back(t ? t->data() : nullptr);
        MeshData d{};
        d.mName = name ? name->data() : nullptr;
        d.mVertexCoords = vertices.empty() ? nullptr : vertices.data();
        d.mVCCount = std::int32_t(vertices.size());
        d.mIndices = indices.data();
        d.mIndexCount = std::int32_t(indices.size());
        if (uvs) {
            d.mTexCoords = uvs->data();
            d.mTCCount = std::int32_t(uvs->size());
            d.mTCIndices = uvIndices.data();
            d.mTCIndexCount = std::int32_t(uvIndices.size());
        }
        d.mCounts = counts.data();
        d.mCountCount = std::int32_t(counts.size());
        d.mTextures = textures.empty() ? nullptr : texturePointers.data();
        d.mTexturesCount = std::int32_t(textures.size());
        // Without starts the pointer stays null while the texture count may still be above zero, a
        // combination the texture table tests on purpose.
        if (starts) {
            d.mTexturesStartFaces = starts->data();
            d.mTexturesStartFacesCount = std::int32_t(starts->size());
        }
        if (holes) {
            d.mHoles = holes->data();
            d.mHolesCount = std::int32_t(holes->size());
        }
        return d;
    }

    // Appends a face over new vertices; the UVs (when the record has them) are the x, y.
    Record& face(const std::vector<std::array<float, 3>>& corners) {
        counts.push_back(std::int32_t(corners.size()));
        for (const auto& c : corners) {
            // The index is read before the three floats go in, so it is the number of the new
            // vertex: with 9 floats present it is 3.
            indices.push_back(std::uint32_t(vertices.size() / 3));
            vertices.insert(vertices.end(), c.begin(), c.end());
            if (uvs) {
                uvIndices.push_back(std::uint32_t(uvs->size() / 2));
                uvs->insert(uvs->end(), {c[0], c[1]});
            }
        }
        return *this;
    }
    // Appends a face over existing vertices (UV index = vertex index).
    Record& faceOf(const std::vector<std::uint32_t>& corners) {
        // Reusing the vertex index for the UV needs one UV pair per vertex in the same order.
        // vertex() and face() both add exactly that, so the two ways of adding faces can be mixed.
        counts.push_back(std::int32_t(corners.size()));
        indices.insert(indices.end(), corners.begin(), corners.end());
        if (uvs)
            uvIndices.insert(uvIndices.end(), corners.begin(), corners.end());
        return *this;
    }
    Record& vertex(float x, float y, float z) {
        vertices.insert(vertices.end(), {x, y, z});
        if (uvs)
            uvs->insert(uvs->end(), {x, y});
        return *this;
    }
};

Record withUVs() {
    Record r;
    r.uvs.emplace();
    return r;
}

std::int32_t vertexCount(const MeshData* d) {
    return d->mVCCount / 3;
}

// The record stores no face offsets, so the start is the sum of the corner counts before it: with
// counts 4, 3, 4 face 2 starts at index 7. The face must lie below mCountCount.
std::vector<std::uint32_t> faceIndices(const MeshData* d, std::int32_t face) {
    std::int32_t first = 0;
    for (std::int32_t f = 0; f < face; ++f)
        first += d->mCounts[f];
    return {d->mIndices + first, d->mIndices + first + d->mCounts[face]};
}

// Whether a returned record keeps its own rules: indices below the vertex count, corner counts
// adding up, UV indices aligned, a hole table of groups ending in the terminator, start faces
// ascending within the faces.
void expectConsistent(const MeshData* d) {
    // A failed ASSERT leaves just this helper, not the calling test, so callers that go on to read
    // the record assert it is not null themselves.
    ASSERT_NE(d, nullptr);
    // Summed in 64 bits so that large corner counts cannot overflow before the comparison with
    // mIndexCount.
    std::int64_t corners = 0;
    for (std::int32_t f = 0; f < d->mCountCount; ++f) {
        EXPECT_GE(d->mCounts[f], 3);
        corners += d->mCounts[f];
    }
    EXPECT_EQ(corners, d->mIndexCount);
    for (std::int32_t i = 0; i < d->mIndexCount; ++i)
        EXPECT_LT(d->mIndices[i], std::uint32_t(vertexCount(d)));
    // A record without texture coordinates has no UV indices to align, so these checks apply when
    // the coordinates are there.
    if (d->mTexCoords != nullptr) {
        EXPECT_EQ(d->mTCIndexCount, d->mIndexCount);
        for (std::int32_t i = 0; i < d->mTCIndexCount; ++i)
            EXPECT_LT(d->mTCIndices[i], std::uint32_t(d->mTCCount / 2));
    }
    if (d->mHolesCount > 0) {
        // The last entry has to close its group; otherwise a reader walking to the terminator
        // would run past the table.
        EXPECT_EQ(d->mHoles[d->mHolesCount - 1], 0xFFFFFFFFu);
        for (std::int32_t i = 0; i < d->mHolesCount; ++i)
            EXPECT_TRUE(d->mHoles[i] == 0xFFFFFFFFu || d->mHoles[i] < std::uint32_t(d->mCountCount));
    }
    for (std::int32_t i = 0; i < d->mTexturesStartFacesCount; ++i) {
        EXPECT_LT(d->mTexturesStartFaces[i], std::uint32_t(d->mCountCount));
        if (i > 0) {
            // Equal neighbours are allowed, since a texture may cover no face: two textures
            // without start faces come back as {0, 0}.
            EXPECT_GE(d->mTexturesStartFaces[i], d->mTexturesStartFaces[i - 1]);
        }
    }
}

// Flattens the coordinates to the point list the oracles take; the bound i + 2 leaves out an
// incomplete last triple.
std::vector<cgaltest::Point3> points(const MeshData* d) {
    std::vector<cgaltest::Point3> out;
    for (std::int32_t i = 0; i + 2 < d->mVCCount; i += 3)
        out.push_back({d->mVertexCoords[i], d->mVertexCoords[i + 1], d->mVertexCoords[i + 2]});
    return out;
}

// Keeps the corner order of each face, because the oracles judge orientation by it.
std::vector<cgaltest::Cycle> cycles(const MeshData* d) {
    std::vector<cgaltest::Cycle> out;
    for (std::int32_t f = 0; f < d->mCountCount; ++f) {
        const auto idx = faceIndices(d, f);
        out.emplace_back(idx.begin(), idx.end());
    }
    return out;
}

// A closed unit cube of six outward quads over eight shared vertices.
Record cube() {
    Record r;
    // The bits of i are the coordinates: vertex 5 is binary 101, so x = 1, y = 0, z = 1.
    for (int i = 0; i < 8; ++i)
        r.vertex(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Corners run counter-clockwise seen from outside. {0, 2, 3, 1} goes up y and then along x on
    // the side z = 0, so its normal points to -z. Four corners to a face put face f at index 4 *
    // f, which the flipping in the orientation test relies on.
    for (const auto& q : std::vector<std::vector<std::uint32_t>>{
             {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}})
        r.faceOf(q);
    return r;
}

} // namespace

// The seven operations on small fixtures.
TEST(ToolboxCleanup, OperationsOnFixtures) {
    // Two triangles along the edge (1, 0)-(0, 1), each with its own copies of its ends, 0.001 apart.
    Record pair;
    pair.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).face({{1, 0.001f, 0}, {1, 1, 0}, {0, 1.001f, 0}});
    // A square with a corner 0.001 past (1, 0).
    Record shortEdge;
    shortEdge.face({{0, 0, 0}, {1, 0, 0}, {1, 0.001f, 0}, {1, 1, 0}, {0, 1, 0}});
    // Both faces use the same four vertices, so removing the double leaves the vertex count at 4.
    // In the next fixture the second face lists them backwards, which counts as a double when the
    // flag is true.
    Record quads;
    quads.vertex(0, 0, 0).vertex(1, 0, 0).vertex(1, 1, 0).vertex(0, 1, 0).faceOf({0, 1, 2, 3}).faceOf({0, 1, 2, 3});
    Record reversed;
    reversed.vertex(0, 0, 0).vertex(1, 0, 0).vertex(1, 1, 0).vertex(0, 1, 0).faceOf({0, 1, 2, 3}).faceOf({3, 2, 1, 0});
    // The triangles share the diagonal 0-2, the edge that the coplanar merge takes out to leave
    // one square.
    Record flat;
    flat.vertex(0, 0, 0).vertex(1, 0, 0).vertex(1, 1, 0).vertex(0, 1, 0).faceOf({0, 1, 2}).faceOf({0, 2, 3});
    // A square with an extra vertex at the middle of its bottom edge; in the second its UV bends.
    Record midpoint = withUVs();
    // The UV of each vertex is its x, y, so the midpoint's UV (0.5, 0) lies on the line between
    // its neighbours' (0, 0) and (1, 0).
    midpoint.vertex(0, 0, 0).vertex(0.5f, 0, 0).vertex(1, 0, 0).vertex(1, 1, 0).vertex(0, 1, 0).faceOf({0, 1, 2, 3, 4});
    // Element 3 is the second coordinate of pair 1, so the midpoint's UV moves to (0.5, 0.2) while
    // its position stays on the edge. Comparing attributes is then what keeps the vertex.
    Record bent = midpoint;
    (*bent.uvs)[3] = 0.2f;

    // One operation on one fixture. The record is held by pointer, so several rows share a
    // fixture, and the fixtures have to outlive the table.
    struct Row {
        const char* what;
        Record* record;
        std::function<MeshData*(const MeshData&)> op;
        std::int32_t vertices; // -1: a null result
        std::int32_t faces;
        std::vector<std::uint32_t> firstFace; // empty: not checked
    };
    // The thresholds lie on both sides of the 0.001 gaps: 0.01 closes them, taking the pair from 6
    // vertices to 4, and 0.0001 leaves them. The pair's triangles have areas of about 0.5, so a
    // limit of 1 removes both, and a result with no faces is null. A negative edge length acts
    // like its absolute value.
    const std::vector<Row> rows = {
        {"merge at 0.01", &pair, [](const MeshData& d) { return Cleanup::mergeVertices(0.01f, d); }, 4, 2, {}},
        {"merge at 0.0001", &pair, [](const MeshData& d) { return Cleanup::mergeVertices(0.0001f, d); }, 6, 2, {}},
        {"area 0 keeps every face", &pair, [](const MeshData& d) { return Cleanup::removeFacesZero(0, d); }, 6, 2, {}},
        {"area above every face", &pair, [](const MeshData& d) { return Cleanup::removeFacesZero(1, d); }, -1, 0, {}},
        {"short edge at 0.01",
         &shortEdge,
         [](const MeshData& d) { return Cleanup::removeEdgesZero(0.01f, d); },
         4,
         1,
         {}},
        {"short edge at -0.01",
         &shortEdge,
         [](const MeshData& d) { return Cleanup::removeEdgesZero(-0.01f, d); },
         4,
         1,
         {}},
        {"short edge at 0.0001",
         &shortEdge,
         [](const MeshData& d) { return Cleanup::removeEdgesZero(0.0001f, d); },
         5,
         1,
         {}},
        {"identical quads",
         &quads,
         [](const MeshData& d) { return Cleanup::removeFacesDouble(false, d); },
         4,
         1,
         {0, 1, 2, 3}},
        {"a quad and its reverse keep the first",
         &reversed,
         [](const MeshData& d) { return Cleanup::removeFacesDouble(true, d); },
         4,
         1,
         {0, 1, 2, 3}},
        {"a flat square of two triangles",
         &flat,
         [](const MeshData& d) { return Cleanup::removeEdgesCoplanar(1, false, d); },
         4,
         1,
         {}},
        {"a straight midpoint goes",
         &midpoint,
         [](const MeshData& d) { return Cleanup::removeVerticesColinear(1, false, d); },
         4,
         1,
         {}},
        {"... also with the flag where the UVs run straight",
         &midpoint,
         [](const MeshData& d) { return Cleanup::removeVerticesColinear(1, true, d); },
         4,
         1,
         {}},
        {"... and stays with the flag where they bend",
         &bent,
         [](const MeshData& d) { return Cleanup::removeVerticesColinear(1, true, d); },
         5,
         1,
         {}},
        {"conform keeps a flat pair", &flat, [](const MeshData& d) { return Cleanup::conformNormals(d); }, 4, 2, {}},
    };
    for (const Row& row : rows) {
        const MeshData in = row.record->data();
        const Result out(row.op(in));
        // A null result has nothing more to check, and the lines below would dereference it.
        if (row.vertices < 0) {
            EXPECT_EQ(out, nullptr) << row.what;
            continue;
        }
        ASSERT_NE(out, nullptr) << row.what;
        expectConsistent(out.get());
        EXPECT_EQ(vertexCount(out.get()), row.vertices) << row.what;
        EXPECT_EQ(out->mCountCount, row.faces) << row.what;
        if (!row.firstFace.empty()) {
            EXPECT_EQ(faceIndices(out.get(), 0), row.firstFace) << row.what;
        }
        EXPECT_EQ(in.mVCCount, std::int32_t(row.record->vertices.size())) << "the input is only read";
    }
}

TEST(ToolboxCleanup, ConformNormalsTurnsEveryFaceOutward) {
    Record flipped = cube();
    // Faces 1 and 4 wound the wrong way.
    std::reverse(flipped.indices.begin() + 4, flipped.indices.begin() + 8);
    // Face 4 occupies indices 16 to 19, as face 1 occupies 4 to 7.
    std::reverse(flipped.indices.begin() + 16, flipped.indices.begin() + 20);
    const MeshData in = flipped.data();
    // removeFacesZero with area 0 keeps the faces and their winding, so it serves as a plain round
    // trip. The oracle cannot load a cube with inconsistent winding, which shows that the fixture
    // is really broken before conformNormals runs. The temporary Results live until the end of the
    // full expression, long enough for both copies.
    ASSERT_FALSE(cgaltest::checkOutwardOrientation(points(Result(Cleanup::removeFacesZero(0, in)).get()),
                                                   cycles(Result(Cleanup::removeFacesZero(0, in)).get()))
                     .loaded);
    const Result out(Cleanup::conformNormals(in));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->mCountCount, 6);
    const auto check = cgaltest::checkOutwardOrientation(points(out.get()), cycles(out.get()));
    EXPECT_TRUE(check.loaded);
    EXPECT_TRUE(check.allOutward);

    // Convex hulls of random points, a few faces flipped.
    std::mt19937 rng(142);
    // The numbers drawn may differ between standard libraries; the checks below ask for properties
    // of the hull and not for recorded values.
    std::uniform_real_distribution<double> c(-5, 5);
    for (int run = 0; run < 20; ++run) {
        std::vector<cgaltest::OraclePoint> cloud;
        for (int i = 0; i < 30; ++i)
            cloud.push_back({c(rng), c(rng), c(rng)});
        const cgaltest::OracleMesh hull = cgaltest::convexHull(cloud);
        Record r;
        for (const auto& p : hull.points)
            r.vertex(float(p[0]), float(p[1]), float(p[2]));
        // hull.triangles is a flat list with three indices to a triangle.
        for (std::size_t t = 0; t + 2 < hull.triangles.size(); t += 3) {
            std::vector<std::uint32_t> tri = {hull.triangles[t], hull.triangles[t + 1], hull.triangles[t + 2]};
            // Swapping two corners reverses the winding without changing the shape; about a
            // quarter of the triangles are hit.
            if (rng() % 4 == 0)
                std::swap(tri[1], tri[2]);
            r.faceOf(tri);
        }
        const MeshData d = r.data();
        const Result o(Cleanup::conformNormals(d));
        ASSERT_NE(o, nullptr);
        const auto oc = cgaltest::checkOutwardOrientation(points(o.get()), cycles(o.get()));
        EXPECT_TRUE(oc.loaded && oc.allOutward) << run;
        const auto solid = cgaltest::soupSolid(points(o.get()), cycles(o.get()));
        // Closed shows that no face was lost or torn off, and a positive volume shows that the
        // faces agree on outward. A hull turned inside out as a whole would be just as consistent
        // but have a negative volume.
        EXPECT_TRUE(solid.closed) << run;
        EXPECT_GT(solid.volume, 0) << run;
    }
}

// Records through the conversion and back (conversionTable), with and without the built-in shader.
static void conversionTable() {
    std::string message;
    {
        Record r;
        r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        r.vertices.push_back(9); // a tenth float
        const auto mesh = Cleanup::toUtilMesh(r.data(), message);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertices.size(), 3u) << "surplus floats are ignored";
        Record seven;
        // Seven floats make two whole vertices and one left over, so the face can refer to
        // vertices 0 and 1 alone and repeats 0 to reach three corners.
        seven.vertices = {0, 0, 0, 1, 0, 0, 5};
        seven.faceOf({0, 1, 0});
        EXPECT_EQ(Cleanup::toUtilMesh(seven.data(), message)->vertices.size(), 2u);
        Record odd = withUVs();
        odd.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        // Seven UV floats now, and the three whole pairs remain.
        odd.uvs->push_back(0.5f);
        EXPECT_EQ(Cleanup::toUtilMesh(odd.data(), message)->uvSets[0].size(), 3u)
            << "an odd count drops its last float";
    }
    // A null name comes back null; no texture coordinates give one null texture entry.
    {
        Record r;
        r.name.reset();
        r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        // Area 0 removes no face here, so what comes back is the effect of converting the record
        // in and out again. The checks below use the call in this way throughout.
        const Result out(Cleanup::removeFacesZero(0, r.data()));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->mName, nullptr);
        EXPECT_EQ(out->mTexCoords, nullptr);
        EXPECT_EQ(out->mTCIndices, nullptr);
        // One entry with a null name stands for the untextured mesh, and with a single range no
        // start faces are written.
        EXPECT_EQ(out->mTexturesCount, 1);
        EXPECT_EQ(out->mTextures[0], nullptr);
        EXPECT_EQ(out->mTexturesStartFacesCount, 0);
        EXPECT_EQ(out->mTexturesStartFaces, nullptr);
        EXPECT_EQ(out->mLog, nullptr);
    }
    // Textures.
    const auto twoFaces = [] {
        Record r = withUVs();
        // Two separate triangles, so that start faces 0 and 1 give each texture a face of its own.
        r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).face({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
        return r;
    };
    // The literal is split because a hex escape takes in as many hex digits as follow it: \xa4
    // directly before "ch" would swallow the c.
    const std::string utf8 = "d\xc3\xa4"
                             "ch\xe2\x82\xac.jpg"; // "dach" with a-umlaut and the euro sign
    // A disengaged starts gives a null array on input; a disengaged expectedStarts demands a null
    // array and a count of 0 on output.
    struct TextureRow {
        const char* what;
        std::vector<std::optional<std::string>> textures;
        std::optional<std::vector<std::uint32_t>> starts;
        std::vector<std::optional<std::string>> expected;
        std::optional<std::vector<std::uint32_t>> expectedStarts;
    };
    const std::vector<TextureRow> textureRows = {
        {"one texture: one entry, no start faces",
         {"wall.jpg"},
         std::vector<std::uint32_t>{0},
         {"wall.jpg"},
         std::nullopt},
        {"two textures in order",
         {"wall.jpg", "roof.png"},
         std::vector<std::uint32_t>{0, 1},
         {"wall.jpg", "roof.png"},
         std::vector<std::uint32_t>{0, 1}},
        {"null start faces: both from face 0",
         {"wall.jpg", "roof.png"},
         std::nullopt,
         {"wall.jpg", "roof.png"},
         std::vector<std::uint32_t>{0, 0}},
        {"a null entry comes back null",
         {"wall.jpg", std::nullopt},
         std::vector<std::uint32_t>{0, 1},
         {"wall.jpg", std::nullopt},
         std::vector<std::uint32_t>{0, 1}},
        {"a UTF-8 name byte for byte",
         {utf8, "b"},
         std::vector<std::uint32_t>{0, 1},
         {utf8, "b"},
         std::vector<std::uint32_t>{0, 1}},
        {"no texture entries", {}, std::nullopt, {std::nullopt}, std::nullopt},
    };
    for (const TextureRow& row : textureRows) {
        Record r = twoFaces();
        r.name = utf8;
        r.textures = row.textures;
        r.starts = row.starts;
        const Result out(Cleanup::removeFacesZero(0, r.data()));
        ASSERT_NE(out, nullptr) << row.what;
        expectConsistent(out.get());
        EXPECT_EQ(std::string(out->mName), utf8) << row.what;
        // Stops the test on a wrong count, since the loop below indexes mTextures by the expected
        // size.
        ASSERT_EQ(out->mTexturesCount, std::int32_t(row.expected.size())) << row.what;
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            if (row.expected[i]) {
                ASSERT_NE(out->mTextures[i], nullptr) << row.what;
                EXPECT_EQ(std::string(out->mTextures[i]), *row.expected[i]) << row.what;
            } else {
                EXPECT_EQ(out->mTextures[i], nullptr) << row.what;
            }
        }
        if (row.expectedStarts) {
            ASSERT_EQ(out->mTexturesStartFacesCount, std::int32_t(row.expectedStarts->size())) << row.what;
            EXPECT_EQ(std::vector<std::uint32_t>(out->mTexturesStartFaces,
                                                 out->mTexturesStartFaces + out->mTexturesStartFacesCount),
                      *row.expectedStarts)
                << row.what;
        } else {
            EXPECT_EQ(out->mTexturesStartFaces, nullptr) << row.what;
            EXPECT_EQ(out->mTexturesStartFacesCount, 0) << row.what;
        }
    }

    // Holes: wound like its face it is reversed; outside its face it goes with its vertices.
    const auto squareWithHole = [](float offset) {
        // Both loops run counter-clockwise. Offset 0 puts the hole at x 1 to 2, inside the 4 by 4
        // square; offset 10 moves it to x 11 to 12, clear of it.
        Record r;
        r.face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
        r.face({{1 + offset, 1, 0}, {2 + offset, 1, 0}, {2 + offset, 2, 0}, {1 + offset, 2, 0}});
        r.holes = std::vector<std::uint32_t>{0, 1, 0xFFFFFFFFu};
        return r;
    };
    {
        Record inside = squareWithHole(0);
        const Result out(Cleanup::removeFacesZero(0, inside.data()));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->mCountCount, 2);
        // The hole runs clockwise now: its signed area in x-y is negative.
        const auto hole = faceIndices(out.get(), 1);
        double area = 0;
        // The shoelace sum gives twice the signed area, so the unit hole yields -2 when clockwise.
        // The remainder closes the loop from the last corner to the first.
        for (std::size_t i = 0; i < hole.size(); ++i) {
            const float* a = out->mVertexCoords + 3 * hole[i];
            const float* b = out->mVertexCoords + 3 * hole[(i + 1) % hole.size()];
            area += double(a[0]) * b[1] - double(b[0]) * a[1];
        }
        EXPECT_LT(area, 0);
        ASSERT_EQ(out->mHolesCount, 3);
        EXPECT_EQ(out->mHoles[1], 1u);

        Record outside = squareWithHole(10);
        const Result alone(Cleanup::removeFacesZero(0, outside.data()));
        ASSERT_NE(alone, nullptr);
        // The outer square alone is left: the hole's face, its 4 vertices and the table entry are
        // gone together.
        EXPECT_EQ(alone->mCountCount, 1);
        EXPECT_EQ(vertexCount(alone.get()), 4);
        EXPECT_EQ(alone->mHoles, nullptr);
    }
    // A two-corner face before the hole: dropped, the table renumbered, the message exact.
    {
        Record r;
        r.face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
        // This takes face index 1 and vertices 4 and 5. Dropping it moves the hole from face 2 to
        // face 1 and brings the vertices from 10 to 8, so an unadjusted table would point past the
        // last face.
        r.face({{9, 9, 9}, {8, 8, 8}});
        r.face({{1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}); // wound against its face
        r.holes = std::vector<std::uint32_t>{0, 2, 0xFFFFFFFFu};
        const Result out(Cleanup::removeFacesZero(0, r.data()));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->mCountCount, 2);
        EXPECT_EQ(vertexCount(out.get()), 8);
        ASSERT_EQ(out->mHolesCount, 3);
        EXPECT_EQ(std::vector<std::uint32_t>(out->mHoles, out->mHoles + 3),
                  (std::vector<std::uint32_t>{0, 1, 0xFFFFFFFFu}));
        ASSERT_NE(out->mLog, nullptr);
        EXPECT_STREQ(out->mLog, "Constructing Mesh from array : 1 illegal faces (<3 vertices) were ignored.");
        // Without the final terminator the table goes whole.
        r.holes = std::vector<std::uint32_t>{0, 2};
        const Result noTable(Cleanup::removeFacesZero(0, r.data()));
        // A malformed table does not reject the record as a whole; the mesh still comes back,
        // without holes.
        ASSERT_NE(noTable, nullptr);
        EXPECT_EQ(noTable->mHoles, nullptr);
        EXPECT_EQ(noTable->mHolesCount, 0);
    }
    // One two-corner face and one triangle: the message; only bad faces: null.
    {
        Record r;
        // The same message has to come from conformNormals too, and the remaining triangle still
        // makes a valid result.
        r.face({{0, 0, 0}, {1, 0, 0}}).face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const Result out(Cleanup::conformNormals(r.data()));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->mCountCount, 1);
        EXPECT_STREQ(out->mLog, "Constructing Mesh from array : 1 illegal faces (<3 vertices) were ignored.");
        Record bad;
        // Corner counts 2 and 1: nothing is left after dropping both, so the result is null rather
        // than an empty record.
        bad.face({{0, 0, 0}, {1, 0, 0}}).face({{0, 0, 0}});
        EXPECT_EQ(Result(Cleanup::conformNormals(bad.data())), nullptr);
        Record none;
        none.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        MeshData d = none.data();
        // A count of zero with the pointer still set, and below a null pointer with the count
        // still 9; either one means no vertices. Calling data() in between restores the fields
        // changed before.
        d.mVCCount = 0;
        EXPECT_EQ(Result(Cleanup::mergeVertices(0.1f, d)), nullptr);
        d = none.data();
        d.mVertexCoords = nullptr;
        EXPECT_EQ(Result(Cleanup::removeFacesDouble(false, d)), nullptr);
    }
    // Null has to be accepted as a plain no-op.
    Cleanup::freeMeshData(nullptr);
}

TEST(ToolboxCleanup, ConversionRoundTrips) {
    conversionTable();
}

// After the runtime's start-up the empty shader is the built-in one; the cleaned records come
// back alike. In a child process, which alone defines the built-in shader.
TEST(ToolboxCleanup, ConversionRoundTripsWithTheBuiltinShader) {
    // The statement runs in a child process, and failures recorded there do not reach this one, so
    // they travel in the exit code: 1 for a failed check, 2 when the empty shader is not the
    // built-in one, 0 for success. The built-in shader must be obtained before conversionTable()
    // runs, or the child would just repeat the test above.
    EXPECT_EXIT(
        {
            const util::Shader& builtin = util::detail::builtinShader();
            if (!(util::Shader::getEmptyShader() == builtin))
                std::exit(2);
            conversionTable();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Inconsistent records give null and are never read out of bounds.
TEST(ToolboxCleanup, HostileRecordsGiveNull) {
    // Six vertices, six UV pairs, six corners, two faces and two textures. The rows below are
    // measured against these numbers.
    const auto base = [] {
        Record r = withUVs();
        r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).face({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
        r.textures = {"a", "b"};
        r.starts = std::vector<std::uint32_t>{0, 1};
        return r;
    };
    struct Row {
        const char* what;
        // Gets the record to change array elements, which the view sees because it points at them,
        // and the view to change counts and pointers. It must not resize the vectors, since the
        // view has already been taken.
        std::function<void(Record&, MeshData&)> spoil;
    };
    // Several rows miss by one: UV index 6 where 0 to 5 exist, 5 indices for 6 corners, start face
    // 2 where the faces are 0 and 1. They catch a bound checked with the wrong comparison.
    const std::vector<Row> rows = {
        {"a vertex index 2^31", [](Record& r, MeshData&) { r.indices[1] = 0x80000000u; }},
        {"a UV index beyond the pairs", [](Record& r, MeshData&) { r.uvIndices[4] = 6; }},
        {"corner counts beyond the index array", [](Record&, MeshData& d) { d.mIndexCount = 5; }},
        {"a short UV index array", [](Record&, MeshData& d) { d.mTCIndexCount = 5; }},
        {"a negative face count", [](Record&, MeshData& d) { d.mCountCount = -1; }},
        {"a negative corner count", [](Record& r, MeshData&) { r.counts[0] = -3; }},
        {"a negative vertex float count", [](Record&, MeshData& d) { d.mVCCount = -9; }},
        {"a negative hole count", [](Record&, MeshData& d) { d.mHolesCount = -1; }},
        {"a hole count without a table", [](Record&, MeshData& d) { d.mHolesCount = 3; }},
        {"fewer start faces than texture names", [](Record&, MeshData& d) { d.mTexturesStartFacesCount = 1; }},
        {"a start face beyond the faces", [](Record& r, MeshData&) { (*r.starts)[1] = 2; }},
        {"texture names missing", [](Record&, MeshData& d) { d.mTextures = nullptr; }},
        {"UV indices missing", [](Record&, MeshData& d) { d.mTCIndices = nullptr; }},
        {"indices missing", [](Record&, MeshData& d) { d.mIndices = nullptr; }},
    };
    {
        // Shows first that the base record is accepted, so the nulls below come from the one thing
        // each row spoils.
        Record sound = base();
        const Result out(Cleanup::mergeVertices(0.001f, sound.data()));
        ASSERT_NE(out, nullptr) << "the unspoilt record converts";
        EXPECT_EQ(out->mTexturesCount, 2);
    }
    for (const Row& row : rows) {
        // A fresh record for each row, so that no damage carries over to the next.
        Record r = base();
        MeshData d = r.data();
        row.spoil(r, d);
        EXPECT_EQ(Result(Cleanup::mergeVertices(0.001f, d)), nullptr) << row.what;
        std::string message;
        // The direct conversion has to refuse the record as well, not just the operation built on
        // it.
        EXPECT_EQ(Cleanup::toUtilMesh(d, message), nullptr) << row.what;
    }
}

TEST(ToolboxCleanup, PrintsTheRecord) {
    Record r = withUVs();
    r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    r.textures = {"wall.jpg", std::nullopt};
    const MeshData d = r.data();
    std::wostringstream out;
    out << d;
    const std::wstring text = out.str();
    // rfind with position 0 matches at the very start or not at all, so this tests the prefix.
    EXPECT_EQ(text.rfind(L"MeshData, \n", 0), 0u);
    EXPECT_NE(text.find(L"mName: m\n"), std::wstring::npos);
    // The null texture prints as 0x0 instead of being read as a string.
    EXPECT_NE(text.find(L" [ wall.jpg, 0x0,  ] \n"), std::wstring::npos);
    EXPECT_NE(text.find(L"mTexturesCount: 2\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\n\nmHolesCount: 0\n\n"), std::wstring::npos);
    // The log is null in a record built by data(), and its heading is then left out.
    EXPECT_EQ(text.find(L"mLog"), std::wstring::npos);
}

// Seeded soups and grids with holes and texture ranges through every operation: every result
// keeps the record's rules and is released whole.
TEST(ToolboxCleanup, RandomRecordsThroughEveryOperation) {
    // One generator feeds all 30 runs, so adding or removing a draw changes the records of the
    // later runs too.
    std::mt19937 rng(1420);
    // Offsets of up to 0.002 are far below the unit spacing, so merging at 0.01 cannot join
    // neighbouring grid vertices, while faces come out slightly bent rather than exactly flat.
    std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
    for (int run = 0; run < 30; ++run) {
        Record r = withUVs();
        // Grid sizes cycle through 3 to 7.
        const int n = 3 + run % 5;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                r.vertex(float(x) + jitter(rng), float(y) + jitter(rng), jitter(rng));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // With n = 3, cell x = 1, y = 2 has a = 2 * 4 + 1 = 9, and its corners are 9, 10,
                // 14 and 13.
                const std::uint32_t a = std::uint32_t(y * (n + 1) + x);
                if (rng() % 2)
                    r.faceOf({a, a + 1, a + std::uint32_t(n) + 2, a + std::uint32_t(n) + 1});
                else
                    r.faceOf({a, a + 1, a + std::uint32_t(n) + 2})
                        .faceOf({a, a + std::uint32_t(n) + 2, a + std::uint32_t(n) + 1});
            }
        // A soup triangle, a duplicate face, a degenerate face and a hole in a big face.
        r.face({{20, 0, 0}, {21, 0, 0}, {20, 1, 0}});
        // This equals the first triangle of cell 0 when that cell was split; when it is a quad,
        // the new face overlaps half of it instead.
        r.faceOf({0, 1, std::uint32_t(n) + 2});
        // Two corners only, so the conversion drops this face and has to renumber the hole table
        // and start faces behind it.
        r.face({{30, 0, 0}, {30, 0.0001f, 0}});
        // Read before the square is appended, so it is the square's own index, and outer + 1 is
        // the hole that follows.
        const std::uint32_t outer = std::uint32_t(r.counts.size());
        r.face({{40, 0, 0}, {44, 0, 0}, {44, 4, 0}, {40, 4, 0}});
        r.face({{41, 1, 0}, {42, 1, 0}, {42, 2, 0}, {41, 2, 0}});
        r.holes = std::vector<std::uint32_t>{outer, outer + 1, 0xFFFFFFFFu};
        const std::uint32_t faces = std::uint32_t(r.counts.size());
        r.textures = {"a.png", std::nullopt, "c.png"};
        // The starts ascend and stay below the face count because they are taken from the finished
        // list of faces.
        r.starts = std::vector<std::uint32_t>{0, faces / 3, 2 * faces / 3};
        // Taken after the last face, as further appending could move the arrays. The operations
        // below share this one view, so an operation that wrote to its input would disturb the
        // ones after it.
        const MeshData d = r.data();
        // The flags follow the parity of run, so both settings occur over the 30 runs.
        const std::vector<std::function<MeshData*()>> ops = {
            [&] { return Cleanup::mergeVertices(0.01f, d); },
            [&] { return Cleanup::removeVerticesColinear(2, run % 2 == 0, d); },
            [&] { return Cleanup::removeEdgesCoplanar(5, run % 2 == 1, d); },
            [&] { return Cleanup::removeFacesDouble(run % 2 == 0, d); },
            [&] { return Cleanup::removeFacesZero(0.01f, d); },
            [&] { return Cleanup::removeEdgesZero(0.01f, d); },
            [&] { return Cleanup::conformNormals(d); },
        };
        for (std::size_t k = 0; k < ops.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "run " << run << " operation " << k);
            const Result out(ops[k]());
            expectConsistent(out.get());
            // Results convert again.
            const Result again(Cleanup::removeFacesZero(0, *out));
            expectConsistent(again.get());
        }
    }
}

// 8 threads clean records of their own at once; the shader and material tables are shared.
TEST(ToolboxCleanupConcurrency, EightThreadsCleanSeparateRecords) {
    const auto record = [](int t) {
        Record r = withUVs();
        // Two triangles whose shared edge is 0.001 apart: merging at 0.01 takes 6 vertices to 4,
        // which is the 12 floats checked below.
        r.face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).face({{1, 0.001f, 0}, {1, 1, 0}, {0, 1.001f, 0}});
        // The first name differs from thread to thread and the second is common to them, so a
        // mix-up in shared tables would show as a wrong first name.
        r.textures = {"wall" + std::to_string(t) + ".jpg", "roof.jpg"};
        r.starts = std::vector<std::uint32_t>{0, 1};
        return r;
    };
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector does not move, and each thread writes to its
    // own element without a lock.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it; the rest may be captured by
        // reference, since the threads are joined before those locals end.
        threads.emplace_back([&, t] {
            Record r = record(t);
            const MeshData d = r.data();
            for (int i = 0; i < 30; ++i) {
                const Result merged(Cleanup::mergeVertices(0.01f, d));
                const Result oriented(Cleanup::conformNormals(d));
                // The pointers are tested before they are read. Each fully correct round adds 1,
                // and the result is compared on the main thread instead of asserting inside the
                // workers.
                good[t] += merged && merged->mVCCount == 12 && merged->mTexturesCount == 2 &&
                           std::string(merged->mTextures[0]) == "wall" + std::to_string(t) + ".jpg" && oriented &&
                           oriented->mCountCount == 2;
            }
        });
    }
    // Joining first makes the workers' writes to good visible to the comparison below.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, std::vector<int>(8, 30));
}
