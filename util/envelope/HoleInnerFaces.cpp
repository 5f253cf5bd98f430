// Inner side faces closing the openings that punching a hole through an envelope leaves.
#include "util/envelope/EnvelopeSteps.h"
#include "util/mesh/CapFaces.h"
#include "util/mesh/FaceNormals.h"

#include "util/PolygonMath.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace util {

namespace {

constexpr float POINT_TOLERANCE = 8e-4f;
// Tried in this order for collecting the edges in a wall's plane; the first at which both chains
// connect is taken, so a wider one is used only when needed.
constexpr float PLANE_TOLERANCES[] = {8e-4f, 1.6e-3f, 3.2e-3f, 6.4e-3f};

// One hole corner with the two volume vertices found along its ray. holeVertex indexes the source
// mesh, lower and upper index the volume, so they must not be mixed.
struct HoleCorner {
    std::uint32_t holeVertex;
    std::uint32_t lower;
    std::uint32_t upper;
};

const char* const NO_VOLUME_VERTICES = "addInnerSideFacesAndNonplanarizeHoles(): failed to find volume vertices.";
const char* const NO_POINTS_IN_PLANE = "addInnerSideFacesAndNonplanarizeHoles(): failed to extract points in plane.";

} // namespace

// Doubles the search radius from 0.0016 up to 0.1024 until two vertices are near the ray, then
// takes the one closest to the ray from the lower and from the upper half of their extent. u must
// have unit length, as s and the distance are true lengths only then. Without two candidates it
// returns false and leaves lower and upper untouched.
bool findVertexClosestToRay(const std::vector<Vector3f>& vertices, const Vector3f& p, const Vector3f& u,
                            std::uint32_t& lower, std::uint32_t& upper) {
    struct Candidate {
        std::uint32_t vertex;
        float s;
        float distance;
    };
    std::vector<Candidate> candidates;
    for (float t = 0.0016f; t < 0.2f; t *= 2.0f) {
        candidates.clear();
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vector3f r = vertices[i] - p;
            const float s = dot(r, u);
            const float distance = length(r - u * s);
            if (distance < t) {
                candidates.push_back({static_cast<std::uint32_t>(i), s, distance});
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        }
        if (candidates.size() < 2)
            continue;
        const float mid = (lo + hi) / 2.0f;
        const Candidate* low = nullptr;
        const Candidate* high = nullptr;
        const auto better = [](const Candidate* best, const Candidate& c) {
            return !best || c.distance < best->distance || (c.distance == best->distance && c.s < best->s);
        };
        for (const Candidate& c : candidates) {
            // A candidate exactly at mid belongs to both halves. If all lie at the same s, both
            // picks are the same vertex and the result is false.
            if (c.s <= mid && better(low, c))
                low = &c;
            if (c.s >= mid && better(high, c))
                high = &c;
        }
        if (!low || !high)
            throw std::runtime_error("findVertexClosestToRay() failed.");
        lower = low->vertex;
        upper = high->vertex;
        return lower != upper;
    }
    return false;
}

bool projectsOntoSegment(const std::vector<Vector3f>& vertices, std::uint32_t i, std::uint32_t j, std::uint32_t x,
                         const Vector3f& u) {
    Vector3f point;
    float s = 0.0f;
    if (!intersectLines(vertices[i], vertices[j], vertices[x], u, 1, point, s))
        return false;
    // A segment of length 2 accepts s from -0.0008 to 2.0008, so vertices over its ends count too.
    return s >= -POINT_TOLERANCE && s <= length(vertices[j] - vertices[i]) + POINT_TOLERANCE;
}

// With 1 -> 5, 5 -> 6 and 6 -> 2, the walk from 1 to 2 gives the chain 5, 6; a direct step gives
// an empty chain and still true. After false, chain holds the part walked so far.
bool followSuccessors(const std::map<std::uint32_t, std::uint32_t>& successors, std::uint32_t start,
                      std::uint32_t target, std::uint32_t forbiddenA, std::uint32_t forbiddenB,
                      std::vector<std::uint32_t>* chain) {
    if (chain)
        chain->clear();
    std::uint32_t current = start;
    // A walk longer than the map has entered a cycle that avoids its target.
    for (std::size_t steps = 0; steps <= successors.size(); ++steps) {
        const auto next = successors.find(current);
        if (next == successors.end())
            return false;
        current = next->second;
        if (current == target)
            return true;
        if (current == start || current == forbiddenA || current == forbiddenB)
            return false;
        if (chain)
            chain->push_back(current);
    }
    return false;
}

std::unique_ptr<Mesh> addInnerSideFacesAndNonplanarizeHoles(const Mesh& volume, const Mesh& source,
                                                            std::size_t holeFace, const Vector3f& u) {
    const Mesh::Polygon& hole = source.faces.at(holeFace);
    // The corners are walked clockwise around the direction (the winding of a hole against its
    // outer face): then every inner face f, g, h, l runs against the punched openings' edges g -> f
    // and l -> h, and its normal points into the hole.
    Vector3f holeNormal;
    computePolygonNormal(source.vertices, &hole.indices, holeNormal);
    const bool reversed = dot(holeNormal, u) > 0.0f;
    const std::size_t corners = hole.indices.size();
    std::vector<HoleCorner> records;
    for (std::size_t c = 0; c < corners; ++c) {
        const std::size_t i = reversed ? corners - 1 - c : c;
        const std::uint32_t hv = hole.indices[i];
        std::uint32_t lower = 0, upper = 0;
        // A corner on a straight stretch of the outline may lack its two volume vertices and is
        // left out; the wall then spans its neighbours. At a true corner this is an error.
        if (findVertexClosestToRay(volume.vertices, source.vertices.at(hv), u, lower, upper))
            records.push_back({hv, lower, upper});
        else if (!source.isStraightCorner(hole, i, 2.0f))
            throw std::runtime_error(NO_VOLUME_VERTICES);
    }

    // Only this copy is moved. The searches and plane tests read volume.vertices, so corners
    // already set down for one wall do not tilt the plane of the next.
    std::vector<Vector3f> vertices = volume.vertices;
    std::vector<Mesh::Polygon> faces = volume.faces;
    std::vector<DirectedEdge> edges;
    std::map<std::uint32_t, std::uint32_t> successors;
    std::vector<std::uint32_t> bottomChain, topChain;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const HoleCorner& rec = records[r];
        const HoleCorner& next = records[(r + 1) % records.size()];
        const std::uint32_t f = rec.lower, g = next.lower, h = next.upper, l = rec.upper;
        if (f == g)
            continue;
        const std::vector<std::uint32_t> quad{f, g, h, l};
        Vector3f normal;
        computePolygonNormal(volume.vertices, &quad, normal);
        const auto overBottom = [&](std::uint32_t x) { return projectsOntoSegment(volume.vertices, f, g, x, u); };
        for (float tolerance : PLANE_TOLERANCES) {
            successors.clear();
            mesh::collectEdgesInPlane(volume, normal, volume.vertices[f], edges, tolerance);
            for (const DirectedEdge& e : edges) {
                // The openings' edges run against the inner face: follow them backwards.
                const std::uint32_t a = e.to, b = e.from;
                // h and l are matched by index because they may lie off their rays by up to the
                // search radius and fail the segment test; f and g are the segment's own ends.
                if ((a == h && b == l) || (a == h && overBottom(b)) || (overBottom(a) && b == l) ||
                    (overBottom(a) && overBottom(b)))
                    successors[a] = b;
            }
            if (followSuccessors(successors, f, g, l, h, nullptr) && followSuccessors(successors, h, l, f, g, nullptr))
                break;
        }
        // The loop above only tests; the walks are repeated on the last map to fill the chains. A
        // bottom walk that meets l or h has climbed to the top and fails, as does a top walk that
        // meets f or g.
        if (!followSuccessors(successors, f, g, l, h, &bottomChain) ||
            !followSuccessors(successors, h, l, f, g, &topChain))
            throw std::runtime_error(NO_POINTS_IN_PLANE);

        std::vector<std::uint32_t> inner;
        inner.reserve(bottomChain.size() + topChain.size() + 4);
        inner.push_back(f);
        // The chain vertices go into the wall so that it shares each edge with the punched
        // openings; one vertex x on the bottom gives f, x, g, h, l.
        inner.insert(inner.end(), bottomChain.begin(), bottomChain.end());
        inner.push_back(g);
        inner.push_back(h);
        inner.insert(inner.end(), topChain.begin(), topChain.end());
        inner.push_back(l);
        faces.emplace_back(inner);

        const Vector3f& from = source.vertices.at(rec.holeVertex);
        const Vector3f& to = source.vertices.at(next.holeVertex);
        const float span = length(vertices[g] - vertices[f]);
        if (span > POINT_TOLERANCE) {
            const Vector3f start = vertices[f];
            // A bottom vertex keeps its share of the span: at 1 from start with a span of 4, it
            // lands a quarter of the way between the two hole corners.
            for (std::uint32_t x : bottomChain)
                vertices[x] = from + (to - from) * (length(vertices[x] - start) / span);
        }
        vertices[f] = from;
        vertices[g] = to;
    }
    // The walls were appended behind the volume's own faces, so face indices in volume.holes still
    // hold.
    auto result = std::make_unique<Mesh>("EnvelopeWithInnerFaces", vertices, faces, volume.holes);
    mesh::updateFaceNormals(*result);
    return result;
}

} // namespace util
