/*
 * Reduces two readers' results to sorted lists of Face so that they can be compared index by
 * index. facesOf flattens a decoded gnrx::Geometry, while assimpFaces loads a file and lets
 * walkAssimp apply the node transforms. Both pass each face through canonical and then sort with
 * faceLess, and expectSameFaces relies on those two steps having been done on either side.
 */
#pragma once

// World-space faces with their material name and diffuse colour, from a decoded geometry and from
// assimp's importer (no post-processing, node tree walked), and their comparison as multisets.

#include "ColladaDecodeSupport.h"

#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace colladadecodetest {

namespace fs = std::filesystem;

struct Face {
    std::string material;
    std::array<double, 3> diffuse{};
    std::vector<std::array<double, 3>> corners; // rotated to start at the smallest corner
};

// A polygon may start at any of its corners, so two readers can list the same face differently.
// Rotating keeps the winding: (1,0,0) (0,0,0) (0,1,0) becomes (0,0,0) (0,1,0) (1,0,0), while a
// reversed face still differs.
inline void canonical(Face& face) {
    if (face.corners.empty())
        return;
    const auto smallest = std::min_element(face.corners.begin(), face.corners.end());
    std::rotate(face.corners.begin(), smallest, face.corners.end());
}

// Orders by material, then corner count, then corner positions. The diffuse colour takes no part,
// so a colour mismatch shows up in expectSameFaces and not as a different order.
inline bool faceLess(const Face& a, const Face& b) {
    if (a.material != b.material)
        return a.material < b.material;
    if (a.corners.size() != b.corners.size())
        return a.corners.size() < b.corners.size();
    // Rounded so that nearly equal corners sort alike.
    for (std::size_t i = 0; i < a.corners.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // x and y are the same coordinate of the two faces, in steps of 1e-4. For example
            // 0.0254 as a double and as a widened float both give 254.
            const long long x = std::llround(a.corners[i][k] * 1e4), y = std::llround(b.corners[i][k] * 1e4);
            if (x != y)
                return x < y;
        }
    // Equivalent faces must answer false both ways, as std::sort needs a strict weak ordering.
    return false;
}

inline std::vector<Face> facesOf(const gnrx::Geometry& geometry) {
    std::vector<Face> faces;
    for (const auto& mesh : geometry.getMeshes()) {
        // Flat array of three doubles per vertex: vertex index 2 reads elements 6, 7 and 8.
        const std::vector<double>& v = mesh->getVertexCoords();
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            Face face;
            const auto& material = *mesh->getMaterials().at(mesh->getFaceMaterialIndex(f));
            // Brought to UTF-8 so that it compares with the narrow names assimp gives.
            face.material = util::toUTF8FromUTF16(material.name());
            const std::vector<double>& d = material.diffuseColor();
            face.diffuse = {d.at(0), d.at(1), d.at(2)};
            const std::uint32_t* idx = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                face.corners.push_back({v[3 * idx[k]], v[3 * idx[k] + 1], v[3 * idx[k] + 2]});
            canonical(face);
            faces.push_back(std::move(face));
        }
    }
    std::sort(faces.begin(), faces.end(), faceLess);
    return faces;
}

// Goes depth first. A mesh is stored once in the scene and named by index, so one referenced by
// two nodes yields its faces twice, each time under that node's own transform.
inline void walkAssimp(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, std::vector<Face>& out) {
    const aiMatrix4x4 world = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        const aiMaterial& material = *scene.mMaterials[mesh.mMaterialIndex];
        aiString name;
        material.Get(AI_MATKEY_NAME, name);
        // White stays in place if the material has no diffuse colour.
        aiColor3D diffuse(1, 1, 1);
        material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            Face face;
            face.material = name.C_Str();
            face.diffuse = {diffuse.r, diffuse.g, diffuse.b};
            for (unsigned k = 0; k < mesh.mFaces[f].mNumIndices; ++k) {
                // Computed in single precision and then widened to double, which is why the
                // comparison needs a tolerance.
                const aiVector3D p = world * mesh.mVertices[mesh.mFaces[f].mIndices[k]];
                face.corners.push_back({p.x, p.y, p.z});
            }
            canonical(face);
            out.push_back(std::move(face));
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        walkAssimp(scene, *node.mChildren[c], world, out);
}

inline std::vector<Face> assimpFaces(const fs::path& path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.string(), 0);
    std::vector<Face> faces;
    // The function returns a value, so a fatal ASSERT cannot be used here; the failure is recorded
    // and an empty list returned.
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    if (scene == nullptr)
        return faces;
    // The importer owns the scene and frees it on return; the faces are copies and outlive it. The
    // walk starts from the identity matrix.
    walkAssimp(*scene, *scene->mRootNode, aiMatrix4x4(), faces);
    std::sort(faces.begin(), faces.end(), faceLess);
    return faces;
}

// Same faces, corners within 1e-6 (world space); `withDiffuse` compares the colours too (within
// the single precision assimp keeps them in).
inline void expectSameFaces(const std::vector<Face>& ours, const std::vector<Face>& theirs, bool withDiffuse = true) {
    // Fatal because the loop indexes both lists with the positions of the first. It leaves this
    // function only; the calling test goes on.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE("face " + std::to_string(i) + " " + ours[i].material);
        EXPECT_EQ(ours[i].material, theirs[i].material);
        if (withDiffuse) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ours[i].diffuse[k], theirs[i].diffuse[k], 1e-6);
        }
        ASSERT_EQ(ours[i].corners.size(), theirs[i].corners.size());
        for (std::size_t c = 0; c < ours[i].corners.size(); ++c)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ours[i].corners[c][k], theirs[i].corners[c][k], 1e-6) << "corner " << c;
    }
}

} // namespace colladadecodetest
