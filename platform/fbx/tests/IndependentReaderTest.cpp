// assimp as the independent reader of what the layer writes, and as an independent producer of
// files the layer reads.

#include "FbxTestSupport.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// The importer owns the scene it returns, so the two are kept together: scene is valid only while
// importer lives and reads nothing else.
struct AssimpScene {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

void importWithAssimp(AssimpScene& s, const Bytes& bytes) {
    // No post-processing flags are passed, so polygons are not split into triangles and face
    // counts can be compared with the file's. The hint replaces the file extension, which a memory
    // buffer lacks. A failed import gives null.
    s.scene = s.importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
}

// OBJ indices start at 1 and run on across objects, so Tri uses 7 to 9. Quads mixes two quads with
// a triangle, so its polygon count does not follow from dividing its index count by a fixed
// number.
const char* kObjText = "o Quads\n"
                       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                       "f 1 2 3 4\nf 1 2 6 5\nf 2 3 6\n"
                       "o Tri\n"
                       "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
                       "f 7 8 9\n";

} // namespace

TEST(FbxIndependentReader, AssimpReadsTheHandBuiltSetInEveryForm) {
    for (Form form : {Form::Binary74, Form::Binary75, Form::Ascii}) {
        const std::uint32_t version = form == Form::Binary74 ? 7400 : 7500;
        const Bytes bytes = writeForm(form, boxRecordSet(form != Form::Ascii, version));
        AssimpScene s;
        importWithAssimp(s, bytes);
        ASSERT_NE(s.scene, nullptr) << formName(form) << ": " << s.importer.GetErrorString();
        ASSERT_EQ(s.scene->mNumMeshes, 1u) << formName(form);
        EXPECT_EQ(s.scene->mMeshes[0]->mNumFaces, kBoxPolygons) << formName(form);
        EXPECT_EQ(s.scene->mNumMaterials, 1u) << formName(form);
    }
}

// Why the writer writes NULL records: without them assimp refuses the file.
TEST(FbxIndependentReader, AssimpRefusesTheSetWithoutNullRecords) {
    WriteOptions options;
    options.nullRecords = false;
    const auto records = boxRecordSet(true, 7500);
    const Bytes bytes = writeForm(Form::Binary75, records, options);
    AssimpScene s;
    importWithAssimp(s, bytes);
    EXPECT_EQ(s.scene, nullptr);
    // The layer's own reader takes it: children are bounded by the end offsets.
    EXPECT_TRUE(readDocument(bytes).records == records);
}

TEST(FbxIndependentReader, FilesAssimpExportsAreReadWithTheirGeometryCounts) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(kObjText, std::strlen(kObjText), 0, "obj");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // What each exported Geometry must hold: the mesh's vertices and faces.
    std::multiset<std::pair<std::size_t, std::size_t>> expected;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        expected.emplace(scene->mMeshes[m]->mNumVertices, scene->mMeshes[m]->mNumFaces);
    // Both objects have to arrive as meshes of their own, otherwise the comparison below would
    // cover less than intended.
    ASSERT_EQ(expected.size(), 2u);

    // fbx is assimp's binary export and fbxa its text export; the check of doc.binary relies on
    // this.
    for (const char* format : {"fbx", "fbxa"}) {
        Assimp::Exporter exporter;
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, format);
        ASSERT_NE(blob, nullptr) << format << ": " << exporter.GetErrorString();
        // The blob belongs to the exporter. Bytes takes a copy for the reader.
        const auto* data = static_cast<const std::uint8_t*>(blob->data);
        const Document doc = readDocument(Bytes(data, data + blob->size));
        EXPECT_EQ(doc.binary, std::string(format) == "fbx");
        EXPECT_EQ(doc.version, 7500u) << format;
        const Record* objects = doc.find("Objects");
        ASSERT_NE(objects, nullptr) << format;
        // A multiset, so the order of the Geometry records does not matter but two meshes with
        // equal counts still count twice.
        std::multiset<std::pair<std::size_t, std::size_t>> found;
        // child answers null past the last Geometry, which ends the loop.
        for (std::size_t i = 0; const Record* g = objects->child("Geometry", i); ++i) {
            const Property& vertices = g->child("Vertices")->properties.at(0);
            const Property& indices = g->child("PolygonVertexIndex")->properties.at(0);
            const auto* v = vertices.get<std::vector<double>>();
            ASSERT_NE(v, nullptr) << format;
            // The last index of a polygon is stored as its bitwise complement, so each negative
            // value closes one polygon: 0, 1, 2, -4 is the quad 0, 1, 2, 3. Either integer width
            // will do; another type leaves the count at 0 and fails the comparison.
            std::size_t polygons = 0;
            if (const auto* i32 = indices.get<std::vector<std::int32_t>>())
                for (auto x : *i32)
                    polygons += x < 0;
            else if (const auto* i64 = indices.get<std::vector<std::int64_t>>())
                for (auto x : *i64)
                    polygons += x < 0;
            // Vertices is a flat list of x, y and z, hence the division by 3.
            found.emplace(v->size() / 3, polygons);
        }
        EXPECT_EQ(found, expected) << format;
    }
}
