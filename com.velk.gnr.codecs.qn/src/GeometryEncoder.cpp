// Meshes of the leaf shapes as plain arrays through IQNCallbacks::addMesh.
#include "QNEncoders.h"
#include "QNFrame.h"

#include "gnr/LogLevel.h"
#include "gnr/Status.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qn {

namespace {

// Closes each group in MeshArrays::holes. The groups carry no count, so a reader finds their end
// by this value, which therefore cannot serve as a face index.
constexpr std::uint32_t HOLES_END = 0xFFFFFFFFu;

// The standard leaves open what data() returns for an empty vector, while addMesh promises null
// for an array counted 0.
template <class T> const T* dataOrNull(const std::vector<T>& values) {
    return values.empty() ? nullptr : values.data();
}

// a, b, c, d -> a, d, c, b over the last n entries.
void reverseTail(std::vector<std::uint32_t>& values, std::size_t n) {
    // The first entry stays, so the face starts at the same vertex but runs the other way round.
    // The test also keeps n - 1 from wrapping at n = 0.
    if (n > 2)
        std::reverse(values.end() - static_cast<std::ptrdiff_t>(n - 1), values.end());
}

// Gives the URI text of the first diffuse map as UTF-8, or an empty string if there is no map, the
// first one is null or it has no URI. The mesh material takes part only if the index is in range
// and its entry is set; otherwise the leaf material decides alone.
std::string colorMapText(const gnrx::Material& leafMaterial, const gnrx::Mesh& mesh, std::uint32_t materialIndex) {
    const auto& materials = mesh.getMaterials();
    std::shared_ptr<gnrx::Material> combined;
    if (materialIndex < materials.size() && materials[materialIndex])
        combined = gnrx::ShapeUtils::combineMaterials(leafMaterial, *materials[materialIndex]);
    const gnrx::Material& material = combined ? *combined : leafMaterial;
    const auto& maps = material.diffuseMap();
    if (maps.empty() || !maps.front())
        return {};
    const std::shared_ptr<gnrx::URI> uri = maps.front()->getURI();
    return uri ? util::toUTF8FromUTF16(uri->getText()) : std::string();
}

// The arrays of one mesh; kept across the meshes of a step so that their storage is reused.
struct MeshArrays {
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> uvIndices;
    std::vector<std::uint32_t> counts;
    std::vector<std::string> textureNames;
    // Parallel to textureNames: the face from which each name applies, up to the next start.
    std::vector<std::uint32_t> textureStarts;
    std::vector<std::uint32_t> holes;

    void clear() {
        coords.clear();
        indices.clear();
        uvIndices.clear();
        counts.clear();
        textureNames.clear();
        textureStarts.clear();
        holes.clear();
    }
};

} // namespace

// Walks the leaves of one initial shape and makes one addMesh call for each mesh with vertices, in
// world coordinates less the origin. Null geometries and meshes are skipped silently, meshes
// without vertices with a warning. Any status but OK from addMesh ends the walk by an exception;
// meshes sent before it stay delivered.
void GeometryEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "GeometryEncoder::encode() : unsupported OutputHandler implementation.");
    const double* origin = readOrigin(*getOptions());
    // The origin is dereferenced for each vertex below, so failOption must not return.
    if (origin == nullptr)
        failOption("%1%: encode() : encoder attribute '%2%' not set or size != 3!", getID(), L"origin");

    const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
    bool delivered = false;
    MeshArrays a;
    std::vector<double> trafo;
    std::vector<double> point(3);
    for (std::shared_ptr<gnrx::Shape> leaf = leaves->getNext(); leaf; leaf = leaves->getNext()) {
        const std::shared_ptr<gnrx::Material> leafMaterial = leaf->getMaterial();
        const std::shared_ptr<gnrx::Geometry> geometry = leaf->getGeometry();
        if (!geometry)
            continue;
        bool haveTrafo = false;
        for (const std::shared_ptr<gnrx::Mesh>& meshPtr : geometry->getMeshes()) {
            if (!meshPtr)
                continue;
            const gnrx::Mesh& mesh = *meshPtr;
            const std::vector<double>& vertices = mesh.getVertexCoords();
            if (vertices.empty()) {
                gnrx::LogFormatter(gnr::LOG_WARNING,
                                   "GeometryEncoder::encode() : mesh with no vertices encountered, ignoring.");
                continue;
            }
            // Computed at the leaf's first mesh with vertices and shared by its later ones.
            if (!haveTrafo) {
                gnrx::ShapeUtils::getGeometryToWorldTrafo(*leaf, trafo);
                haveTrafo = true;
            }
            a.clear();
            a.coords.reserve(vertices.size());
            for (std::size_t v = 0; v + 2 < vertices.size(); v += 3) {
                point[0] = vertices[v];
                point[1] = vertices[v + 1];
                point[2] = vertices[v + 2];
                gnrx::ShapeUtils::transformPoint(trafo, point, point);
                a.coords.push_back(point[0] - origin[0]);
                a.coords.push_back(point[1] - origin[1]);
                a.coords.push_back(point[2] - origin[2]);
            }

            const bool hasUVs = mesh.getUVSetsCount() != 0 && !mesh.getUVCoords(0).empty();
            std::vector<double> uvCopy; // set 0 plus the pair (0, 0), once a face without UVs needs it
            // Wider than the material index and signed, so -1 equals no index and face 0 is always
            // looked up.
            std::int64_t lastRunMaterial = -1;
            const std::vector<std::uint32_t>& faceCounts = mesh.getFaceVertexCounts();
            a.indices.reserve(3 * faceCounts.size());
            a.counts.reserve(faceCounts.size());
            for (std::uint32_t face = 0; face < faceCounts.size(); ++face) {
                const std::uint32_t n = faceCounts[face];
                const bool isHole = mesh.getFaceEncirclingFace(face) >= 0;
                const std::uint32_t* faceIndices = mesh.getFaceVertexIndices(face);
                a.indices.insert(a.indices.end(), faceIndices, faceIndices + n);
                if (isHole)
                    reverseTail(a.indices, n);
                if (hasUVs) {
                    if (mesh.getFaceUVCount(face, 0) != 0) {
                        const std::uint32_t* uv = mesh.getFaceUVIndices(face, 0);
                        a.uvIndices.insert(a.uvIndices.end(), uv, uv + n);
                        // Turned like the vertex indices, or the corners of a hole would get each
                        // other's UVs.
                        if (isHole)
                            reverseTail(a.uvIndices, n);
                    } else {
                        if (uvCopy.empty()) {
                            uvCopy = mesh.getUVCoords(0);
                            uvCopy.push_back(0.0);
                            uvCopy.push_back(0.0);
                        }
                        // The added pair is the last one: with 4 UVs the copy holds 10 doubles,
                        // and (10 - 1) / 2 = 4 is its index. All n corners refer to it, which
                        // keeps uvIndices in step with indices.
                        a.uvIndices.insert(a.uvIndices.end(), n, count32((uvCopy.size() - 1) / 2));
                    }
                }
                a.counts.push_back(n);

                const std::uint32_t m = mesh.getFaceMaterialIndex(face);
                // lastRunMaterial is the material that opened the current run, so an equal index
                // means an equal text and needs no lookup. A different material with the same text
                // just extends the run. Texts a, a, b on faces 0, 1, 2 give the names a, b and the
                // starts 0, 2.
                if (static_cast<std::int64_t>(m) != lastRunMaterial) {
                    std::string text = leafMaterial ? colorMapText(*leafMaterial, mesh, m) : std::string();
                    if (a.textureNames.empty() || text != a.textureNames.back()) {
                        a.textureNames.push_back(std::move(text));
                        a.textureStarts.push_back(face);
                        lastRunMaterial = m;
                    }
                }

                const std::uint32_t holeCount = mesh.getFaceHolesCount(face);
                if (holeCount != 0) {
                    const std::uint32_t* holes = mesh.getFaceHolesIndices(face);
                    // Face 2 with the hole indices 5 and 6 adds 2, 5, 6, 0xFFFFFFFF.
                    a.holes.push_back(face);
                    a.holes.insert(a.holes.end(), holes, holes + holeCount);
                    a.holes.push_back(HOLES_END);
                }
            }

            const std::string name = util::toUTF8FromUTF16(mesh.getName());
            std::vector<const char*> names;
            names.reserve(a.textureNames.size());
            // The pointers lead into textureNames, so they are collected only when that list is
            // complete: growing it could move the strings.
            for (const std::string& text : a.textureNames)
                names.push_back(text.c_str());
            // The copy replaces set 0 once a face needed the extra pair. Indices taken from the
            // mesh stay valid in it because the pair was appended.
            const std::vector<double>* uvs = !hasUVs ? nullptr : (uvCopy.empty() ? &mesh.getUVCoords(0) : &uvCopy);
            const gnr::Status status = callbacks.addMesh(
                initialShapeIndex, name.c_str(), a.coords.data(), count32(vertices.size() / 3), dataOrNull(a.indices),
                count32(a.indices.size()), uvs ? uvs->data() : nullptr, uvs ? count32(uvs->size() / 2) : 0,
                dataOrNull(a.uvIndices), count32(a.uvIndices.size()), dataOrNull(a.counts), count32(a.counts.size()),
                dataOrNull(names), count32(names.size()), dataOrNull(a.textureStarts), count32(a.textureStarts.size()),
                dataOrNull(a.holes), count32(a.holes.size()));
            if (status != gnr::STATUS_OK) {
                gnrx::LogFormatter(gnr::LOG_ERROR, "GeometryEncoder::encode() : addMesh() failed!");
                throw gnrx::StatusException(status);
            }
            delivered = true;
        }
    }
    // Reached without a delivery if there are no leaves, no geometry or only meshes without
    // vertices; the callbacks then still hear of the initial shape.
    if (!delivered)
        callbacks.startGeometry(initialShapeIndex);
}

} // namespace qn
