/*
 * Builds small independent meshes from one face of a larger one: the plain face, the face with its
 * holes, a transformed copy, or a prism swept along a direction. The extracting functions work on
 * a copied polygon and renumber its corners against the new mesh's own arrays, so the source stays
 * unchanged. The constructor and the prism take over positions alone and then have the face
 * normals computed. Some small helpers for counting, reserving, rotating and printing face data
 * follow.
 */
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/FaceNormals.h"

#include "util/mesh/FaceRecords.h"

#include <algorithm>

namespace util {

namespace {

// Gives every corner of the face its own vertex, normal and UV coordinates in out.
void appendOwnCorners(const Mesh& source, Mesh::Polygon& face, Mesh& out) {
    // Each index is read as a position in the source and then overwritten with one in out, so the
    // face passed in must be a copy. Corners that share a vertex get separate ones, and an index
    // outside the source throws.
    for (std::size_t j = 0; j < face.indices.size(); ++j) {
        out.vertices.push_back(source.vertices.at(face.indices[j]));
        face.indices[j] = static_cast<std::uint32_t>(out.vertices.size() - 1);
    }
    for (std::size_t j = 0; j < face.normalIndices.size(); ++j) {
        out.normals.push_back(source.normals.at(face.normalIndices[j]));
        face.normalIndices[j] = static_cast<std::uint32_t>(out.normals.size() - 1);
    }
    // A UV set the face does not use has an empty index list and adds nothing.
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        auto& uv = face.uvIndices[k];
        for (std::size_t j = 0; j < uv.size(); ++j) {
            out.uvSets[k].push_back(source.uvSets[k].at(uv[j]));
            uv[j] = static_cast<std::uint32_t>(out.uvSets[k].size() - 1);
        }
    }
}

} // namespace

// Corner i of the face becomes vertex i, so the new face is simply 0, 1, 2 and so on. The normal
// is computed last, from the transformed positions.
Mesh::Mesh(const Mesh& source, std::size_t face, const Matrixf& m) : Mesh(source.name) {
    const Polygon& f = source.faces.at(face);
    std::vector<std::uint32_t> indices(f.indices.size());
    vertices.resize(f.indices.size());
    for (std::size_t i = 0; i < f.indices.size(); ++i) {
        Matrixf::transformPoint(m, source.vertices.at(f.indices[i]), vertices[i]);
        indices[i] = static_cast<std::uint32_t>(i);
    }
    faces.push_back(Polygon(indices));
    mesh::updateFaceNormals(*this);
}

namespace mesh {

using Polygon = Mesh::Polygon;
using HoleMap = Mesh::HoleMap;

std::unique_ptr<Mesh> extractFaceWithoutHoles(const Mesh& mesh, std::size_t face) {
    const auto& name = mesh.name;
    const auto& faces = mesh.faces;
    auto out = std::make_unique<Mesh>(name, mesh.getFaceMaterial(face));
    Polygon copy = faces.at(face);
    appendOwnCorners(mesh, copy, *out);
    out->faces.push_back(std::move(copy));
    return out;
}

std::unique_ptr<Mesh> extractFaceOutline(const Mesh& mesh, std::size_t face, const Matrixf& m) {
    std::unique_ptr<Mesh> out = extractFaceWithoutHoles(mesh, face);
    out->transform(m);
    return out;
}

std::unique_ptr<Mesh> extractFace(const Mesh& mesh, const HoleMap& holeMap, std::size_t face) {
    const auto& name = mesh.name;
    const auto& faces = mesh.faces;
    // A hole is extracted along with its outer face, not by itself.
    if (holeMap.getOuter(static_cast<std::uint32_t>(face)) >= 0)
        return nullptr;
    auto out = std::make_unique<Mesh>(name, mesh.getFaceMaterial(face));
    // The outer face goes first because the new hole table names it first. Face 7 with holes 9 and
    // 12 becomes faces 0, 1 and 2, and the table reads 0, 1, 2 and the end mark.
    std::vector<std::size_t> collected{face};
    if (const std::vector<std::uint32_t>* list = holeMap.getHoles(static_cast<std::uint32_t>(face)))
        collected.insert(collected.end(), list->begin(), list->end());
    for (std::size_t f : collected) {
        Polygon copy = faces.at(f);
        appendOwnCorners(mesh, copy, *out);
        out->faces.push_back(std::move(copy));
    }
    // A face without holes leaves the table empty instead of forming a group of one.
    if (collected.size() > 1) {
        for (std::size_t k = 0; k < collected.size(); ++k)
            out->holes.push_back(static_cast<std::uint32_t>(k));
        out->holes.push_back(HOLE_GROUP_END);
    }
    return out;
}

std::unique_ptr<Mesh> extrudeFaceToPrism(const Mesh& mesh, std::size_t face, const Vector3f& direction, float first,
                                         float second) {
    const auto& name = mesh.name;
    const auto& vertices = mesh.vertices;
    const auto& faces = mesh.faces;
    const Polygon& f = faces.at(face);
    const auto n = static_cast<std::uint32_t>(f.indices.size());
    // The first cap takes vertices 0 to n - 1 and the second n to 2n - 1, so corner i of one lies
    // opposite n + i of the other.
    std::vector<Vector3f> v(2 * static_cast<std::size_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vector3f& p = vertices.at(f.indices[i]);
        v[i] = Vector3f{p.x + first * direction.x, p.y + first * direction.y, p.z + first * direction.z};
        v[n + i] = Vector3f{p.x + second * direction.x, p.y + second * direction.y, p.z + second * direction.z};
    }
    std::vector<Polygon> prism;
    std::vector<std::uint32_t> bottom(n), top(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        bottom[i] = i;
        top[i] = n + i;
    }
    prism.emplace_back(bottom);
    prism.emplace_back(top);
    // The modulo closes the ring: for n = 4 the last side, i = 3, is the quad 7, 4, 0, 3.
    for (std::uint32_t i = 0; i < n; ++i)
        prism.emplace_back(std::vector<std::uint32_t>{n + i, n + (i + 1) % n, (i + 1) % n, i});
    auto out = std::make_unique<Mesh>(name, v, prism);
    mesh::updateFaceNormals(*out);
    return out;
}

} // namespace mesh

// Counts corners, not distinct vertices: two triangles sharing an edge give 6.
std::size_t Mesh::getFaceCornerCount() const {
    std::size_t count = 0;
    for (const Polygon& f : faces)
        count += f.indices.size();
    return count;
}

// Only sets capacity aside; sizes and contents stay as they are.
void Mesh::Polygon::reserveLike(const Polygon& other) {
    indices.reserve(other.indices.size());
    normalIndices.reserve(other.normalIndices.size());
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        uvIndices[k].reserve(other.uvIndices[k].size());
}

// Turns 1 2 3 4 into 4 1 2 3. The destination needs room for the whole list and must not overlap
// it, since its first element is written before the rest of the list is read.
void copyRotatedRight(std::span<const std::uint32_t> list, std::uint32_t* destination) {
    if (list.empty())
        return;
    destination[0] = list.back();
    std::copy(list.begin(), list.end() - 1, destination + 1);
}

// Prints the face as OBJ text that stands alone. Vertices are written in corner order, so the face
// line can simply count from 1, and the mesh's own indices survive only in the leading comment
// line. An index outside the vertex list throws after that line has been written.
void dumpFace(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::ostream& out) {
    out << "#orig indices: ";
    for (std::uint32_t v : face.indices)
        out << v << ' ';
    out << "\n";
    for (std::uint32_t v : face.indices) {
        const Vector3f& p = vertices.at(v);
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << "\n";
    }
    out << "\n";
    if (!face.indices.empty()) {
        out << "f ";
        for (std::size_t k = 1; k <= face.indices.size(); ++k)
            out << k << ' ';
        out << "\n";
    }
    out << std::endl;
}

} // namespace util
