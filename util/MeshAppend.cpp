// Mesh::append: concatenates one mesh onto another while reconciling vertex normals, UV sets,
// holes and material ranges.
#include "util/Mesh.h"
#include "util/MeshAppendUVs.h"

#include <algorithm>
#include <utility>

namespace util {

namespace {

// Joins a second mesh, or loose lists of its parts, onto the end of a mesh. The Mesh overloads of
// append deal with self-append and then, like the list overload, end in appendFrom, which does the
// work. There the old sizes are taken first, the shared arrays grow next, and the appended
// polygons are then renumbered by those sizes. The normal mode picked from which side has normals
// decides how the face loop fills normal indices. Material ranges come last, and the cache is
// reset once everything is in place.
enum class NormalMode { None, Flat, Offset };

// Primitive count that material ranges index: points if any, else faces when there are no
// edges, else edges.
std::size_t primitiveCount(const std::vector<Mesh::Polygon>& faces, const std::vector<Mesh::Polygon>& edges,
                           const std::vector<Mesh::Polygon>& points) {
    // A mesh with 12 faces and 3 edges counts as 3, and a single point would outrank both.
    if (!points.empty())
        return points.size();
    return edges.empty() ? faces.size() : edges.size();
}

} // namespace

void Mesh::append(const Mesh& other, bool mergeMaterials) {
    // Appending a mesh to itself needs a copy: the source lists would otherwise grow while they
    // are being read, and the face loop, bounded by sFaces.size(), would not end.
    if (&other == this) {
        const Mesh copy(other);
        append(copy, mergeMaterials);
        return;
    }
    append(other.vertices, other.normals, other.uvSets, other.faces, other.points, other.edges, other.holes,
           other.material, other.faceMaterials, other.faceMaterialStarts, mergeMaterials);
}

void Mesh::append(Mesh&& other, bool mergeMaterials) {
    // The cast selects the const overload, which works from a copy. Going on with the move path
    // would clear this mesh's own faces at the end.
    if (&other == this) {
        append(static_cast<const Mesh&>(other), mergeMaterials);
        return;
    }
    appendFrom(other.vertices, other.normals, other.uvSets, other.faces, other.points, other.edges, other.holes,
               other.material, other.faceMaterials, other.faceMaterialStarts, mergeMaterials, &other);
    // The polygons left here are moved-from, so their lists are emptied, and the holes go too
    // because they number faces. Vertices, normals and UV sets were only copied and stay in other.
    other.faces.clear();
    other.points.clear();
    other.edges.clear();
    other.holes.clear();
    other.resetCache();
}

void Mesh::append(const std::vector<Vector3f>& sVertices, const std::vector<Vector3f>& sNormals, const UVSets& sUVs,
                  const std::vector<Polygon>& sFaces, const std::vector<Polygon>& sPoints,
                  const std::vector<Polygon>& sEdges, const std::vector<std::uint32_t>& sHoles,
                  const Material& sMaterial, const std::vector<Material>& sFaceMaterials,
                  const std::vector<std::uint32_t>& sFaceMaterialStarts, bool mergeMaterials) {
    // A null movable makes take copy each polygon, so the caller's lists stay intact.
    appendFrom(sVertices, sNormals, sUVs, sFaces, sPoints, sEdges, sHoles, sMaterial, sFaceMaterials,
               sFaceMaterialStarts, mergeMaterials, nullptr);
}

void Mesh::appendFrom(const std::vector<Vector3f>& sVertices, const std::vector<Vector3f>& sNormals, const UVSets& sUVs,
                      const std::vector<Polygon>& sFaces, const std::vector<Polygon>& sPoints,
                      const std::vector<Polygon>& sEdges, const std::vector<std::uint32_t>& sHoles,
                      const Material& sMaterial, const std::vector<Material>& sFaceMaterials,
                      const std::vector<std::uint32_t>& sFaceMaterialStarts, bool mergeMaterials, Mesh* movable) {
    // Appends a primitive of the source to target and returns it there: moved out when the
    // source may be taken over (the lists then belong to movable, which is not const).
    const auto take = [movable](std::vector<Polygon>& target, const std::vector<Polygon>& list,
                                std::size_t j) -> Polygon& {
        if (movable != nullptr)
            return target.emplace_back(std::move(const_cast<Polygon&>(list[j])));
        return target.emplace_back(list[j]);
    };
    // All three counts must be read before anything is appended, as they are the offsets for the
    // new data. With F = 6, a hole entry 2 becomes 8, while the group end marker passes unchanged.
    const auto F = static_cast<std::uint32_t>(faces.size());
    const auto V = static_cast<std::uint32_t>(vertices.size());
    const std::size_t W = primitiveCount(faces, edges, points);

    // 1. Holes, renumbered behind this mesh's faces.
    for (const std::uint32_t entry : sHoles)
        holes.push_back(entry == HOLE_GROUP_END ? entry : entry + F);

    // 2. A UV set only the appended data has: this mesh's faces all point at one (0, 0).
    const std::array<bool, UV_SET_COUNT> hasSet = padUVSetsForAppend(*this, sUVs);

    // 3. Vertices.
    vertices.insert(vertices.end(), sVertices.begin(), sVertices.end());

    // 4. Vertex normals.
    NormalMode mode = NormalMode::None;
    // Each offset is read in its own mode only; under None the appended faces keep their normal
    // indices as they came.
    std::uint32_t normalOffset = 0;
    std::uint32_t flatBase = 0;
    if (F > 0 && !normals.empty() && sNormals.empty()) {
        mode = NormalMode::Flat;
        // One normal is added per appended face, in face order. With 8 normals already present,
        // face 2 with four corners later gets {10, 10, 10, 10}.
        flatBase = static_cast<std::uint32_t>(normals.size());
        for (const Polygon& f : sFaces)
            normals.push_back(f.normal);
    } else if (F > 0 && !normals.empty()) {
        mode = NormalMode::Offset;
        normalOffset = static_cast<std::uint32_t>(normals.size());
        normals.insert(normals.end(), sNormals.begin(), sNormals.end());
    } else if (F > 0 && !sNormals.empty()) {
        // This mesh had no normals, so each of its faces first gets its flat normal at every
        // corner. This must precede the reading of normalOffset: with 6 faces, the source normals
        // start at 6.
        for (Polygon& f : faces) {
            const auto index = static_cast<std::uint32_t>(normals.size());
            normals.push_back(f.normal);
            f.normalIndices.assign(f.indices.size(), index);
        }
        mode = NormalMode::Offset;
        normalOffset = static_cast<std::uint32_t>(normals.size());
        normals.insert(normals.end(), sNormals.begin(), sNormals.end());
    } else if (F == 0 && !sNormals.empty()) {
        // Appended behind normals this mesh's edges or points may use, never over them.
        mode = NormalMode::Offset;
        normalOffset = static_cast<std::uint32_t>(normals.size());
        normals.insert(normals.end(), sNormals.begin(), sNormals.end());
    }

    // 5. UV coordinates.
    const std::array<std::uint32_t, UV_SET_COUNT> uvOffset = appendUVCoordinates(*this, sUVs);

    // 6. Faces. Grown geometrically: a mesh built by many appends stays linear.
    if (faces.capacity() < faces.size() + sFaces.size())
        faces.reserve(std::max(faces.size() + sFaces.size(), 2 * faces.capacity()));
    // The bound comes from sFaces, whose size stays the same even when its polygons are moved out.
    for (std::size_t j = 0; j < sFaces.size(); ++j) {
        Polygon& f = take(faces, sFaces, j);
        // With V = 8, a triangle {0, 1, 2} becomes {8, 9, 10}.
        for (std::uint32_t& i : f.indices)
            i += V;
        if (mode == NormalMode::Offset) {
            for (std::uint32_t& i : f.normalIndices)
                i += normalOffset;
        } else if (mode == NormalMode::Flat) {
            f.normalIndices.assign(f.indices.size(), flatBase + static_cast<std::uint32_t>(j));
        }
        // The UV indices are read from f itself, because after a move sFaces[j] no longer holds
        // them.
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            appendFaceUVIndices(*this, k, hasSet[k], uvOffset[k], f.uvIndices[k], f.uvIndices[k], f.indices.size());
    }

    // 7. Points, then edges.
    for (const auto* source : {&sPoints, &sEdges}) {
        // Both lists share one loop, and the address of the source tells which target it feeds.
        auto& target = source == &sPoints ? points : edges;
        for (std::size_t j = 0; j < source->size(); ++j) {
            for (std::uint32_t& i : take(target, *source, j).indices)
                i += V;
        }
    }

    // 8. Material ranges.
    const bool sourceHasPrimitives = !sPoints.empty() || !sEdges.empty() || !sFaces.empty();
    // A source without primitives adds no range, since that range would cover nothing.
    if (mergeMaterials && sourceHasPrimitives) {
        const auto w = static_cast<std::uint32_t>(W);
        // With no primitives of its own, this mesh takes over the source's materials whole, and
        // the starts need no shift.
        if (W == 0) {
            material = sMaterial;
            faceMaterials = sFaceMaterials;
            faceMaterialStarts = sFaceMaterialStarts;
        } else {
            const bool hadRanges = !faceMaterials.empty();
            if (!hadRanges && sFaceMaterials.empty()) {
                // Equal materials need no ranges, as the single material covers both parts. If
                // they differ, 6 old primitives give the starts {0, 6}.
                if (!(sMaterial == material)) {
                    faceMaterials.push_back(material);
                    faceMaterialStarts.push_back(0);
                    faceMaterials.push_back(sMaterial);
                    faceMaterialStarts.push_back(w);
                }
            } else if (hadRanges && sFaceMaterials.empty()) {
                // Ranges store only a start, so the last one simply extends over the appended
                // primitives when the material matches.
                if (!(sMaterial == faceMaterials.back())) {
                    faceMaterials.push_back(sMaterial);
                    faceMaterialStarts.push_back(w);
                }
            } else {
                // Held as a copy, since the pushes below may reallocate faceMaterials and would
                // leave a reference dangling.
                const Material previous = hadRanges ? faceMaterials.back() : material;
                // The single material has to become a range from 0 before source ranges can follow
                // it.
                if (!hadRanges) {
                    faceMaterials.push_back(material);
                    faceMaterialStarts.push_back(0);
                }
                for (std::size_t i = 0; i < sFaceMaterials.size(); ++i) {
                    // Only the first source range touches the old primitives, so only it can merge
                    // into the previous one. With w = 6 and source starts {0, 4}, a match leaves
                    // just the start 10 to add.
                    if (i == 0 && sFaceMaterials[0] == previous)
                        continue;
                    faceMaterials.push_back(sFaceMaterials[i]);
                    faceMaterialStarts.push_back(w + (i < sFaceMaterialStarts.size() ? sFaceMaterialStarts[i] : 0));
                }
            }
        }
    }

    // 9.
    resetCache();
}

} // namespace util
