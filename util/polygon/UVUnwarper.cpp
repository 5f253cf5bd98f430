/*
 * Maps a length measured along the model's surface back to a texture coordinate, u or v. The
 * constructor triangulates each mesh and gives the collector, for each usable triangle, the
 * interval it covers in that coordinate and its model length per unit. The collector cuts
 * overlapping intervals into disjoint ranges that gather the samples of the triangles covering
 * them. The ranges are then laid end to end by model length, and toCoordinate searches that
 * sequence. The ranges must stay unchanged afterwards, because the search order points into them.
 */
#include "util/polygon/UVUnwarper.h"

#include "util/FaceView.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>

namespace util {

namespace {

constexpr float AREA_LIMIT = 1e-8f;
// Compared with a squared length, so it rejects tangents shorter than 1e-4.
constexpr float TANGENT_LIMIT = 1e-8f;
constexpr float SPAN_LIMIT = 1e-8f;
constexpr float OVERLAY_TOLERANCE = 1e-8f;
constexpr float ISO_TOLERANCE = 1e-5f;
constexpr float ZERO_LENGTH = 1e-25f;

Vector3f sub(const Vector3f& a, const Vector3f& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3f scaled(const Vector3f& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vector3f add3(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
}
bool finite(const Vector3f& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The model length of one unit of the coordinate in the triangle: the tangent projected on the
// direction along which the other coordinate stays constant.
float triangleScale(const Vector3f* p, const float* other, const Vector3f& tangent) {
    Vector3f d;
    // Along a line where the other coordinate is constant, the position moves by the tangent for
    // each unit of this one, so the projection yields a length per unit. An edge whose ends agree
    // in the other coordinate already has that direction.
    if (std::fabs(other[0] - other[1]) < ISO_TOLERANCE) {
        d = sub(p[1], p[0]);
    } else if (std::fabs(other[1] - other[2]) < ISO_TOLERANCE) {
        d = sub(p[2], p[1]);
    } else if (std::fabs(other[0] - other[2]) < ISO_TOLERANCE) {
        d = sub(p[0], p[2]);
    } else {
        // No edge has it, so the line at the mean of the other coordinate is cut out of the
        // triangle. Values 0, 1, 5 give m = 2, which meets edge 1-2 at t = 0.25 and edge 0-2 at t
        // = 0.4; the difference of those two points is the direction.
        const float m = (other[0] + other[1] + other[2]) / 3.0f;
        Vector3f found[2];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            // A corner exactly at the mean is one of the two points, as for 0, 1, 2. The edge test
            // below is strict, so it does not find that corner again. The count check keeps a
            // third match out of the two-element array.
            if (other[i] == m && (i < 2 || count < 2))
                found[count++] = p[i];
        }
        static constexpr int EDGES[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        for (const auto& edge : EDGES) {
            if (count >= 2)
                break;
            const float a = other[edge[0]], b = other[edge[1]];
            if ((a < m && m < b) || (b < m && m < a)) {
                const float t = (m - a) / (b - a);
                const Vector3f& pa = p[edge[0]];
                const Vector3f& pb = p[edge[1]];
                found[count++] = {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y), pa.z + t * (pb.z - pa.z)};
            }
        }
        d = count == 2 ? sub(found[0], found[1]) : Vector3f{0.0f, 0.0f, 0.0f};
    }
    d = normalized(d);
    // The direction may point either way along the line, so only the magnitude counts.
    return std::fabs(dot(d, tangent));
}

} // namespace

void UVUnwarper::RangeCollector::store(const Range& range) {
    // Ranges are keyed by their start; storing one with an existing start replaces it.
    mRanges.insert_or_assign(range.start, range);
}

// Overlays one interval on the stored ranges, which stay disjoint and sorted. With [0, 2] holding
// sum 3 from one sample, adding [1, 4] with scale 5 leaves [0, 1] with sum 3, [1, 2] with sum 8
// from two samples, and [2, 4] with sum 5. The caller passes finite ends with start below end.
void UVUnwarper::RangeCollector::add(float start, float end, float scale) {
    mPending.clear();
    Range first;
    first.start = start;
    first.end = end;
    first.scaleSum = scale;
    first.scaleCount = 1;
    mPending.push_back(first);
    const auto piece = [](float from, float to, float sum, std::int32_t count) {
        Range r;
        r.start = from;
        r.end = to;
        r.scaleSum = sum;
        r.scaleCount = count;
        return r;
    };
    // Appended pieces go to the end of the list and are overlaid in turn on what is left.
    for (std::size_t i = 0; i < mPending.size(); ++i) {
        // A copy, so the pushes below cannot disturb x while it is being split.
        const Range x = mPending[i];
        // Ends ascend with starts: the first range ending after x.start is the last one starting
        // at or before it when that one reaches past x.start, else the next one.
        auto it = mRanges.upper_bound(x.start);
        if (it != mRanges.begin() && std::prev(it)->second.end > x.start)
            it = std::prev(it);
        if (it == mRanges.end()) {
            store(x);
            continue;
        }
        // Also a copy: the stored range is erased before its parts are built from these values.
        const Range r = it->second;
        const float d = r.start, e = r.end, f = r.scaleSum;
        const std::int32_t g = r.scaleCount;
        const float l = x.start, t = x.end, s = x.scaleSum;
        const std::int32_t k = x.scaleCount;
        if (d == l && e == t) {
            // The same interval: the samples add up in place.
            it->second.scaleSum = f + s;
            it->second.scaleCount = g + k;
            continue;
        }
        if (d >= l && d >= t) {
            // R lies after X: R stays as it is.
            store(x);
            continue;
        }
        if (d <= l && e <= l) {
            store(x);
            continue;
        }
        // The two overlap without being equal, so the old range gives way to its parts. A part in
        // front of the overlap is stored at once, because no other range reaches into it. The
        // others are queued, since what remains of x may run into the next range.
        mRanges.erase(it);
        if (d >= l) {
            // Only x covers this stretch. Slivers no longer than the tolerance are dropped here
            // and below, so that rounding does not breed tiny ranges.
            if (d - l > OVERLAY_TOLERANCE)
                store(piece(l, d, s, k));
            if (e >= t) {
                if (t - d > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(d, t, f + s, g + k));
                if (e - t > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(t, e, f, g));
            } else {
                // The old range lies wholly inside x, so it needs no length check; it keeps its
                // bounds and gains x's samples.
                mPending.push_back(piece(d, e, f + s, g + k));
                if (t - e > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(e, t, s, k));
            }
        } else {
            // The old range starts first, so its front part keeps its own samples unchanged.
            if (l - d > OVERLAY_TOLERANCE)
                store(piece(d, l, f, g));
            if (e <= t) {
                if (e - l > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(l, e, f + s, g + k));
                if (t - e > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(e, t, s, k));
            } else {
                // x lies wholly inside the old range, which falls into up to three parts: before,
                // shared and after.
                mPending.push_back(piece(l, t, f + s, g + k));
                if (e - t > OVERLAY_TOLERANCE)
                    mPending.push_back(piece(t, e, f, g));
            }
        }
    }
}

UVUnwarper::UVUnwarper(const Geometry& geometry, const Matrixf& m, std::size_t uvSet, int direction,
                       Triangulator* triangulator) {
    // Returning here leaves no ranges, and toCoordinate then hands its input back unchanged.
    if (uvSet >= UV_SET_COUNT)
        return;
    // The positions are carried by m x fit transform as they are read: the meshes themselves are
    // triangulated as stored, which saves a transformed copy of the geometry.
    Matrixf carry;
    Matrixf::multiply(carry, m, geometry.getFitTrafo());
    // Built only when the caller passes no triangulator, and kept for the whole loop so that all
    // meshes share it.
    std::optional<Triangulator> own;
    if (triangulator == nullptr)
        triangulator = &own.emplace();
    // Direction 0 measures along u, any other value along v.
    const bool alongU = direction == 0;
    for (std::size_t meshIndex = 0; meshIndex < geometry.getMeshCount(); ++meshIndex) {
        const Mesh& source = geometry.getMesh(meshIndex);
        if (source.faces.empty() || source.uvSets[uvSet].empty())
            continue;
        // Owns the triangulated mesh for this pass; uvs and vertices refer into it.
        const std::unique_ptr<Mesh> triangles = triangulator->triangulate(source);
        const std::vector<Vector2f>& uvs = triangles->uvSets[uvSet];
        const std::vector<Vector3f>& vertices = triangles->vertices;
        for (const Mesh::Polygon& face : triangles->faces) {
            const std::span<const std::uint32_t> uvIndices = FaceView(face).uvIndices(uvSet);
            // A triangle needs a texture index for each corner, otherwise it contributes nothing.
            if (face.indices.size() != 3 || uvIndices.size() != 3)
                continue;
            Vector3f p[3];
            Vector2f uv[3];
            bool valid = true;
            for (int c = 0; c < 3; ++c) {
                if (face.indices[c] >= vertices.size() || uvIndices[c] >= uvs.size()) {
                    valid = false;
                    break;
                }
                Matrixf::transformPoint(carry, vertices[face.indices[c]], p[c]);
                uv[c] = uvs[uvIndices[c]];
                valid = std::isfinite(uv[c].x) && std::isfinite(uv[c].y) && finite(p[c]);
            }
            // A non-finite corner would put a NaN key into the ordered map.
            if (!valid)
                continue;
            const float du1 = uv[1].x - uv[0].x, dv1 = uv[1].y - uv[0].y;
            const float du2 = uv[2].x - uv[0].x, dv2 = uv[2].y - uv[0].y;
            // Twice the signed area of the triangle in texture space, and the divisor of the
            // tangent.
            const float det = du1 * dv2 - dv1 * du2;
            Vector3f tangent{0.0f, 0.0f, 0.0f};
            // A triangle with almost no texture area keeps the zero tangent and is dropped by the
            // length test below. The negated comparison lets a NaN through to that same test.
            if (!(std::fabs(det / 2.0f) < AREA_LIMIT)) {
                // The change of position per unit of u, or of v in the other branch. The factors
                // add up to 0, so moving the whole triangle changes nothing. Texture corners (0,
                // 0), (1, 0), (0, 1) on positions (0, 0, 0), (3, 0, 0), (0, 2, 0) give (3, 0, 0)
                // along u; the collector then gets the interval 0 to 1 with scale 3.
                if (alongU) {
                    tangent = add3(scaled(p[0], uv[1].y - uv[2].y), scaled(p[1], uv[2].y - uv[0].y),
                                   scaled(p[2], uv[0].y - uv[1].y));
                } else {
                    tangent = add3(scaled(p[0], uv[2].x - uv[1].x), scaled(p[1], uv[0].x - uv[2].x),
                                   scaled(p[2], uv[1].x - uv[0].x));
                }
                tangent = scaled(tangent, 1.0f / det);
            }
            // A NaN tangent fails the comparison and is skipped with the degenerate ones.
            if (!(dot(tangent, tangent) >= TANGENT_LIMIT) || !finite(tangent))
                continue;
            float c[3], other[3];
            for (int i = 0; i < 3; ++i) {
                c[i] = alongU ? uv[i].x : uv[i].y;
                other[i] = alongU ? uv[i].y : uv[i].x;
            }
            const float begin = std::fmin(c[0], std::fmin(c[1], c[2]));
            const float finish = std::fmax(c[0], std::fmax(c[1], c[2]));
            // Keeps empty and nearly empty intervals out of the collector, which relies on start
            // lying below end.
            if (!std::isfinite(begin) || !std::isfinite(finish) || begin >= finish - SPAN_LIMIT)
                continue;
            const float scale = triangleScale(p, other, tangent);
            if (!std::isfinite(scale))
                continue;
            mCollector.add(begin, finish, scale);
        }
    }
    if (mCollector.ranges().empty())
        return;
    // Running sum in ascending coordinate order. Stretches that no triangle covers add no length:
    // [0, 1] at scale 2 and [3, 4] at scale 5 become 0 to 2 and 2 to 7.
    float s = 0.0f;
    for (auto& entry : mCollector.ranges()) {
        Range& r = entry.second;
        r.unwarpedStart = s;
        s += r.averageScale() * (r.end - r.start);
        r.unwarpedEnd = s;
    }
    mMinimum = 0.0f;
    mMaximum = s;
    // Filled only once the ranges are final, as it holds pointers to them. Both their coordinates
    // and their unwarped ends ascend in this order, which the binary search needs.
    mOrder.reserve(mCollector.ranges().size());
    for (const auto& entry : mCollector.ranges())
        mOrder.push_back(&entry.second);
}

float UVUnwarper::toCoordinate(float s) const {
    if (mOrder.empty())
        return s;
    // Lengths outside the model stop at its ends. fmax returns its other argument for a NaN, so a
    // NaN becomes the minimum.
    s = std::fmin(std::fmax(s, mMinimum), mMaximum);
    // The unwarped intervals follow each other without gaps: the first one ending at or after s
    // is the first that holds it.
    const auto it = std::lower_bound(mOrder.begin(), mOrder.end(), s,
                                     [](const Range* r, float value) { return r->unwarpedEnd < value; });
    // Interpolates inside the range found. With the ranges 0 to 2 and 2 to 7 from above, s = 4.5
    // gives 3 + 2.5 / 5 = 3.5. At the joint, s = 2 belongs to the earlier range and gives 1, not
    // 3.
    if (it != mOrder.end() && (*it)->unwarpedStart <= s)
        return (*it)->start + (s - (*it)->unwarpedStart) / (*it)->averageScale();
    return mOrder.back()->end;
}

} // namespace util
