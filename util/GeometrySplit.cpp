// Splitting a geometry into slabs along an axis or a texture coordinate.
#include "util/Geometry.h"
#include "util/mesh/CutByField.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace util {

namespace {

// Used as it stands for the cuts; for UV distances it is first scaled into UV units.
constexpr float SPLIT_TOLERANCE = 0.0008f;

using Slab = std::vector<std::unique_ptr<Mesh>>;

// Builds new meshes under matrix combined with the geometry's fit transform, so the cuts work on
// copies and leave the source geometry as it was.
std::vector<std::unique_ptr<Mesh>> transformedCopies(const Geometry& geometry, const Matrixf& matrix) {
    Matrixf m;
    Matrixf::multiply(m, matrix, geometry.getFitTrafo());
    std::vector<std::unique_ptr<Mesh>> copies;
    copies.reserve(geometry.getMeshCount());
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i)
        copies.push_back(std::make_unique<Mesh>(geometry.getMesh(i), m));
    return copies;
}

// Cuts each copy at every position in turn: the part on the positive side (d > 0) goes into the
// position's slab, the rest is carried on and ends in the last slab.
template <class Field>
void cutIntoSlabs(std::vector<std::unique_ptr<Mesh>>& copies, const std::vector<float>& positions,
                  std::optional<std::size_t> uvSet, bool keepFacelessRemainder, const Field& field,
                  std::vector<GeometryPtr>& out) {
    // k positions give k + 1 slabs; an empty list of positions leaves one slab with the uncut
    // copies.
    const std::size_t k = positions.size();
    std::vector<Slab> slabs(k + 1);
    std::vector<float> values;
    for (std::unique_ptr<Mesh>& copy : copies) {
        std::unique_ptr<Mesh> current = std::move(copy);
        for (std::size_t j = 0; j < k; ++j) {
            field(*current, positions[j], values);
            // After the cut, current holds the positive part and negative the rest, so the order
            // of positions matters. If distances grow along the axis, a mesh from 0 to 8 with
            // positions {5, 2} puts the part beyond 5 into slab 0, that from 2 to 5 into slab 1
            // and the remainder into slab 2.
            std::unique_ptr<Mesh> negative;
            mesh::cutByField(*current, values, true, &negative, true, uvSet, true, SPLIT_TOLERANCE, true, nullptr);
            if (!current->faces.empty())
                slabs[j].push_back(std::move(current));
            // A null remainder leaves nothing for later positions, so this copy is finished early.
            current = std::move(negative);
            if (!current)
                break;
        }
        // The remainder may have no faces; the UV split keeps such a mesh, the axis split drops
        // it.
        if (current && (keepFacelessRemainder || !current->faces.empty()))
            slabs[k].push_back(std::move(current));
    }
    // A slab without meshes still becomes a geometry, so out[i] matches slab i.
    out.resize(k + 1);
    for (std::size_t i = 0; i <= k; ++i)
        out[i].reset(new Geometry("from split", std::move(slabs[i])));
}

} // namespace

void splitGeometry(const GeometryPtr& handle, const Matrixf& matrix, int axis, const std::vector<float>& positions,
                   std::vector<GeometryPtr>& out) {
    std::vector<std::unique_ptr<Mesh>> copies;
    // A null handle leaves no copies and still fills out with positions.size() + 1 geometries.
    if (handle)
        copies = transformedCopies(*handle, matrix);
    cutIntoSlabs(
        copies, positions, std::nullopt, false,
        [axis](const Mesh& mesh, float p, std::vector<float>& values) {
            mesh::getAxisDistances(mesh, axis, p, values);
        },
        out);
}

void splitGeometryUV(const GeometryPtr& handle, const Matrixf& matrix, std::size_t uvSet, int coordinate,
                     const std::vector<float>& positions, float uvExtent, std::vector<GeometryPtr>& out) {
    std::vector<std::unique_ptr<Mesh>> copies;
    if (handle)
        copies = transformedCopies(*handle, matrix);
    // Longest edge of the box around all copies, used to turn the tolerance into UV units:
    // uvExtent 1 and extent 4 give 1 / 4 * 0.0008 = 0.0002.
    float extent = 0.0f;
    if (!copies.empty()) {
        // Inverted limits, so that the box of a real mesh replaces them.
        std::array<float, 6> box{3.4028235e38f,  3.4028235e38f,  3.4028235e38f,
                                 -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
        for (const auto& mesh : copies) {
            const std::array<float, 6> b = mesh->getBoundingBox();
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], b[a]);
                box[3 + a] = std::max(box[3 + a], b[3 + a]);
            }
        }
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box[3 + a] - box[a]);
    }
    // A geometry without extent has no scale to carry the tolerance into UV units.
    const float tolerance = extent > 0.0f ? uvExtent / extent * SPLIT_TOLERANCE : SPLIT_TOLERANCE;
    const bool useV = coordinate != 0;
    // The scaled tolerance goes into the distances, while cutIntoSlabs still cuts with
    // SPLIT_TOLERANCE.
    cutIntoSlabs(
        copies, positions, uvSet, true,
        [uvSet, useV, tolerance](const Mesh& mesh, float p, std::vector<float>& values) {
            mesh::getUVDistances(mesh, uvSet, useV, p, tolerance, values);
        },
        out);
}

} // namespace util
