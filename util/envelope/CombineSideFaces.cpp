// The slab faces of one source edge stacked into as few polygons as possible.
#include "util/envelope/EnvelopeSteps.h"
#include "util/mesh/FaceNormals.h"

#include "util/Log.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace util {

namespace {

// How far in y a slab's bottom may lie from the split height and still count as starting there.
constexpr float POINT_TOLERANCE = 8e-4f;

// The point of [begin, end) nearest to p, the first of equal ones; begin for an empty range.
std::uint32_t nearestPoint(const std::vector<Vector3f>& points, std::size_t begin, std::size_t end, const Vector3f& p) {
    std::size_t best = begin;
    float bestDistance = 0.0f;
    for (std::size_t i = begin; i < end; ++i) {
        const Vector3f d = points[i] - p;
        const float distance = dot(d, d);
        if (i == begin || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint32_t>(best);
}

} // namespace

// Works in two passes: the first turns each side face over this edge into indices into points, the
// second joins those lists into polygons. Joining relies on equal indices alone, so a slab must
// reuse the index of a point below it and not add its own copy.
std::unique_ptr<Mesh> combineSideFaces(const SlabGroups& groups, std::uint32_t edge, float splitHeight) {
    std::vector<Vector3f> points;
    std::vector<std::vector<std::uint32_t>> slabFaces;
    std::size_t previousBegin = 0, previousEnd = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t groupBegin = points.size();
        for (std::size_t l = 0; l < groups[g].size(); ++l) {
            const SlabItem& item = groups[g][l];
            if (!item.sideMesh || item.done)
                continue;
            const auto found = std::find(item.edgeIds.begin(), item.edgeIds.end(), edge);
            if (found == item.edgeIds.end())
                continue;
            const auto c = static_cast<std::size_t>(found - item.edgeIds.begin());
            if (c >= item.sideMesh->faces.size())
                continue;
            const Mesh::Polygon& face = item.sideMesh->faces[c];
            const std::vector<Vector3f>& v = item.sideMesh->vertices;
            if (face.indices.size() < 2)
                continue;
            std::size_t begin = previousBegin, end = previousEnd;
            // The first item has nothing below it, so its own two bottom points are stored first
            // and the search then finds them: its slab starts 0, 1.
            if (g == 0 && l == 0) {
                begin = points.size();
                points.push_back(v[face.indices[0]]);
                points.push_back(v[face.indices[1]]);
                end = points.size();
            }
            std::vector<std::uint32_t> slab;
            slab.reserve(face.indices.size() + 1);
            slab.push_back(nearestPoint(points, begin, end, v[face.indices[0]]));
            slab.push_back(nearestPoint(points, begin, end, v[face.indices[1]]));
            const auto addTop = [&](const Vector3f& p) {
                slab.push_back(static_cast<std::uint32_t>(points.size()));
                points.push_back(p);
            };
            const auto split = std::find(item.splitEdgeIds.begin(), item.splitEdgeIds.end(), edge);
            // The split point goes between the two top corners, so the top becomes two edges on
            // which separate slabs of the next group can stand. A first quad gives 0, 1, 2, 3, 4
            // with the split point at 3.
            if (split != item.splitEdgeIds.end() && face.indices.size() == 4) {
                addTop(v[face.indices[2]]);
                addTop(item.splitPoints.at(static_cast<std::size_t>(split - item.splitEdgeIds.begin())));
                addTop(v[face.indices[3]]);
            } else {
                if (split != item.splitEdgeIds.end()) {
                    std::wostringstream line;
                    line << L"combineSideFaces() : expected quad to insert split point, got " << face.indices.size()
                         << L" vertices instead.";
                    logDebug(line.str());
                }
                for (std::size_t i = 2; i < face.indices.size(); ++i)
                    addTop(v[face.indices[i]]);
            }
            slabFaces.push_back(std::move(slab));
        }
        // A slab looks for its bottom only among the points added by the group directly below, so
        // points of lower groups can't attract it.
        previousBegin = groupBegin;
        previousEnd = points.size();
    }
    if (slabFaces.empty())
        return nullptr;

    std::vector<Mesh::Polygon> result;
    for (const std::vector<std::uint32_t>& f : slabFaces) {
        // At the split height the side changes its slope and so its plane, which one flat polygon
        // could not follow.
        if (result.empty() || std::fabs(points[f[0]].y - splitHeight) <= POINT_TOLERANCE) {
            result.emplace_back(f);
            continue;
        }
        for (Mesh::Polygon& r : result) {
            auto& ri = r.indices;
            if (std::find(ri.begin(), ri.end(), f[0]) == ri.end())
                continue;
            // Positions 0 and 1 are the polygon's own bottom edge, so f[1] is sought from 2 on,
            // among the top points.
            const auto q = ri.size() > 2 ? std::find(ri.begin() + 2, ri.end(), f[1]) : ri.end();
            if (q == ri.end())
                continue;
            // f runs against the edge it stands on, so its tops fit in right after f[1]: polygon
            // 0, 1, 2, 3 and slab 3, 2, 4, 5 give 0, 1, 2, 4, 5, 3.
            ri.insert(q + 1, f.begin() + 2, f.end());
            break;
        }
    }
    auto mesh = std::make_unique<Mesh>("combined side faces", points, result);
    mesh::updateFaceNormals(*mesh);
    return mesh;
}

} // namespace util
