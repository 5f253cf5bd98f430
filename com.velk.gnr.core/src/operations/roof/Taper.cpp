/*
 * Turns one face of a shape into a pyramid and puts that in place of the shape's geometry. taper
 * chooses the face through findFirstRoofFace and turns away unusable input with a warning;
 * taperFace then builds base and sides in pivot coordinates and carries the mesh into a new scope
 * frame aligned to the face normal. The shape is written after the frame inversion, the step that
 * can throw, so the old geometry and scope survive that failure.
 */
#include "operations/roof/Taper.h"

#include "operations/OperationSupport.h"
#include "operations/scope/AlignToGeometry.h"

#include "util/FaceView.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace core::ops {

using util::Matrixf;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;

RoofFaceAddress findFirstRoofFace(const util::Geometry& geometry) {
    for (std::size_t m = 0; m < geometry.getMeshCount(); ++m) {
        const Mesh& mesh = geometry.getMesh(m);
        const Mesh::HoleMap holeMap(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            if (holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            // The search ends at the first outer face even if it is too small. A two-corner face
            // ahead of a quad yields exists true and found false, and the quad is not considered.
            return {true, mesh.faces[f].indices.size() >= 3, m, f};
        }
    }
    return {};
}

void taperFace(core::Shape& shape, double height, std::size_t meshIndex, std::size_t faceIndex) {
    const util::GeometryPtr geometry = shape.geometry;
    const Mesh& source = geometry->getMesh(meshIndex);
    const Mesh::Polygon& face = source.faces[faceIndex];
    const std::size_t n = face.indices.size();

    // The fit matrix applies first and the scope matrix second, which takes mesh coordinates to
    // pivot coordinates.
    Matrixf m;
    shape.getScopeTrafo(m);
    Matrixf::multiplyInPlace(m, geometry->getFitTrafo());
    // Cofactors carry a normal correctly through uneven scaling, where m itself would tilt it, and
    // they need no inversion. They do change its length, hence the normalization.
    Matrixf cofactors;
    Matrixf::cofactors(m, cofactors);
    Vector3f normal;
    Matrixf::transformVector(cofactors, face.normal, normal);
    normal = util::normalized(normal);

    // Slots 0 to n - 1 hold the corners in face order and slot n the apex; the index lists below
    // rely on this.
    std::vector<Vector3f> vertices(n + 1);
    Vector3f sum{0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        Matrixf::transformPoint(m, source.vertices[face.indices[i]], vertices[i]);
        sum = sum + vertices[i];
    }
    const float count = static_cast<float>(n);
    const Vector3f centroid{sum.x / count, sum.y / count, sum.z / count};
    // The apex rises along the normal for either sign of height; the sign takes effect at the end
    // of the method.
    vertices[n] = centroid + normal * static_cast<float>(std::fabs(height));

    // Every UV set the face uses gains the mean of the face's coordinates, the apex's.
    std::vector<std::vector<Vector2f>> uvs(source.uvSets.begin(), source.uvSets.end());
    std::vector<std::uint32_t> meanIndex(uvs.size(), 0);
    for (std::size_t s = 0; s < uvs.size(); ++s) {
        if (uvs[s].empty())
            continue;
        const std::span<const std::uint32_t> list = util::FaceView(face).uvIndices(s);
        double u = 0, v = 0;
        for (std::uint32_t index : list) {
            u += uvs[s][index].x;
            v += uvs[s][index].y;
        }
        // A face without coordinates in this set appends (0, 0) instead of dividing by zero.
        const double k = list.empty() ? 1.0 : static_cast<double>(list.size());
        meanIndex[s] = static_cast<std::uint32_t>(uvs[s].size());
        uvs[s].push_back(Vector2f{static_cast<float>(u / k), static_cast<float>(v / k)});
    }

    std::vector<Mesh::Polygon> faces;
    faces.reserve(n + 1);
    // The copy keeps its UV indices, which stay valid because the sets have only grown at their
    // ends. The corners are renumbered to the new vertices, and the reversal turns the base away
    // from the apex.
    Mesh::Polygon& base = faces.emplace_back(face);
    for (std::size_t i = 0; i < n; ++i)
        base.indices[i] = static_cast<std::uint32_t>(i);
    base.normalIndices.clear();
    base.edgeNormals = false;
    base.reverse();
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo closes the ring: for a quad the last side is {3, 0, 4}.
        const auto next = static_cast<std::uint32_t>((i + 1) % n);
        Mesh::Polygon& side = faces.emplace_back();
        side.indices = {static_cast<std::uint32_t>(i), next, static_cast<std::uint32_t>(n)};
        for (std::size_t s = 0; s < uvs.size(); ++s) {
            const std::span<const std::uint32_t> list = util::FaceView(face).uvIndices(s);
            if (list.size() == n && !uvs[s].empty())
                side.uvIndices[s] = {list[i], list[next], meanIndex[s]};
        }
    }

    Vector3f rotation;
    Matrixf frame;
    getFaceAlignedTrafo(shape, normal, rotation, &frame);
    const Matrixf toScope = Matrixf::invertOrThrow(frame);
    auto mesh =
        std::make_unique<Mesh>(source.name, std::move(vertices), std::vector<Vector3f>{}, std::move(uvs),
                               std::move(faces), source.getFaceMaterial(faceIndex), std::vector<std::uint32_t>{});
    mesh->transform(toScope);
    // A negative height mirrors the scope's y below: reversing now leaves the faces outward.
    if (height < 0)
        util::mesh::reverseNormals(*mesh);
    shape.setGeometry(util::GeometryPtr(new util::Geometry("from taper", std::move(mesh))));
    shape.scopeRotation = rotation;
    shape.fitScopeToGeometry();
    // The sign goes on after the fit, so that it is applied to the fitted size.
    if (height < 0)
        shape.scopeSize.y = -shape.scopeSize.y;
}

void taper(OperationContext& context, double height) {
    core::Shape& shape = currentShape(context, "taper");
    const RoofFaceAddress address = shape.geometry ? findFirstRoofFace(*shape.geometry) : RoofFaceAddress{};
    if (!address.found) {
        context.addSRLWarning(L"Taper failed (no faces).");
        return;
    }
    if (!std::isfinite(height)) {
        context.addSRLWarning(L"Taper failed (height " + fixedSix(height) + L" is not finite).");
        return;
    }
    taperFace(shape, height, address.mesh, address.face);
}

} // namespace core::ops
