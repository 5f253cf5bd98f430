// The geometry encoder against a second writer: the same generation written by the OBJ encoder
// (meshes and faces kept as they are, fine vertex precision) and read back with tinyobjloader
// holds the delivered positions and the same face vertex counts.
#include "QNTestSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/TempDir.h"

#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qntest;

using Point = std::array<long long, 3>;

Point key(double x, double y, double z) {
    return {std::llround(x * 1000), std::llround(y * 1000), std::llround(z * 1000)};
}

TEST(QNObjPeer, GeometryMatchesTheOBJEncodersFile) {
    ASSERT_TRUE(World::get().running()) << World::get().whyNotRunning();
    // The 3 is the lot's x offset: the quad spans 3 to 13 in x and 0 to 10 in z, so a lost offset
    // would show in the points.
    const auto shape = lot(L"Default$FloorsY", 3);

    Recording recording;
    const auto geometryOptions = qntest::options(GEOMETRY_ID);
    ASSERT_EQ(generate({shape.get()}, GEOMETRY_ID, geometryOptions.get(), &recording), gnr::STATUS_OK);
    ASSERT_GT(recording.meshes.size(), 1u);

    const wchar_t* OBJ_ID = L"com.velk.gnr.codecs.OBJEncoder";
    // Merging or triangulating would change the vertices or the face counts, and the comparison
    // below would no longer be like for like.
    const auto objOptions = qntest::options(OBJ_ID, [](gnr::AttributeMapBuilder& b) {
        b.setBool(L"mergeVertices", false);
        b.setBool(L"triangulateMeshes", false);
        b.setBool(L"includeMaterials", false);
        b.setString(L"meshGranularity", L"AS_GENERATED");
        b.setFloat(L"vertexPrecision", 1e-6);
        b.setString(L"baseName", L"peer");
    });
    gnrtest::TempDir dir;
    gnr::Status status = gnr::STATUS_OK;
    Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
        dir.path().wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(generate({shape.get()}, OBJ_ID, objOptions.get(), output.get()), gnr::STATUS_OK);

    std::filesystem::path objFile;
    // The file is found by its extension, so the test does not depend on how the encoder builds
    // the name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".obj")
            objFile = entry.path();
    ASSERT_FALSE(objFile.empty());
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    // tinyobjloader triangulates by default, which would turn one face count of 4 into two of 3.
    config.triangulate = false;
    ASSERT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    const auto& attrib = reader.GetAttrib();

    // Sets drop repeated positions, so a vertex shared by several meshes counts once on both
    // sides.
    std::set<Point> objPoints, qnPoints;
    for (std::size_t i = 0; i + 2 < attrib.vertices.size(); i += 3)
        objPoints.insert(key(attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]));
    // Multisets keep repeats but no order: two quads and a triangle give {3, 4, 4}, whichever mesh
    // comes first.
    std::multiset<unsigned> objCounts, qnCounts;
    for (const auto& s : reader.GetShapes())
        for (unsigned char n : s.mesh.num_face_vertices)
            objCounts.insert(n);
    for (const MeshCall& mesh : recording.meshes) {
        for (std::size_t i = 0; i + 2 < mesh.coords.size(); i += 3)
            qnPoints.insert(key(mesh.coords[i], mesh.coords[i + 1], mesh.coords[i + 2]));
        qnCounts.insert(mesh.counts.begin(), mesh.counts.end());
    }
    EXPECT_EQ(qnPoints, objPoints);
    EXPECT_EQ(qnCounts, objCounts);
}

} // namespace
