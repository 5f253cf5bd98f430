/*
 * Builds a util::Mesh from flat arrays; both public overloads forward to build(), the shorter one
 * without texture data or materials. Vertices and faces are filled first, then normals, holes and
 * materials are set. Dropping the short faces comes last, because hole table and start faces count
 * faces as the caller supplied them.
 */
#include "MeshArrays.h"

#include "util/Mesh.h"
#include "util/Shader.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

namespace toolbox {

namespace {

std::unique_ptr<util::Mesh> build(const char* name, std::int32_t vertexFloats, const float* vertices,
                                  const std::uint32_t* indices, std::int32_t uvFloats, const float* uvs,
                                  const std::uint32_t* uvIndices, std::int32_t faceCount, const std::int32_t* counts,
                                  const std::uint32_t* holes, std::int32_t holeCount,
                                  const std::vector<util::Material>* materials,
                                  const std::vector<std::uint32_t>* startFaces, std::string* message) {
    auto mesh =
        std::make_unique<util::Mesh>(name != nullptr ? name : "", util::Material(util::Shader::getEmptyShader()));
    // The sign is tested before the cast, which would turn a negative count into a huge size. 10
    // floats give 3 vertices.
    const std::size_t vertexCount = vertexFloats > 0 ? std::size_t(vertexFloats) / 3 : 0;
    mesh->vertices.reserve(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i)
        mesh->vertices.push_back({vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]});
    const bool withUVs = uvs != nullptr;
    if (withUVs) {
        const std::size_t pairs = uvFloats > 0 ? std::size_t(uvFloats) / 2 : 0;
        mesh->uvSets[0].reserve(pairs);
        for (std::size_t i = 0; i < pairs; ++i)
            mesh->uvSets[0].push_back({uvs[2 * i], uvs[2 * i + 1]});
    }

    const std::size_t faces = faceCount > 0 ? std::size_t(faceCount) : 0;
    // A slot is made for short faces too, so face f keeps matching counts[f] until the clean-up at
    // the end.
    mesh->faces.resize(faces);
    std::size_t next = 0;
    std::size_t illegal = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        // A negative count is taken as 0: it uses up no indices but still counts as an illegal
        // face.
        const std::size_t n = counts[f] > 0 ? std::size_t(counts[f]) : 0;
        if (n >= 3) {
            util::Mesh::Polygon& face = mesh->faces[f];
            face.indices.assign(indices + next, indices + next + n);
            if (withUVs)
                face.uvIndices[0].assign(uvIndices + next, uvIndices + next + n);
        } else {
            ++illegal;
        }
        // Skipped faces advance the offset as well, which keeps both index streams aligned. With
        // counts 3, 2, 4 the first face takes indices 0 to 2, the second passes over 3 and 4, and
        // the third takes 5 to 8.
        next += n;
    }
    util::mesh::updateFaceNormals(*mesh);
    // Needs the full face count, so it has to run before removeEmptyFaces changes the numbering.
    if (holes != nullptr && holeCount > 0)
        util::readHoleTable(holes, std::size_t(holeCount), faces, mesh->holes);
    if (materials != nullptr && !materials->empty()) {
        mesh->material = materials->front();
        // A single material needs no ranges. With several and no start faces, every range is given
        // start 0.
        if (materials->size() > 1) {
            mesh->faceMaterials = *materials;
            mesh->faceMaterialStarts =
                startFaces != nullptr ? *startFaces : std::vector<std::uint32_t>(materials->size(), 0);
        }
    }
    // Input without short faces skips this block, so its unused vertices stay and message is not
    // touched.
    if (illegal > 0) {
        util::mesh::removeEmptyFaces(*mesh);
        util::mesh::removeUnusedVertices(*mesh);
        if (message != nullptr)
            *message = "Constructing Mesh from array : " + std::to_string(illegal) +
                       " illegal faces (<3 vertices) were ignored.";
    }
    return mesh;
}

} // namespace

std::unique_ptr<util::Mesh> meshFromArrays(const char* name, std::int32_t vertexFloats, const float* vertices,
                                           const std::uint32_t* indices, std::int32_t faceCount,
                                           const std::int32_t* counts, const std::uint32_t* holes,
                                           std::int32_t holeCount, std::string* message) {
    // The null UV and material pointers switch those steps off, leaving the empty shader's
    // material in place.
    return build(name, vertexFloats, vertices, indices, 0, nullptr, nullptr, faceCount, counts, holes, holeCount,
                 nullptr, nullptr, message);
}

std::unique_ptr<util::Mesh> meshFromArrays(const char* name, std::int32_t vertexFloats, const float* vertices,
                                           const std::uint32_t* indices, std::int32_t uvFloats, const float* uvs,
                                           const std::uint32_t* uvIndices, std::int32_t faceCount,
                                           const std::int32_t* counts, const std::uint32_t* holes,
                                           std::int32_t holeCount, const std::vector<util::Material>* materials,
                                           const std::vector<std::uint32_t>* startFaces, std::string* message) {
    return build(name, vertexFloats, vertices, indices, uvFloats, uvs, uvIndices, faceCount, counts, holes, holeCount,
                 materials, startFaces, message);
}

} // namespace toolbox
