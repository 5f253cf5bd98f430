// Shared vertex indices, the convexity and planarity flags and the split by material.
#include "MeshTestSupport.h"

#include "util/MaterialRegistry.h"
#include "util/base/BatchThreads.h"
#include "util/mesh/SplitByMaterial.h"
#include "util/mesh/UnifyIndices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

using namespace meshtest;
using util::Vector2f;

// The unit cube: 8 positions, one normal per face (6), 4 UV coordinates every face uses.
Mesh uvCube() {
    // Vertices 0 to 3 are the bottom and 4 to 7 the top, each directly above the one four lower.
    // The rings below are wound so that the face normals point outwards.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<std::vector<std::uint32_t>> rings = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                           {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    std::vector<Polygon> faces;
    std::vector<Vector3f> normals;
    for (std::uint32_t f = 0; f < rings.size(); ++f) {
        Polygon p = face(v, rings[f]);
        normals.push_back(p.normal);
        // All four corners take the normal just pushed for this face, so a position shared by
        // three faces is used with three different normals.
        p.normalIndices.assign(4, f);
        p.uvIndices[0] = {0, 1, 2, 3};
        faces.push_back(p);
    }
    Mesh mesh("cube", v, normals, faces);
    // A face's corner k reads coordinate k, whichever position it stands on; some positions
    // therefore meet the same coordinate in more than one face.
    mesh.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

// Each corner's (position, normal, UV) read through its index lists.
using Corner = std::tuple<float, float, float, float, float, float, float, float>;
// Compares meshes by value rather than by index, so that a renumbering that keeps each corner's
// data gives an equal list. A face without a normal or UV list reads as zeros.
std::vector<Corner> corners(const Mesh& m) {
    std::vector<Corner> out;
    for (const Polygon& p : m.faces)
        for (std::size_t k = 0; k < p.indices.size(); ++k) {
            const Vector3f& x = m.vertices[p.indices[k]];
            Vector3f n{};
            if (!p.normalIndices.empty())
                n = m.normals[p.normalIndices[k]];
            Vector2f t{};
            if (!p.uvIndices[0].empty())
                t = m.uvSets[0][p.uvIndices[0][k]];
            out.emplace_back(x.x, x.y, x.z, n.x, n.y, n.z, t.x, t.y);
        }
    return out;
}

TEST(MeshUnifyIndicesTest, CubeCounts) {
    struct Case {
        const char* name;
        bool normals;
        bool uvs;
        bool all;
        std::size_t vertices;
    };
    // Only U: distinct (position, UV) pairs of the cube.
    const Mesh reference = uvCube();
    // Counted rather than written out, because the repeats depend on how the rings start: position
    // 0 is corner 0 in three faces, so it has a single pair. The 24 corners give 19 distinct
    // pairs.
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const Polygon& p : reference.faces)
        for (std::size_t k = 0; k < 4; ++k)
            pairs.emplace(p.indices[k], p.uvIndices[0][k]);
    // With normals taking part, each of the 8 positions splits into one vertex for each of its 3
    // faces, hence 24. The UVs cannot split these further, as a position occurs once per face.
    const Case cases[] = {
        {"both", true, true, false, 24},
        {"normals only", true, false, false, 24},
        {"uvs only", false, true, false, pairs.size()},
        {"all", false, false, true, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = uvCube();
        // Has to be taken before the call, which rewrites both the index lists and the value lists
        // in place.
        const auto before = corners(m);
        if (c.all)
            util::mesh::unifyAllIndices(m);
        else
            util::mesh::unifyIndices(m, c.normals, c.uvs);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(corners(m), before); // every corner still reads the same values
        for (const Polygon& p : m.faces) {
            // The unified lists are the same list: one number now selects the position and its
            // attribute.
            if (c.normals || c.all) {
                EXPECT_EQ(p.normalIndices, p.indices);
            }
            if (c.uvs || c.all) {
                EXPECT_EQ(p.uvIndices[0], p.indices);
            }
        }
        // Numbers are given out in face and corner order and no combination repeats between faces
        // here, so corner k of face f becomes 4 * f + k.
        if (c.normals && c.uvs) { // each face indexes four vertices of its own
            for (std::uint32_t f = 0; f < 6; ++f)
                EXPECT_EQ(m.faces[f].indices, (std::vector<std::uint32_t>{4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3}));
        }
    }
}

TEST(MeshUnifyIndicesTest, UnusedPositionsGoAndMissingNormalsAreZero) {
    // No face uses position 0, so it has to be gone afterwards and vertex 0 is the former position
    // 1.
    const std::vector<Vector3f> v = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Polygon withNormals = face(v, {1, 2, 3});
    withNormals.normalIndices = {0, 0, 0};
    // Shares positions 1 and 3 with the first face but has no normals. A missing normal counts as
    // a value of its own, so these corners may not reuse the vertices that carry normal 0.
    Polygon without = face(v, {1, 3, 4});
    Mesh m("m", v, {Vector3f{0, 0, 1}}, {withNormals, without});
    util::mesh::unifyIndices(m, true, false);
    // First-use order: 1, 2, 3 with normal 0, then 1 and 3 again without a normal, then 4.
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.vertices[0], (Vector3f{0, 0, 0}));
    EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{3, 4, 5}));
    // The face without normals keeps an empty list; the normal list is still filled up with zeros
    // to match the vertices one for one.
    EXPECT_TRUE(m.faces[1].normalIndices.empty());
    EXPECT_EQ(m.normals[3], (Vector3f{0, 0, 0}));
    EXPECT_EQ(m.normals[0], (Vector3f{0, 0, 1}));
}

// Triangles over small index ranges, so that combinations repeat: the numbers must be those of
// first use, counted by a plain map, however many combinations the table holds and on however
// many batch threads.
TEST(MeshUnifyIndicesTest, NumbersFollowFirstUseOfEachCombination) {
    struct Case {
        const char* name;
        std::uint32_t faces;
        std::uint32_t positions;
        std::uint32_t normals;
        std::uint32_t uvs;
        bool withNormals;
        bool withUVs;
        bool someMissing; // corners without normals, and positions beyond the list
    };
    // The index ranges set how often combinations repeat. "many, normals" draws 90,000 corners
    // from 5000 * 7 = 35,000 combinations, so most are repeats, while "many, both" draws 120,000
    // from 6,000,000 and meets mostly new ones.
    const Case cases[] = {
        {"few", 5, 4, 2, 3, true, true, false},
        {"many, both", 40000, 3000, 40, 50, true, true, false},
        {"many, normals", 30000, 5000, 7, 1, true, false, false},
        {"many, uvs", 30000, 200, 1, 900, false, true, false},
        {"missing and beyond", 20000, 1000, 30, 30, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t seed = 12345;
        // A linear congruential generator that relies on 64-bit unsigned wrap-around. The low bits
        // of such a generator repeat quickly, so the result comes from the high ones. The seed is
        // set again for each case, so a case has the same mesh whichever cases run before it.
        const auto next = [&seed](std::uint32_t below) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::uint32_t>((seed >> 33) % below);
        };
        Mesh m("m");
        // Each value holds its own index, so a wrong index shows up as a wrong value in the
        // comparisons below.
        for (std::uint32_t i = 0; i < c.positions; ++i)
            m.vertices.push_back(Vector3f{float(i), 0, 0});
        for (std::uint32_t i = 0; i < c.normals; ++i)
            m.normals.push_back(Vector3f{0, float(i), 0});
        for (std::uint32_t i = 0; i < c.uvs; ++i)
            m.uvSets[0].push_back(Vector2f{0, float(i)});
        for (std::uint32_t f = 0; f < c.faces; ++f) {
            Polygon p;
            // Drawn once for the face, as a normal list is either complete or absent: about one
            // face in five goes without.
            const bool noNormals = c.someMissing && next(5) == 0;
            for (int k = 0; k < 3; ++k) {
                // About one corner in fifty points up to three places past the end of the
                // positions. With 1000 positions these are 1000, 1001 and 1002: three different
                // combinations, although each of them reads as a zero position.
                p.indices.push_back(c.someMissing && next(50) == 0 ? c.positions + next(3) : next(c.positions));
                if (!noNormals)
                    p.normalIndices.push_back(next(c.normals));
                p.uvIndices[0].push_back(next(c.uvs));
            }
            m.faces.push_back(p);
        }
        if (c.someMissing) // points after the faces, without normal or UV indices
            for (std::uint32_t i = 0; i < 500; ++i)
                m.points.push_back(Polygon(next(c.positions), Vector3f{0, 0, 1}));

        // The reference: a map from (position, normal, UV) to the order of first use.
        const std::uint32_t none = 0xFFFFFFFFu;
        std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> numbers;
        std::vector<std::vector<std::uint32_t>> expected;
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        // Faces first, then points, which is the order the numbers are given out in. The pointers
        // refer into m and are used up before m is assigned again below.
        std::vector<const Polygon*> polygons;
        for (const Polygon& p : m.faces)
            polygons.push_back(&p);
        for (const Polygon& p : m.points)
            polygons.push_back(&p);
        for (const Polygon* p : polygons) {
            expected.emplace_back();
            const std::size_t size = p->indices.size();
            for (std::size_t k = 0; k < size; ++k) {
                const std::uint32_t v = p->indices[k];
                // An attribute that takes no part is 0 for each corner, so it cannot tell two
                // combinations apart. One that does take part but whose list does not match the
                // corner count is none.
                const std::uint32_t n = !c.withNormals                    ? 0
                                        : p->normalIndices.size() != size ? none
                                                                          : p->normalIndices[k];
                const std::uint32_t t = !c.withUVs ? 0 : p->uvIndices[0].size() != size ? none : p->uvIndices[0][k];
                // The size is read before the insertion, so a new combination gets the next free
                // number, starting at 0. For a known one emplace changes nothing and returns the
                // entry with its first number.
                const auto [it, added] = numbers.emplace(std::make_tuple(v, n, t), std::uint32_t(numbers.size()));
                if (added) {
                    // An index beyond its list gives a zero value but still takes a vertex of its
                    // own.
                    positions.push_back(v < m.vertices.size() ? m.vertices[v] : Vector3f{});
                    normals.push_back(n < m.normals.size() ? m.normals[n] : Vector3f{});
                    uvs.push_back(t < m.uvSets[0].size() ? m.uvSets[0][t] : Vector2f{});
                }
                expected.back().push_back(it->second);
            }
        }

        // unifyIndices rewrites the mesh, so each thread count has to start again from this copy.
        const Mesh given = m;
        for (const unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            m = given;
            util::BatchThreads batch(threads);
            util::mesh::unifyIndices(m, c.withNormals, c.withUVs, &batch, threads);
            // The lists are compared value by value afterwards, including their order; a right
            // count in the wrong order still fails.
            ASSERT_EQ(m.vertices.size(), numbers.size());
            EXPECT_EQ(m.vertices, positions);
            if (c.withNormals) {
                EXPECT_EQ(m.normals, normals);
            }
            if (c.withUVs) {
                EXPECT_EQ(m.uvSets[0], uvs);
            }
            ASSERT_EQ(m.points.size(), given.points.size());
            // The expected lists hold the faces first, so point i is found at the face count plus
            // i.
            for (std::size_t i = 0; i < m.points.size(); ++i)
                ASSERT_EQ(m.points[i].indices, expected[m.faces.size() + i]) << "point " << i;
            for (std::size_t f = 0; f < m.faces.size(); ++f) {
                const Polygon& p = m.faces[f];
                ASSERT_EQ(p.indices, expected[f]) << "face " << f;
                // Faces that came without normals keep their empty list, although their vertices
                // have a zero entry among the normals.
                if (c.withNormals && !p.normalIndices.empty()) {
                    EXPECT_EQ(p.normalIndices, expected[f]) << "face " << f;
                }
                if (c.withUVs) {
                    EXPECT_EQ(p.uvIndices[0], expected[f]) << "face " << f;
                }
            }
        }
    }
}

TEST(MeshUnifyIndicesTest, NothingToShareLeavesTheMesh) {
    Mesh m = square();
    m.vertices.push_back(Vector3f{5, 5, 5}); // unused, and kept
    // Unlike the meshes above, this one comes back as it was, with its unused vertex: dropping
    // unused positions is part of renumbering, and here there is nothing to renumber for.
    util::mesh::unifyIndices(m, true, true);
    EXPECT_EQ(m.vertices.size(), 5u);
    util::mesh::unifyAllIndices(m);
    EXPECT_EQ(m.vertices.size(), 5u);
}

TEST(MeshUnifyIndicesTest, AllSetsShareOneIndexList) {
    Mesh m = uvCube();
    // Set 2: one coordinate per face.
    for (std::uint32_t f = 0; f < 6; ++f) {
        // Set 1 stays empty between the two used sets, so the sets in use need not follow one
        // another.
        m.uvSets[2].push_back(Vector2f{float(f), 0});
        m.faces[f].uvIndices[2].assign(4, f);
    }
    // Edges and points are unified too, after the faces.
    m.points.push_back(Polygon(7, Vector3f{0, 1, 0}));
    util::mesh::unifyAllIndices(m);
    EXPECT_EQ(m.vertices.size(), 25u);
    // Both UV sets grow to one entry per vertex, the point's included.
    EXPECT_EQ(m.uvSets[2].size(), 25u);
    EXPECT_EQ(m.uvSets[0].size(), 25u);
    EXPECT_EQ(m.points[0].indices, (std::vector<std::uint32_t>{24}));
    for (std::uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(m.faces[f].uvIndices[2], m.faces[f].indices);
        // Face f read coordinate f of set 2 before, and has to read the same value through its new
        // indices.
        EXPECT_EQ(m.uvSets[2][m.faces[f].indices[0]], (Vector2f{float(f), 0}));
    }
}

// The reflex corner is vertex 3 at (1, 1), with an interior angle of 270 degrees.
Mesh lShape() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    return Mesh("l", v, {face(v, {0, 1, 2, 3, 4, 5})});
}

// The outer face runs counter-clockwise and the hole clockwise. Both rings are convex by
// themselves; only the hole list ties them together: outer face 0, hole face 1, end mark.
Mesh squareWithHole() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                     {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    return Mesh("holed", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
}

TEST(MeshShapeFlagsTest, ConcaveAndPlanar) {
    Mesh twoCorners = square();
    twoCorners.faces[0].indices = {0, 1};
    Mesh bent = square();
    bent.vertices[2].z = 0.5f; // one corner lifted: not planar
    // Two triangles in different planes, z = 0 and y = 0. The mesh still counts as planar, because
    // the question is put to each face and not to the mesh as a whole.
    const std::vector<Vector3f> tv = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Mesh triangles("t", tv, {face(tv, {0, 1, 2}), face(tv, {0, 3, 1})});
    Mesh straight = square();
    // The new vertex 4 lies halfway along the side from 0 to 1.
    straight.vertices.push_back(Vector3f{0.5f, 0, 0});
    straight.faces[0].indices = {0, 4, 1, 2, 3}; // a collinear corner is no reflex corner
    struct Case {
        const char* name;
        Mesh mesh;
        bool concave;
        bool planar;
    };
    // A hole makes the mesh concave even though its outer face is convex. A face of two corners
    // spans no plane and so is not planar, while a mesh without faces has none to fail the test.
    const Case cases[] = {
        {"square", square(), false, true},           {"L-shape", lShape(), true, true},
        {"triangles", triangles, false, true},       {"convex face with a hole", squareWithHole(), true, true},
        {"two corners", twoCorners, false, false},   {"bent quad", bent, false, false},
        {"collinear corner", straight, false, true}, {"no faces", Mesh("empty"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.isConcave(), c.concave);
        EXPECT_EQ(c.mesh.isPlanar(0.25f), c.planar);
    }
    // The lifted corner bends the quad by a few degrees: planar within a wide tolerance.
    EXPECT_TRUE(bent.isPlanar(60.0f));
}

// A shader of its own: the built-in one stays undefined for the other tests of this area.
util::Material colourMaterial(double red) {
    util::Shader shader = util::Shader::intern(util::detail::ShaderContainer(L"Colours"));
    shader.addKey(L"diffuseColor", util::SKT_FLOAT, 3);
    util::Material m(shader);
    // Only the first of the three components is set, so materials made here differ in their red
    // alone.
    m.setFloatAt(shader.getKey(L"diffuseColor"), 0, red);
    return m;
}

// Two quads side by side and a third, with their face material ranges.
Mesh threeQuads(const std::vector<util::Material>& materials, const std::vector<std::uint32_t>& starts) {
    // The quads stand in a row and neighbours share the two vertices of their common side: 8 in
    // use. The ninth at (9, 9, 9) belongs to no face.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0},
                                     {2, 1, 0}, {3, 0, 0}, {3, 1, 0}, {9, 9, 9}};
    Mesh m("quads", v, {face(v, {0, 1, 2, 3}), face(v, {1, 4, 5, 2}), face(v, {4, 6, 7, 5})});
    m.faceMaterials = materials;
    // Range i begins at face starts[i] and ends where the next begins, or at the last face. Starts
    // 0 and 1 give the first material face 0 and the second faces 1 and 2.
    m.faceMaterialStarts = starts;
    return m;
}

TEST(MeshSplitByMaterialTest, GroupsNamesAndOrder) {
    const util::Material red = colourMaterial(1.0);
    const util::Material dark = colourMaterial(0.25);
    // The output is ordered by comparing the materials, not by first use. Which of the two is
    // smaller is asked here instead of assumed, and the expected counts below follow from it.
    const bool darkFirst = dark < red;
    struct Case {
        const char* name;
        std::vector<util::Material> materials;
        std::vector<std::uint32_t> starts;
        std::vector<std::string> names;
        std::vector<std::size_t> faceCounts; // in output order
    };
    // Ranges of equal material are joined, even with another between them: red, dark, red gives
    // red faces 0 and 2 and dark face 1. A single group keeps the mesh's name, several get a
    // number from 1, and a mesh without ranges gives no output.
    const Case cases[] = {
        {"no ranges", {}, {}, {}, {}},
        {"one range", {red}, {0}, {"quads"}, {3}},
        {"two ranges of one material", {red, red}, {0, 2}, {"quads"}, {3}},
        {"two materials",
         {red, dark},
         {0, 1},
         {"quads_1", "quads_2"},
         darkFirst ? std::vector<std::size_t>{2, 1} : std::vector<std::size_t>{1, 2}},
        {"ranges interleaved",
         {red, dark, red},
         {0, 1, 2},
         {"quads_1", "quads_2"},
         darkFirst ? std::vector<std::size_t>{1, 2} : std::vector<std::size_t>{2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = threeQuads(c.materials, c.starts);
        std::vector<std::unique_ptr<Mesh>> out;
        util::mesh::splitByMaterial(m, out);
        ASSERT_EQ(out.size(), c.names.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i]->name, c.names[i]);
            EXPECT_EQ(out[i]->faces.size(), c.faceCounts[i]);
            // An output mesh has one material, held in its material member, so it needs no ranges.
            EXPECT_TRUE(out[i]->faceMaterials.empty());
            // Trimmed to what its faces use: the unused (9, 9, 9) is gone.
            std::set<std::uint32_t> used;
            for (const Polygon& p : out[i]->faces)
                used.insert(p.indices.begin(), p.indices.end());
            EXPECT_EQ(out[i]->vertices.size(), used.size());
            EXPECT_LE(out[i]->vertices.size(), 8u);
        }
        if (out.size() == 2) {
            EXPECT_EQ(out[0]->material, darkFirst ? dark : red);
            EXPECT_EQ(out[1]->material, darkFirst ? red : dark);
        }
    }
}

TEST(MeshSplitByMaterialTest, HolesFollowTheirOuterFaceWhenTheMaterialIsShared) {
    const util::Material red = colourMaterial(1.0);
    const util::Material dark = colourMaterial(0.25);
    Mesh same = squareWithHole();
    // One range from face 0 covers both the outer face and its hole.
    same.faceMaterials = {red};
    same.faceMaterialStarts = {0};
    std::vector<std::unique_ptr<Mesh>> out;
    util::mesh::splitByMaterial(same, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));

    Mesh split = squareWithHole();
    split.faceMaterials = {red, dark};
    // The border between the ranges falls between the outer face and its hole, which separates
    // them.
    split.faceMaterialStarts = {0, 1};
    // Emptied so that the count below is that of this split alone.
    out.clear();
    util::mesh::splitByMaterial(split, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0]->holes.empty()); // the hole is a hole in neither
    EXPECT_TRUE(out[1]->holes.empty());
    // The former hole is not dropped: it goes on as an ordinary face in the mesh of its own
    // material.
    EXPECT_EQ(out[0]->faces.size() + out[1]->faces.size(), 2u);
}

} // namespace
