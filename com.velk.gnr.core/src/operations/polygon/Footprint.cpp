/*
 * Flattens the faces of the current shape along the scope's y axis and unites them into one flat
 * mesh. Vertices are carried into a frame whose third coordinate is scope y, welded, then set to
 * height zero. Neighbouring faces are merged first, which leaves fewer faces to unite; the rest go
 * face by face, with their holes, into one polygon set shared by the meshes. That set becomes a
 * mesh, is cleaned up, turned back into the scope's axes and installed as the last step, so an
 * early return leaves the shape as it was.
 */
#include "operations/polygon/Footprint.h"

#include "operations/OperationSupport.h"
#include "operations/PolygonSet.h"

#include "util/Geometry.h"
#include "util/Material.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/CollinearCorners.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/FaceLoops.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"
#include "util/polygon/WeldVertices.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace core::ops {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

namespace {

// In scope units, because the working matrix includes the scope size: corners 0.0005 apart are
// within it, corners 0.001 apart are not.
constexpr float WELD_TOLERANCE = 8e-4f;

// (x, y, z) -> (z, x, y): the scope's y axis becomes the third coordinate.
Matrixf toWorkingFrame() {
    // A cyclic swap of the axes is a pure rotation, so winding is kept and a face looking along
    // scope +y gets a positive normal.z. The point (1, 2, 3) becomes (3, 1, 2).
    Matrixf p{};
    p.m[1] = 1; // x -> second
    p.m[6] = 1; // y -> third
    p.m[8] = 1; // z -> first
    p.m[15] = 1;
    return p;
}

// (X, Y, Z) -> (Y, Z, X), the inverse.
Matrixf fromWorkingFrame() {
    // Has to change together with toWorkingFrame(): (3, 1, 2) goes back to (1, 2, 3), and working
    // height 0 becomes scope y = 0.
    Matrixf q{};
    q.m[2] = 1;
    q.m[4] = 1;
    q.m[9] = 1;
    q.m[15] = 1;
    return q;
}

// Drops the third coordinate, so the vertices must already be in the working frame. Corner order,
// and with it the loop's direction, is kept.
core::PolygonLoop loopOf(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face) {
    core::PolygonLoop loop;
    loop.reserve(face.indices.size());
    for (std::uint32_t v : face.indices)
        loop.push_back({double(vertices[v].x), double(vertices[v].y)});
    return loop;
}

// Merge passes over faces that share an edge and face the same side of the plane, until a pass
// merges nothing; absorbed faces are recorded with the faces that took them in.
void mergeNeighbours(Mesh& work, const std::vector<bool>& selfIntersecting, const Mesh::HoleMap& holeMap,
                     util::FaceLoopMap& merged) {
    const auto isHole = [&holeMap](std::uint32_t f) { return holeMap.outerByHole.count(f) != 0; };
    bool changed = true;
    while (changed) {
        changed = false;
        // Built anew for each pass, because merges change the outlines the edges were collected
        // from. Within a pass entries can go stale, hence the test for emptied faces below.
        const util::MeshEdges edges(work);
        for (const util::MeshEdges::Edge& edge : edges.getEdges()) {
            if (edge.faces.size() < 2)
                continue;
            const std::uint32_t a = edge.faces[0], b = edge.faces[1];
            Mesh::Polygon& fa = work.faces[a];
            Mesh::Polygon& fb = work.faces[b];
            if (fa.indices.empty() || fb.indices.empty() || fa.normal.z * fb.normal.z < 0.0f || selfIntersecting[a] ||
                selfIntersecting[b] || isHole(a) != isHole(b))
                continue;
            const Mesh::Polygon keptA = fa, keptB = fb;
            util::mergeFacesWithSharedEdge(work.vertices, fa, fb, edge.low);
            // A successful merge empties one of the two faces; if both still have corners, nothing
            // was joined.
            if (!fa.indices.empty() && !fb.indices.empty())
                continue;
            if (!util::hasDistinctIndices(fa.indices)) {
                // The merged outline touches itself.
                fa = keptA;
                fb = keptB;
                continue;
            }
            util::appendToIndexMap(merged, b, a);
            // Each merge counted here leaves one face fewer with corners, so the passes come to an
            // end. An undone merge does not set the flag and cannot cause another pass.
            changed = true;
        }
    }
}

std::wstring skippedFaceWarning(std::size_t face, std::size_t mesh) {
    // The fixed text has 55 characters and two 64-bit numbers take up to 20 digits each, so with
    // the terminator 96 is just enough. A longer text needs a larger buffer.
    wchar_t text[96];
    std::swprintf(text, sizeof text / sizeof text[0], L"footprint: face %zu of mesh %zu could not be united, skipped.",
                  face, mesh);
    return text;
}

} // namespace

void footprint(OperationContext& context) {
    core::Shape& shape = currentShape(context, "footprint");
    const util::GeometryPtr geometry = shape.geometry;

    Matrixf size, scopeMetric, m;
    shape.getScopeSizeTrafo(size);
    core::PolygonSet accumulator;
    std::string name;
    if (geometry && geometry->getMeshCount() > 0) {
        // Applied right to left: the fit matrix first, then the scope size, then the axis swap, so
        // lengths in the working frame are real scope lengths.
        Matrixf::multiply(scopeMetric, size, geometry->getFitTrafo());
        Matrixf::multiply(m, toWorkingFrame(), scopeMetric);
        name = geometry->getMesh(0).name;
    }

    // Without geometry the loop is skipped and the empty set leads to the "Geometry is empty"
    // error at the end.
    for (std::size_t meshIndex = 0; geometry && meshIndex < geometry->getMeshCount(); ++meshIndex) {
        const Mesh& mesh = geometry->getMesh(meshIndex);
        if (!mesh.edges.empty()) {
            context.addSRLError(L"Not supported on edges. Keeping original geometry.");
            return;
        }
        if (!mesh.points.empty()) {
            context.addSRLError(L"Not supported on vertices. Keeping original geometry.");
            return;
        }

        Mesh work("footprint");
        work.vertices.resize(mesh.vertices.size());
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
            Vector3f& w = work.vertices[v];
            Matrixf::transformPoint(m, mesh.vertices[v], w);
            // The grid of the union holds about +-131 km; beyond it the union cannot run.
            if (!core::isPolygonCoordinateInRange(w.x) || !core::isPolygonCoordinateInRange(w.y)) {
                context.addSRLError(L"Geometry too large for footprint. Keeping original geometry.");
                return;
            }
        }
        work.faces = mesh.faces;
        // Welding has to come before the heights are dropped. A roof corner (2, 3, 5) and the
        // floor corner (2, 3, 0) below it keep separate indices this way, so mergeNeighbours()
        // joins faces that really met, not ones that merely lie above each other.
        util::weldVertices(work.vertices, work.faces);
        for (Vector3f& v : work.vertices)
            v.z = 0.0f;

        const Mesh::HoleMap holeMap(mesh.holes);
        for (std::size_t f = 0; f < work.faces.size(); ++f) {
            Mesh::Polygon& face = work.faces[f];
            if (face.indices.empty())
                continue;
            if (util::computePolygonNormal(work.vertices, &face.indices, face.normal))
                continue;
            // Vertical after projection: the face and its holes give nothing.
            face.clear();
            // Faces are cleared, not erased, because the hole table and selfIntersecting address
            // them by index.
            if (const auto* holes = holeMap.getHoles(static_cast<std::uint32_t>(f))) {
                for (std::uint32_t h : *holes) {
                    if (h < work.faces.size())
                        work.faces[h].clear();
                }
            }
        }
        std::vector<bool> selfIntersecting(work.faces.size(), false);
        for (std::size_t f = 0; f < work.faces.size(); ++f) {
            const Mesh::Polygon& face = work.faces[f];
            selfIntersecting[f] =
                !face.indices.empty() && util::isSelfIntersecting(face.indices, face.normal, work.vertices);
        }

        util::FaceLoopMap merged;
        mergeNeighbours(work, selfIntersecting, holeMap, merged);
        std::vector<std::uint32_t> holeTable;
        if (merged.empty())
            holeTable = mesh.holes;
        else
            util::rebuildHoleTableAfterMerges(merged, mesh.holes, work.vertices, work.faces, holeTable);
        const Mesh::HoleMap mergedHoles(holeTable);

        std::vector<core::PolygonLoop> holeLoops;
        for (std::size_t f = 0; f < work.faces.size(); ++f) {
            const auto fi = static_cast<std::uint32_t>(f);
            const Mesh::Polygon& face = work.faces[f];
            if (face.indices.empty() || mergedHoles.getOuter(fi) >= 0)
                continue;
            holeLoops.clear();
            if (const auto* holes = mergedHoles.getHoles(fi)) {
                for (std::uint32_t h : *holes) {
                    if (h < work.faces.size())
                        holeLoops.push_back(loopOf(work.vertices, work.faces[h]));
                }
            }
            const std::unique_ptr<core::PolygonSet> set = core::makePolygonSet(loopOf(work.vertices, face), &holeLoops);
            // An empty result is legitimate when a set without area meets an empty accumulator;
            // the test below lets that case pass without a warning.
            core::PolygonSet united =
                core::combinePolygonSets(accumulator, *set, core::PolygonBooleanOp::Union, core::POLYGON_JITTER);
            // A union of sets with area is never empty: empty means the retries gave up. Keep
            // what was united so far rather than lose it with this face.
            if (united.empty() && (!accumulator.empty() || core::getPolygonSetArea(*set) > 0.0)) {
                context.addSRLWarning(skippedFaceWarning(f, meshIndex));
                continue;
            }
            accumulator = std::move(united);
        }
    }

    std::unique_ptr<Mesh> result = core::polygonSetToMesh(name, util::Material(), accumulator, 0.0f);
    util::mesh::removeCollinearCorners(*result, WELD_TOLERANCE, nullptr);
    util::mesh::mergeVertices(*result, WELD_TOLERANCE);
    util::mesh::removeSharpCorners(*result, 0.26f);
    util::mesh::removeStraightVertices(*result, 0.2f, false, nullptr, false);
    // Tested after the clean-up, since those passes can remove corners from the united outline.
    if (result->isEmpty()) {
        context.addSRLError(L"Geometry is empty. Keeping original geometry.");
        return;
    }
    result->transform(fromWorkingFrame());
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("footprint", std::move(result))));
}

} // namespace core::ops
