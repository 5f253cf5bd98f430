/*
 * Runs mesh cleanup passes on flat array records. Each public pass hands its record to clean,
 * which checks it and builds a util::Mesh through toUtilMesh, lets one pass change that mesh, and
 * flattens it again through fromUtilMesh. The input record is left unchanged; the result is a new
 * heap record that the caller gives back to freeMeshData. A null result means either that the
 * record was refused or that no vertices or no faces were left. Messages gathered while building
 * the mesh travel into the result's mLog.
 */
#include "MeshArrays.h"

#include "toolbox/Toolbox.h"

#include "util/FaceView.h"
#include "util/Material.h"
#include "util/Mesh.h"
#include "util/Shader.h"
#include "util/SimpleTexture.h"
#include "util/base/StringConversion.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/HoleRepair.h"
#include "util/mesh/MergeFaces.h"
#include "util/mesh/OrientFaces.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"

#include <cstring>
#include <functional>

namespace toolbox {

namespace {

using MeshData = Cleanup::MeshData;

const wchar_t* const SHADER_NAME = L"cleanupShader";
// Both toUtilMesh, which stores a texture under this key, and textureName, which looks it up, use
// this constant, so names survive the round trip only while the two agree.
const wchar_t* const TEXTURE_KEY = L"texture";

// Whether the record can be read without leaving its arrays: counts not negative, arrays present
// where counts ask for them, corner counts within the index arrays, every index within the
// vertices and UV pairs, texture names and start faces present for every range, start faces
// within the faces.
bool consistent(const MeshData& d) {
    // Signs are checked first because the later casts to unsigned would turn a count of -1 into a
    // huge limit that every index passes.
    const std::int32_t counts[] = {d.mVCCount,
                                   d.mIndexCount,
                                   d.mTCCount,
                                   d.mTCIndexCount,
                                   d.mCountCount,
                                   d.mTexturesCount,
                                   d.mTexturesStartFacesCount,
                                   d.mHolesCount};
    for (std::int32_t c : counts) {
        if (c < 0)
            return false;
    }
    if (d.mCountCount > 0 && d.mCounts == nullptr)
        return false;
    if (d.mHolesCount > 0 && d.mHoles == nullptr)
        return false;
    // Summed in 64 bits: two faces claiming 2147483647 corners each give 4294967294, which would
    // overflow a 32-bit signed sum and could slip under mIndexCount.
    std::uint64_t corners = 0;
    for (std::int32_t f = 0; f < d.mCountCount; ++f) {
        if (d.mCounts[f] < 0)
            return false;
        corners += std::uint64_t(d.mCounts[f]);
    }
    // Fewer corners than indices is accepted; the surplus at the end of mIndices is not checked
    // here.
    if (corners > std::uint64_t(d.mIndexCount) || (corners > 0 && d.mIndices == nullptr))
        return false;
    // mVCCount counts floats, three to a vertex: 12 floats make 4 vertices, so index 3 passes and
    // index 4 is refused.
    const std::uint64_t vertexCount = std::uint64_t(d.mVCCount) / 3;
    for (std::uint64_t i = 0; i < corners; ++i) {
        if (d.mIndices[i] >= vertexCount)
            return false;
    }
    if (d.mTexCoords == nullptr)
        return true; // UV indices, names and start faces are not read
    // UV indices run parallel to mIndices, one per corner, so the same corner total must fit in
    // them too.
    if (corners > std::uint64_t(d.mTCIndexCount) || (corners > 0 && d.mTCIndices == nullptr))
        return false;
    // mTCCount also counts floats, two to a pair: 8 floats allow UV indices 0 to 3.
    const std::uint64_t pairs = std::uint64_t(d.mTCCount) / 2;
    for (std::uint64_t i = 0; i < corners; ++i) {
        if (d.mTCIndices[i] >= pairs)
            return false;
    }
    if (d.mTexturesCount > 0 && d.mTextures == nullptr)
        return false;
    // Start faces are optional. When the array is null, toUtilMesh starts every range at face 0.
    if (d.mTexturesCount > 0 && d.mTexturesStartFaces != nullptr) {
        if (d.mTexturesStartFacesCount < d.mTexturesCount)
            return false;
        for (std::int32_t i = 0; i < d.mTexturesCount; ++i) {
            // With 6 faces the highest start accepted is 5; with no faces every start is refused.
            if (d.mTexturesStartFaces[i] >= std::uint32_t(d.mCountCount))
                return false;
        }
    }
    return true;
}

// The copy includes the terminating zero and comes from new[], because freeMeshData releases it
// with delete[].
char* copyString(const std::string& s) {
    auto* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// An empty vector still yields a non-null pointer from new T[0], which delete[] must release like
// any other; callers that want null for "nothing" test for empty first.
template <class T> T* copyArray(const std::vector<T>& v) {
    auto* out = new T[v.size()];
    std::copy(v.begin(), v.end(), out);
    return out;
}

// The name of the texture the material holds for its shader's key "texture", as a new UTF-8
// string; null when the shader lacks the key, the key holds no texture or its name is empty.
char* textureName(const util::Material& material) {
    const util::Shader& shader = material.getShader();
    if (!shader.hasKey(TEXTURE_KEY))
        return nullptr;
    const std::shared_ptr<const util::Texture> texture = material.getTexture(shader.getKey(TEXTURE_KEY), 0);
    if (!texture || texture->getName().empty())
        return nullptr;
    return copyString(util::toUTF8FromUTF16(texture->getName()));
}

// The common frame: the record as a mesh, one pass, the mesh as a new record.
MeshData* clean(const MeshData& data, const std::function<void(util::Mesh&)>& pass) {
    // One message serves both conversions. When the record is refused it is dropped with the null
    // return, so the caller gets no log in that case.
    std::string message;
    std::unique_ptr<util::Mesh> mesh = Cleanup::toUtilMesh(data, message);
    if (!mesh)
        return nullptr;
    // The pass finishes before clean returns, which is why the callers' lambdas can capture their
    // parameters by reference.
    pass(*mesh);
    return Cleanup::fromUtilMesh(*mesh, message);
}

} // namespace

} // namespace toolbox

using toolbox::clean;

// Assignment leaves the target as it was and reads nothing from its argument; the move form below
// does the same.
Cleanup& Cleanup::operator=(const Cleanup&) {
    return *this;
}

Cleanup& Cleanup::operator=(Cleanup&&) noexcept {
    return *this;
}

Cleanup::MeshData* Cleanup::mergeVertices(float tolerance, const MeshData& data) {
    return clean(data, [&](util::Mesh& mesh) { util::mesh::mergeVertices(mesh, tolerance); });
}

Cleanup::MeshData* Cleanup::removeVerticesColinear(float angle, bool keepTextureMapping, const MeshData& data) {
    return clean(data, [&](util::Mesh& mesh) {
        util::mesh::removeStraightVertices(mesh, angle, keepTextureMapping, nullptr, false);
    });
}

Cleanup::MeshData* Cleanup::removeEdgesCoplanar(float angle, bool compareAttributes, const MeshData& data) {
    return clean(
        data, [&](util::Mesh& mesh) { util::mesh::mergeFaces(mesh, angle, compareAttributes, false, nullptr, false); });
}

Cleanup::MeshData* Cleanup::removeFacesDouble(bool compareAttributes, const MeshData& data) {
    return clean(data,
                 [&](util::Mesh& mesh) { util::mesh::removeDuplicateFaces(mesh, 2, compareAttributes, nullptr); });
}

Cleanup::MeshData* Cleanup::removeFacesZero(float area, const MeshData& data) {
    return clean(data, [&](util::Mesh& mesh) {
        util::mesh::removeFacesBelowArea(mesh, area, false);
        util::mesh::removeEmptyFaces(mesh);
        // Runs last, since dropping faces can leave vertices that no face refers to any more.
        util::mesh::removeUnusedVertices(mesh);
    });
}

Cleanup::MeshData* Cleanup::removeEdgesZero(float length, const MeshData& data) {
    return clean(data, [&](util::Mesh& mesh) {
        // The vertex pass depends on the collapse reporting a non-zero result; otherwise vertices
        // that were already unused on input stay in the mesh.
        if (util::mesh::collapseShortEdgesPerFace(mesh, length) != 0)
            util::mesh::removeUnusedVertices(mesh);
    });
}

Cleanup::MeshData* Cleanup::conformNormals(const MeshData& data) {
    return clean(data, [](util::Mesh& mesh) { util::mesh::orientFaces(mesh, util::Matrixf::identity()); });
}

// Accepts null. Every array must come from new[], and mTexturesCount must still match mTextures,
// since it decides how many names are released.
void Cleanup::freeMeshData(MeshData* data) {
    if (data == nullptr)
        return;
    delete[] data->mName;
    delete[] data->mVertexCoords;
    delete[] data->mIndices;
    delete[] data->mTexCoords;
    delete[] data->mTCIndices;
    delete[] data->mCounts;
    if (data->mTextures != nullptr) {
        // Null names need no test, as delete[] ignores null.
        for (std::int32_t i = 0; i < data->mTexturesCount; ++i)
            delete[] data->mTextures[i];
    }
    delete[] data->mTextures;
    delete[] data->mTexturesStartFaces;
    delete[] data->mHoles;
    delete[] data->mLog;
    delete data;
}

std::unique_ptr<util::Mesh> Cleanup::toUtilMesh(const MeshData& d, std::string& message) {
    // Without vertices there is no mesh to build. This test runs before any array is read, and the
    // array constructions below rely on the ranges consistent has checked.
    if (d.mVCCount == 0 || d.mVertexCoords == nullptr || !toolbox::consistent(d))
        return nullptr;
    std::unique_ptr<util::Mesh> mesh;
    // Three cases: without UVs textures are ignored; with UVs but no textures no materials are
    // passed; with both, each texture becomes a material with its start face.
    if (d.mTexCoords == nullptr) {
        mesh = toolbox::meshFromArrays(d.mName, d.mVCCount, d.mVertexCoords, d.mIndices, d.mCountCount, d.mCounts,
                                       d.mHoles, d.mHolesCount, &message);
    } else if (d.mTexturesCount < 1) {
        mesh = toolbox::meshFromArrays(d.mName, d.mVCCount, d.mVertexCoords, d.mIndices, d.mTCCount, d.mTexCoords,
                                       d.mTCIndices, d.mCountCount, d.mCounts, d.mHoles, d.mHolesCount, nullptr,
                                       nullptr, &message);
    } else {
        // From an empty key set: the default shader carries the built-in keys once the runtime
        // is initialised.
        util::Shader shader = util::Shader::intern(util::detail::ShaderContainer(toolbox::SHADER_NAME));
        const std::uint64_t key = shader.addKey(toolbox::TEXTURE_KEY, util::SKT_TEXTURE, 1);
        std::vector<util::Material> materials;
        std::vector<std::uint32_t> starts;
        for (std::int32_t i = 0; i < d.mTexturesCount; ++i) {
            starts.push_back(d.mTexturesStartFaces != nullptr ? d.mTexturesStartFaces[i] : 0);
            if (d.mTextures[i] == nullptr) {
                // A null name still adds a material, so that material i stays paired with start i.
                // Skipping it would shift the later textures onto the wrong faces.
                materials.emplace_back(util::Shader::getEmptyShader());
                continue;
            }
            util::Material material(shader);
            // One pixel of 4 bytes fills the 1 by 1 texture exactly, and make_unique zeroes it.
            // Only the name matters here: textureName reads it back when the result is written.
            auto pixels = std::make_unique<std::uint8_t[]>(4);
            const auto texture = std::make_shared<util::SimpleTexture>(util::toUTF16FromUTF8(d.mTextures[i]), 1, 1, 4,
                                                                       std::move(pixels));
            material.setValue(key, 0, texture, L"");
            materials.push_back(std::move(material));
        }
        mesh = toolbox::meshFromArrays(d.mName, d.mVCCount, d.mVertexCoords, d.mIndices, d.mTCCount, d.mTexCoords,
                                       d.mTCIndices, d.mCountCount, d.mCounts, d.mHoles, d.mHolesCount, &materials,
                                       &starts, &message);
    }
    // Applied in all three cases, so every pass receives the mesh after hole repair.
    util::mesh::repairHoles(*mesh, util::mesh::HoleRepairParams{});
    return mesh;
}

Cleanup::MeshData* Cleanup::fromUtilMesh(const util::Mesh& mesh, const std::string& message) {
    // A pass that removes the last face therefore ends in null rather than an empty record.
    if (mesh.vertices.empty() || mesh.faces.empty())
        return nullptr;
    auto* d = new MeshData{};
    // A pointer is stored in the record only once its copy has succeeded, so the catch block can
    // release a half-filled record through freeMeshData.
    try {
        if (!mesh.name.empty())
            d->mName = toolbox::copyString(mesh.name);
        const bool withUVs = !mesh.uvSets[0].empty();
        std::vector<std::uint32_t> indices, uvIndices;
        std::vector<std::int32_t> counts;
        for (const util::Mesh::Polygon& face : mesh.faces) {
            // A quad followed by a triangle gives counts {4, 3} and 7 entries in indices; a reader
            // finds each face by adding up the counts before it.
            counts.push_back(std::int32_t(face.indices.size()));
            indices.insert(indices.end(), face.indices.begin(), face.indices.end());
            if (withUVs) {
                const std::span<const std::uint32_t> uv = util::FaceView(face).uvIndices(0);
                // Corners without a UV index get 0, which keeps uvIndices as long as indices, as
                // consistent demands when the record is passed in again.
                for (std::size_t k = 0; k < face.indices.size(); ++k)
                    uvIndices.push_back(k < uv.size() ? uv[k] : 0);
            }
        }
        std::vector<float> coords;
        coords.reserve(3 * mesh.vertices.size());
        for (const auto& v : mesh.vertices)
            coords.insert(coords.end(), {v.x, v.y, v.z});
        d->mVertexCoords = toolbox::copyArray(coords);
        // The number of floats, not vertices: 4 vertices give 12.
        d->mVCCount = std::int32_t(coords.size());
        if (withUVs) {
            std::vector<float> uvs;
            for (const auto& uv : mesh.uvSets[0])
                uvs.insert(uvs.end(), {uv.x, uv.y});
            d->mTexCoords = toolbox::copyArray(uvs);
            d->mTCCount = std::int32_t(uvs.size());
            if (!uvIndices.empty()) {
                d->mTCIndices = toolbox::copyArray(uvIndices);
                d->mTCIndexCount = std::int32_t(uvIndices.size());
            }
        }
        d->mIndices = toolbox::copyArray(indices);
        d->mIndexCount = std::int32_t(indices.size());
        d->mCounts = toolbox::copyArray(counts);
        d->mCountCount = std::int32_t(counts.size());
        if (!mesh.holes.empty()) {
            d->mHoles = toolbox::copyArray(mesh.holes);
            d->mHolesCount = std::int32_t(mesh.holes.size());
        }
        if (!mesh.faceMaterials.empty() && withUVs) {
            const std::size_t n = mesh.faceMaterials.size();
            // The parentheses null every entry, and the count is set before the names are filled
            // in, so a failure midway frees the finished names and skips the rest.
            d->mTextures = new char*[n]();
            d->mTexturesCount = std::int32_t(n);
            for (std::size_t i = 0; i < n; ++i)
                d->mTextures[i] = toolbox::textureName(mesh.faceMaterials[i]);
            // Materials beyond the known starts begin at face 0, and starts beyond the materials
            // are dropped: 3 materials with starts {0, 4} give {0, 4, 0}.
            std::vector<std::uint32_t> starts(n, 0);
            for (std::size_t i = 0; i < n && i < mesh.faceMaterialStarts.size(); ++i)
                starts[i] = mesh.faceMaterialStarts[i];
            d->mTexturesStartFaces = toolbox::copyArray(starts);
            d->mTexturesStartFacesCount = std::int32_t(n);
        } else {
            // A single entry names the mesh's own material and may be null although the count is
            // 1. No start faces are written, which toUtilMesh reads as a start at face 0.
            d->mTextures = new char*[1]();
            d->mTexturesCount = 1;
            d->mTextures[0] = toolbox::textureName(mesh.material);
        }
        if (!message.empty())
            d->mLog = toolbox::copyString(message);
    } catch (...) {
        freeMeshData(d);
        throw;
    }
    return d;
}

// Writes names as text but the other arrays only as addresses with their counts, so large meshes
// stay short in the output.
std::wostream& operator<<(std::wostream& out, const Cleanup::MeshData& d) {
    out << L"MeshData, " << L"\n";
    out << L"mName: ";
    if (d.mName != nullptr)
        out << util::toUTF16FromUTF8(d.mName);
    else
        out << L"0x0";
    out << L"\n";
    out << L"mVertexCoords: " << static_cast<const void*>(d.mVertexCoords) << L"\n";
    out << L"mVCCount: " << d.mVCCount << L"\n";
    out << L"mIndices: " << static_cast<const void*>(d.mIndices) << L"\n";
    out << L"mIndexCount: " << d.mIndexCount << L"\n";
    out << L"mTexCoords: " << static_cast<const void*>(d.mTexCoords) << L"\n";
    out << L"mTCCount: " << d.mTCCount << L"\n";
    out << L"mTCIndices: " << static_cast<const void*>(d.mTCIndices) << L"\n";
    out << L"mTCIndexCount: " << d.mTCIndexCount << L"\n";
    out << L"mCounts: " << static_cast<const void*>(d.mCounts) << L"\n";
    out << L"mCountCount: " << d.mCountCount << L"\n";
    out << L"mTextures: " << static_cast<const void*>(d.mTextures) << L" [ ";
    if (d.mTextures != nullptr) {
        // Trusts mTexturesCount to match the array, because consistent is not consulted here; null
        // names are written as 0x0 instead of being converted.
        for (std::int32_t i = 0; i < d.mTexturesCount; ++i) {
            if (d.mTextures[i] != nullptr)
                out << util::toUTF16FromUTF8(d.mTextures[i]) << L", ";
            else
                out << L"0x0, ";
        }
    }
    out << L" ] " << L"\n";
    out << L"mTexturesCount: " << d.mTexturesCount << L"\n";
    out << L"mTexturesStartFaces: " << static_cast<const void*>(d.mTexturesStartFaces) << L"\n";
    out << L"mTexturesStartFacesCount: " << d.mTexturesStartFacesCount << L"\n";
    out << L"mHoles: " << static_cast<const void*>(d.mHoles) << L"\n";
    out << L"\n";
    out << L"mHolesCount: " << d.mHolesCount << L"\n" << std::endl;
    return out;
}
