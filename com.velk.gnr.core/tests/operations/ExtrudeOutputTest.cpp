// The extrusion's complete output pinned as a digest: every bit of the vertices, UVs, faces and
// their order, holes, material ranges and the new scope. A change to the extrusion or to the mesh
// passes it runs must leave these digests as they are; a new digest is recorded only for a
// deliberate change of the output.
#include "operations/extrude/Extrude.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/base/MD5Hash.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using core::Shape;
using core::ops::ExtrusionMode;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

// Feeds the raw bytes of numbers into one running MD5 hash, so the result depends on every value
// and on the order of the calls. Moving, adding or leaving out a single call changes every
// recorded digest.
class Digest {
public:
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    // Hashes the bit pattern, not the value: there is no tolerance, and 0.0f and -0.0f give
    // different digests although they compare equal.
    void f32(float v) { bytes(&v, sizeof v); }
    void vec(const Vector3f& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // The length goes in before the values so that neighbouring lists cannot run together:
    // {1},{2,3} hashes as 1,1,2,2,3 while {1,2},{3} hashes as 2,1,2,1,3.
    void list(std::span<const std::uint32_t> l) {
        u32(static_cast<std::uint32_t>(l.size()));
        for (std::uint32_t v : l)
            u32(v);
    }
    void polygons(const std::vector<Mesh::Polygon>& ps) {
        u32(static_cast<std::uint32_t>(ps.size()));
        for (const Mesh::Polygon& p : ps) {
            list(p.indices);
            list(p.normalIndices);
            // A UV set the polygon doesn't use still adds its length 0, so moving indices from one
            // set to another changes the digest.
            for (const auto& uv : p.uvIndices)
                list(uv);
            vec(p.normal);
            u32(p.edgeNormals ? 1 : 0);
        }
    }
    // Finalizes the hash, so it is the last call on a Digest, once everything has been fed in.
    std::string hex() {
        std::uint8_t out[16];
        mHash.finalize(out);
        static const char* digits = "0123456789abcdef";
        std::string s;
        // Each byte gives two digits, the high half first: 0xb3 becomes b (11) and then 3, so 16
        // bytes make 32 characters.
        for (std::uint8_t b : out) {
            s += digits[b >> 4];
            s += digits[b & 15];
        }
        return s;
    }

private:
    void bytes(const void* p, std::size_t n) {
        mHash.update(static_cast<const std::uint8_t*>(p), static_cast<std::uint32_t>(n));
    }
    util::MD5Hash mHash;
};

// Walks the shape in a fixed order: scope and pivot, the geometry's fit matrix, then mesh by mesh.
// The scope and the fit matrix are hashed as well as the vertices, because a mesh with the same
// vertices can still end up in another place or size through them.
std::string digestOf(const Shape& s) {
    Digest d;
    d.vec(s.scopeTranslation);
    d.vec(s.scopeRotation);
    d.vec(s.scopeSize);
    d.vec(s.pivotPosition);
    d.vec(s.pivotRotation);
    const Matrixf fit = s.geometry->getFitTrafo();
    for (std::size_t i = 0; i < 16; ++i)
        d.f32(fit[i]);
    d.u32(static_cast<std::uint32_t>(s.geometry->getMeshCount()));
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        const Mesh& m = s.geometry->getMesh(i);
        d.u32(static_cast<std::uint32_t>(m.vertices.size()));
        for (const Vector3f& v : m.vertices)
            d.vec(v);
        d.u32(static_cast<std::uint32_t>(m.normals.size()));
        for (const Vector3f& v : m.normals)
            d.vec(v);
        for (const auto& set : m.uvSets) {
            d.u32(static_cast<std::uint32_t>(set.size()));
            for (const auto& uv : set) {
                d.f32(uv.x);
                d.f32(uv.y);
            }
        }
        d.polygons(m.faces);
        d.polygons(m.edges);
        d.polygons(m.points);
        d.list(m.holes);
        d.list(m.faceMaterialStarts);
        // Of the materials only the number is hashed; which faces use which entry is covered by
        // the start indices just before.
        d.u32(static_cast<std::uint32_t>(m.faceMaterials.size()));
    }
    return d.hex();
}

// Builds a mesh from corner lists. The hole table refers to positions in the face list, so
// inserting a face before a hole means renumbering the table. The face normals are computed once
// the mesh exists, as the lists give corners only.
std::unique_ptr<Mesh> meshOf(const std::vector<Vector3f>& v, const std::vector<List>& faces, const List& holes = {}) {
    std::vector<Mesh::Polygon> polygons;
    for (const List& f : faces)
        polygons.emplace_back(f);
    auto mesh = std::make_unique<Mesh>("m", v, polygons, holes);
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// The geometry has to be set before the scope is fitted, since the scope is measured from it. The
// meshes are moved in and belong to the geometry afterwards.
Shape shapeOf(std::vector<std::unique_ptr<Mesh>> meshes) {
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(meshes))));
    s.fitScopeToGeometry();
    return s;
}

Shape shapeOf(std::unique_ptr<Mesh> mesh) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(mesh));
    return shapeOf(std::move(meshes));
}

// A waved grid of quads sharing their corners, facing up; tilted adds a slope along x and z.
std::unique_ptr<Mesh> grid(std::uint32_t nx, std::uint32_t nz, bool tilted) {
    // Corners are stored row by row along x, (nx + 1) * (nz + 1) of them: the 30 x 20 grid has 651
    // vertices and 600 quads.
    std::vector<Vector3f> v;
    for (std::uint32_t z = 0; z <= nz; ++z) {
        for (std::uint32_t x = 0; x <= nx; ++x) {
            // Even a rewrite that is equal in exact arithmetic can round differently here and
            // change the digests of the grid cases.
            float y = 0.2f * std::sin(float(x) * 0.5f) * std::cos(float(z) * 0.7f);
            if (tilted)
                y += 0.3f * float(x) + 0.1f * float(z);
            v.push_back({float(x), y, float(z)});
        }
    }
    std::vector<List> faces;
    for (std::uint32_t z = 0; z < nz; ++z) {
        for (std::uint32_t x = 0; x < nx; ++x) {
            // The index of the quad's corner at (x, z). With nx = 30, the quad at x = 2, z = 1 has
            // a = 33 and the corners 33, 64, 65, 34; going along z first and then along x makes it
            // face up.
            const std::uint32_t a = z * (nx + 1) + x;
            faces.push_back({a, a + nx + 1, a + nx + 2, a + 1});
        }
    }
    return meshOf(v, faces);
}

// Quads of a 4 x 3 grid, each with its own corners (welded by the extrusion), one quad twice, one
// quad reversed over another, a sliver face and a two-corner face.
std::unique_ptr<Mesh> soup() {
    std::vector<Vector3f> v;
    std::vector<List> faces;
    // Adds four new corners for every quad, even where neighbours touch, so no two quads share an
    // index. The reversed form lists the same corners backwards and faces down.
    auto quad = [&](float x, float z, bool reversed) {
        const auto a = static_cast<std::uint32_t>(v.size());
        v.push_back({x, 0, z});
        v.push_back({x, 0, z + 1});
        v.push_back({x + 1, 0, z + 1});
        v.push_back({x + 1, 0, z});
        faces.push_back(reversed ? List{a + 3, a + 2, a + 1, a} : List{a, a + 1, a + 2, a + 3});
    };
    for (int z = 0; z < 3; ++z) {
        for (int x = 0; x < 4; ++x)
            quad(float(x), float(z), false);
    }
    // Repeats the grid quad at (1, 1) with the same winding; the next call covers the one at (2,
    // 2) with the opposite winding.
    quad(1, 1, false);
    quad(2, 2, true);
    // The 14 quads above have added 56 corners, so the last two faces start at index 56.
    const auto s = static_cast<std::uint32_t>(v.size());
    v.push_back({5, 0, 0});
    v.push_back({5, 0, 1});
    // Stored as a float this x is exactly 5, as neighbouring floats there lie about 4.8e-7 apart.
    // The three corners are collinear and the face has no area.
    v.push_back({5.0000001f, 0, 2});
    faces.push_back({s, s + 1, s + 2});
    faces.push_back({s, s + 1});
    return meshOf(v, faces);
}

// A face with two holes, and a second face beside it.
std::unique_ptr<Mesh> holed() {
    // The hole table reads: outer face 0, its holes 1 and 2, end of group. The holes are wound
    // against the outer face. Face 3 shares vertex 3 with face 0, but its vertex 12 only repeats
    // the position of vertex 2, so the common edge shows up by position and not by index.
    return meshOf({{0, 0, 0},
                   {0, 0, 6},
                   {6, 0, 6},
                   {6, 0, 0},
                   {1, 0, 1},
                   {2, 0, 1},
                   {2, 0, 2},
                   {1, 0, 2},
                   {3, 0, 3},
                   {5, 0, 3},
                   {5, 0, 5},
                   {3, 0, 5},
                   {6, 0, 6},
                   {8, 0, 6},
                   {8, 0, 0}},
                  {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {3, 12, 13, 14}}, {0, 1, 2, util::HOLE_GROUP_END});
}

// A 12-corner footprint: a cross of five squares.
std::unique_ptr<Mesh> cross() {
    // The outline is a single concave polygon, wound to face up.
    return meshOf({{1, 0, 0},
                   {1, 0, 1},
                   {0, 0, 1},
                   {0, 0, 2},
                   {1, 0, 2},
                   {1, 0, 3},
                   {2, 0, 3},
                   {2, 0, 2},
                   {3, 0, 2},
                   {3, 0, 1},
                   {2, 0, 1},
                   {2, 0, 0}},
                  {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
}

// Two quads with UVs in sets 0 and 2 and two face materials.
std::unique_ptr<Mesh> withUVs() {
    // UVs and materials are set on the finished mesh, since meshOf takes corners only. Set 1 stays
    // empty between two used sets, and face 1 reads set 2 backwards, so mixing up sets or corners
    // shows in the digest.
    auto mesh =
        meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}}, {{0, 1, 2, 3}, {3, 2, 4, 5}});
    util::Shader a, b;
    a.setName(L"A");
    b.setName(L"B");
    mesh->faceMaterials = {util::Material(a), util::Material(b)};
    mesh->faceMaterialStarts = {0, 1};
    mesh->uvSets[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 1}, {2, 0}};
    mesh->uvSets[2] = {{0.5f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
    mesh->faces[0].uvIndices[0] = {0, 1, 2, 3};
    mesh->faces[1].uvIndices[0] = {3, 2, 4, 5};
    mesh->faces[0].uvIndices[2] = {0, 1, 2, 3};
    mesh->faces[1].uvIndices[2] = {3, 2, 1, 0};
    return mesh;
}

// The shape is held as a function, so each case builds its own fresh shape when its turn comes;
// the extrusion changes the shape in place.
struct Case {
    const char* name;
    std::function<Shape()> shape;
    double distance;
    ExtrusionMode mode;
    const char* digest;
};

// Turns the pivot and the scope after the scope was fitted, so that the world axes no longer agree
// with the shape's own axes.
Shape turned(Shape s) {
    s.pivotRotation = {10, 30, 0};
    s.pivotPosition = {2, -1, 4};
    s.scopeRotation = {0, 15, 0};
    return s;
}

TEST(ExtrudeOutput, EveryBitAsRecorded) {
    const std::vector<Case> cases{
        {"grid along world y", [] { return shapeOf(grid(30, 20, false)); }, 1.5, ExtrusionMode::WORLD_Y,
         "7043bb9e6ce2382f75b739bb913050c3"},
        {"grid along face normals", [] { return shapeOf(grid(30, 20, false)); }, 1.5, ExtrusionMode::FACE_NORMAL,
         "f5f237cb7c8ccd92b0ca74d9f5dfb5ec"},
        {"grid along vertex normals", [] { return shapeOf(grid(30, 20, true)); }, 0.7, ExtrusionMode::VERTEX_NORMAL,
         "fdd3204d6f85c6e90074245fd8036bc4"},
        {"grid along world x, negative", [] { return shapeOf(grid(12, 9, true)); }, -2.0, ExtrusionMode::WORLD_X,
         "d3a3d5c90a46afce63d8cc47c160174a"},
        {"grid along face normals, negative", [] { return shapeOf(grid(12, 9, true)); }, -2.0,
         ExtrusionMode::FACE_NORMAL, "6838ff7c7ead91cb31375dd1f8b4341a"},
        {"sloped grid, flat top by 1", [] { return shapeOf(grid(12, 9, true)); }, 1.0, ExtrusionMode::WORLD_Y_FLAT_TOP,
         "557193be627044bba250393a38810035"},
        {"sloped grid, flat top by 10", [] { return shapeOf(grid(12, 9, true)); }, 10.0,
         ExtrusionMode::WORLD_Y_FLAT_TOP, "2a45d05bbd7da2090a76b96ca6695acf"},
        {"soup of quads", [] { return shapeOf(soup()); }, 1.0, ExtrusionMode::FACE_NORMAL,
         "5276ec35dea2812fcb2eb3e13cdb028d"},
        {"soup of quads along world z", [] { return shapeOf(soup()); }, 0.5, ExtrusionMode::WORLD_Z,
         "d7d8a9f38ba8824b315f9a1a2b4e9734"},
        {"face with holes", [] { return shapeOf(holed()); }, 2.0, ExtrusionMode::FACE_NORMAL,
         "b4af79d1f67bd58b29e81d419e5c3bc3"},
        {"face with holes, negative", [] { return shapeOf(holed()); }, -3.0, ExtrusionMode::WORLD_Y,
         "b6ee5f2187c3635a465421cc41709866"},
        {"12-corner footprint", [] { return shapeOf(cross()); }, 3.0, ExtrusionMode::FACE_NORMAL,
         "d8aa0b83ac334b5445016bbd6b5472b2"},
        {"12-corner footprint, turned", [] { return turned(shapeOf(cross())); }, 3.0, ExtrusionMode::WORLD_Y,
         "76cfc301d29a40c4460a4d7819350ae7"},
        {"12-corner footprint, flat top", [] { return turned(shapeOf(cross())); }, 2.0, ExtrusionMode::WORLD_Y_FLAT_TOP,
         "79e1d3f9ed1ed1b57bffba859b79c398"},
        {"faces with UVs", [] { return shapeOf(withUVs()); }, 1.0, ExtrusionMode::WORLD_Y,
         "b569e948fcba94baf71af2c94e78038f"},
        {"faces with UVs, vertex normals", [] { return shapeOf(withUVs()); }, -1.0, ExtrusionMode::VERTEX_NORMAL,
         "ee344db6faac5570d638a17fefa189df"},
        {"two meshes",
         [] {
             std::vector<std::unique_ptr<Mesh>> meshes;
             meshes.push_back(soup());
             meshes.push_back(holed());
             return shapeOf(std::move(meshes));
         },
         1.25, ExtrusionMode::FACE_NORMAL, "bdeb0db65d13ee9d741d4d181222477d"},
    };
    for (const Case& c : cases) {
        Shape s = c.shape();
        // A failed extrusion ends the whole test, as there is no output to hash. A differing
        // digest below only records a failure and goes on, so one run lists every case that
        // changed.
        ASSERT_TRUE(core::ops::extrude(s, c.distance, Matrixf::identity(), nullptr, c.mode)) << c.name;
        EXPECT_EQ(digestOf(s), c.digest) << c.name;
    }
}

} // namespace
