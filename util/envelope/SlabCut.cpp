// One slab of an envelope: side faces erected, trimmed, cut at the next event height and closed
// up at the top; the top outline becomes the next slabs' bases.
#include "util/envelope/EnvelopeSteps.h"

#include "util/Log.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/polygon/TriangleLocation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace util {

namespace {

// Grows one slab of an envelope from its base outline to the next height at which its shape
// changes. cutY has the side faces built and trimmed, takes the cut height from their lowest top
// corner, lowestSplitHeight, the next level and maxHeight, and cuts there. enforceSideFaces then
// tidies the top corners, and the outline they form supplies the bases for the next group. A side
// face has its base corners at index 0 and 1, its top right at 2 and, if it is a quad, its top
// left at 3.
constexpr float POINT_TOLERANCE = 8e-4f;
constexpr float FLOAT_MAX = 3.4028235e38f;
constexpr float BICUT_THRESHOLDS[] = {0.999f, 0.996f, 0.984f, 0.965f};

float distance(const Vector3f& a, const Vector3f& b) {
    return length(a - b);
}

bool isTriangle(const Mesh::Polygon& f) {
    return f.indices.size() == 3;
}
bool isQuad(const Mesh::Polygon& f) {
    return f.indices.size() == 4;
}
// In a triangle the apex at index 2 is top left and top right at once.
std::uint32_t topLeft(const Mesh::Polygon& f) {
    return isQuad(f) ? f.indices[3] : f.indices[2];
}

// Callers keep the returned index, because growing the vector can move its elements.
std::uint32_t addVertex(std::vector<Vector3f>& vertices, const Vector3f& p) {
    vertices.push_back(p);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

Vector3f midpoint(const Vector3f& a, const Vector3f& b) {
    return (a + b) * 0.5f;
}

} // namespace

// Finds the lowest height above the base at which the ridge of a face, from its corner 1 to corner
// 2, meets a side face other than the two beside it. From there on the outline would no longer be
// one simple loop. FLOAT_MAX means that no such meeting was found.
float lowestSplitHeight(const Mesh& t) {
    const std::size_t n = t.faces.size();
    if (n < 3) {
        std::wostringstream line;
        line << L"something went wrong, only " << n << L" sidefaces!";
        logDebug(line.str());
        return 100000.0f;
    }
    const float base = t.faces[0].indices.empty() ? 0.0f : t.vertices[t.faces[0].indices[0]].y;
    float best = FLOAT_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        const Mesh::Polygon& fi = t.faces[i];
        if (fi.indices.size() < 3)
            continue;
        const Vector3f& origin = t.vertices[fi.indices[1]];
        const Vector3f ridge = t.vertices[fi.indices[2]] - origin;
        // Starting at 2 leaves out face i itself and the next face, which both contain the ridge.
        for (std::size_t k = 2; k <= n - 1; ++k) {
            const Mesh::Polygon& fj = t.faces[(i + k) % n];
            if (fj.indices.size() < 3)
                continue;
            const Vector3f& v0 = t.vertices[fj.indices[0]];
            // Tests the face as a fan from corner 0; a quad becomes the triangles 0-1-2 and 0-2-3.
            for (std::size_t c = 0; c + 2 < fj.indices.size(); ++c) {
                float s = 0.0f, u = 0.0f, v = 0.0f;
                if (!intersectLineTriangle(origin, ridge, v0, t.vertices[fj.indices[c + 1]],
                                           t.vertices[fj.indices[c + 2]], s, u, v))
                    continue;
                // s counts in ridge lengths: from height 0 with ridge.y = 4, s = 0.5 gives 2. Hits
                // at or below the base are ignored, as they say nothing about the slab above it.
                const float y = origin.y + s * ridge.y;
                if (y > base) {
                    best = std::min(best, y);
                    break;
                }
            }
        }
    }
    return best;
}

// Brings neighbouring faces to a common vertex at their top corners and turns quads with a very
// short top edge into triangles. A mesh that is already in order, or has a face with fewer than
// three corners, is left alone. Otherwise the pointer receives a new mesh, so references into the
// old one must not be used afterwards.
void enforceSideFaces(std::unique_ptr<Mesh>& mesh, float tolerance) {
    const std::size_t n = mesh->faces.size();
    if (n == 0)
        return;
    for (const Mesh::Polygon& f : mesh->faces) {
        if (f.indices.size() < 3)
            return;
    }
    const std::vector<Vector3f>& v0 = mesh->vertices;
    bool needed = false;
    for (std::size_t j = 0; j < n && !needed; ++j) {
        const Mesh::Polygon& f = mesh->faces[j];
        const Mesh::Polygon& p = mesh->faces[(j + n - 1) % n];
        if (isQuad(f) && distance(v0[f.indices[2]], v0[f.indices[3]]) < tolerance)
            needed = true;
        else if (distance(v0[topLeft(f)], v0[p.indices[2]]) > POINT_TOLERANCE)
            needed = true;
    }
    if (!needed)
        return;

    std::vector<Vector3f> vertices = mesh->vertices;
    std::vector<Mesh::Polygon> faces = mesh->faces;
    // faces itself never grows below, so references to its elements stay valid while addVertex
    // enlarges vertices.
    const auto prevOf = [&](std::size_t k) -> Mesh::Polygon& { return faces[(k + n - 1) % n]; };
    const auto nextOf = [&](std::size_t k) -> Mesh::Polygon& { return faces[(k + 1) % n]; };
    const auto makeTriangle = [](Mesh::Polygon& f, std::uint32_t apex) {
        f.indices.resize(3);
        f.indices[2] = apex;
    };

    // Short top edges collapse to one corner shared with the neighbours.
    for (std::size_t k = 0; k < n; ++k) {
        Mesh::Polygon& f = faces[k];
        if (!isQuad(f) || distance(vertices[f.indices[2]], vertices[f.indices[3]]) >= tolerance)
            continue;
        Mesh::Polygon& p = prevOf(k);
        Mesh::Polygon& q = nextOf(k);
        // Neither neighbour has a top edge that could absorb the change, so the face stays a quad.
        if (isTriangle(p) && isTriangle(q))
            continue;
        // The apex of the triangle stays where it is. f takes it over as its own, and the quad on
        // the other side moves its top corner there.
        if (isTriangle(p) && isQuad(q)) {
            const std::uint32_t apex = p.indices[2];
            makeTriangle(f, apex);
            q.indices[3] = apex;
        } else if (isQuad(p) && isTriangle(q)) {
            const std::uint32_t apex = q.indices[2];
            makeTriangle(f, apex);
            p.indices[2] = apex;
        } else {
            // With no apex to follow, the new corner goes halfway between the neighbours' top
            // corners. Both have to be attached to it, or collapsing f would open a gap beside it.
            const std::uint32_t mid = addVertex(vertices, midpoint(vertices[p.indices[2]], vertices[topLeft(q)]));
            makeTriangle(f, mid);
            q.indices[3] = mid;
            p.indices[2] = mid;
        }
    }

    // Open corners: the top left of each face meets the top right of the previous one.
    for (std::size_t j = 0; j < n; ++j) {
        Mesh::Polygon& f = faces[j];
        Mesh::Polygon& p = prevOf(j);
        Mesh::Polygon& q = nextOf(j);
        const std::uint32_t a = topLeft(f);
        const std::uint32_t b = p.indices[2];
        const float gap = distance(vertices[a], vertices[b]);
        if (gap <= POINT_TOLERANCE)
            continue;
        // A wide gap is bridged by a new top edge instead of pulling corners together. Here p gets
        // one from its apex to a; in the next case f gets one from b to its own apex.
        if (gap > tolerance && isTriangle(p)) {
            const std::uint32_t apex = p.indices[2];
            p.indices.resize(4);
            p.indices[2] = a;
            p.indices[3] = apex;
        } else if (gap > tolerance && isTriangle(f)) {
            f.indices.push_back(b);
        } else if (isTriangle(p)) {
            if (isQuad(f)) {
                f.indices[3] = b;
            } else if (isQuad(q)) {
                // f is a triangle here, so moving its apex to b also moves its right side. The top
                // left of q has to follow, or the corner between f and q would open.
                q.indices[3] = b;
                f.indices[2] = b;
            }
        } else if (isQuad(q)) {
            // When the gap is wider than the top edge of f, that edge is given up: f becomes a
            // triangle, and all three faces meet at the mean of their top points.
            if (isQuad(f) && gap > distance(vertices[f.indices[2]], vertices[f.indices[3]])) {
                const std::uint32_t apex =
                    addVertex(vertices, midpoint(vertices[f.indices[2]], vertices[f.indices[3]]));
                makeTriangle(f, apex);
                const std::uint32_t centre = addVertex(
                    vertices, (vertices[p.indices[2]] + vertices[apex] + vertices[q.indices[3]]) * 0.33333334f);
                p.indices[2] = centre;
                f.indices[2] = centre;
                q.indices[3] = centre;
            } else if (isTriangle(f)) {
                const std::uint32_t centre = addVertex(
                    vertices, (vertices[p.indices[2]] + vertices[f.indices[2]] + vertices[q.indices[3]]) * 0.33333334f);
                p.indices[2] = centre;
                f.indices[2] = centre;
                q.indices[3] = centre;
            } else if (isQuad(f)) {
                const std::uint32_t mid = addVertex(vertices, midpoint(vertices[b], vertices[a]));
                p.indices[2] = mid;
                f.indices[3] = mid;
            }
        } else {
            if (!isQuad(f)) {
                // The apex of f is kept, and the top right of p moves onto it.
                p.indices[2] = f.indices[2];
            } else {
                const std::uint32_t mid = addVertex(vertices, midpoint(vertices[b], vertices[a]));
                p.indices[2] = mid;
                f.indices[3] = mid;
            }
        }
    }

    auto enforced = std::make_unique<Mesh>("enforced sidefaces", vertices, faces);
    mesh::removeUnusedVertices(*enforced);
    mesh::updateFaceNormals(*enforced);
    mesh = std::move(enforced);
}

// Returns 1 only if trimming lost side faces, in which case the item is marked as done. All other
// ways out return 0, also those that add no slab or leave the item without a side mesh.
int cutY(SlabGroups& groups, std::size_t group, std::size_t itemIndex, float maxHeight,
         const std::vector<float>& edgeAngles, const std::vector<EnvelopeLevel>& levels, const Vector3f& direction,
         std::wstring* warnings) {
    // The next group has to exist before a reference to it is taken below. New slabs are appended
    // there and not to the group that holds item, so item stays valid.
    if (groups.size() <= group + 1)
        groups.resize(group + 2);
    SlabItem& item = groups[group][itemIndex];
    std::unique_ptr<Mesh> planes = buildSidePlanes(*item.baseMesh, edgeAngles, item.edgeIds, direction, warnings);

    std::unique_ptr<Mesh> t;
    std::vector<std::uint32_t> failed;
    // Each lower threshold sends more corners through the corner quads. The first one that leaves
    // no face empty is used; if none does, the result of the last attempt is kept.
    for (float threshold : BICUT_THRESHOLDS) {
        t = bicut(*item.baseMesh, *planes, threshold, failed);
        if (failed.empty())
            break;
    }
    item.sideMesh.reset();
    if (t->faces.size() < planes->faces.size()) {
        item.done = true;
        return 1;
    }
    planes.reset();
    if (t->faces.size() < 3) {
        if (!t->faces.empty())
            item.sideMesh = std::move(t);
        return 0;
    }
    mesh::updateFaceNormals(*t);

    float top = FLOAT_MAX;
    for (const Mesh::Polygon& f : t->faces) {
        if (f.indices.size() < 3)
            continue;
        // Corners from index 2 on are the upper ones. Above the lowest of them at least one side
        // face no longer has its full shape.
        for (std::size_t c = 2; c < f.indices.size(); ++c)
            top = std::min(top, t->vertices[f.indices[c]].y);
    }
    float event = std::min(top, lowestSplitHeight(*t));

    std::uint64_t level = item.levelIndex;
    // A level below the event, or at most POINT_TOLERANCE above it, decides the cut: with an event
    // at 3, levels at 2.5 and 3.0005 are taken and one at 3.1 is not. A slab passes one level at
    // most, and the slabs above it go on from the new index.
    if (level + 1 < levels.size() && levels[level + 1].height <= event + POINT_TOLERANCE) {
        ++level;
        event = levels[level].height;
    }
    // With maxHeight = 3, events at 2.9995 and at 3.5 both lead to a cut at exactly 3, which
    // avoids a paper-thin slab just below the top.
    const bool reachedTop = event + POINT_TOLERANCE > maxHeight;
    const float height = reachedTop ? maxHeight : event;

    const std::size_t before = t->faces.size();
    std::vector<float> field;
    mesh::getAxisDistances(*t, 1, height, field);
    // Cut without welding or dropping faces: every side face keeps its base corners 0 and 1.
    mesh::cutByField(*t, field, false, nullptr, false, std::nullopt, false, POINT_TOLERANCE, false, nullptr);
    enforceSideFaces(t, 0.0064f);
    const std::size_t after = t->faces.size();
    // Edge ids are matched to side faces by index, so a missing face would give the faces after it
    // the wrong ids. The item is left without a side mesh, as that was reset above.
    if (after < before) {
        std::wostringstream line;
        line << L"some sidefaces disappeared in cutY! " << before << L" => " << after;
        logDebug(line.str());
        return 0;
    }

    std::vector<std::unique_ptr<Mesh>> bases;
    std::vector<std::vector<std::uint32_t>> idLists;
    std::vector<std::uint32_t> splitIds;
    std::vector<Vector3f> splitPoints;
    // Must run before t is handed to the item in the following statement.
    extractNewBaseMeshes(*t, item.edgeIds, bases, idLists, splitIds, splitPoints);
    item.sideMesh = std::move(t);
    // The sides have closed and leave no outline with an area, so nothing is stacked on this slab.
    if (bases.empty())
        return 0;
    item.splitEdgeIds = std::move(splitIds);
    item.splitPoints = std::move(splitPoints);
    std::vector<SlabItem>& next = groups[group + 1];
    for (std::size_t j = 0; j < bases.size(); ++j) {
        const std::size_t corners = bases[j]->faces.front().indices.size();
        if (corners <= 2) {
            std::wostringstream line;
            line << L"new base mesh " << j << L": face has only " << corners << L" vertices, ignoring!";
            logDebug(line.str());
            continue;
        }
        SlabItem above;
        above.baseMesh = std::move(bases[j]);
        above.edgeIds = std::move(idLists[j]);
        // Bases cut at maxHeight are entered as done from the start. The level index travels with
        // them, so that a level already passed is not used for a cut again.
        above.done = reachedTop;
        above.levelIndex = level;
        next.push_back(std::move(above));
    }
    return 0;
}

} // namespace util
