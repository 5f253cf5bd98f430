// Files of an independent producer: assimp's FBX exporter (binary and text) writes what the
// decoder reads with assimp's own counts and box, and its texture names resolve beside the file;
// the Blender fixture re-exported by assimp stores its medium under a relative name, which the
// provider and the adaptor serve.

#include "FBXDecoderTestSupport.h"

#include "gnrx/Material.h"
#include "gnrx/Texture.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <functional>

namespace {

using namespace fbxdectest;

const char* const OBJ = "mtllib model.mtl\n"
                        "o Quads\n"
                        "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\n"
                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                        "usemtl brick\nf 1/1 2/2 3/3 4/4\nf 1/1 2/2 6/3 5/4\n"
                        "o Tri\n"
                        "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
                        "usemtl plain\nf 7 8 9\n";
const char* const MTL = "newmtl brick\nKd 0.8 0.4 0.2\nmap_Kd tex/brick.png\n"
                        "newmtl plain\nKd 0.1 0.2 0.3\n";

struct Reading {
    std::size_t faces = 0;
    std::size_t materials = 0;
    Box box;
};

// assimp's reading, no post-processing: faces, materials and the box of every mesh placed by its
// node chain, in metres (the file's unit scale factor is in centimetres).
Reading assimpReading(const std::string& bytes) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    Reading r;
    if (scene == nullptr)
        return r;
    double unit = 1.0;
    if (scene->mMetaData != nullptr)
        scene->mMetaData->Get("UnitScaleFactor", unit);
    const double scale = unit / 100.0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        r.faces += scene->mMeshes[i]->mNumFaces;
    r.materials = scene->mNumMaterials;
    std::function<void(const aiNode*, const aiMatrix4x4&)> walk = [&](const aiNode* n, const aiMatrix4x4& parent) {
        const aiMatrix4x4 global = parent * n->mTransformation;
        for (unsigned m = 0; m < n->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[n->mMeshes[m]];
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D p = global * mesh->mVertices[v];
                r.box.add(p.x * scale, p.y * scale, p.z * scale);
            }
        }
        for (unsigned c = 0; c < n->mNumChildren; ++c)
            walk(n->mChildren[c], global);
    };
    walk(scene->mRootNode, aiMatrix4x4());
    return r;
}

std::string exported(const aiScene* scene, const char* format) {
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, format);
    EXPECT_NE(blob, nullptr) << format << ": " << exporter.GetErrorString();
    return blob != nullptr ? std::string(static_cast<const char*>(blob->data), blob->size) : std::string();
}

std::size_t distinctMaterials(const gnrx::Geometry& g) {
    std::set<std::wstring> names;
    for (const auto& mesh : g.getMeshes())
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f)
            names.insert(mesh->getMaterials().at(mesh->getFaceMaterialIndex(f))->name());
    return names.size();
}

// The URI of the first diffuse texture of any mesh that has one, empty when none.
std::wstring diffuseURI(const gnrx::Geometry& g) {
    for (const auto& mesh : g.getMeshes())
        for (const auto& material : mesh->getMaterials())
            for (const auto& texture : material->diffuseMap())
                if (texture != nullptr && texture->getURI() != nullptr && !texture->getURI()->getText().empty())
                    return texture->getURI()->getText();
    return L"";
}

TEST(FBXDecoderAssimp, AssimpExportsDecodeWithAssimpsCountsAndBox) {
    ensureWorld();
    gnrtest::TempDir source;
    writeBytes(source / "model.obj", OBJ);
    writeBytes(source / "model.mtl", MTL);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile((source / "model.obj").string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const std::string png = readBytes(fixture("box texture.png"));

    // assimp cannot read its own binary files (they lack NULL records): its reading of the text
    // file from the same scene gives the counts for both.
    const std::string text = exported(scene, "fbxa");
    const Reading theirs = assimpReading(text);
    ASSERT_EQ(theirs.faces, 3u);
    for (const char* format : {"fbx", "fbxa"}) {
        SCOPED_TRACE(format);
        const std::string bytes = std::string(format) == "fbxa" ? text : exported(scene, format);
        gnrtest::TempDir dir;
        writeBytes(dir / "model.fbx", bytes);
        writeBytes(dir / "tex" / "brick.png", png);
        const std::wstring key = fileURIOf(dir / "model.fbx")->getText();
        const Decoded d = decode(bytes, key);
        ASSERT_NE(d.geometry, nullptr);
        EXPECT_EQ(faceCount(*d.geometry), theirs.faces);
        EXPECT_EQ(distinctMaterials(*d.geometry), theirs.materials);
        const Box ours = boxOf(*d.geometry);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ours.min[i], theirs.box.min[i], 1e-6) << i;
            EXPECT_NEAR(ours.max[i], theirs.box.max[i], 1e-6) << i;
        }
        // The texture, stored as "tex/brick.png" without content, resolves from tex/ beside it.
        EXPECT_EQ(diffuseURI(*d.geometry), fileURIOf(dir / "tex" / "brick.png")->getText());

        // With the image beside the file instead: the bare-name fallback.
        gnrtest::TempDir flat;
        writeBytes(flat / "model.fbx", bytes);
        writeBytes(flat / "brick.png", png);
        const Decoded f = decode(bytes, fileURIOf(flat / "model.fbx")->getText());
        EXPECT_EQ(diffuseURI(*f.geometry), fileURIOf(flat / "brick.png")->getText());
    }
}

TEST(FBXDecoderAssimp, RelativeMediumOfAnAssimpReexportResolves) {
    ensureWorld();
    Assimp::Importer importer;
    const std::string blender = readBytes(fixture("box_metres.fbx"));
    const aiScene* scene = importer.ReadFileFromMemory(blender.data(), blender.size(), 0, "fbx");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const std::string bytes = exported(scene, "fbx");
    gnrtest::TempDir dir;
    const fs::path file = dir / "again.fbx";
    writeBytes(file, bytes);

    const FBXResolveMapProvider provider;
    codecstest::Owned<const gnr::ResolveMap> listing(provider.createResolveMap(fileURIOf(file)));
    ASSERT_NE(listing.get(), nullptr);
    const auto entries = entriesOf(listing.get());
    ASSERT_EQ(entries.size(), 1u);
    const auto& [name, value] = *entries.begin();
    EXPECT_FALSE(name.starts_with(L"/")) << util::toUTF8FromUTF16(name);
    EXPECT_EQ(served(gnrx::URI::create(value)), readBytes(fixture("box texture.png")));

    // Through a resolve map of the file: the decoder's texture is the embedded medium.
    const auto map = mapOf(L"again.fbx", file);
    ASSERT_NE(map.get(), nullptr);
    const Decoded d = decode(bytes, L"again.fbx", dynamic_cast<const gnrx::ResolveMap*>(map.get()));
    ASSERT_NE(d.geometry, nullptr);
    EXPECT_TRUE(diffuseURI(*d.geometry).starts_with(L"fbx:")) << util::toUTF8FromUTF16(diffuseURI(*d.geometry));
    const auto extents = boxOf(*d.geometry).extents();
    EXPECT_NEAR(extents[0], 1.0, 1e-5);
    EXPECT_NEAR(extents[1], 3.0, 1e-5);
    EXPECT_NEAR(extents[2], 2.0, 1e-5);
}

} // namespace
