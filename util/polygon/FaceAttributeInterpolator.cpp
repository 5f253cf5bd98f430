/*
 * The constructor turns face 0 and its holes into a triangulation in a local frame, saves its
 * heights and flattens it to y = 0. apply then rebuilds a derived mesh by blending, for each
 * vertex, the corner attributes of the triangle that locate finds for it. mFlags links the two:
 * the constructor sets a bit per attribute to re-create and clears bits the triangulation cannot
 * serve, and apply copies the input's data where a bit is missing. With no bit set there may be no
 * triangulation, so apply returns before it could reach locate.
 */
#include "util/polygon/FaceAttributeInterpolator.h"

#include "util/FaceFrames.h"
#include "util/PolygonPredicates.h"
#include "util/Triangulator.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/polygon/TriangleLocation.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace util {

namespace {

constexpr float PLANAR_TOLERANCE_DEGREES = 0.1f;
constexpr float MERGE_TOLERANCE = 1e-8f;
const Vector3f LOCAL_UP{0, 1, 0};

// Zero yields 0 rather than a positive sign, because the constructor recognises a vertical face by
// an axis whose y is 0.
float signOf(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Whether a hole's plane leans against the face's by more than the planar tolerance, either
// winding of the hole counting as parallel.
bool isHoleTilted(const Vector3f& faceNormal, const Vector3f& holeNormal) {
    // A hole wound against the face gives an angle near 0, one wound like it an angle near 180;
    // the fold maps both to 0. For example, 179.95 degrees becomes 0.05, which is under the
    // tolerance of 0.1.
    const float angle = angleBetween(faceNormal, -holeNormal) * RAD_TO_DEG_F;
    return std::fmin(angle, 180.0f - angle) > PLANAR_TOLERANCE_DEGREES;
}

} // namespace

// The defaults put the full weight on vertex 0, so a location that is never filled in still blends
// to a valid vertex.
struct FaceAttributeInterpolator::Location {
    std::array<std::uint64_t, 3> indices{0, 0, 0};
    std::array<float, 3> weights{1, 0, 0};
};

FaceAttributeInterpolator::FaceAttributeInterpolator(Triangulator& triangulator, const Mesh& source, int planeMode)
    : mToLocal(rotationMinus90AboutX()), mToWorld(Matrixf::identity()) {
    if (source.faces.empty())
        return;
    const Mesh::Polygon& face = source.faces[0];

    Matrixf frame;
    if (planeMode == 0) {
        frame = getFaceTrafo(source, 0);
    } else {
        Vector3f axis =
            planeMode == 1 ? Vector3f{0, signOf(face.normal.y), 0} : util::dominantAxisDirection(face.normal);
        // The y axis of a vertical face is no plane normal: take the face's dominant axis instead.
        if (axis.y == 0.0f && planeMode == 1)
            axis = util::dominantAxisDirection(face.normal);
        // A face without a normal leaves no axis; lay it flat as a horizontal face rather than
        // build a singular frame.
        if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
            axis = Vector3f{0, 1, 0};
        getPlaneTrafo(frame, axis, 0);
    }
    Matrixf::multiply(mToLocal, rotationMinus90AboutX(), frame);
    // The transpose undoes mToLocal only because that is a pure rotation; a scale or an offset in
    // the frame would break the way back to world space.
    mToWorld = Matrixf::transposed(mToLocal);

    if (!source.normals.empty())
        mFlags |= NORMALS;
    for (const auto& set : source.uvSets) {
        if (!set.empty()) {
            mFlags |= UVS;
            break;
        }
    }
    // With a chosen axis even a flat face can lie slanted in the local frame, so its heights have
    // to be restored there too.
    if (planeMode != 0 || !source.isPlanar(PLANAR_TOLERANCE_DEGREES))
        mFlags |= HEIGHTS;

    const Mesh::HoleMap holeMap(source.holes);
    const std::vector<std::uint32_t>* holes = holeMap.getHoles(0);
    // Folding an empty list into null lets the branches below test the pointer alone.
    if (holes && holes->empty())
        holes = nullptr;
    if (!(mFlags & HEIGHTS) && holes) {
        for (std::uint32_t h : *holes) {
            if (h < source.faces.size() && isHoleTilted(face.normal, source.faces[h].normal)) {
                mFlags |= HEIGHTS;
                break;
            }
        }
    }
    if (mFlags == 0)
        return;

    Mesh local(source, mToLocal);
    if (holes) {
        // Derived vertices inside a hole take the hole's own attributes: the hole faces are
        // triangulated once more as faces of their own, wound like the outer face.
        local.name = "tmp";
        local.edges.clear();
        local.points.clear();
        local.faceMaterials.clear();
        local.faceMaterialStarts.clear();
        local.faces.reserve(local.faces.size() + holes->size());
        for (std::uint32_t h : *holes) {
            if (h >= local.faces.size())
                continue;
            // The copy is turned and appended, while the original stays in place at its index
            // because face 0 still needs it as a hole.
            Mesh::Polygon reversed = local.faces[h];
            reversed.reverse();
            local.faces.push_back(std::move(reversed));
        }
    }

    std::shared_ptr<TriangleMesh> triangulated;
    if (mFlags & (UVS | NORMALS)) {
        triangulated = triangulator.triangulateToTriangleMesh(local, local.material, UV_SET_COUNT);
    } else {
        // Positions only: face 0 with its holes, nothing else of the mesh.
        std::vector<bool> keep(local.faces.size(), false);
        keep[0] = true;
        if (holes) {
            for (std::uint32_t h : *holes) {
                if (h < keep.size())
                    keep[h] = true;
            }
        }
        // Faces are emptied, not erased, so that the indices in the hole table stay right. The
        // reversed hole copies appended above are emptied as well: on this path a vertex inside a
        // hole is located on the triangles of face 0.
        for (std::size_t f = 0; f < local.faces.size(); ++f) {
            if (!keep[f])
                local.faces[f].clear();
        }
        std::vector<float> positions;
        positions.reserve(3 * local.vertices.size());
        for (const Vector3f& v : local.vertices)
            positions.insert(positions.end(), {v.x, v.y, v.z});
        triangulated = triangulator.triangulateFace(local, std::move(positions), 0);
    }
    if (!triangulated || triangulated->getTriangleCount() == 0) {
        // Nothing to locate on (a degenerate source): re-create nothing.
        mFlags = 0;
        return;
    }

    TriangleMesh::FloatList flat = std::move(triangulated->vertices);
    const std::size_t vertexCount = flat.size() / 3;
    mLocalVertices.resize(vertexCount);
    // The height must be saved before y is zeroed: mLocalVertices keeps it for apply, while the
    // flat copy makes the location depend on local x and z alone.
    for (std::size_t i = 0; i < vertexCount; ++i) {
        mLocalVertices[i] = Vector3f{flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
        flat[3 * i + 1] = 0.0f;
    }
    // A set shorter than the vertices (a face without coordinates in it) cannot be read per
    // vertex; it counts as absent.
    TriangleMesh::UVLists uvSets = std::move(triangulated->uvSets);
    for (auto& set : uvSets) {
        if (set && set->size() != 2 * vertexCount)
            set.reset();
    }
    std::optional<TriangleMesh::FloatList> normals = std::move(triangulated->normals);
    if (normals && normals->size() != 3 * vertexCount)
        normals.reset();
    // Dropping the bit makes apply keep the input's normals. UVS needs no such step, since apply
    // checks each set for itself.
    if (!normals)
        mFlags &= static_cast<std::uint16_t>(~NORMALS);
    mTriangles = std::make_unique<TriangleMesh>(std::move(flat), std::move(normals), std::move(uvSets),
                                                std::move(triangulated->indices), std::nullopt);
}

FaceAttributeInterpolator::~FaceAttributeInterpolator() = default;

// Needs mTriangles, so it may be called only while mFlags is not 0. The indices it returns are
// valid for the flat mesh and for mLocalVertices alike, as both keep the same vertex order.
FaceAttributeInterpolator::Location FaceAttributeInterpolator::locate(const Vector3f& worldPoint) const {
    Vector3f p;
    Matrixf::transformPoint(mToLocal, worldPoint, p);
    Location l;
    locatePointOnTriangles(p, LOCAL_UP, *mTriangles, LOCAL_UP, l.indices, l.weights, true);
    return l;
}

// The input is only read until the last statement swaps the pointer, so an exception on the way
// leaves the caller's mesh as it was.
void FaceAttributeInterpolator::apply(std::unique_ptr<Mesh>& mesh) const {
    if (mFlags == 0 || !mesh)
        return;
    const Mesh& in = *mesh;

    // A vertex lands on the same triangle for every attribute (location reads only its local x
    // and z), so each is located once.
    std::vector<Location> locations(in.vertices.size());
    std::vector<bool> located(in.vertices.size(), false);
    // The cache belongs to this call and not to the object, which keeps apply const in effect. The
    // returned references stay valid because locations is never resized.
    const auto at = [&](std::uint32_t v) -> const Location& {
        if (!located[v]) {
            locations[v] = locate(in.vertices.at(v));
            located[v] = true;
        }
        return locations[v];
    };

    std::vector<Mesh::Polygon> faces = in.faces;
    std::vector<Vector3f> normals;
    if (mFlags & NORMALS) {
        const TriangleMesh::FloatList& source = *mTriangles->normals;
        const auto normal = [&source](std::uint64_t i) {
            return Vector3f{source[3 * i], source[3 * i + 1], source[3 * i + 2]};
        };
        normals.reserve(in.getFaceCornerCount());
        for (Mesh::Polygon& face : faces) {
            face.normalIndices.resize(face.indices.size());
            face.edgeNormals = false;
            for (std::size_t k = 0; k < face.indices.size(); ++k) {
                const Location& l = at(face.indices[k]);
                // A blend of unit vectors is shorter than one: (1, 0, 0) and (0, 1, 0) at weight
                // 0.5 each give a length of about 0.71. It is normalized first, and the rotation
                // to world space then keeps the length.
                Vector3f n = normal(l.indices[0]) * l.weights[0] + normal(l.indices[1]) * l.weights[1] +
                             normal(l.indices[2]) * l.weights[2];
                n = normalized(n);
                Matrixf::transformVector(mToWorld, n, n);
                // The index is taken before the push, when the size equals the position the new
                // normal will get.
                face.normalIndices[k] = static_cast<std::uint32_t>(normals.size());
                normals.push_back(n);
            }
        }
    } else {
        normals = in.normals;
    }

    UVSets uvSets;
    if (mFlags & UVS) {
        for (std::size_t j = 0; j < UV_SET_COUNT; ++j) {
            const auto& source = mTriangles->uvSets[j];
            // Clearing the indices keeps the faces from pointing into a set that stays empty in
            // the rebuilt mesh.
            if (!source || source->empty()) {
                for (Mesh::Polygon& face : faces)
                    face.uvIndices[j].clear();
                continue;
            }
            const auto uv = [&source](std::uint64_t i) { return Vector2f{(*source)[2 * i], (*source)[2 * i + 1]}; };
            std::vector<Vector2f>& out = uvSets[j];
            for (Mesh::Polygon& face : faces) {
                face.uvIndices[j].resize(face.indices.size());
                for (std::size_t k = 0; k < face.indices.size(); ++k) {
                    const Location& l = at(face.indices[k]);
                    const Vector2f a = uv(l.indices[0]), b = uv(l.indices[1]), c = uv(l.indices[2]);
                    face.uvIndices[j][k] = static_cast<std::uint32_t>(out.size());
                    out.push_back(Vector2f{a.x * l.weights[0] + b.x * l.weights[1] + c.x * l.weights[2],
                                           a.y * l.weights[0] + b.y * l.weights[1] + c.y * l.weights[2]});
                }
            }
        }
    } else {
        uvSets = in.uvSets;
    }

    std::vector<Vector3f> vertices;
    // Each vertex keeps its local x and z and takes only y from the source. Corner heights 0, 2
    // and 4 with weights 0.5, 0.25 and 0.25 give 0 + 0.5 + 1 = 1.5.
    if (mFlags & HEIGHTS) {
        vertices.resize(in.vertices.size());
        for (std::size_t v = 0; v < in.vertices.size(); ++v) {
            const Location& l = at(static_cast<std::uint32_t>(v));
            Vector3f q;
            Matrixf::transformPoint(mToLocal, in.vertices[v], q);
            q.y = mLocalVertices[l.indices[0]].y * l.weights[0] + mLocalVertices[l.indices[1]].y * l.weights[1] +
                  mLocalVertices[l.indices[2]].y * l.weights[2];
            Matrixf::transformVector(mToWorld, q, vertices[v]);
        }
    } else {
        vertices = in.vertices;
    }

    auto rebuilt = std::make_unique<Mesh>(in.name, in.material);
    rebuilt->vertices = std::move(vertices);
    rebuilt->normals = std::move(normals);
    rebuilt->uvSets = std::move(uvSets);
    rebuilt->faces = std::move(faces);
    // The hole table can be copied as it is because the faces keep their number and order.
    rebuilt->holes = in.holes;
    // The vertices have moved, so the normals copied along with the faces no longer match them.
    if (mFlags & HEIGHTS)
        mesh::updateFaceNormals(*rebuilt);
    // Normals and UVs were written once per corner, so two triangles sharing an edge hold six
    // entries for four vertices; merging folds the equal ones and has to follow the filling of the
    // faces.
    if (mFlags & NORMALS)
        mesh::mergeDuplicateNormals(*rebuilt, MERGE_TOLERANCE, 0);
    if (mFlags & UVS) {
        for (std::size_t j = 0; j < UV_SET_COUNT; ++j)
            mesh::mergeDuplicateUVs(*rebuilt, j, MERGE_TOLERANCE, 0);
    }
    mesh = std::move(rebuilt);
}

} // namespace util
