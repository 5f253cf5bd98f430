/*
 * Checks insertAlongUV, which fills the faces of a lot with copies of an asset laid out along the
 * lot's texture coordinates. The helpers build lots whose UVs are known and small assets, which a
 * test registers in the fake context under the name that it passes as key. After the call the
 * tests compare the list of warnings and the shape's geometry and scope. They cover input that is
 * refused and leaves the shape as it was, the two ways of setting the height, and a lot where some
 * faces fail while one still gets its copy.
 */
#include "operations/insert/InsertAlongUV.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Direction = srb::sel::Selector<"HeightDirection">;
using Alignment = srb::sel::Selector<"HeightAlignment">;

// Appends a face over new vertices with UV set 0 holding the given coordinates.
void addFace(Mesh& m, const std::vector<Vector3f>& v, const std::vector<Vector2f>& uvs) {
    std::vector<std::uint32_t> idx, uvIdx;
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Indices are absolute and taken before the push. A face added later gets new vertices of
        // its own, and a test can refer to earlier ones by number.
        idx.push_back(std::uint32_t(m.vertices.size()));
        m.vertices.push_back(v[k]);
        // Corners beyond the given coordinates get none; an empty list makes a face without UVs.
        // UV indices are counted separately, since the two arrays can differ in length.
        if (k < uvs.size()) {
            uvIdx.push_back(std::uint32_t(m.uvSets[0].size()));
            m.uvSets[0].push_back(uvs[k]);
        }
    }
    Mesh::Polygon p(idx);
    p.uvIndices[0] = uvIdx;
    m.faces.push_back(p);
    // Recomputes the normals of the whole mesh, so faces pushed by hand earlier are brought up to
    // date as well.
    util::mesh::updateFaceNormals(m);
}

// A lot in the x-z plane facing up, its UVs its plane coordinates (u = x, v = z).
std::unique_ptr<Mesh> lotMesh(float w, float d) {
    auto m = std::make_unique<Mesh>("lot");
    // A 2.5 x 1 lot has u from 0 to 2.5 and v from 0 to 1, so one UV unit is one unit of length.
    addFace(*m, {{0, 0, 0}, {0, 0, d}, {w, 0, d}, {w, 0, 0}}, {{0, 0}, {0, d}, {w, d}, {w, 0}});
    return m;
}

Shape shapeWith(std::vector<std::unique_ptr<Mesh>> meshes) {
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("shape", std::move(meshes))));
    // The fit needs the geometry in place. The tests compare later scope sizes with this starting
    // state.
    s.fitScopeToGeometry();
    return s;
}

Shape shapeWith(std::unique_ptr<Mesh> mesh) {
    // An initializer list would have to copy the unique pointer, so the vector is filled by a
    // move.
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(mesh));
    return shapeWith(std::move(meshes));
}

// The unit cube moved and stretched along y: its bounding box is [0, 1] x [y0, y0 + h] x [0, 1].
GeometryPtr cubeAsset(float y0, float h) {
    // Vertices 0 to 3 are the bottom and 4 to 7 the top. The faces share these eight, which makes
    // the surface closed; separate corners for each face would not.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                     {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    std::vector<Vector3f> moved;
    // Only y changes: cubeAsset(1, 2) runs from 1 + 0 x 2 = 1 to 1 + 1 x 2 = 3.
    for (const Vector3f& p : v)
        moved.push_back(Vector3f{p.x, y0 + p.y * h, p.z});
    const std::vector<std::vector<std::uint32_t>> faces = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                                           {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    std::vector<Mesh::Polygon> polys;
    for (const auto& f : faces)
        polys.emplace_back(f);
    auto mesh = std::make_unique<Mesh>("cube", moved, polys);
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("cube", std::move(mesh)));
}

GeometryPtr flatTile() {
    auto mesh = std::make_unique<Mesh>("tile");
    // The tile has no UVs of its own; the lot's coordinates are the ones that place it.
    addFace(*mesh, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {});
    return GeometryPtr(new Geometry("tile", std::move(mesh)));
}

const GC::RuleString& key(const wchar_t* text) {
    // The map is static and its entries do not move when others are added, so the returned
    // reference stays valid for the rest of the run.
    static std::map<std::wstring, GC::RuleString> keys;
    // Looking up a new text creates an empty pointer, which is then filled once; later calls with
    // the same text return the same string object.
    auto& k = keys[text];
    if (!k)
        k = std::make_shared<const std::wstring>(text);
    return k;
}

TEST(InsertAlongUVTest, MessagesKeepTheOriginalGeometry) {
    const std::wstring keep = L" Keeping original geometry.";
    struct Case {
        std::string name;
        // The meshes are built on demand, because a case has to be copyable for the table and
        // unique pointers are not.
        std::function<std::vector<std::unique_ptr<Mesh>>()> meshes;
        double uvSet;
        std::vector<std::wstring> warnings;
    };
    // Turns an edit of one 2.5 x 1 lot into a function that builds the mesh list. The edit is
    // captured by value, since the returned function outlives this call.
    const auto one = [](std::function<void(Mesh&)> edit) {
        return [edit] {
            std::vector<std::unique_ptr<Mesh>> list;
            list.push_back(lotMesh(2.5f, 1));
            edit(*list.back());
            return list;
        };
    };
    // The set number is a double and is converted before the range check: 9.5 is reported as 10
    // and NaN as -2147483648.
    const std::vector<Case> cases = {
        {"uv set -1", one([](Mesh&) {}), -1.0, {L"insertAlongUV operation: Illegal uvset -1!" + keep}},
        {"uv set 10", one([](Mesh&) {}), 9.5, {L"insertAlongUV operation: Illegal uvset 10!" + keep}},
        {"uv set NaN",
         one([](Mesh&) {}),
         std::nan(""),
         {L"insertAlongUV operation: Illegal uvset -2147483648!" + keep}},
        {"a mesh without the set",
         [] {
             std::vector<std::unique_ptr<Mesh>> list;
             list.push_back(lotMesh(2.5f, 1));
             list.push_back(lotMesh(1, 1));
             // Only the second mesh loses its coordinates. Meshes are counted from 0, hence "Mesh
             // 1" in the message, and one such mesh is enough to refuse the whole shape.
             list.back()->uvSets[0].clear();
             return list;
         },
         0.0,
         {L"insertAlongUV operation: Mesh 1 has no texture coordinates on uv set 0!" + keep}},
        {"edges",
         one([](Mesh& m) {
             m.edges.emplace_back(0, 1, Vector3f{0, 1, 0});
         }),
         0.0,
         {L"insertAlongUV operation: Not supported on edges." + keep}},
        {"points",
         one([](Mesh& m) {
             m.points.emplace_back(0, Vector3f{0, 1, 0});
         }),
         0.0,
         {L"insertAlongUV operation: Not supported on vertices." + keep}},
        {"one u value",
         one([](Mesh& m) {
             // The coordinates exist but have no extent in u, and this is reported as if there
             // were none.
             for (Vector2f& uv : m.uvSets[0])
                 uv.x = 0.5f;
         }),
         0.0,
         {L"insertAlongUV operation: No u coordinates found!" + keep}},
        {"one v value",
         one([](Mesh& m) {
             for (Vector2f& uv : m.uvSets[0])
                 uv.y = 0.5f;
         }),
         0.0,
         {L"insertAlongUV operation: No v coordinates found!" + keep}},
        {"empty result",
         one([](Mesh& m) {
             // The lot's quad is replaced by a five-corner face. It is skipped with the first
             // warning, and as no other face is left the second one follows.
             m.faces.clear();
             addFace(m, {{0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {2, 0, 1}, {2, 0, 0}},
                     {{0, 0}, {0, 1}, {1, 2}, {2, 1}, {2, 0}});
         }),
         0.0,
         {L"insertAlongUV operation: Some shape faces are neither triangles nor quads.",
          L"insertAlongUV operation: Resulted in empty geometry!" + keep}},
        {"nothing to map",
         [] {
             std::vector<std::unique_ptr<Mesh>> list;
             // A mesh without faces and without UVs is no error: no warning, and the geometry
             // stays.
             list.push_back(std::make_unique<Mesh>("empty"));
             return list;
         },
         0.0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape = shapeWith(c.meshes());
        const Geometry* before = shape.geometry.get();
        const Vector3f size = shape.scopeSize;
        gnrtest::FakeOperationContext context(shape);
        // Registered for each case, so that a missing asset cannot be the reason for a refusal.
        context.geometries[L"tile"] = flatTile();
        core::ops::insertAlongUV(context, c.uvSet, key(L"tile"), 1.0);
        // The whole list is compared, so an extra warning or another order fails too.
        EXPECT_EQ(context.warnings, c.warnings);
        EXPECT_EQ(shape.geometry.get(), before);
        EXPECT_EQ(shape.scopeSize, size);
    }
}

TEST(InsertAlongUVTest, HeightAlignment) {
    // The asset spans y from 1 to 3 above its origin: keepPosition keeps that gap (scaled to the
    // unit height with the asset), alignPosition sets its lowest point on the lot.
    const struct {
        Alignment alignment;
        // The asset is 2 high and is scaled to 1, which halves its gap of 1 above the origin: 0.5
        // to 1.5 with the gap kept, 0 to 1 when set on the lot.
        float minY, maxY;
    } cases[] = {
        {Alignment::of("keepPosition"), 0.5f, 1.5f},
        {Alignment::of("alignPosition"), 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        Shape shape = shapeWith(lotMesh(2.5f, 1));
        gnrtest::FakeOperationContext context(shape);
        context.geometries[L"cube"] = cubeAsset(1, 2);
        core::ops::insertAlongUV(context, 0.0, key(L"cube"), 1.0, Direction::of("scope$y"), c.alignment);
        EXPECT_TRUE(context.warnings.empty());
        ASSERT_TRUE(shape.geometry);
        EXPECT_EQ(shape.geometry->getName(), "InsertAlongUVMesh");
        EXPECT_EQ(shape.geometry->getFitSize(), (std::array<float, 3>{1, 1, 1}));
        // The scope is refitted to the copies.
        EXPECT_FLOAT_EQ(shape.scopeTranslation.y, c.minY);
        EXPECT_FLOAT_EQ(shape.scopeSize.y, c.maxY - c.minY);
        // The width is the lot's 2.5, not a whole number of unit tiles.
        EXPECT_FLOAT_EQ(shape.scopeSize.x, 2.5f);
        EXPECT_FLOAT_EQ(shape.scopeSize.z, 1.0f);
        ASSERT_EQ(shape.geometry->getMeshCount(), 1u);
        // The asset is closed, and the result must be closed as well.
        EXPECT_TRUE(shape.geometry->getMesh(0).isClosedSurface());
    }
}

TEST(InsertAlongUVTest, FlagWarningsOnceEachInOrder) {
    // Face 0, a plain 1 x 1 lot with vertices 0 to 3, is the one face here that is expected to
    // succeed.
    auto mesh = lotMesh(1, 1);
    // Mapped along the normals, this quad's corners 0 and 1 point down (two downward faces
    // without UVs share them), 2 and 3 up: halfway across the blend vanishes.
    const std::vector<Vector3f> quad = {{3, 0, 0}, {3, 0, 1}, {4, 0, 1}, {4, 0, 0}};
    addFace(*mesh, quad, {{3, 0}, {3, 1}, {4, 1}, {4, 0}});
    for (int twice = 0; twice < 2; ++twice) {
        // The 1000 only holds the place until the new vertex is stored and its index, 8 and then
        // 9, is known. Vertices 7 and 4 are the quad's corners at z = 0, and going from 7 to 4
        // turns these triangles down.
        Mesh::Polygon down({7, 4, 1000});
        mesh->vertices.push_back(Vector3f{3.5f, 0, -1});
        down.indices[2] = std::uint32_t(mesh->vertices.size() - 1);
        mesh->faces.push_back(down);
    }
    addFace(*mesh, {{6, 0, 0}, {6, 0, 1}, {7, 0, 2}, {8, 0, 1}, {8, 0, 0}}, {{6, 0}, {6, 1}, {7, 2}, {8, 1}, {8, 0}});
    // The triangle is small, but its UVs span 201 x 200 units, which brings the warning about too
    // many ranges.
    addFace(*mesh, {{9, 0, 0}, {9, 0, 1}, {10, 0, 1}}, {{0, 0}, {0, 200}, {201, 200}});
    util::mesh::updateFaceNormals(*mesh);
    // The rest of the test depends on the first added triangle really facing down, so it stops
    // here if not.
    ASSERT_LT(mesh->faces[2].normal.y, 0.0f);

    // The asset has vertices halfway across the tile.
    auto rows = std::make_unique<Mesh>("rows");
    // Two strips that meet at z = 0.5 put asset vertices where the blended normal vanishes; a
    // single quad would have them at the corners only.
    addFace(*rows, {{0, 0, 0}, {0, 0, 0.5f}, {1, 0, 0.5f}, {1, 0, 0}}, {});
    addFace(*rows, {{0, 0, 0.5f}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0.5f}}, {});

    Shape shape = shapeWith(std::move(mesh));
    gnrtest::FakeOperationContext context(shape);
    context.geometries[L"rows"] = GeometryPtr(new Geometry("rows", std::move(rows)));
    core::ops::insertAlongUV(context, 0.0, key(L"rows"), 0.5, Direction::of("vertex$normal"),
                             Alignment::of("alignPosition"));
    // The order is that of the kinds of warning, not of the faces: the triangle with too many
    // ranges comes after the five-corner face in the mesh but is reported before it. The two
    // downward faces without UVs give a single warning.
    EXPECT_EQ(context.warnings, (std::vector<std::wstring>{
                                    L"insertAlongUV operation: Found no uv range in some shape faces.",
                                    L"insertAlongUV operation: Found too many uv ranges in some shape faces.",
                                    L"insertAlongUV operation: Some shape faces are neither triangles nor quads.",
                                    L"insertAlongUV operation: Mapping error for some shape faces.",
                                }));
    // The first lot face still got its copy.
    ASSERT_TRUE(shape.geometry);
    EXPECT_EQ(shape.geometry->getName(), "InsertAlongUVMesh");
    // Two faces are the two strips of one copy, so none of the failing faces has left anything in
    // the result.
    EXPECT_EQ(shape.geometry->getMesh(0).faces.size(), 2u);
}

} // namespace
