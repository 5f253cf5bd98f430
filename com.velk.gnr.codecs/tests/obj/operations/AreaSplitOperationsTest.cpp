/*
 * Exports a lot with a hole through an area-split rule and proves from the written file that the
 * children tile it. Two independent OBJ readers turn the file into lists of faces per object, so
 * an error in one reader cannot hide an error in the output. Areas are summed face by face and
 * also taken from exact polygon sets, whose intersections and unions show overlaps, gaps and a
 * filled hole. The export must run first, as the reading starts from the file it leaves in
 * lastFile.
 */
#include "obj/operations/OperationsTestSupport.h"

#include "cgaltest/ExactPolygonSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The area split end to end (objrules/AreaSplitRules.cpp).
namespace {

using namespace objtest;

// The faces of each object of the file, (x, z) corners and texture coordinates: tinyobjloader's
// shapes, then assimp's meshes.
using ObjectFaces = std::vector<std::vector<UVFace>>;
// Returns tinyobjloader's objects first and assimp's second. A read failure is recorded without
// stopping, so the caller has to check the sizes before indexing.
std::pair<ObjectFaces, ObjectFaces> readObjects(const fs::path& objFile) {
    ObjectFaces tiny, other;
    tinyobj::ObjReaderConfig config;
    // Keeps the polygons as they stand in the file instead of cutting them into triangles.
    config.triangulate = false;
    config.mtl_search_path = objFile.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    const auto& a = reader.GetAttrib();
    for (const auto& shape : reader.GetShapes()) {
        tiny.emplace_back();
        // Face indices lie end to end and faces differ in length, so the start is carried along:
        // after a face of four corners the next begins at 4.
        std::size_t at = 0;
        for (const auto n : shape.mesh.num_face_vertices) {
            UVFace f;
            for (std::size_t k = 0; k < n; ++k) {
                const tinyobj::index_t i = shape.mesh.indices[at + k];
                const auto v = static_cast<std::size_t>(i.vertex_index);
                f.positions.push_back({a.vertices[3 * v], a.vertices[3 * v + 1], a.vertices[3 * v + 2]});
                // A corner without texture coordinates has a negative index. It is clamped before
                // the conversion to unsigned, and the condition below then skips it, leaving uvs
                // shorter than positions for the caller to notice.
                const auto t = static_cast<std::size_t>(std::max(i.texcoord_index, 0));
                if (i.texcoord_index >= 0 && 2 * t + 1 < a.texcoords.size())
                    f.uvs.push_back({a.texcoords[2 * t], a.texcoords[2 * t + 1]});
            }
            at += n;
            tiny.back().push_back(std::move(f));
        }
    }
    Assimp::Importer importer;
    // With no post-processing flags, assimp neither triangulates nor merges anything.
    const aiScene* scene = importer.ReadFile(objFile.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    for (unsigned m = 0; scene != nullptr && m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        other.emplace_back();
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            UVFace face;
            for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; ++k) {
                // Assimp uses one index for both position and texture coordinates, where
                // tinyobjloader keeps them apart.
                const unsigned i = mesh->mFaces[f].mIndices[k];
                face.positions.push_back({mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z});
                if (mesh->HasTextureCoords(0))
                    face.uvs.push_back({mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y});
            }
            other.back().push_back(std::move(face));
        }
    }
    return {tiny, other};
}

// Drops the height, which loses nothing for faces lying flat in the plane y = 0.
cgaltest::Ring xzRing(const UVFace& f) {
    cgaltest::Ring ring;
    for (const auto& p : f.positions)
        ring.push_back({p[0], p[2]});
    return ring;
}

// Shoelace sum over the closed ring, the modulo joining the last corner to the first. The absolute
// value makes the result independent of the winding, which may flip when y is dropped.
double ringArea(const cgaltest::Ring& ring) {
    double a = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) / 2;
}

// splitArea along scope x (world z: the lot's first edge) on a 30 x 20 lot with a 4 x 4 hole and
// UVs u = x / 30, v = z / 20: parts of 150 and 200 and the floating rest (234), one object each.
TEST_F(OBJOperations, AreaSplitChildrenTileTheLotInSlabs) {
    Lot lot;
    lot.name = L"holed";
    // The first four vertices are the outer rectangle, the last four the hole.
    lot.vertices = {0, 0, 0, 30, 0, 0, 30, 0, 20, 0, 0, 20, 8, 0, 8, 12, 0, 8, 12, 0, 12, 8, 0, 12};
    lot.indices = {0, 3, 2, 1, 4, 5, 6, 7};
    lot.counts = {4, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    for (std::size_t v = 0; v < 8; ++v)
        lot.uvs.insert(lot.uvs.end(), {lot.vertices[3 * v] / 30, lot.vertices[3 * v + 2] / 20});
    // There is one UV pair per vertex, in vertex order, so the position indices serve for the UVs
    // too.
    lot.uvIndices = lot.indices;
    generated(lot, L"AreaParts");
    const auto [tiny, other] = readObjects(lastFile);
    // The first 150 take z from 0 to 5 at width 30. The next 200 end at z = 12.2: 7.2 x 30 is 216,
    // less the 16 of the hole. The rest is 7.8 x 30 = 234, and together they make 600 - 16 = 584.
    const double wanted[3] = {150, 200, 234};
    ASSERT_EQ(tiny.size(), 3u);
    ASSERT_EQ(other.size(), 3u);

    const cgaltest::ExactPolygonSet whole(
        {cgaltest::PolygonWithHoles{{{0, 0}, {30, 0}, {30, 20}, {0, 20}}, {{{8, 8}, {12, 8}, {12, 12}, {8, 12}}}}});
    std::vector<cgaltest::ExactPolygonSet> children;
    double slabStart = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        double area = 0, assimpArea = 0;
        double zMin = 1e300, zMax = -1e300;
        cgaltest::ExactPolygonSet child;
        for (const UVFace& f : tiny[i]) {
            const cgaltest::Ring ring = xzRing(f);
            area += ringArea(ring);
            child.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ring, {}}}));
            ASSERT_EQ(f.uvs.size(), f.positions.size());
            for (std::size_t k = 0; k < f.positions.size(); ++k) {
                const auto& p = f.positions[k];
                EXPECT_NEAR(p[1], 0, 1e-5);
                zMin = std::min(zMin, p[2]);
                zMax = std::max(zMax, p[2]);
                // The lot's UVs are linear in x and z, so interpolated ones stay on the field (the
                // file keeps texture coordinates to four decimals).
                EXPECT_NEAR(f.uvs[k][0], p[0] / 30, 6e-5);
                // Four decimals can be off by 5e-5; the remainder of the tolerance allows for
                // rounding in the positions.
                EXPECT_NEAR(f.uvs[k][1], p[2] / 20, 6e-5);
            }
        }
        for (const UVFace& f : other[i])
            assimpArea += ringArea(xzRing(f));
        EXPECT_NEAR(area, wanted[i], 1e-5 * wanted[i]);
        EXPECT_NEAR(assimpArea, wanted[i], 1e-5 * wanted[i]);
        // This is the area of the union, while the sum above counts overlaps twice. Both matching
        // the wanted value means that the faces of one child do not overlap.
        EXPECT_NEAR(child.area(), wanted[i], 1e-5 * wanted[i]);
        // The child is the lot clipped to its slab.
        EXPECT_NEAR(zMin, slabStart, 1e-4);
        // Reaches one unit past the lot on both sides, so that just the z limits cut; the
        // intersection with the lot then brings in its edges and the hole.
        cgaltest::ExactPolygonSet slab(
            {cgaltest::PolygonWithHoles{{{-1, zMin}, {31, zMin}, {31, zMax}, {-1, zMax}}, {}}});
        slab.intersection(whole);
        // intersection changes the set it is called on, so it works on a copy.
        cgaltest::ExactPolygonSet common = slab;
        common.intersection(child);
        // An intersection as large as both sets means that they cover the same region, apart from
        // slivers within the tolerance.
        EXPECT_NEAR(common.area(), slab.area(), 1e-5 * wanted[i]);
        EXPECT_NEAR(common.area(), child.area(), 1e-5 * wanted[i]);
        // The next child has to start where this one ended, which excludes gaps between slabs.
        slabStart = zMax;
        children.push_back(child);
    }
    EXPECT_NEAR(slabStart, 20, 1e-5);
    // Pairwise disjoint; together the lot with its hole open.
    cgaltest::ExactPolygonSet united;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            cgaltest::ExactPolygonSet common = children[i];
            common.intersection(children[j]);
            // The tolerance is taken from the whole lot's area, since neighbours share an edge
            // whose rounded coordinates may leave thin slivers.
            EXPECT_NEAR(common.area(), 0, 1e-5 * 584) << i << " " << j;
        }
        united.join(children[i]);
    }
    cgaltest::ExactPolygonSet common = united;
    common.intersection(whole);
    EXPECT_NEAR(united.area(), 584, 1e-5 * 584);
    EXPECT_NEAR(common.area(), 584, 1e-5 * 584);
    // The point is the centre of the hole, and -1 means outside the set.
    EXPECT_EQ(united.orientedSide(10, 10), -1); // the hole stays open
}

} // namespace
