// The envelope volume of one face: grown slab by slab on the flat face, assembled, cleaned, moved
// back onto the face and punched by its holes.
#include "util/envelope/FaceEnvelope.h"

#include "util/base/StringConversion.h"
#include "util/envelope/EnvelopeSteps.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <set>
#include <stdexcept>

namespace util {

namespace {

constexpr float POINT_TOLERANCE = 8e-4f;

} // namespace

bool hasOpenEdge(const Mesh& mesh, const MeshEdges& edges) {
    for (const Mesh::Polygon& f : mesh.faces) {
        const std::size_t n = f.indices.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Edges are looked up by vertex index, so faces that meet in coinciding but unmerged
            // vertices still count as open. A mesh without faces counts as closed.
            const MeshEdges::Edge* e = edges.find(f.indices[i], f.indices[(i + 1) % n]);
            if (!e || e->faces.size() < 2)
                return true;
        }
    }
    return false;
}

// An extra point on the edge from a to b of a closed volume has just the neighbours a and b, while
// a real corner has at least three. All neighbours are counted before anything is removed, so a
// chain of such points goes in one pass. edges must describe mesh as it is on entry and no longer
// fits it once vertices were removed.
void removeValenceTwoVertices(Mesh& mesh, const MeshEdges& edges) {
    std::vector<std::set<std::uint32_t>> neighbours(mesh.vertices.size());
    for (const MeshEdges::Edge& e : edges.getEdges()) {
        if (e.low < neighbours.size() && e.high < neighbours.size()) {
            neighbours[e.low].insert(e.high);
            neighbours[e.high].insert(e.low);
        }
    }
    std::vector<bool> remove(mesh.vertices.size(), false);
    bool any = false;
    for (std::size_t v = 0; v < neighbours.size(); ++v) {
        if (neighbours[v].size() == 2) {
            remove[v] = true;
            any = true;
        }
    }
    if (!any)
        return;
    std::vector<Mesh::Polygon> faces;
    faces.reserve(mesh.faces.size());
    for (const Mesh::Polygon& f : mesh.faces) {
        std::vector<std::uint32_t> kept;
        kept.reserve(f.indices.size());
        for (std::uint32_t v : f.indices) {
            if (!remove[v])
                kept.push_back(v);
        }
        if (kept.size() >= 3)
            faces.emplace_back(kept);
    }
    Mesh cleaned(mesh.name, mesh.vertices, faces);
    mesh = cleaned;
    mesh::removeUnusedVertices(mesh);
    mesh::updateFaceNormals(mesh);
}

void cleanEnvelopeMesh(Mesh& mesh) {
    // The weld tolerance runs 4e-4, 8e-4, 1.6e-3, 3.2e-3, 6.4e-3, 1.28e-2, each attempt going on
    // from the mesh the last one left.
    float tolerance = 4e-4f;
    for (int attempt = 0; attempt < 6; ++attempt, tolerance *= 2.0f) {
        mesh::mergeVertices(mesh, tolerance);
        mesh::removeFacesBelowArea(mesh, 1e-6f, false);
        // Welding and dropping faces change the mesh, so its edges are built anew for each
        // attempt. Valence-two vertices are removed only once it is closed, because at an open rim
        // a true corner can have just two neighbours.
        const MeshEdges edges(mesh);
        if (!hasOpenEdge(mesh, edges)) {
            removeValenceTwoVertices(mesh, edges);
            return;
        }
    }
    util::mesh::removeStraightVertices(mesh, 2.0f, false, nullptr, false);
}

std::unique_ptr<Mesh> buildFaceEnvelope(const Mesh& source, std::size_t face, const Mesh::HoleMap& holeMap,
                                        float maxHeight, const std::vector<EnvelopeLevel>& levels,
                                        const std::vector<double>& baseHeights, const std::vector<double>& angles,
                                        const std::vector<std::uint32_t>& edgeToSide, const Vector3f& direction,
                                        std::wstring* warnings) {
    if (face >= source.faces.size() || levels.empty())
        return nullptr;
    FlatFace flat = extractFlatFace(source, face);
    const std::size_t n = flat.mesh->vertices.size();
    if (n < 3 || edgeToSide.size() < n)
        return nullptr;
    Vector3f localDirection;
    Matrixf::transformVector(flat.localMatrix, direction, localDirection);

    SlabGroups groups(1);
    {
        SlabItem first;
        first.baseMesh = std::make_unique<Mesh>(*flat.mesh);
        first.edgeIds.resize(n);
        // Source edge ids start as the edges' own positions; slabs above inherit them, which lets
        // edgeAngles and combineSideFaces work by source edge at any height.
        std::iota(first.edgeIds.begin(), first.edgeIds.end(), 0u);
        groups[0].push_back(std::move(first));
    }

    // Grow: groups appended meanwhile are processed in turn. Every slab ends at an event of the
    // outline (an edge vanishes, the outline touches itself, a level starts), so the growth ends
    // after a few slabs per corner; a slab that rises by nothing would repeat forever, so groups
    // beyond the bound become caps.
    const std::size_t maxGroups = 16 * (n + levels.size()) + 256;
    std::vector<float> edgeAngles(edgeToSide.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Reaching the bound, 352 for 4 corners and 2 levels (16 * 6 + 256), ends the growth: this
        // is the last group, as only cutting its items would add another.
        if (g >= maxGroups) {
            for (SlabItem& item : groups[g])
                item.done = true;
            break;
        }
        // cutY may append to groups and so move its storage; items are therefore reached by index
        // each time and no reference is held across the call.
        for (std::size_t l = 0; l < groups[g].size(); ++l) {
            if (groups[g][l].done)
                continue;
            // An item past the last level keeps that level's angles, and a side without an angle
            // counts as vertical.
            const EnvelopeLevel& level = levels.at(std::min<std::size_t>(groups[g][l].levelIndex, levels.size() - 1));
            for (std::size_t k = 0; k < edgeToSide.size(); ++k)
                edgeAngles[k] = edgeToSide[k] < level.angles.size() ? level.angles[edgeToSide[k]] : 90.0f;
            // A cut that fails on the base leaves no volume to return; higher up, the slabs grown
            // so far are kept.
            if (cutY(groups, g, l, maxHeight, edgeAngles, levels, localDirection, warnings) == 1 && g == 0)
                return nullptr;
        }
    }

    // Assemble: bottom, the side faces of every source edge, the caps.
    auto result = std::make_unique<Mesh>(*groups[0][0].baseMesh);
    // The base polygon faces up like the caps, so as the bottom it is turned over to face out of
    // the volume.
    mesh::reverseNormals(*result);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t side = edgeToSide[k];
        const double angle = side < angles.size() ? angles[side] : 90.0;
        const double base = side < baseHeights.size() ? baseHeights[side] : 0.0;
        // A side leaning at 45 degrees from a base height of 3 is split at 3 into a vertical and a
        // sloped polygon; a vertical side gets 0, the height of the base itself, and stays one
        // polygon.
        const float splitHeight = std::fabs(angle - 90.0) > 1e-8 ? static_cast<float>(base) : 0.0f;
        if (std::unique_ptr<Mesh> sides = combineSideFaces(groups, static_cast<std::uint32_t>(k), splitHeight))
            result->append(std::move(*sides), false);
    }
    for (const std::vector<SlabItem>& group : groups) {
        for (const SlabItem& item : group) {
            if (item.done && item.baseMesh)
                result->append(*item.baseMesh, false);
        }
    }
    groups.clear();
    if (result->faces.empty() && result->edges.empty() && result->points.empty())
        return nullptr;

    cleanEnvelopeMesh(*result);
    if (result->faces.empty() && result->edges.empty() && result->points.empty())
        return nullptr;

    const float highest = flat.heights.empty() ? 0.0f : *std::max_element(flat.heights.begin(), flat.heights.end());
    // Heights are measured along the local y, so the lift must come before the way back to source
    // coordinates. A face flat within the tolerance skips it.
    if (highest > POINT_TOLERANCE) {
        std::unique_ptr<Mesh> lifted = nonplanarizeEnvelope(*flat.mesh, flat.heights, localDirection, *result);
        *result = *lifted;
    }

    const Matrixf inverse = Matrixf::invertOrThrow(flat.localMatrix);
    result->transform(inverse);

    const std::vector<std::uint32_t>* holeFaces = holeMap.getHoles(static_cast<std::uint32_t>(face));
    if (!holeFaces || holeFaces->empty())
        return result;
    try {
        float lo = 3.4028235e38f, hi = -3.4028235e38f;
        for (float h : flat.heights) {
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        for (std::uint32_t h : *holeFaces) {
            for (std::uint32_t v : source.faces.at(h).indices) {
                Vector3f p;
                Matrixf::transformPoint(flat.localMatrix, source.vertices.at(v), p);
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
        }
        // The height spread of the face and its holes sets how far a prism overshoots: heights
        // from 0 to 2 give a reach of 4, and with maxHeight 10 the prism runs from -4 to 14. The
        // added 1 keeps it passing through the base even when everything is flat.
        const float reach = (hi - lo) * 1.5f + 1.0f;
        const float top = reach + maxHeight;
        for (std::uint32_t h : *holeFaces) {
            std::unique_ptr<Mesh> prism = util::mesh::extrudeFaceToPrism(source, h, direction, -reach, top);
            mesh::ImprintParams params;
            params.direction = direction;
            params.offsetBottom = -reach;
            params.offsetTop = top;
            params.tolerance = 0.0008f;
            mesh::imprint(*result, *prism, params);
        }
        // Inner faces are added only after all prisms are imprinted. result is replaced only once
        // a call returns, so if one hole throws, those finished before it stay in the returned
        // volume.
        for (std::uint32_t h : *holeFaces)
            result = addInnerSideFacesAndNonplanarizeHoles(*result, source, h, direction);
    } catch (const std::exception& e) {
        if (warnings)
            *warnings += L"\nPunching holes failed: " + fromOSNarrow(e.what());
    } catch (...) {
        if (warnings)
            *warnings += L"\nPunching holes failed.";
    }
    return result;
}

} // namespace util
