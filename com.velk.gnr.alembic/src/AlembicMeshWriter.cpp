/*
 * Flattens a group of meshes into the float and index arrays of one poly mesh or points sample and
 * hands them to the archive object. The poly mesh path goes over the group twice: the first pass
 * counts elements and finds the UV sets in use, the second fills the arrays in the same mesh
 * order. Both passes judge UV coordinates with hasUVs, so the sets marked in the first are the
 * ones filled in the second. The bounds are gathered from the meshes' own boxes, not from the
 * written positions.
 */
#include "AlembicMeshWriter.h"

#include "gnrx/BoundingBox.h"

#include <cstddef>

namespace alembic {

namespace {

// Both vectors must hold at least three values; the minimum corner comes first in the result, then
// the maximum.
abcw::Box boxOf(const gnrx::BoundingBox& box) {
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    return {min[0], min[1], min[2], max[0], max[1], max[2]};
}

void appendFloats(std::vector<float>& out, const double* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<float>(values[i]));
}

// True when the face has a coordinate for each of its corners in the mesh's set.
bool hasUVs(const gnrx::Mesh& mesh, std::uint32_t face, std::uint32_t set, std::uint32_t corners) {
    // The range test stands first, so a mesh is not asked about a set it lacks. Without the
    // corners test a face with no corners would pass as 0 >= 0 and mark a set that then gets no
    // elements.
    return set < mesh.getUVSetsCount() && corners != 0 && mesh.getFaceUVCount(face, set) >= corners;
}

} // namespace

std::string uvSetName(std::uint32_t index) {
    return index == 0 ? std::string("uv") : "uv" + std::to_string(index);
}

std::set<std::uint32_t> writePolyMeshSample(abcw::PolyMesh& mesh, const MeshList& meshes) {
    PolyMeshArrays arrays;
    return writePolyMeshSample(mesh, meshes, arrays);
}

std::set<std::uint32_t> writePolyMeshSample(abcw::PolyMesh& mesh, const MeshList& meshes, PolyMeshArrays& arrays) {
    // First pass: sizes, and which sets hold a coordinate anywhere in the group.
    std::size_t corners = 0;
    std::size_t faces = 0;
    std::size_t vertices = 0;
    // Indexed by UV set over the whole group and grown to the largest set count: meshes with 1 and
    // 3 sets give three flags.
    std::vector<bool> used;
    for (const auto& m : meshes) {
        const std::size_t faceCount = m->getFaceCount();
        faces += faceCount;
        vertices += m->getVertexCoords().size() / 3;
        const std::uint32_t sets = static_cast<std::uint32_t>(m->getUVSetsCount());
        if (used.size() < sets)
            used.resize(sets, false);
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t n = m->getFaceVertexCount(f);
            corners += n;
            for (std::uint32_t s = 0; s < sets; ++s)
                if (!used[s] && hasUVs(*m, f, s, n))
                    used[s] = true;
        }
    }
    const std::uint32_t setCount = static_cast<std::uint32_t>(used.size());

    std::vector<float>& positions = arrays.positions;
    std::vector<std::int32_t>& faceIndices = arrays.faceIndices;
    std::vector<std::int32_t>& faceCounts = arrays.faceCounts;
    std::vector<float>& normals = arrays.normals;
    std::vector<std::vector<float>>& uvs = arrays.uvs;
    // Clearing drops the elements of the previous sample but keeps the capacity, which is what
    // makes passing the same arrays again worthwhile.
    positions.clear();
    faceIndices.clear();
    faceCounts.clear();
    normals.clear();
    if (uvs.size() < setCount)
        uvs.resize(setCount);
    // Goes over all of uvs, not just setCount: after a group with more sets the vector is longer
    // than this group needs, as it is not shrunk here.
    for (std::vector<float>& set : uvs)
        set.clear();
    positions.reserve(vertices * 3);
    faceIndices.reserve(corners);
    faceCounts.reserve(faces);
    normals.reserve(corners * 3);
    for (std::uint32_t s = 0; s < setCount; ++s)
        if (used[s])
            uvs[s].reserve(corners * 2);

    // Second pass: the arrays, corners reversed per face.
    gnrx::BoundingBox bounds;
    // Vertices written by the earlier meshes. After a first mesh of 4 vertices, a triangle 0, 1, 2
    // of the second is written as 6, 5, 4.
    std::int64_t offset = 0;
    for (const auto& m : meshes) {
        bounds.add(m->getBoundingBox());
        const std::vector<double>& coords = m->getVertexCoords();
        appendFloats(positions, coords.data(), coords.size());
        const std::vector<double>& normalCoords = m->getVertexNormalsCoords();
        const std::uint32_t faceCount = static_cast<std::uint32_t>(m->getFaceCount());
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t n = m->getFaceVertexCount(f);
            faceCounts.push_back(static_cast<std::int32_t>(n));
            const std::uint32_t* vertexIndices = m->getFaceVertexIndices(f);
            // All or nothing per face: with fewer normals than corners, the whole face gets zero
            // normals, so the array keeps three floats per corner.
            const bool withNormals = m->getFaceVertexNormalCount(f) >= n;
            const std::uint32_t* normalIndices = withNormals ? m->getFaceVertexNormalIndices(f) : nullptr;
            // The test decrements k after comparing it, so the unsigned index runs from n - 1 down
            // to 0 and a face with n = 0 is skipped.
            for (std::uint32_t k = n; k-- > 0;) {
                faceIndices.push_back(static_cast<std::int32_t>(vertexIndices[k] + offset));
                if (normalIndices != nullptr)
                    appendFloats(normals, normalCoords.data() + std::size_t(normalIndices[k]) * 3, 3);
                else
                    normals.insert(normals.end(), {0.0f, 0.0f, 0.0f});
            }
            for (std::uint32_t s = 0; s < setCount; ++s) {
                if (!used[s])
                    continue;
                std::vector<float>& out = uvs[s];
                // Zeros fill the gap because values are matched to corners by position; leaving
                // them out would shift the coordinates of all later faces.
                if (!hasUVs(*m, f, s, n)) {
                    out.insert(out.end(), std::size_t(n) * 2, 0.0f);
                    continue;
                }
                const std::vector<double>& uvCoords = m->getUVCoords(s);
                const std::uint32_t* uvIndices = m->getFaceUVIndices(f, s);
                for (std::uint32_t k = n; k-- > 0;)
                    appendFloats(out, uvCoords.data() + std::size_t(uvIndices[k]) * 2, 2);
            }
        }
        offset += static_cast<std::int64_t>(coords.size() / 3);
    }

    std::set<std::uint32_t> written;
    abcw::PolyMeshSample sample;
    sample.selfBounds = boxOf(bounds);
    sample.positions = positions;
    sample.faceIndices = faceIndices;
    sample.faceCounts = faceCounts;
    sample.normals = normals;
    // Set 0 stays empty when no face in the group uses it; the result may then hold higher sets
    // without 0.
    if (setCount > 0 && !uvs[0].empty()) {
        sample.uvs = uvs[0];
        written.insert(0);
    }
    // The sample's properties first: the parameters' compound follows them.
    mesh.set(sample);
    for (std::uint32_t s = 1; s < setCount; ++s) {
        if (uvs[s].empty())
            continue;
        abcw::addGeomParam(mesh.arbGeomParams(), uvSetName(s), uvs[s], 2, "vector", abcw::GeoScope::FACE_VARYING);
        written.insert(s);
    }
    return written;
}

void writePointsSample(abcw::Points& points, const MeshList& meshes) {
    gnrx::BoundingBox bounds;
    std::vector<float> positions;
    std::vector<std::uint64_t> ids;
    for (const auto& m : meshes) {
        bounds.add(m->getBoundingBox());
        const std::vector<double>& coords = m->getVertexCoords();
        const std::uint32_t faceCount = static_cast<std::uint32_t>(m->getFaceCount());
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            if (m->getFaceVertexCount(f) == 0)
                continue; // a face without vertices has no point
            const std::uint32_t first = m->getFaceVertexIndices(f)[0];
            appendFloats(positions, coords.data() + std::size_t(first) * 3, 3);
            // The id is the number of points before this one, so faces with 3, 0 and 4 vertices
            // give the ids 0 and 1.
            ids.push_back(ids.size());
        }
    }
    points.set(boxOf(bounds), positions, ids);
}

} // namespace alembic
