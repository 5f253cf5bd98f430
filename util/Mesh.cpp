/*
 * Builds, copies, transforms, joins and measures polygon meshes whose faces index shared vertex,
 * normal and UV lists. Joining adds the old list sizes to the incoming indices, moves the new
 * vertices, then derives face normals from the moved positions, while vertex normals and stored
 * edge or point directions go through cofactor matrices. Holes are faces too, tied to their outer
 * faces by one flat table that the area, rectangle and count queries read. Bounding box, edge map
 * and closedness are computed on demand under the cache mutex, so code that changes geometry in
 * place must finish with resetCache.
 */
#include "util/Mesh.h"
#include "util/MeshAppendUVs.h"

#include "util/EdgeMap.h"
#include "util/FaceView.h"
#include "util/IndexList.h"
#include "util/PolygonMath.h"
#include "util/base/BatchThreads.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <utility>

#include <cmath>
#include <limits>

namespace util {

namespace {

// The largest finite float. A box that starts from it inverted takes the first vertex on every
// axis, and stays inverted when there are no vertices.
constexpr float FLOAT_MAX = 3.4028235e38f;

// Lists beyond UV_SET_COUNT are dropped and sets without a list stay empty, so callers may pass
// fewer or more lists than there are sets.
UVSets toUVSets(const std::vector<std::vector<Vector2f>>& uvs) {
    UVSets sets;
    for (std::size_t k = 0; k < UV_SET_COUNT && k < uvs.size(); ++k)
        sets[k] = uvs[k];
    return sets;
}

// The same clipping, but the coordinate buffers are taken over; lists beyond UV_SET_COUNT are left
// untouched in the argument.
UVSets toUVSets(std::vector<std::vector<Vector2f>>&& uvs) {
    UVSets sets;
    for (std::size_t k = 0; k < UV_SET_COUNT && k < uvs.size(); ++k)
        sets[k] = std::move(uvs[k]);
    return sets;
}

// Cofactors keep a normal perpendicular to its surface under uneven scaling, where the point
// matrix would tilt it. They also change its length, so the result is normalised and the old
// length is thrown away.
Vector3f transformNormal(const Matrixf& cofactors, const Vector3f& n) {
    Vector3f r;
    Matrixf::transformVector(cofactors, n, r);
    float length;
    Vector3f::normalizeGetLength(r, length);
    return r;
}

} // namespace

// --- Polygon ---

Mesh::Polygon::Polygon(const CornerIndexList& vertexIndices) : indices(vertexIndices) {}

// The vectors are assigned set by set because CornerIndexList is another type; the overload below,
// which gets matching types, can copy the whole array at once.
Mesh::Polygon::Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal,
                       const std::array<std::vector<std::uint32_t>, UV_SET_COUNT>& uvIndexLists)
    : indices(vertexIndices), normal(faceNormal) {
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
        uvIndices[s] = uvIndexLists[s];
}

Mesh::Polygon::Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal,
                       const std::array<CornerIndexList, UV_SET_COUNT>& uvIndexLists)
    : indices(vertexIndices), uvIndices(uvIndexLists), normal(faceNormal) {}

// The direction sits in the normal field. Unlike a face normal it is not recomputed from vertices
// here, so transforms have to turn it explicitly.
Mesh::Polygon::Polygon(std::uint32_t a, std::uint32_t b, const Vector3f& edgeNormal)
    : indices{a, b}, normal(edgeNormal) {}

Mesh::Polygon::Polygon(std::uint32_t a, const Vector3f& pointNormal) : indices{a}, normal(pointNormal) {}

void Mesh::Polygon::clear() {
    indices.clear();
    normalIndices.clear();
    for (auto& list : uvIndices)
        list.clear();
}

void Mesh::Polygon::resize(std::size_t n) {
    indices.resize(n);
    // An empty normal or UV list means the polygon lacks that attribute. Resizing it would turn it
    // into a list of zero indices, so only lists in use follow the corner count.
    if (!normalIndices.empty())
        normalIndices.resize(n);
    for (auto& list : uvIndices) {
        if (!list.empty())
            list.resize(n);
    }
}

void Mesh::Polygon::reverse() {
    reverseIndexList(indices, 1);
    normal = Vector3f{-normal.x, -normal.y, -normal.z};
    // Corner lists and edge lists need different starting points. Corners a b c d become b a d c,
    // whose sides are the old edges 0, 3, 2, 1; an edge list must therefore keep entry 0 first,
    // while a corner list starts with its old second entry.
    reverseIndexList(normalIndices, edgeNormals ? 0 : 1);
    for (auto& list : uvIndices)
        reverseIndexList(list, 1);
}

void Mesh::Polygon::appendCorner(Polygon& target, const Polygon& source, std::size_t column, bool skipRepeats) {
    const std::uint32_t vertex = source.indices[column];
    // The front is tested as well as the back because the corners form a ring: a last corner equal
    // to the first would close it with a zero-length edge. A skipped corner leaves the target's
    // normal and flag alone too.
    if (skipRepeats && !target.indices.empty() && (vertex == target.indices.front() || vertex == target.indices.back()))
        return;
    target.indices.push_back(vertex);
    if (!source.normalIndices.empty())
        target.normalIndices.push_back(source.normalIndices[column]);
    // Only lists the source has receive an entry, so the target's lists stay parallel to its
    // corners only if all sources appended to it carry the same lists.
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (!source.uvIndices[k].empty())
            target.uvIndices[k].push_back(source.uvIndices[k][column]);
    }
    target.normal = source.normal;
    target.edgeNormals = source.edgeNormals;
}

// --- HoleMap ---

Mesh::HoleMap::HoleMap(const std::vector<std::uint32_t>& holeTable) {
    // The table is a run of groups: outer face, its holes, end mark. With E as the mark, {4, 7, 8,
    // E, 2, 9, E} gives 4 the holes 7 and 8, and 2 the hole 9. Groups with the same outer face are
    // joined, and an outer face without holes gets no entry.
    std::size_t i = 0;
    while (i < holeTable.size()) {
        const std::uint32_t outer = holeTable[i++];
        for (; i < holeTable.size() && holeTable[i] != HOLE_GROUP_END; ++i) {
            holesByOuter[outer].push_back(holeTable[i]);
            // A hole listed under several outer faces keeps the last one here, although
            // holesByOuter lists it under each of them.
            outerByHole[holeTable[i]] = outer;
        }
        ++i; // the group's end mark
    }
}

// The pointer refers into this map, so it must not outlive the HoleMap; callers keep the map in a
// named local while they use it.
const std::vector<std::uint32_t>* Mesh::HoleMap::getHoles(std::uint32_t outerFace) const {
    const auto it = holesByOuter.find(outerFace);
    return it == holesByOuter.end() ? nullptr : &it->second;
}

// The result is 64 bits wide so that -1 cannot collide with any 32-bit face index.
std::int64_t Mesh::HoleMap::getOuter(std::uint32_t holeFace) const {
    const auto it = outerByHole.find(holeFace);
    return it == outerByHole.end() ? -1 : std::int64_t{it->second};
}

// --- construction ---

Mesh::Mesh(std::string name) : MeshBase(std::move(name)) {}

Mesh::Mesh(std::string name, const Material& mat) : MeshBase(std::move(name)), material(mat) {}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const std::vector<Polygon>& fs)
    : MeshBase(std::move(name)), faces(fs) {
    // The vertices belong to MeshBase, so they cannot stand in the initialiser list and are
    // assigned here. Face normals are taken as the polygons bring them; this constructor does not
    // compute any.
    vertices = verts;
}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const std::vector<Polygon>& fs, const Material& mat)
    : MeshBase(std::move(name)), faces(fs), material(mat) {
    vertices = verts;
}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const std::vector<Vector3f>& ns,
           const std::vector<Polygon>& fs)
    : MeshBase(std::move(name)), faces(fs) {
    vertices = verts;
    normals = ns;
}

Mesh::Mesh(std::string name, std::vector<Vector3f> verts, std::vector<Polygon> es, std::vector<Polygon> ps,
           const Material& mat)
    : MeshBase(std::move(name)), edges(std::move(es)), points(std::move(ps)), material(mat) {
    vertices = std::move(verts);
}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const std::vector<Vector3f>& ns,
           const std::vector<std::vector<Vector2f>>& uvs, const std::vector<Polygon>& fs, const Material& mat)
    : MeshBase(std::move(name)), faces(fs), material(mat) {
    vertices = verts;
    normals = ns;
    uvSets = toUVSets(uvs);
}

Mesh::Mesh(std::string name, std::vector<Vector3f> verts, std::vector<Vector3f> ns,
           std::vector<std::vector<Vector2f>> uvs, std::vector<Polygon> fs, const Material& mat,
           std::vector<std::uint32_t> hs)
    : MeshBase(std::move(name)), faces(std::move(fs)), material(mat), holes(std::move(hs)) {
    // Vertices, normals and UV lists are moved as well, so a caller that hands over temporaries
    // pays for no copy of the large arrays.
    vertices = std::move(verts);
    normals = std::move(ns);
    uvSets = toUVSets(std::move(uvs));
}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const std::vector<Polygon>& fs,
           const std::vector<std::uint32_t>& hs)
    : MeshBase(std::move(name)), faces(fs), holes(hs) {
    vertices = verts;
}

Mesh::Mesh(std::string name, const std::vector<Vector3f>& verts, const Polygon& face)
    : MeshBase(std::move(name)), faces{face} {
    vertices = verts;
}

// The cache is left out of the list because it cannot be copied: the new mesh gets its own mutex
// and no cache ids, so it is not mistaken for its source.
Mesh::Mesh(const Mesh& other)
    : MeshBase(other), faces(other.faces), edges(other.edges), points(other.points), material(other.material),
      faceMaterials(other.faceMaterials), faceMaterialStarts(other.faceMaterialStarts), holes(other.holes) {}

// Delegates to the copy constructor, then edits the copy in place. The cache starts empty and
// nothing here fills it, so no reset is needed.
Mesh::Mesh(const Mesh& source, const Matrixf& m, const Material* materialOverride) : Mesh(source) {
    if (materialOverride) {
        material = *materialOverride;
        // Both lists have to go with the override, since getFaceMaterial prefers a non-empty
        // faceMaterials to the material.
        faceMaterials.clear();
        faceMaterialStarts.clear();
    }
    for (Vector3f& v : vertices)
        Matrixf::transformPoint(m, v, v);
    if (!normals.empty() || !edges.empty() || !points.empty()) {
        Matrixf c;
        Matrixf::cofactors(m, c);
        for (Polygon& p : points)
            p.normal = transformNormal(c, p.normal);
        for (Polygon& e : edges)
            e.normal = transformNormal(c, e.normal);
        for (Vector3f& n : normals)
            n = transformNormal(c, n);
    }
    // Has to follow the vertex loop, as face normals are derived from the moved positions and not
    // turned by the cofactors.
    mesh::updateFaceNormals(*this);
}

namespace {

// Mesh::append(other, false) with every appended vertex placed (place(in, out)), every appended
// normal and stored direction turned (turn(n)) and the face normals computed, in one pass: each
// list built in place, with the capacity a copy would have.
template <class Place, class Turn>
void appendPlaced(Mesh& mesh, const Mesh& other, const Place& place, const Turn& turn) {
    using Polygon = Mesh::Polygon;
    auto& faces = mesh.faces;
    auto& vertices = mesh.vertices;
    auto& normals = mesh.normals;
    auto& holes = mesh.holes;
    auto& points = mesh.points;
    auto& edges = mesh.edges;
    // Both counts are read before anything grows; they are the offsets for the incoming face and
    // vertex indices. The source must be another mesh, as its lists are read while these grow, and
    // the callers divert self-appends for that reason.
    const auto F = static_cast<std::uint32_t>(faces.size());
    const auto V = static_cast<std::uint32_t>(vertices.size());

    // End marks are copied unchanged: with the face offset added they would no longer end their
    // group.
    for (const std::uint32_t entry : other.holes)
        holes.push_back(entry == HOLE_GROUP_END ? entry : entry + F);

    // Called while the mesh still holds just its old faces. The flags it returns go to
    // appendFaceUVIndices for each incoming face further down.
    const std::array<bool, UV_SET_COUNT> hasSet = padUVSetsForAppend(mesh, other.uvSets);

    // All vertices are placed before the face loop starts, because that loop computes normals from
    // them.
    vertices.resize(V + other.vertices.size());
    for (std::size_t i = 0; i < other.vertices.size(); ++i)
        place(other.vertices[i], vertices[V + i]);

    // Vertex normals, as append reconciles them.
    enum class Mode { None, Flat, Offset };
    // Flat: the mesh has vertex normals and the source has none, so each new face gets its own
    // face normal at all corners. Offset: the source's normals are added and its indices shifted.
    // None: neither side has any to reconcile and the index lists are copied as they are.
    Mode mode = Mode::None;
    if (F > 0 && !normals.empty() && other.normals.empty()) {
        mode = Mode::Flat;
    } else if (F > 0 && normals.empty() && !other.normals.empty()) {
        // The faces already there had no vertex normals, so each one gets its face normal as an
        // entry shared by its corners. Without this they would lack indices in a mesh that now has
        // normals.
        for (Polygon& f : faces) {
            const auto index = static_cast<std::uint32_t>(normals.size());
            normals.push_back(f.normal);
            f.normalIndices.assign(f.indices.size(), index);
        }
        mode = Mode::Offset;
    } else if (!other.normals.empty() || (F > 0 && !normals.empty())) {
        mode = Mode::Offset;
    }
    // Must be read after the loop above may have added entries. With two old faces filled in, the
    // offset is 2 and source normal 0 becomes normal 2.
    const auto normalOffset = static_cast<std::uint32_t>(normals.size());
    if (mode == Mode::Offset) {
        normals.resize(normalOffset + other.normals.size());
        for (std::size_t i = 0; i < other.normals.size(); ++i)
            normals[normalOffset + i] = turn(other.normals[i]);
    }

    const std::array<std::uint32_t, UV_SET_COUNT> uvOffset = appendUVCoordinates(mesh, other.uvSets);

    // A list of the source with an offset added to every entry.
    const auto shifted = [](CornerIndexList& out, const CornerIndexList& in, std::uint32_t by) {
        // An absent list stays absent; the new face's list is empty already.
        if (in.empty())
            return;
        out.resize(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = in[i] + by;
    };
    // Grown geometrically: a mesh built by many appends stays linear.
    if (faces.capacity() < faces.size() + other.faces.size())
        faces.reserve(std::max(faces.size() + other.faces.size(), 2 * faces.capacity()));
    for (std::size_t j = 0; j < other.faces.size(); ++j) {
        const Polygon& source = other.faces[j];
        // The reference stays valid through the loop body because no further face is added before
        // the next round.
        Polygon& f = faces.emplace_back();
        f.edgeNormals = source.edgeNormals;
        shifted(f.indices, source.indices, V);
        const std::size_t n = f.indices.size();
        if (mode == Mode::Offset)
            shifted(f.normalIndices, source.normalIndices, normalOffset);
        else if (mode == Mode::None)
            f.normalIndices = source.normalIndices;
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            appendFaceUVIndices(mesh, k, hasSet[k], uvOffset[k], source.uvIndices[k], f.uvIndices[k], n);
        // The indices are already shifted, so this reads the placed vertices of the joined mesh.
        // It has to come before the flat case, which stores the result as a vertex normal.
        computePolygonNormal(vertices, &f.indices, f.normal);
        if (mode == Mode::Flat) {
            // In flat mode the normals were not resized beforehand; each face adds one. With 8
            // normals present, the first new face uses index 8 and the next one 9.
            const auto index = static_cast<std::uint32_t>(normals.size());
            normals.push_back(f.normal);
            f.normalIndices.assign(n, index);
        }
    }

    for (const auto* source : {&other.points, &other.edges}) {
        auto& target = source == &other.points ? points : edges;
        for (const Polygon& p : *source) {
            // The whole primitive is copied first, then its vertex indices are shifted and its
            // stored direction is turned.
            Polygon& copy = target.emplace_back(p);
            for (std::uint32_t& i : copy.indices)
                i += V;
            copy.normal = turn(copy.normal);
        }
    }
    mesh.resetCache();
}

} // namespace

void Mesh::appendTransformed(const Mesh& other, const Matrixf& m, bool mergeMaterials) {
    // Appending a mesh to itself would read lists that are growing, so a transformed copy is made
    // first and appended.
    if (&other == this) {
        append(Mesh(other, m), mergeMaterials);
        return;
    }
    // Normals and stored directions are turned by the cofactors, made only for a source with them.
    const bool turns = !other.normals.empty() || !other.edges.empty() || !other.points.empty();
    if (!mergeMaterials) {
        // Left unfilled when the source has no normals, edges or points; the turning lambda is
        // then never called.
        Matrixf c;
        if (turns)
            Matrixf::cofactors(m, c);
        appendPlaced(
            *this, other, [&m](const Vector3f& in, Vector3f& out) { Matrixf::transformPoint(m, in, out); },
            [&c](const Vector3f& n) { return transformNormal(c, n); });
        return;
    }
    // The old sizes mark where the appended part begins, so the loops below leave the mesh's
    // earlier content alone. They must be taken before append.
    const std::size_t V = vertices.size(), F = faces.size(), P = points.size(), E = edges.size();
    // As append: vertex normals of a source without them are its (transformed) face normals.
    const bool flat = F > 0 && !normals.empty() && other.normals.empty();
    // Where the appended flat normals start, one per new face in face order; used only when flat
    // is set.
    const std::size_t flatBase = normals.size();
    append(other, mergeMaterials);
    for (std::size_t i = V; i < vertices.size(); ++i)
        Matrixf::transformPoint(m, vertices[i], vertices[i]);
    // A source without vertex normals makes the last loop of this block empty, so flat normals are
    // not turned here but replaced in the face loop below.
    if (turns) {
        Matrixf c;
        Matrixf::cofactors(m, c);
        for (std::size_t i = P; i < points.size(); ++i)
            points[i].normal = transformNormal(c, points[i].normal);
        for (std::size_t i = E; i < edges.size(); ++i)
            edges[i].normal = transformNormal(c, edges[i].normal);
        // The source's normals are the last ones appended.
        for (std::size_t i = normals.size() - other.normals.size(); i < normals.size(); ++i)
            normals[i] = transformNormal(c, normals[i]);
    }
    // Append worked on untransformed vertices, so the normals are computed again from the moved
    // ones. With F = 6 and flatBase = 24, face 7 refreshes normal 25.
    for (std::size_t j = F; j < faces.size(); ++j) {
        computePolygonNormal(vertices, &faces[j].indices, faces[j].normal);
        if (flat)
            normals[flatBase + (j - F)] = faces[j].normal;
    }
}

void Mesh::appendTransformed(const Mesh& other, const Matrixf& first, const Matrixf& second) {
    if (&other == this) {
        // The copy carries out the two steps separately, matching the one-pass route below: first
        // in the constructor, second in transform.
        Mesh copy(other, first);
        copy.transform(second);
        append(copy, false);
        return;
    }
    Matrixf c1, c2;
    if (!other.normals.empty() || !other.edges.empty() || !other.points.empty()) {
        Matrixf::cofactors(first, c1);
        Matrixf::cofactors(second, c2);
    }
    appendPlaced(
        *this, other,
        [&first, &second](const Vector3f& in, Vector3f& out) {
            // The second call reads and writes the same vector. The matrices are applied one after
            // the other instead of being multiplied, so rounding follows the two-step route.
            Matrixf::transformPoint(first, in, out);
            Matrixf::transformPoint(second, out, out);
        },
        [&c1, &c2](const Vector3f& n) { return transformNormal(c2, transformNormal(c1, n)); });
}

bool Mesh::appendAllTransformed(const std::vector<TransformedSource>& sources, BatchThreads& batch, unsigned threads) {
    // Every test up to the size check only reads, so returning false leaves the mesh as it was and
    // the caller can append the sources one by one.
    if (!faces.empty() || !vertices.empty() || !normals.empty() || !points.empty() || !edges.empty() || !holes.empty())
        return false;
    for (const auto& set : uvSets)
        if (!set.empty())
            return false;
    // The form in which appending is a concatenation with offsets.
    const std::size_t count = sources.size();
    // The first source sets the pattern the others must match; without sources all flags stay
    // false. Each source's mesh pointer is dereferenced and so must not be null.
    std::array<bool, UV_SET_COUNT> withSet{};
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        withSet[k] = count != 0 && !sources[0].mesh->uvSets[k].empty();
    const bool withNormals = count != 0 && !sources[0].mesh->normals.empty();
    for (const TransformedSource& s : sources) {
        const Mesh& m = *s.mesh;
        // The last comparison is true on a mismatch: normals missing where the first source has
        // them, or present where it has none.
        if (&m == this || !m.points.empty() || !m.edges.empty() || m.normals.empty() == withNormals)
            return false;
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            if (m.uvSets[k].empty() == withSet[k])
                return false;
        // An index beyond its own source would, once shifted, reach vertices of another source
        // that a different thread may still be writing. The check ensures each task reads back
        // only vertices it wrote itself.
        const auto vertexCount = static_cast<std::uint32_t>(m.vertices.size());
        for (const Polygon& f : m.faces) {
            // A face without indices in a set that is in use would need extra entries filled in,
            // which plain copying with an offset cannot do.
            for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
                if (withSet[k] && f.uvIndices[k].empty())
                    return false;
            for (const std::uint32_t i : f.indices)
                if (i >= vertexCount)
                    return false;
        }
    }

    // Where each source goes. A UV set starts with the (0, 0) entry the first append adds.
    struct Place {
        std::size_t face, vertex, normal, hole;
        std::array<std::size_t, UV_SET_COUNT> uv;
    };
    std::vector<Place> places(count);
    Place end{0, 0, 0, 0, {}};
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        end.uv[k] = withSet[k] ? 1 : 0;
    // Running totals give each source its start. For two sources with 8 and 4 vertices and 4
    // coordinates each in a used set, the vertices start at 0 and 8, the UVs at 1 and 5, and that
    // set ends with 9 entries.
    for (std::size_t i = 0; i < count; ++i) {
        const Mesh& m = *sources[i].mesh;
        places[i] = end;
        end.face += m.faces.size();
        end.vertex += m.vertices.size();
        end.normal += m.normals.size();
        end.hole += m.holes.size();
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            end.uv[k] += m.uvSets[k].size();
    }
    // Face and vertex indices are stored in 32 bits, so larger totals are refused before the first
    // change to the mesh.
    if (end.face > std::numeric_limits<std::uint32_t>::max() || end.vertex > std::numeric_limits<std::uint32_t>::max())
        return false;
    // Fresh room is faulted in on the threads first: the resize then only fills it.
    if (faces.capacity() < end.face)
        faces.reserve(end.face);
    batch.faultInOn(threads, faces.data(), end.face * sizeof(Polygon));
    // All lists get their final size before the threads start. The tasks then write to existing
    // elements, and no list can move while another thread holds a reference into it.
    faces.resize(end.face);
    vertices.resize(end.vertex);
    normals.resize(end.normal);
    holes.resize(end.hole);
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        if (withSet[k])
            uvSets[k].assign(end.uv[k], Vector2f{0, 0});

    // Each source owns separate ranges of every list, so the tasks need no lock and the result
    // does not depend on which thread takes which source.
    batch.runOn(threads, count, 1, [&](std::size_t begin, std::size_t last, unsigned) {
        for (std::size_t i = begin; i < last; ++i) {
            const Mesh& m = *sources[i].mesh;
            const Place& at = places[i];
            const Matrixf& first = sources[i].first;
            const Matrixf& second = sources[i].second;
            for (std::size_t v = 0; v < m.vertices.size(); ++v) {
                Vector3f& target = vertices[at.vertex + v];
                Matrixf::transformPoint(first, m.vertices[v], target);
                Matrixf::transformPoint(second, target, target);
            }
            if (withNormals) {
                Matrixf c1, c2;
                Matrixf::cofactors(first, c1);
                Matrixf::cofactors(second, c2);
                for (std::size_t n = 0; n < m.normals.size(); ++n)
                    normals[at.normal + n] = transformNormal(c2, transformNormal(c1, m.normals[n]));
            }
            // A set that is not in use is empty on both sides and copies nothing. In a used set
            // entry 0 is not overwritten and stays (0, 0).
            for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
                std::copy(m.uvSets[k].begin(), m.uvSets[k].end(), uvSets[k].begin() + at.uv[k]);
            const auto faceBase = static_cast<std::uint32_t>(at.face);
            for (std::size_t h = 0; h < m.holes.size(); ++h)
                holes[at.hole + h] = m.holes[h] == HOLE_GROUP_END ? m.holes[h] : m.holes[h] + faceBase;
            const auto vertexBase = static_cast<std::uint32_t>(at.vertex);
            const auto normalBase = static_cast<std::uint32_t>(at.normal);
            for (std::size_t j = 0; j < m.faces.size(); ++j) {
                Polygon& f = faces[at.face + j];
                // Copies the corner lists and the edge normal flag with the face; the indices are
                // then shifted in place.
                f = m.faces[j];
                for (std::uint32_t& index : f.indices)
                    index += vertexBase;
                if (withNormals)
                    for (std::uint32_t& index : f.normalIndices)
                        index += normalBase;
                for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
                    for (std::uint32_t& index : f.uvIndices[k])
                        index += static_cast<std::uint32_t>(at.uv[k]);
                // Safe to compute inside the task, since this source's vertices were all written
                // at the start of the same round.
                computePolygonNormal(vertices, &f.indices, f.normal);
            }
        }
    });
    resetCache();
    return true;
}

Mesh& Mesh::operator=(const Mesh& other) {
    // Assigning the material to itself is harmless; the lists below are skipped on
    // self-assignment. The cache is dropped in both cases, because it is never copied from the
    // other mesh.
    material = other.material;
    if (this != &other) {
        MeshBase::operator=(other);
        faces = other.faces;
        edges = other.edges;
        points = other.points;
        faceMaterials = other.faceMaterials;
        faceMaterialStarts = other.faceMaterialStarts;
        holes = other.holes;
    }
    resetCache();
    return *this;
}

Mesh::~Mesh() = default;

std::unique_ptr<Mesh> Mesh::clone(const Matrixf& m) const {
    return std::make_unique<Mesh>(*this, m);
}

std::unique_ptr<Mesh> Mesh::cloneGeometry(const Matrixf& m) const {
    std::vector<Vector3f> moved(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        Matrixf::transformPoint(m, vertices[i], moved[i]);
    if (!points.empty() || !edges.empty()) {
        // Points win: a mesh with both points and edges yields only its points. The constructor
        // takes edges before points, hence the empty list in a different place in each call.
        std::unique_ptr<Mesh> copy = !points.empty()
                                         ? std::make_unique<Mesh>(name, moved, std::vector<Polygon>{}, points, material)
                                         : std::make_unique<Mesh>(name, moved, edges, std::vector<Polygon>{}, material);
        Matrixf c;
        Matrixf::cofactors(m, c);
        for (Polygon& p : copy->points)
            p.normal = transformNormal(c, p.normal);
        for (Polygon& e : copy->edges)
            e.normal = transformNormal(c, e.normal);
        return copy;
    }
    // Only the vertex indices are kept, so the new faces start with a zero normal and depend on
    // updateFaceNormals below.
    std::vector<Polygon> plain;
    plain.reserve(faces.size());
    for (const Polygon& f : faces)
        plain.emplace_back(f.indices);
    auto copy = std::make_unique<Mesh>(name, moved, plain, holes);
    mesh::updateFaceNormals(*copy);
    return copy;
}

void Mesh::transform(const Matrixf& m) {
    for (Vector3f& v : vertices)
        Matrixf::transformPoint(m, v, v);
    if (!normals.empty() || !edges.empty() || !points.empty()) {
        Matrixf c;
        Matrixf::cofactors(m, c);
        for (Vector3f& n : normals)
            n = transformNormal(c, n);
        for (Polygon& e : edges)
            e.normal = transformNormal(c, e.normal);
        for (Polygon& p : points)
            p.normal = transformNormal(c, p.normal);
    }
    // Runs after the vertices have moved, and the reset comes last so that no box or edge map from
    // before the change survives.
    mesh::updateFaceNormals(*this);
    resetCache();
}

// --- whole-mesh operations ---

double Mesh::getArea() const {
    double area = 0;
    for (const Polygon& f : faces)
        area += computePolygonArea(vertices, f.indices, f.normal);
    // The sum above counted each hole as extra area, so it is taken off twice: a 10 by 10 face
    // with a 2 by 2 hole sums to 104, and less 8 gives 96. The map is keyed by hole, so one listed
    // in several groups is subtracted once.
    const HoleMap holeMap(holes);
    for (const auto& [hole, outer] : holeMap.outerByHole) {
        if (hole < faces.size())
            area -= 2.0 * computePolygonArea(vertices, faces[hole].indices, faces[hole].normal);
    }
    return area;
}

std::array<float, 6> Mesh::computeBoundingBox(const Matrixf* m) const {
    std::array<float, 6> box{FLOAT_MAX, FLOAT_MAX, FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX};
    for (const Vector3f& vertex : vertices) {
        Vector3f v = vertex;
        if (m)
            Matrixf::transformPoint(*m, vertex, v);
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], c[a]);
            box[3 + a] = std::max(box[3 + a], c[a]);
        }
    }
    return box;
}

std::array<float, 6> Mesh::getBoundingBox(const Matrixf& m) const {
    return computeBoundingBox(&m);
}

std::array<float, 6> Mesh::getBoundingBox() const {
    std::lock_guard lock(mCache.mutex);
    if (!mCache.boundingBox) {
        std::array<float, 6> box = computeBoundingBox(nullptr);
        for (int a = 0; a < 3; ++a) {
            // An axis from 1.0 to 1.0002 becomes 1.0001 at both ends. The inverted box of a mesh
            // without vertices is not affected, its difference being huge.
            if (std::fabs(box[3 + a] - box[a]) < 4e-4f) {
                const float mid = (box[a] + box[3 + a]) * 0.5f;
                box[a] = box[3 + a] = mid;
            }
        }
        mCache.boundingBox = std::make_unique<std::array<float, 6>>(box);
    }
    // Handed out by value: a reset on another thread cannot pull it away from a reader.
    return *mCache.boundingBox;
}

// Const because the cache is mutable. It takes the lock itself, so it must not be called with the
// lock held. Readers that already hold a shared edge map keep theirs.
void Mesh::resetCache() const {
    std::lock_guard lock(mCache.mutex);
    mCache.boundingBox.reset();
    mCache.closednessComputed = false;
    mCache.closed = false;
    mCache.connectivity.reset();
    mCache.extra.reset();
    mCache.cacheIds.reset();
}

std::uint64_t Mesh::claimCacheId(unsigned kind, std::uint64_t candidate) const {
    if (kind >= MESH_CACHE_KINDS)
        throw std::out_of_range("mesh cache kind");
    std::lock_guard lock(mCache.mutex);
    // The new array is zero-initialised, and 0 marks a kind without an id.
    if (!mCache.cacheIds)
        mCache.cacheIds = std::make_unique<std::array<std::uint64_t, MESH_CACHE_KINDS>>();
    std::uint64_t& slot = (*mCache.cacheIds)[kind];
    // The first claim wins: when two threads offer different candidates, both get the id stored
    // first. A candidate of 0 leaves the slot free for the next claim.
    if (slot == 0)
        slot = candidate;
    return slot;
}

Matrixf Mesh::getUnitBoxTrafo() const {
    const std::array<float, 6> box = getBoundingBox();
    Matrixf m;
    for (int a = 0; a < 3; ++a) {
        // An axis from 2 to 6 gets scale 0.25 and offset -0.5, which takes 2 to 0 and 6 to 1. A
        // collapsed axis has extent 0, keeps scale 1 and is only shifted to 0.
        const float extent = box[3 + a] - box[a];
        const float s = std::fabs(extent) > 1e-25f ? 1.0f / extent : 1.0f;
        m.m[5 * a] = s;
        m.m[12 + a] = -box[a] * s;
    }
    m.m[15] = 1.0f;
    return m;
}

// Separate from getConnectivity so that isClosedSurface can build the map while it already holds
// the lock; locking twice would hang or worse.
const std::shared_ptr<const EdgeMap>& Mesh::connectivityLocked() const {
    if (!mCache.connectivity)
        mCache.connectivity = std::make_shared<const EdgeMap>(buildEdgeMap(faces));
    return mCache.connectivity;
}

std::shared_ptr<const EdgeMap> Mesh::getConnectivity() const {
    std::lock_guard lock(mCache.mutex);
    // The reference is copied into the returned pointer before the lock is released, so a reset
    // right afterwards cannot affect the caller.
    return connectivityLocked();
}

bool Mesh::isClosedSurface() const {
    std::lock_guard lock(mCache.mutex);
    if (!mCache.closednessComputed) {
        // This local is the edge map and hides the member list of edge primitives. A closed cube
        // has 12 edges used twice each; without one side, four of them are used once and the
        // result is false. A mesh with no face edges is not closed.
        const EdgeMap& edges = *connectivityLocked();
        bool closed = !edges.empty();
        for (const auto& [key, uses] : edges) {
            if (uses != 2) {
                closed = false;
                break;
            }
        }
        mCache.closed = closed;
        mCache.closednessComputed = true;
    }
    return mCache.closed;
}

// --- hole table ---

std::size_t Mesh::findHoleGroup(std::uint32_t face) const {
    // Only group heads are compared. In {4, 7, 8, E, 2, 9, E}, with E as the end mark, face 2
    // gives position 5, while face 7 gives npos because it is a hole. The position may equal the
    // table size, so callers check the bound before reading.
    std::size_t i = 0;
    while (i < holes.size()) {
        if (holes[i] == face)
            return i + 1;
        while (i < holes.size() && holes[i] != HOLE_GROUP_END)
            ++i;
        ++i;
    }
    return std::string::npos;
}

// Gives 0 both for a face that heads no group and for a group without holes. Later groups of the
// same face are not counted, unlike in HoleMap, which joins them.
std::size_t Mesh::getFaceHolesCount(std::uint32_t face) const {
    std::size_t i = findHoleGroup(face);
    if (i == std::string::npos)
        return 0;
    std::size_t n = 0;
    for (; i < holes.size() && holes[i] != HOLE_GROUP_END; ++i)
        ++n;
    return n;
}

std::uint32_t Mesh::getFaceHoleIndex(std::uint32_t face, std::size_t k) const {
    const std::size_t i = findHoleGroup(face);
    if (i == std::string::npos)
        throw std::runtime_error("illegal hole index.");
    // Stopping at the end mark keeps a k that is too large from reading into the next group; it
    // falls through to the exception instead.
    for (std::size_t j = i; j < holes.size() && holes[j] != HOLE_GROUP_END; ++j) {
        if (j - i == k)
            return holes[j];
    }
    throw std::runtime_error("illegal hole index.");
}

// Scans the whole table on each call, so for many faces a HoleMap and its getOuter are cheaper.
bool Mesh::isHoleFace(std::uint32_t face) const {
    for (const HoleGroup& group : HoleGroups(holes)) {
        for (std::uint32_t hole : group.holes) {
            if (hole == face)
                return true;
        }
    }
    return false;
}

// --- face queries ---

const Material& Mesh::getFaceMaterial(std::size_t face) const {
    if (faceMaterials.empty())
        return material;
    if (faceMaterials.size() == 1)
        return faceMaterials.front();
    // Finds the last range starting at or before the face, which needs ascending starts. With
    // starts {0, 6, 10}, face 7 passes 0 and 6, stops at 10 and gets material 1. A face before the
    // first start gets material 0.
    std::size_t k = 0;
    for (std::size_t i = 0; i < faceMaterialStarts.size() && i < faceMaterials.size(); ++i) {
        if (face < faceMaterialStarts[i])
            break;
        k = i;
    }
    return faceMaterials[k];
}

bool Mesh::hasConcaveCorner(const Polygon& polygon) const {
    const std::size_t n = polygon.indices.size();
    // A triangle cannot have a reflex corner.
    if (n < 4)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from wrapping at corner 0.
        const Vector3f& prev = vertices[polygon.indices[(i + n - 1) % n]];
        const Vector3f& cur = vertices[polygon.indices[i]];
        const Vector3f& next = vertices[polygon.indices[(i + 1) % n]];
        const Vector3f in{cur.x - prev.x, cur.y - prev.y, cur.z - prev.z};
        const Vector3f out{next.x - cur.x, next.y - cur.y, next.z - cur.z};
        Vector3f c;
        Vector3f::cross(c, in, out);
        // The sign means something only if the stored normal agrees with the winding. A straight
        // corner gives 0 and does not count as concave.
        if (Vector3f::dot(c, polygon.normal) < 0.0f)
            return true;
    }
    return false;
}

bool Mesh::isFaceRectangular(std::size_t face, double toleranceDegrees) const {
    const Polygon& f = faces[face];
    if (f.indices.size() != 4)
        return false;
    const HoleMap holeMap(holes);
    if (const auto* faceHoles = holeMap.getHoles(static_cast<std::uint32_t>(face)); faceHoles && !faceHoles->empty())
        return false;
    const float tolerance = static_cast<float>(toleranceDegrees) * DEG_TO_RAD_F;
    constexpr float HALF_PI = 1.5707964f;
    // Compares the turn from the incoming to the outgoing edge with a right angle at all four
    // corners. With a tolerance of 1 degree a turn of 89.5 passes and one of 88 does not.
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector3f& prev = vertices[f.indices[(i + 3) % 4]];
        const Vector3f& cur = vertices[f.indices[i]];
        const Vector3f& next = vertices[f.indices[(i + 1) % 4]];
        Vector3f in{cur.x - prev.x, cur.y - prev.y, cur.z - prev.z};
        Vector3f out{next.x - cur.x, next.y - cur.y, next.z - cur.z};
        float length;
        Vector3f::normalizeGetLength(in, length);
        Vector3f::normalizeGetLength(out, length);
        if (std::fabs(angleBetween(in, out) - HALF_PI) > tolerance)
            return false;
    }
    return true;
}

std::size_t Mesh::getFaceVertexCountWithHoles(std::uint32_t face) const {
    // A face index beyond the list throws std::out_of_range here, while a hole index beyond it
    // throws the runtime_error below.
    std::size_t count = faces.at(face).indices.size();
    const std::size_t holeCount = getFaceHolesCount(face);
    for (std::size_t k = 0; k < holeCount; ++k) {
        const std::uint32_t hole = getFaceHoleIndex(face, k);
        if (hole >= faces.size())
            throw std::runtime_error("illegal hole index.");
        count += faces[hole].indices.size();
    }
    return count;
}

void Mesh::rebuildFaceMaterials(const Mesh& source, Mesh& result, const std::vector<std::uint32_t>& faceMap) {
    const std::size_t rangeCount = source.faceMaterials.size();
    if (rangeCount == 0)
        return;
    // Starts at 1 so that faces before the second start belong to range 0, and relies on ascending
    // starts to stop early.
    const auto rangeOf = [&source, rangeCount](std::uint32_t face) {
        std::size_t r = 0;
        for (std::size_t i = 1; i < rangeCount && i < source.faceMaterialStarts.size(); ++i) {
            if (source.faceMaterialStarts[i] > face)
                break;
            r = i;
        }
        return r;
    };
    std::vector<Material> materials;
    std::vector<std::uint32_t> starts;
    std::size_t lastRange = 0;
    for (std::size_t i = 0; i < faceMap.size() && i < result.faces.size(); ++i) {
        const std::size_t r = rangeOf(faceMap[i]);
        const Material& m = source.faceMaterials[r];
        // lastRange is the range of the last stored material, so an equal range needs no
        // comparison of values. With source starts {0, 4} and face map {0, 0, 5, 5, 1}, unequal
        // materials give three ranges starting at 0, 2 and 4; equal ones give a single range.
        if (!materials.empty() && (r == lastRange || m.getOwnValues() == materials.back().getOwnValues()))
            continue;
        materials.push_back(m);
        starts.push_back(static_cast<std::uint32_t>(i));
        lastRange = r;
    }
    // One range needs no per-face lists, so it becomes the mesh material. If no face was mapped,
    // the result keeps the materials it had.
    if (materials.size() == 1) {
        result.material = materials.front();
        result.faceMaterials.clear();
        result.faceMaterialStarts.clear();
    } else if (!materials.empty()) {
        result.faceMaterials = std::move(materials);
        result.faceMaterialStarts = std::move(starts);
    }
}

void Mesh::setMaterial(const Material& m) {
    material = m;
    // Face materials take precedence in getFaceMaterial, so the new material would have no effect
    // if they stayed. Geometry is unchanged and the cached box and edge map remain valid.
    faceMaterials.clear();
    faceMaterialStarts.clear();
}

} // namespace util
