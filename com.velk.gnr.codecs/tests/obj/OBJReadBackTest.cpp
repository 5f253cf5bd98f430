// Files the OBJ export writes and files of other producers, decoded through the data backend,
// against tinyobjloader (ObjReader, no triangulation) and assimp (no post-processing): the same
// faces, each with the positions of its corners and its material's name and diffuse colour. And
// an initial shape read from an exported file, generated and exported again.
#include "obj/OBJDecodeSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/DataBackend.h"

#include "util/base/StringConversion.h"

#include <assimp/material.h>

#include <cmath>
#include <tuple>

namespace {

using namespace objdecodetest;

// One face as a reader sees it; positions and colours rounded so that float and double readers
// agree.
struct Face {
    // The x, y and z of each corner in face order, laid end to end: a quad holds 12 numbers.
    std::vector<long long> corners; // 1e-4 units
    std::string material;
    std::array<long long, 3> diffuse; // 1e-4 units
    // Compares the same three members as operator==. If one were left out, faces differing in it
    // alone could sort either way, and equal sets would no longer match element by element.
    bool operator<(const Face& o) const {
        return std::tie(corners, material, diffuse) < std::tie(o.corners, o.material, o.diffuse);
    }
    bool operator==(const Face& o) const = default;
};

// Rounds to the nearest step: 1.23456 becomes 12346, and 0.1 becomes 1000 whether it was read as
// float or double.
long long units(double v) {
    return std::llround(v * 1e4);
}

// Takes a copy, so the caller's list keeps its file order for comparisons that depend on it.
std::vector<Face> sorted(std::vector<Face> faces) {
    std::sort(faces.begin(), faces.end());
    return faces;
}

// Flattens the decoded geometry mesh by mesh, face by face. Text about problems met while reading
// goes to warnings, which the tests compare exactly.
std::vector<Face> decodedFaces(const fs::path& file, std::wstring& warnings) {
    const auto geometry = gnrx::DataBackend::resolveGeometry(nullptr, fileURI(file), nullptr, &warnings);
    std::vector<Face> faces;
    for (const auto& mesh : geometry->getMeshes()) {
        const auto& coords = mesh->getVertexCoords();
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            Face face;
            const std::uint32_t* indices = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                for (int c = 0; c < 3; ++c)
                    face.corners.push_back(units(coords[3 * indices[k] + c]));
            // Materials are looked up per face, since one mesh may hold several; at() throws on an
            // index beyond the list instead of reading past it.
            const auto& material = mesh->getMaterials().at(mesh->getFaceMaterialIndex(f));
            face.material = util::toUTF8FromUTF16(material->getString(L"name"));
            const auto& kd = material->getFloatArray(L"diffuseColor");
            face.diffuse = {units(kd.at(0)), units(kd.at(1)), units(kd.at(2))};
            faces.push_back(std::move(face));
        }
    }
    return faces;
}

std::vector<Face> tinyFaces(const fs::path& file) {
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    // The reader triangulates by default, which would split a quad in two and make the face counts
    // differ from the decoder's.
    config.triangulate = false;
    // The ASSERT macros need a function returning void, so a failed parse is recorded here and the
    // function goes on.
    EXPECT_TRUE(reader.ParseFromFile(file.string(), config)) << reader.Error();
    const auto& vertices = reader.GetAttrib().vertices;
    std::vector<Face> faces;
    for (const auto& shape : reader.GetShapes()) {
        // Corner indices of a shape lie in one flat list. This is where the current face starts:
        // after a quad and a triangle, the third face starts at 7.
        std::size_t offset = 0;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            Face face;
            for (std::size_t k = 0; k < shape.mesh.num_face_vertices[f]; ++k) {
                // Indexes the vertex array shared by all shapes, so no offset per shape is added.
                const int v = shape.mesh.indices[offset + k].vertex_index;
                for (int c = 0; c < 3; ++c)
                    face.corners.push_back(units(vertices[3 * v + c]));
            }
            offset += shape.mesh.num_face_vertices[f];
            const int id = shape.mesh.material_ids[f];
            EXPECT_GE(id, 0);
            // tinyobjloader gives -1 to a face without a material. The check above reports it, and
            // this condition keeps the negative id from being used as an index.
            if (id >= 0) {
                const auto& material = reader.GetMaterials()[id];
                face.material = material.name;
                face.diffuse = {units(material.diffuse[0]), units(material.diffuse[1]), units(material.diffuse[2])};
            }
            faces.push_back(std::move(face));
        }
    }
    return faces;
}

std::vector<Face> assimpFaces(const fs::path& file) {
    Assimp::Importer importer;
    // Flags of 0 request no post-processing, so polygons are not triangulated. The importer owns
    // the scene and frees it on return, which is why names and numbers are copied into Face.
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    std::vector<Face> faces;
    if (scene == nullptr)
        return faces;
    // An assimp mesh has a single material, so faces come grouped by mesh and not necessarily in
    // file order.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        const aiMaterial& material = *scene->mMaterials[mesh.mMaterialIndex];
        aiString name;
        material.Get(AI_MATKEY_NAME, name);
        aiColor3D kd;
        material.Get(AI_MATKEY_COLOR_DIFFUSE, kd);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& af = mesh.mFaces[f];
            if (af.mNumIndices < 3)
                continue; // line elements
            Face face;
            for (unsigned k = 0; k < af.mNumIndices; ++k) {
                const aiVector3D& p = mesh.mVertices[af.mIndices[k]];
                face.corners.insert(face.corners.end(), {units(p.x), units(p.y), units(p.z)});
            }
            face.material = name.C_Str();
            face.diffuse = {units(kd.r), units(kd.g), units(kd.b)};
            faces.push_back(std::move(face));
        }
    }
    return faces;
}

// The three readers agree; the decoded faces come back for further checks.
std::vector<Face> expectReadersAgree(const fs::path& file, std::wstring& warnings) {
    const std::vector<Face> decoded = decodedFaces(file, warnings);
    const std::vector<Face> tiny = tinyFaces(file);
    EXPECT_EQ(decoded.size(), tiny.size());
    // Compared unsorted, so the decoder must also keep the order in which tinyobjloader lists the
    // faces.
    EXPECT_TRUE(decoded == tiny) << "file order differs from tinyobjloader";
    // Both sides are sorted because assimp's grouping by mesh can change the order; the faces
    // themselves still have to match one to one.
    EXPECT_TRUE(sorted(decoded) == sorted(assimpFaces(file))) << "assimp differs";
    return decoded;
}

class OBJReadBack : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
    // Each test gets its own fixture object and with it its own folder, so equal file names in
    // different tests do not collide.
    gnrtest::TempDir dir;
};

TEST_F(OBJReadBack, OwnExportOfQuadsHolesUVsAndColours) {
    objtest::Lot pentagon;
    pentagon.name = L"pentagon";
    // Five corners of the outline, then a hole of 4 by 3 between x 23 and 27 and z 3 and 6.
    pentagon.vertices = {20, 0, 0, 30, 0, 0, 32, 0, 6, 25, 0, 10, 18, 0, 6, 23, 0, 3, 23, 0, 6, 27, 0, 6, 27, 0, 3};
    pentagon.indices = {0, 4, 3, 2, 1, 5, 6, 7, 8};
    pentagon.counts = {5, 4};
    pentagon.holes = {0, 1, 0xFFFFFFFFu};
    objtest::Lot triangle;
    triangle.name = L"triangle";
    triangle.vertices = {40, 0, 0, 50, 0, 0, 45, 0, 8};
    triangle.indices = {0, 2, 1};
    triangle.counts = {3};
    // Three u, v pairs, one for each corner; uvIndices repeats the order of the vertex indices, so
    // each corner keeps its own pair.
    triangle.uvs = {0, 0, 1, 0, 0.5, 1};
    triangle.uvIndices = {0, 2, 1};
    objtest::Lot coloured = objtest::quad(L"coloured", 10, 60);
    coloured.startRule = L"Default$Coloured";
    auto output = objtest::fileOutput(dir.path());
    ASSERT_EQ(objtest::exportLots({objtest::quad(L"quad"), pentagon, triangle, coloured}, output.get()),
              gnr::STATUS_OK);
    std::wstring warnings;
    // All four lots are expected in this one file, as the face count below adds them up.
    const std::vector<Face> faces = expectReadersAgree(dir / "base_name_0.obj", warnings);
    EXPECT_EQ(warnings, L"");
    // In lot order: the quad stays one face, the pentagon is triangulated because of its hole, the
    // triangle is one face and the coloured lot gives six. Nine corners with one hole make 9 + 2 -
    // 2 = 9 triangles.
    EXPECT_EQ(faces.size(), 1u + 9u + 1u + 6u);
    const std::set<std::string> materials = [&] {
        std::set<std::string> names;
        for (const Face& f : faces)
            names.insert(f.material);
        return names;
    }();
    EXPECT_EQ(materials.size(), 2u); // the default one and the coloured one
}

TEST_F(OBJReadBack, FilesOfOtherProducers) {
    struct Row {
        const char* file;
        std::size_t faces;
        std::wstring warnings;
    };
    const Row rows[] = {
        {"box_assimp.obj", 6, L""},
        {"pyramid_assimp.obj", 5, L""},
        {"shed.obj", 4, L"OBJ Reader: missing or empty argument to obj group tag, tag is ignored.\n"},
    };
    // Decoded from a copy: the readers must not depend on the source tree's folder.
    fs::copy(fs::path(GNR_OBJ_FIXTURES), dir.path(), fs::copy_options::recursive);
    // The warnings must match in full, so the two assimp files have to decode without any, and
    // shed.obj with exactly the one listed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        std::wstring warnings;
        const std::vector<Face> faces = expectReadersAgree(dir / row.file, warnings);
        EXPECT_EQ(faces.size(), row.faces);
        EXPECT_EQ(warnings, row.warnings);
    }
}

TEST_F(OBJReadBack, InitialShapeFromAnExportedFileExportsAlike) {
    // Both exports write base_name_0.obj, so each needs a folder of its own.
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    auto first = objtest::fileOutput(dir / "first");
    objtest::Lot coloured = objtest::quad(L"coloured");
    coloured.startRule = L"Default$Coloured";
    ASSERT_EQ(objtest::exportLots({coloured}, first.get()), gnr::STATUS_OK);

    codecstest::Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    const std::wstring uri = fileURI(dir / "first" / "base_name_0.obj");
    // The geometry is read back from the first export by its URI; the quad built above is not
    // passed on.
    ASSERT_EQ(builder->resolveGeometry(uri.c_str()), gnr::STATUS_OK);
    // The start rule is now Default$Lot and not Default$Coloured, so the second run does not
    // repeat the rule that coloured the first.
    ASSERT_EQ(builder->setAttributes(objtest::World::get().ruleFile().c_str(), L"Default$Lot", 1, L"again",
                                     objtest::World::get().noAttributes()),
              gnr::STATUS_OK);
    // Starts as an error, so the check below passes only if createInitialShape has written a
    // success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    codecstest::Owned<const gnr::InitialShape> shape(builder->createInitialShape(&status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    auto second = objtest::fileOutput(dir / "second");
    const auto options = objtest::validatedOptions(objtest::OBJ_ID);
    // Encoders and option pointers are matched by position. The array holds a bare pointer, so
    // options must stay alive until generate returns.
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {objtest::OBJ_ID};
    const gnr::InitialShape* shapes[] = {shape.get()};
    ASSERT_EQ(gnr::generate(shapes, 1, nullptr, encoders, 1, optionPointers, second.get(), nullptr, nullptr),
              gnr::STATUS_OK);
    // Both files go through tinyobjloader, so the comparison does not rest on the decoder that
    // supplied the second run's geometry. The count of 6 rules out two empty lists, and sorting
    // allows another face order.
    const std::vector<Face> before = tinyFaces(dir / "first" / "base_name_0.obj");
    const std::vector<Face> after = tinyFaces(dir / "second" / "base_name_0.obj");
    EXPECT_EQ(before.size(), 6u);
    EXPECT_TRUE(sorted(before) == sorted(after));
}

} // namespace
