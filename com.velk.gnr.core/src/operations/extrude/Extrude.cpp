// Extrusion of every face of a shape's geometry into a closed prism: the face reversed as
// bottom, a displaced copy as top and one wall quad per edge, holes included.
#include "operations/extrude/Extrude.h"

#include "operations/OperationSupport.h"
#include "operations/geometry/GeometryEdits.h"
#include "operations/scope/AlignToGeometry.h"
#include "operations/scope/ScopeEdits.h"
#include "shape/AxisFrame.h"

#include "util/Geometry.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/VertexWeld.h"

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// Shortest distance that is extruded at all; anything below leaves the shape unchanged. The flat
// top mode compares its final height with it instead of the distance.
constexpr float MIN_DISTANCE = 0.0018f;

// Per vertex, the normalised sum of the normals of the faces using it, holes counted with their
// normal reversed (a single face's normal unchanged); (0, 1, 0) for a vertex no face uses. Only
// faces count: a mesh's points or edges never reach the extrusion.
std::vector<Vector3f> averagedFaceNormals(const Mesh& mesh, const Mesh::HoleMap& holeMap) {
    std::vector<Vector3f> sum(mesh.vertices.size(), Vector3f{0, 0, 0});
    std::vector<std::uint32_t> count(mesh.vertices.size(), 0);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::Polygon& face = mesh.faces[f];
        const Vector3f n = holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0 ? -face.normal : face.normal;
        for (std::uint32_t v : face.indices) {
            if (v >= sum.size())
                continue;
            // The first normal is stored as it is and later ones are added, so a vertex with a
            // single use skips the normalisation at the end and keeps the exact face normal. Two
            // uses with (1, 0, 0) and (0, 1, 0) give about (0.71, 0.71, 0).
            sum[v] = count[v] == 0 ? n : (sum[v] + n * 1.0f);
            ++count[v];
        }
    }
    for (std::size_t v = 0; v < sum.size(); ++v) {
        if (count[v] == 0)
            sum[v] = Vector3f{0, 1, 0};
        else if (count[v] > 1)
            sum[v] = normalized(sum[v]);
    }
    return sum;
}

// Settings shared by all meshes of one extrude call. For modes 4 and 5 the direction starts empty
// and extrudeMesh fills it from the first normal it meets, so the meshes have to be processed in
// order. topHeight is set in mode 2 only and axis in modes 0 to 3 only.
struct Extrusion {
    int mode;
    float d;
    Matrixf m;                         // mesh coordinates into pivot coordinates
    Matrixf normalM;                   // cofactors of m (modes 4 and 5)
    Vector3f axis;                     // modes 0 to 3: the world axis in pivot axes, signed with d
    float topHeight;                   // mode 2: the top plane along axis
    std::optional<Vector3f> direction; // the extrusion direction the new scope takes
};

// The prisms of one mesh's faces, in pivot coordinates.
std::unique_ptr<Mesh> extrudeMesh(const Mesh& mesh, Extrusion& x, bool& lowTopVertex) {
    // In every mode but 4, the output vertices are the n mapped source vertices followed by their
    // n displaced copies, so the top of vertex v is v + n. Mode 4 appends its tops per face corner
    // instead, because a vertex shared by faces with different normals needs several.
    const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
    auto out = std::make_unique<Mesh>(mesh.name);
    std::vector<Vector3f>& vertices = out->vertices;
    vertices.reserve(std::size_t{n} * 2);
    for (const Vector3f& v : mesh.vertices)
        vertices.push_back(mapPoint(x.m, v));
    const Mesh::HoleMap holeMap(mesh.holes);

    if (x.mode == 0 || x.mode == 1 || x.mode == 3) {
        // The axis already carries the sign of the distance, so the length has to be positive
        // here; using the signed distance would cancel a negative direction.
        const float a = std::fabs(x.d);
        for (std::uint32_t v = 0; v < n; ++v)
            vertices.push_back(vertices[v] + x.axis * a);
    } else if (x.mode == 2) {
        for (std::uint32_t v = 0; v < n; ++v) {
            // Distance left from the vertex to the common top plane: with the plane at 10, a
            // vertex at 4 moves by 6. A vertex almost on the plane is reported, since its copy
            // nearly coincides with it and the walls there degenerate.
            const float g = x.topHeight - Vector3f::dot(vertices[v], x.axis);
            if (g < 8e-4f)
                lowTopVertex = true;
            vertices.push_back(vertices[v] + x.axis * g);
        }
    } else if (x.mode == 5) {
        const std::vector<Vector3f> normals = averagedFaceNormals(mesh, holeMap);
        for (std::uint32_t v = 0; v < n; ++v) {
            // The cofactor matrix keeps normals perpendicular to their faces under uneven scaling,
            // but changes their length, hence the normalisation.
            const Vector3f m = normalized(mapVector(x.normalM, normals[v]));
            if (!x.direction)
                x.direction = x.d < 0 ? -m : m;
            vertices.push_back(vertices[v] + m * x.d);
        }
    }

    std::vector<Mesh::Polygon>& faces = out->faces;
    std::size_t faceCount = 0;
    // Bottom, top and one wall per edge: a quad yields 6 faces. The same count holds for a hole.
    for (const Mesh::Polygon& f : mesh.faces)
        faceCount += 2 + f.indices.size();
    faces.reserve(faceCount);
    std::vector<std::uint32_t> materialStarts(mesh.faceMaterialStarts.size(), 0);
    std::size_t nextRange = 0;
    // The top corners of a face (or hole) of k corners.
    auto topOf = [&](const Mesh::Polygon& f, const Vector3f& faceDirection) {
        // Corner i of the result lies above corner i of the source polygon, which appendWalls
        // relies on. In mode 4 each call creates new vertices, so a result must be kept and reused
        // rather than asked for twice.
        std::vector<std::uint32_t> top(f.indices.size());
        for (std::size_t i = 0; i < f.indices.size(); ++i) {
            if (x.mode == 4) {
                top[i] = static_cast<std::uint32_t>(vertices.size());
                vertices.push_back(vertices[f.indices[i]] + faceDirection * x.d);
            } else {
                top[i] = f.indices[i] + n;
            }
        }
        return top;
    };
    auto appendWalls = [&](const Mesh::Polygon& f, const std::vector<std::uint32_t>& top) {
        const std::size_t k = f.indices.size();
        for (std::size_t i = 0; i < k; ++i) {
            // The last edge wraps around to corner 0. Running along the bottom edge and back along
            // the top makes the wall face outwards when the top lies on the side the face looks
            // to.
            const std::size_t j = (i + 1) % k;
            Mesh::Polygon wall;
            wall.indices = {f.indices[i], f.indices[j], top[j], top[i]};
            Mesh::Polygon::appendSideUVIndices(f, wall, i);
            faces.push_back(std::move(wall));
        }
    };
    auto copyOf = [](const Mesh::Polygon& f, const util::CornerIndexList& indices) {
        Mesh::Polygon p(indices);
        p.uvIndices = f.uvIndices;
        return p;
    };

    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        // Translates material ranges from source faces to output faces, before any face is skipped
        // so that a range beginning at a hole gets a position too. Two quads with starts {0, 1}
        // yield 6 faces each, so the starts become {0, 6}. The loop also covers several ranges
        // starting at the same face.
        while (nextRange < materialStarts.size() && mesh.faceMaterialStarts[nextRange] <= f)
            materialStarts[nextRange++] = static_cast<std::uint32_t>(faces.size());
        // Holes are emitted together with their outer face below.
        if (holeMap.getOuter(f) >= 0)
            continue;
        const Mesh::Polygon& face = mesh.faces[f];
        if (face.indices.size() < 3)
            continue;
        Vector3f faceDirection{0, 1, 0};
        if (x.mode == 4) {
            faceDirection = normalized(mapVector(x.normalM, face.normal));
            if (!x.direction)
                x.direction = x.d < 0 ? -faceDirection : faceDirection;
        }
        // Positions are noted before each push because the hole groups at the end refer to faces
        // by index.
        const auto bottomIndex = static_cast<std::uint32_t>(faces.size());
        Mesh::Polygon bottom = copyOf(face, face.indices);
        bottom.reverse();
        faces.push_back(std::move(bottom));
        const std::vector<std::uint32_t> top = topOf(face, faceDirection);
        const auto topIndex = static_cast<std::uint32_t>(faces.size());
        faces.push_back(copyOf(face, top));
        appendWalls(face, top);

        const std::vector<std::uint32_t>* holes = holeMap.getHoles(f);
        if (holes == nullptr)
            continue;
        std::vector<const Mesh::Polygon*> holeFaces;
        for (std::uint32_t h : *holes) {
            if (h < mesh.faces.size() && mesh.faces[h].indices.size() >= 3)
                holeFaces.push_back(&mesh.faces[h]);
        }
        if (holeFaces.empty())
            continue;
        // Each group lists the outer face first, then its holes. For a first quad with one quad
        // hole the order is bottom 0, top 1, walls 2 to 5, hole bottom 6, hole top 7, hole walls 8
        // to 11, giving the groups 0, 6 and 1, 7.
        std::vector<std::uint32_t> bottomGroup{bottomIndex}, topGroup{topIndex};
        for (const Mesh::Polygon* hole : holeFaces) {
            bottomGroup.push_back(static_cast<std::uint32_t>(faces.size()));
            Mesh::Polygon b = copyOf(*hole, hole->indices);
            b.reverse();
            faces.push_back(std::move(b));
        }
        // Kept so that the hole walls use the very vertices of the hole tops, which mode 4 creates
        // anew.
        std::vector<std::vector<std::uint32_t>> holeTops;
        for (const Mesh::Polygon* hole : holeFaces) {
            holeTops.push_back(topOf(*hole, faceDirection));
            topGroup.push_back(static_cast<std::uint32_t>(faces.size()));
            faces.push_back(copyOf(*hole, holeTops.back()));
        }
        for (std::size_t k = 0; k < holeFaces.size(); ++k)
            appendWalls(*holeFaces[k], holeTops[k]);
        for (const auto* group : {&bottomGroup, &topGroup}) {
            out->holes.insert(out->holes.end(), group->begin(), group->end());
            out->holes.push_back(util::HOLE_GROUP_END);
        }
    }
    out->uvSets = mesh.uvSets;
    out->material = mesh.material;
    if (mesh.faceMaterials.size() > 1) {
        out->faceMaterials = mesh.faceMaterials;
        // Ranges that start behind the last source face begin at the end of the output.
        while (nextRange < materialStarts.size())
            materialStarts[nextRange++] = static_cast<std::uint32_t>(faces.size());
        out->faceMaterialStarts = materialStarts;
    } else if (mesh.faceMaterials.size() == 1) {
        out->material = mesh.faceMaterials.front();
    }
    return out;
}

} // namespace

// Counts what extrudeMesh can emit, before welding and cleanup, so extrude may end with fewer
// faces. A cube of 6 quads gives 36. Zero stands for input that extrude would reject or leave
// alone.
std::uint64_t extrudedFaceCount(const Shape& shape, double distance, ExtrusionMode mode) {
    const auto d = static_cast<float>(distance);
    if (!shape.geometry || !std::isfinite(distance) ||
        (mode != ExtrusionMode::WORLD_Y_FLAT_TOP && std::fabs(d) < MIN_DISTANCE))
        return 0;
    std::uint64_t faces = 0;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        for (const Mesh::Polygon& f : shape.geometry->getMesh(i).faces) {
            if (f.indices.size() >= 3)
                faces += 2 + f.indices.size();
        }
    }
    return faces;
}

// An unknown mode throws before the shape is looked at. False means that nothing could be
// extruded, with the reason in error unless that is null; true also covers a distance too small to
// change anything.
bool extrude(Shape& shape, double distance, const Matrixf& w, std::wstring* error, ExtrusionMode extrusionMode) {
    const auto mode = static_cast<std::int32_t>(extrusionMode);
    if (mode < 0 || mode > 5)
        throw std::invalid_argument("extrude: unknown mode " + std::to_string(mode));
    if (!hasFaces(shape.geometry.get())) {
        if (error != nullptr)
            *error = L"Extrude failed (no faces).";
        return false;
    }
    if (!std::isfinite(distance)) {
        if (error != nullptr)
            *error = L"Extrude failed (distance is not a finite number).";
        return false;
    }
    Extrusion x;
    x.mode = mode;
    x.d = static_cast<float>(distance);
    if (mode != 2 && std::fabs(x.d) < MIN_DISTANCE)
        return true;
    Matrixf scope;
    shape.getScopeTrafo(scope);
    Matrixf::multiply(x.m, scope, shape.geometry->getFitTrafo());
    if (mode <= 3) {
        Matrixf pivot, worldPivot;
        shape.getPivotTrafo(pivot);
        Matrixf::multiply(worldPivot, w, pivot);
        // The inverse turns a world axis into pivot axes, the space in which the vertices are
        // displaced. Mode 0 takes x, modes 1 and 2 take y and mode 3 takes z; in mode 1 a distance
        // of -2 starts from (0, -1, 0).
        const Matrixf a = Matrixf::invertOrThrow(worldPivot);
        Vector3f axis{0, 0, 0};
        const float sign = x.d < 0 ? -1.0f : 1.0f;
        (mode == 0 ? axis.x : mode == 3 ? axis.z : axis.y) = sign;
        x.axis = mapVector(a, axis);
        x.direction = x.axis;
    } else {
        Matrixf::cofactors(x.m, x.normalM);
    }
    if (mode == 2) {
        // The range is taken over all meshes, so that they end at one common top plane.
        float low = 3.4028235e38f, high = -3.4028235e38f;
        for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
            for (const Vector3f& v : shape.geometry->getMesh(i).vertices) {
                const float h = Vector3f::dot(mapPoint(x.m, v), x.axis);
                low = std::min(low, h);
                high = std::max(high, h);
            }
        }
        float b = std::fabs(x.d);
        // The top may not lie below the highest vertex. With heights from 2 to 5, a distance of 10
        // puts the plane at 12, while a distance of 1 is raised to 3 and puts it at 5.
        if (b - (high - low) < 8e-4f)
            b = high - low;
        if (b < MIN_DISTANCE)
            return true;
        x.topHeight = low + b;
    }

    // Everything is built aside: a throw leaves the shape as it was.
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::optional<Matrixf> toScope;
    Vector3f angles{0, 0, 0};
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const Mesh& source = shape.geometry->getMesh(i);
        // A mesh without faces would only widen the scope (and, first in mode 4, leave the
        // direction unset); its edges and points are not carried over anyway.
        if (source.faces.empty())
            continue;
        bool lowTopVertex = false;
        std::unique_ptr<Mesh> mesh = extrudeMesh(source, x, lowTopVertex);
        // The frame is fixed after the first extruded mesh, since modes 4 and 5 know their
        // direction only then, and reused so that all meshes share one scope. The fallback (0, 1,
        // 0) serves when no face or vertex supplied a direction.
        if (!toScope) {
            Matrixf frame;
            getFaceAlignedTrafo(shape, normalized(x.direction.value_or(Vector3f{0, 1, 0})), angles, &frame);
            toScope = Matrixf::invertOrThrow(frame);
        }
        const bool severalFaces = source.faces.size() > 1;
        if (severalFaces && mesh->holes.empty() && mesh->normals.empty()) {
            // The weld below recomputes every face normal and, without holes, reads none before.
            for (Vector3f& v : mesh->vertices)
                Matrixf::transformPoint(*toScope, v, v);
            mesh->resetCache();
        } else {
            mesh->transform(*toScope);
        }
        // Prisms of neighbouring faces have to be joined, whereas a single face's prism already
        // shares its vertices. The exception is a top vertex less than 0.0008 from its base, which
        // is within the 0.001 passed to the weld; the area filter then deals with the collapsed
        // walls.
        if (severalFaces || (mode == 2 && lowTopVertex)) {
            util::mesh::mergeVertices(*mesh, 0.001f, 0, 0, false, nullptr, true, nullptr);
            util::mesh::removeFacesBelowArea(*mesh, 1e-6f, false);
        }
        // Neighbouring faces each produce a wall over their common edge; a single face has no such
        // pairs.
        if (severalFaces)
            util::mesh::removeDuplicateFaces(*mesh, 0, false, nullptr);
        meshes.push_back(std::move(mesh));
    }

    shape.geometry = util::GeometryPtr(new util::Geometry("from extrude", std::move(meshes)));
    // The vertices are now expressed in the new frame, so its rotation must be set before the
    // scope is fitted to them.
    shape.scopeRotation = angles;
    shape.fitScopeToGeometry();
    // With a negative distance the copy lies behind a face that looks along the positive
    // direction, which turns the prism inside out; reversing restores outward faces.
    if (x.d < 0) {
        reverseNormals(shape);
        mirrorScope(shape, false, true, false);
    }
    return true;
}

} // namespace core::ops
