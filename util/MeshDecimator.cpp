#include "util/MeshDecimator.h"

#include "util/FaceView.h"
#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/base/BatchThreads.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace util {

namespace {

constexpr float FLOAT_MAX = 3.4028235e38f;
constexpr float RAD_TO_DEG = 57.29578f;
constexpr float INF = std::numeric_limits<float>::infinity();

// Meshes from this many vertices evaluate on the shared batch threads; batches (evaluations or
// face angle ranges) below PARALLEL_BATCH stay on the calling thread, and threads take
// BATCH_CHUNK items at a time.
constexpr std::size_t THREADED_VERTICES = 10000;
constexpr std::size_t PARALLEL_BATCH = 256;
constexpr std::size_t BATCH_CHUNK = 32;
// Faces per block when the constructor walks and packs them, and per chunk of the write-back.
constexpr std::size_t PACK_BLOCK = 8192;
constexpr std::size_t WRITE_CHUNK = 2048;

// How far ahead of the queue's head prefetchAhead fetches a vertex, then its faces and target,
// then its target's faces.
constexpr std::size_t PREFETCH_VERTEX = 16;
constexpr std::size_t PREFETCH_FACES = 6;
constexpr std::size_t PREFETCH_TARGET_FACES = 2;

using EdgeDirection = MeshDecimator::EdgeDirection;

// Calls visit(angle) for each corner of the polygon in order, in degrees, reflex corners (with
// four or more corners, seen against the normal) above 180. Each edge's direction is computed
// once and reversed for the next corner, which is exact: a negated difference has the same
// length and the negated quotients.
template <class Visit>
void visitCornerAngles(const std::uint32_t* indices, std::size_t n, const Vector3f& normal,
                       const std::vector<Vector3f>& vertices, std::vector<EdgeDirection>& edges, Visit&& visit) {
    if (n == 0)
        return;
    const std::vector<float>& table = MeshDecimator::cornerAngleTable();
    static const float step = 1.0f - std::cos(0.017453292f);
    edges.resize(n);
    const Vector3f* first = &vertices.at(indices[0]);
    const Vector3f* p = first;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f* q = i + 1 < n ? &vertices.at(indices[i + 1]) : first;
        Vector3f d{q->x - p->x, q->y - p->y, q->z - p->z};
        float length;
        edges[i].ok = Vector3f::normalizeGetLength(d, length);
        edges[i].d = d;
        p = q;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& e = edges[i].d;
        const EdgeDirection& back = edges[i == 0 ? n - 1 : i - 1];
        const Vector3f d = back.ok ? Vector3f{-back.d.x, -back.d.y, -back.d.z} : Vector3f{0, 1, 0};
        const float c = Vector3f::dot(e, d);
        bool reflex = false;
        if (n >= 4) {
            Vector3f w;
            Vector3f::cross(w, e, d);
            const float ax = std::fabs(w.x), ay = std::fabs(w.y), az = std::fabs(w.z);
            if (ax > ay && ax > az)
                reflex = w.x * normal.x < 0;
            else if (ay > ax && ay > az)
                reflex = w.y * normal.y < 0;
            else
                reflex = w.z * normal.z < 0;
        }
        // A NaN cosine must not index outside the table.
        const float scaled = std::fabs(c) / step;
        std::size_t k = 0;
        if (scaled >= float(table.size() - 1))
            k = table.size() - 1;
        else if (scaled > 0)
            k = static_cast<std::size_t>(scaled);
        const float a = table[k] * RAD_TO_DEG;
        if (!reflex)
            visit(c >= 0 ? a : 180.0f - a);
        else
            visit(c >= 0 ? 360.0f - a : 180.0f + a);
    }
}

// The smallest and largest corner angle of a triangle as visitCornerAngles gives them, its
// three edges at once.
void triangleAngleRange(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float& smallest, float& largest) {
    static const std::vector<float>& table = MeshDecimator::cornerAngleTable();
    static const float step = 1.0f - std::cos(0.017453292f);
#if defined(__SSE2__)
    // Lane i holds edge i (corner i to corner i + 1); every operation is the scalar one per lane.
    const __m128 x = _mm_sub_ps(_mm_setr_ps(p1.x, p2.x, p0.x, 0.0f), _mm_setr_ps(p0.x, p1.x, p2.x, 0.0f));
    const __m128 y = _mm_sub_ps(_mm_setr_ps(p1.y, p2.y, p0.y, 0.0f), _mm_setr_ps(p0.y, p1.y, p2.y, 0.0f));
    const __m128 z = _mm_sub_ps(_mm_setr_ps(p1.z, p2.z, p0.z, 0.0f), _mm_setr_ps(p0.z, p1.z, p2.z, 0.0f));
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m128 ok = _mm_cmpgt_ps(length, _mm_set1_ps(1e-25f));
    if ((_mm_movemask_ps(ok) & 7) == 7) {
        const __m128 ex = _mm_div_ps(x, length), ey = _mm_div_ps(y, length), ez = _mm_div_ps(z, length);
        // Corner i meets edge i and the reversed edge i - 1.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 dx = _mm_xor_ps(_mm_shuffle_ps(ex, ex, _MM_SHUFFLE(3, 1, 0, 2)), sign);
        const __m128 dy = _mm_xor_ps(_mm_shuffle_ps(ey, ey, _MM_SHUFFLE(3, 1, 0, 2)), sign);
        const __m128 dz = _mm_xor_ps(_mm_shuffle_ps(ez, ez, _MM_SHUFFLE(3, 1, 0, 2)), sign);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, dx), _mm_mul_ps(ey, dy)), _mm_mul_ps(ez, dz));
        const __m128 scaled = _mm_div_ps(_mm_andnot_ps(sign, dot), _mm_set1_ps(step));
        // The table position: 0 for NaN (max returns its second operand then) and below 1, the
        // last entry from the last position up, else the truncated quotient.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(float(table.size() - 1)));
        alignas(16) std::int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), _mm_cvttps_epi32(clamped));
        const __m128 a =
            _mm_mul_ps(_mm_setr_ps(table[std::size_t(k[0])], table[std::size_t(k[1])], table[std::size_t(k[2])], 0.0f),
                       _mm_set1_ps(RAD_TO_DEG));
        // A NaN cosine fails c >= 0 as in the scalar code.
        const __m128 acute = _mm_cmpge_ps(dot, _mm_setzero_ps());
        const __m128 angle = _mm_or_ps(_mm_and_ps(acute, a), _mm_andnot_ps(acute, _mm_sub_ps(_mm_set1_ps(180.0f), a)));
        // Corner angles are never NaN, so the order of min and max does not matter.
        const __m128 angle1 = _mm_shuffle_ps(angle, angle, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 angle2 = _mm_shuffle_ps(angle, angle, _MM_SHUFFLE(3, 1, 0, 2));
        smallest = _mm_cvtss_f32(_mm_min_ss(_mm_min_ss(angle, angle1), angle2));
        largest = _mm_cvtss_f32(_mm_max_ss(_mm_max_ss(angle, angle1), angle2));
        return;
    }
#endif
    float c[3], angles[3];
    {
        const Vector3f* corner[3] = {&p0, &p1, &p2};
        EdgeDirection edges[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const Vector3f& p = *corner[i];
            const Vector3f& q = *corner[(i + 1) % 3];
            Vector3f d{q.x - p.x, q.y - p.y, q.z - p.z};
            float length;
            edges[i].ok = Vector3f::normalizeGetLength(d, length);
            edges[i].d = d;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const EdgeDirection& back = edges[(i + 2) % 3];
            const Vector3f d = back.ok ? Vector3f{-back.d.x, -back.d.y, -back.d.z} : Vector3f{0, 1, 0};
            c[i] = Vector3f::dot(edges[i].d, d);
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const float scaled = std::fabs(c[i]) / step;
        std::size_t k = 0;
        if (scaled >= float(table.size() - 1))
            k = table.size() - 1;
        else if (scaled > 0)
            k = static_cast<std::size_t>(scaled);
        const float a = table[k] * RAD_TO_DEG;
        angles[i] = c[i] >= 0 ? a : 180.0f - a;
    }
    smallest = std::min(std::min(angles[0], angles[1]), angles[2]);
    largest = std::max(std::max(angles[0], angles[1]), angles[2]);
}

// Below this absolute cosine, by a margin, a corner's table position lies below every position
// whose angle (for either sign of the cosine) is under thin or over wide: the corner adds no
// penalty. Negative when no such bound exists.
float plainCosine(float thin, float wide) {
    const std::vector<float>& table = MeshDecimator::cornerAngleTable();
    static const float step = 1.0f - std::cos(0.017453292f);
    const auto marked = [&](std::size_t k) {
        const float a = table[k] * RAD_TO_DEG;
        return a < thin || 180.0f - a < thin || a > wide || 180.0f - a > wide;
    };
    if (marked(0))
        return -1.0f;
    // The table falls, so with position 0 unmarked only a < thin and 180 - a > wide can turn
    // true, and then stay true: the marked positions are a suffix.
    std::size_t lo = 0, hi = table.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (marked(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // The margin covers the approximate cosines of plainTriangle (error below 1e-3) and the
    // rounding of the exact quotient.
    return float(lo) * step - 3e-3f;
}

// Whether each corner of the triangle has an absolute cosine below the bound, judged on
// cosines from approximate reciprocal lengths; false whenever that is not certain (short,
// huge or non-finite edges).
bool plainTriangle(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, float bound) {
#if defined(__SSE2__)
    const __m128 x = _mm_sub_ps(_mm_setr_ps(p1.x, p2.x, p0.x, 0.0f), _mm_setr_ps(p0.x, p1.x, p2.x, 0.0f));
    const __m128 y = _mm_sub_ps(_mm_setr_ps(p1.y, p2.y, p0.y, 0.0f), _mm_setr_ps(p0.y, p1.y, p2.y, 0.0f));
    const __m128 z = _mm_sub_ps(_mm_setr_ps(p1.z, p2.z, p0.z, 0.0f), _mm_setr_ps(p0.z, p1.z, p2.z, 0.0f));
    const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 sane =
        _mm_and_ps(_mm_cmpgt_ps(squared, _mm_set1_ps(1e-30f)), _mm_cmplt_ps(squared, _mm_set1_ps(1e30f)));
    const __m128 r = _mm_rsqrt_ps(squared);
    // Corner i meets edge i and the reversed edge i - 1.
    const __m128 px = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 py = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 pz = _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 pr = _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, px), _mm_mul_ps(y, py)), _mm_mul_ps(z, pz));
    const __m128 cosine = _mm_mul_ps(_mm_mul_ps(dot, r), pr);
    const __m128 inside = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), cosine), _mm_set1_ps(bound));
    return (_mm_movemask_ps(_mm_and_ps(sane, inside)) & 7) == 7;
#else
    (void)p0;
    (void)p1;
    (void)p2;
    (void)bound;
    return false;
#endif
}

// The unit direction from p to q as the corner angles compute it.
[[maybe_unused]] EdgeDirection unitDirection(const Vector3f& p, const Vector3f& q) {
    const float x = q.x - p.x, y = q.y - p.y, z = q.z - p.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 1e-25f))
        return {{0, 1, 0}, false};
    return {{x / length, y / length, z / length}, true};
}

// unitDirection lane by lane from (px, py, pz)[k] to (qx, qy, qz)[k] for k < n into (dx, dy, dz);
// bit k of the answer tells ok. The arrays hold n rounded up to a multiple of 4.
std::uint32_t unitDirections(const float* px, const float* py, const float* pz, const float* qx, const float* qy,
                             const float* qz, std::size_t n, float* dx, float* dy, float* dz) {
    std::uint32_t ok = 0;
#if defined(__SSE2__)
    for (std::size_t k = 0; k < n; k += 4) {
        const __m128 x = _mm_sub_ps(_mm_loadu_ps(qx + k), _mm_loadu_ps(px + k));
        const __m128 y = _mm_sub_ps(_mm_loadu_ps(qy + k), _mm_loadu_ps(py + k));
        const __m128 z = _mm_sub_ps(_mm_loadu_ps(qz + k), _mm_loadu_ps(pz + k));
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 fine = _mm_cmpgt_ps(length, _mm_set1_ps(1e-25f));
        _mm_storeu_ps(dx + k, _mm_div_ps(x, length));
        _mm_storeu_ps(dy + k, _mm_div_ps(y, length));
        _mm_storeu_ps(dz + k, _mm_div_ps(z, length));
        ok |= std::uint32_t(_mm_movemask_ps(fine)) << k;
    }
#else
    for (std::size_t k = 0; k < n; ++k) {
        const EdgeDirection d = unitDirection({px[k], py[k], pz[k]}, {qx[k], qy[k], qz[k]});
        dx[k] = d.d.x;
        dy[k] = d.d.y;
        dz[k] = d.d.z;
        ok |= std::uint32_t(d.ok) << k;
    }
#endif
    return n >= 32 ? ok : ok & ((std::uint32_t(1) << n) - 1);
}

// unitDirections from one point.
std::uint32_t unitDirectionsFrom(float px, float py, float pz, const float* qx, const float* qy, const float* qz,
                                 std::size_t n, float* dx, float* dy, float* dz) {
    std::uint32_t ok = 0;
#if defined(__SSE2__)
    const __m128 fromX = _mm_set1_ps(px), fromY = _mm_set1_ps(py), fromZ = _mm_set1_ps(pz);
    for (std::size_t k = 0; k < n; k += 4) {
        const __m128 x = _mm_sub_ps(_mm_loadu_ps(qx + k), fromX);
        const __m128 y = _mm_sub_ps(_mm_loadu_ps(qy + k), fromY);
        const __m128 z = _mm_sub_ps(_mm_loadu_ps(qz + k), fromZ);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 fine = _mm_cmpgt_ps(length, _mm_set1_ps(1e-25f));
        _mm_storeu_ps(dx + k, _mm_div_ps(x, length));
        _mm_storeu_ps(dy + k, _mm_div_ps(y, length));
        _mm_storeu_ps(dz + k, _mm_div_ps(z, length));
        ok |= std::uint32_t(_mm_movemask_ps(fine)) << k;
    }
#else
    for (std::size_t k = 0; k < n; ++k) {
        const EdgeDirection d = unitDirection({px, py, pz}, {qx[k], qy[k], qz[k]});
        dx[k] = d.d.x;
        dy[k] = d.d.y;
        dz[k] = d.d.z;
        ok |= std::uint32_t(d.ok) << k;
    }
#endif
    return n >= 32 ? ok : ok & ((std::uint32_t(1) << n) - 1);
}

// The least cosine whose table position (|c| / step, truncated) reaches k; NaN when k lies
// past the table. The quotient rises with the cosine, so the positions from k on are exactly
// the cosines from this one on.
float positionCosine(std::size_t k) {
    const std::vector<float>& table = MeshDecimator::cornerAngleTable();
    static const float step = 1.0f - std::cos(0.017453292f);
    if (k >= table.size())
        return std::numeric_limits<float>::quiet_NaN();
    const float target = float(k);
    std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(2.0f);
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (std::bit_cast<float>(mid) / step >= target)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::bit_cast<float>(lo);
}

} // namespace

// A corner is thin (below thin) exactly when its cosine is at least thinCosine, and wide (above
// wide) exactly when its cosine is at most -wideCosine. Corners of cosine c >= 0 have the table
// angle a(k) <= 90 degrees and the others 180 - a(k) >= 90, so with thin <= 20 and wide >= 160
// only the first can be thin and only the second wide; a falls with the position k, so each
// holds from some position on. False when no such bounds exist (the exact angles decide then).
bool MeshDecimator::cornerBounds(Scratch& s, float thin, float wide) {
    if (!(thin <= 20.0f && wide >= 160.0f))
        return false;
    const std::vector<float>& table = cornerAngleTable();
    const auto first = [&](auto marked) {
        std::size_t lo = 0, hi = table.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (marked(table[mid] * RAD_TO_DEG))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const auto cosineAt = [&s](std::size_t k) {
        if (s.positionCosines.empty())
            s.positionCosines.assign(cornerAngleTable().size(), -1.0f);
        if (k >= s.positionCosines.size())
            return positionCosine(k);
        if (s.positionCosines[k] < 0.0f)
            s.positionCosines[k] = positionCosine(k);
        return s.positionCosines[k];
    };
    // Position 0 (a right angle) is neither, so each bound found is a positive cosine.
    if (!(thin == s.bounds.thin)) {
        const std::size_t from = first([thin](float a) { return a < thin; });
        s.bounds.thin = thin;
        s.bounds.thinValid = from != 0;
        s.bounds.thinCosine = from != 0 ? cosineAt(from) : 0.0f;
    }
    if (!(wide == s.bounds.wide)) {
        const std::size_t from = first([wide](float a) { return 180.0f - a > wide; });
        s.bounds.wide = wide;
        s.bounds.wideValid = from != 0;
        s.bounds.wideCosine = from != 0 ? cosineAt(from) : 0.0f;
    }
    return s.bounds.thinValid && s.bounds.wideValid;
}

float MeshDecimator::plainBound(Scratch& s, float thin, float wide) {
    if (!(thin == s.plainBound.thin && wide == s.plainBound.wide)) {
        s.plainBound.thin = thin;
        s.plainBound.wide = wide;
        s.plainBound.bound = plainCosine(thin, wide);
    }
    return s.plainBound.bound;
}

namespace {

// computePolygonNormal over an index array, with the same arithmetic.
Vector3f polygonNormal(const std::vector<Vector3f>& vertices, const std::uint32_t* indices, std::size_t n) {
    if (n < 3)
        return Vector3f{0, 1, 0};
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& a = vertices[indices[i == 0 ? n - 1 : i - 1]];
        const Vector3f& c = vertices[indices[i]];
        const Vector3f& b = vertices[indices[i + 1 == n ? 0 : i + 1]];
        nx += double(c.y) * (double(b.z) - double(a.z));
        ny += double(c.z) * (double(b.x) - double(a.x));
        nz += double(c.x) * (double(b.y) - double(a.y));
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 1e-25)
        return Vector3f{float(nx / length), float(ny / length), float(nz / length)};
    return Vector3f{0, 1, 0};
}

// Whether a triangle's normal (polygonNormal) leans less than the 0.1 cosine towards the
// given one, i.e. !(dot >= 0.1f). The double dot product decides unless it lies within a margin
// far above the rounding of the normal and the single-precision dot; then the exact test runs.
bool tiltsAway(const std::vector<Vector3f>& vertices, const std::uint32_t t[3], const Vector3f& normal) {
    const Vector3f& p0 = vertices[t[0]];
    const Vector3f& p1 = vertices[t[1]];
    const Vector3f& p2 = vertices[t[2]];
    const double x0 = p0.x, y0 = p0.y, z0 = p0.z, x1 = p1.x, y1 = p1.y, z1 = p1.z, x2 = p2.x, y2 = p2.y, z2 = p2.z;
    // polygonNormal's sums, corner by corner from 0.
    double nx = 0, ny = 0, nz = 0;
    nx += y0 * (z1 - z2);
    ny += z0 * (x1 - x2);
    nz += x0 * (y1 - y2);
    nx += y1 * (z2 - z0);
    ny += z1 * (x2 - x0);
    nz += x1 * (y2 - y0);
    nx += y2 * (z0 - z1);
    ny += z2 * (x0 - x1);
    nz += x2 * (y0 - y1);
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 1e-25) {
        const double s = nx * double(normal.x) + ny * double(normal.y) + nz * double(normal.z);
        const double margin =
            1e-5 * (std::fabs(double(normal.x)) + std::fabs(double(normal.y)) + std::fabs(double(normal.z)));
        if (s > (double(0.1f) + margin) * length)
            return false;
        if (s < (double(0.1f) - margin) * length)
            return true;
        const Vector3f n{float(nx / length), float(ny / length), float(nz / length)};
        return !(Vector3f::dot(n, normal) >= 0.1f);
    }
    return !(Vector3f::dot(Vector3f{0, 1, 0}, normal) >= 0.1f);
}

} // namespace

const std::vector<float>& MeshDecimator::cornerAngleTable() {
    static const std::vector<float> table = [] {
        const float step = 1.0f - std::cos(0.017453292f);
        const auto size = static_cast<std::size_t>(1.0f / step + 1.0f);
        std::vector<float> t(size, 0.0f);
        for (std::size_t i = 0; i + 1 < size; ++i)
            t[i] = static_cast<float>(std::acos(double(float(i) * step)));
        return t;
    }();
    return table;
}

void Mesh::Polygon::getCornerAngles(const std::vector<Vector3f>& vertices, std::vector<float>& angles) const {
    angles.clear();
    thread_local std::vector<EdgeDirection> edges;
    visitCornerAngles(indices.data(), indices.size(), normal, vertices, edges,
                      [&angles](float a) { angles.push_back(a); });
}

MeshDecimator::MeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                             const Mesh::HoleMap& holeMap)
    : MeshDecimator(vertices, faces, holeMap, 0) {}

template <class Work>
void MeshDecimator::forRange(std::size_t count, std::size_t chunk, std::size_t parallelFrom, const Work& work) {
    if (!mParallel || count < parallelFrom) {
        work(0, count, 0);
        return;
    }
    if (mOwnThreads) {
        mOwnThreads->run(count, chunk, work);
        return;
    }
    // Taken per batch: a batch that finds the threads held by another decimation runs here alone.
    const BatchThreads::Lease shared = BatchThreads::tryShared();
    if (shared)
        shared->run(count, chunk, work);
    else
        work(0, count, 0);
}

MeshDecimator::MeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                             const Mesh::HoleMap& holeMap, unsigned threads)
    : mVertices(vertices), mFaces(faces), mAngles(faces.size()), mLocked(vertices.size(), 0),
      mLiveOrder(vertices.size(), 0), mInactive(vertices.size()), mFaceTouched(faces.size(), false),
      mDirtyBits(vertices.size()), mFacesChanged(vertices.size()) {
    // The two large arrays are faulted in on the threads, then filled here.
    const auto makeSized = [](auto& array, std::size_t n) {
        array.reserve(n);
        BatchThreads::faultIn(array.data(), n * sizeof(*array.data()));
        array.resize(n);
    };
    makeSized(mFace, faces.size());
    makeSized(mVertex, vertices.size());
    const auto lock = [this](std::uint32_t v) {
        if (v < mLocked.size())
            mLocked[v] = 1;
    };
    if (threads == 0)
        threads = vertices.size() < THREADED_VERTICES ? 1 : BatchThreads::sharedSize();
    else if (threads > 1)
        mOwnThreads = std::make_unique<BatchThreads>(threads);
    mParallel = threads > 1;
    // Two walks over the faces, in blocks of their own: one counts the corners and tells whether
    // any face has attribute lists, the other packs corners and normals at the block's offset.
    // The rest reads the packed corners.
    const std::size_t blocks = (mFaces.size() + PACK_BLOCK - 1) / PACK_BLOCK;
    std::vector<std::size_t> blockStart(blocks + 1, 0);
    std::vector<std::uint8_t> blockPlain(blocks, 1);
    std::vector<std::uint8_t> blockInRange(blocks, 1);
    forRange(blocks, 1, 2, [this, &blockStart, &blockPlain](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t b = begin; b < end; ++b) {
            std::size_t count = 0;
            bool plain = true;
            for (std::size_t f = b * PACK_BLOCK; f < std::min(mFaces.size(), (b + 1) * PACK_BLOCK); ++f) {
                const Mesh::Polygon& face = mFaces[f];
                if (face.indices.size() > FaceData::INLINE)
                    count += face.indices.size();
                plain = plain && face.normalIndices.empty() && !face.edgeNormals &&
                        std::all_of(face.uvIndices.begin(), face.uvIndices.end(),
                                    [](const auto& list) { return list.empty(); });
            }
            blockStart[b + 1] = count;
            blockPlain[b] = plain;
        }
    });
    for (std::size_t b = 0; b < blocks; ++b)
        blockStart[b + 1] += blockStart[b];
    mPlain = std::all_of(blockPlain.begin(), blockPlain.end(), [](std::uint8_t plain) { return plain != 0; });
    mCorners.resize(blockStart[blocks]);
    forRange(blocks, 1, 2, [this, &blockStart, &blockInRange](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t b = begin; b < end; ++b) {
            std::size_t at = blockStart[b];
            bool inRange = true;
            for (std::size_t f = b * PACK_BLOCK; f < std::min(mFaces.size(), (b + 1) * PACK_BLOCK); ++f) {
                const auto& indices = mFaces[f].indices;
                FaceData& data = mFace[f];
                const auto n = static_cast<std::uint32_t>(indices.size());
                std::uint32_t* to = data.at;
                if (n > FaceData::INLINE) {
                    data.at[0] = static_cast<std::uint32_t>(at);
                    data.bits |= FaceData::PACKED;
                    to = mCorners.data() + at;
                    at += n;
                }
                data.setSize(n);
                data.normal = mFaces[f].normal;
                for (std::uint32_t k = 0; k < n; ++k) {
                    to[k] = indices[k];
                    inRange = inRange && indices[k] < mVertex.size();
                }
            }
            blockInRange[b] = inRange;
        }
    });
    for (std::uint32_t f = 0; f < mFace.size(); ++f) {
        const std::uint32_t* c = corners(f);
        for (std::uint32_t k = 0; k < mFace[f].size(); ++k) {
            const std::uint32_t v = c[k];
            if (v < mVertex.size()) {
                const std::span<const std::uint32_t> list = facesOf(v);
                if (list.empty() || list.back() != f)
                    addFace(v, f);
            }
        }
    }
    // A face with a corner out of range is never evaluated (its other corners are locked as a
    // border's), but the angle ranges computed ahead for threads would read it.
    if (!std::all_of(blockInRange.begin(), blockInRange.end(), [](std::uint8_t in) { return in != 0; })) {
        threads = 1;
        mParallel = false;
        mOwnThreads.reset();
    }
    mScratch.resize(threads);
    for (const auto& [outer, holeFaces] : holeMap.holesByOuter) {
        if (holeFaces.empty())
            continue;
        std::vector<std::uint32_t> group = holeFaces;
        group.push_back(outer);
        for (std::uint32_t f : group) {
            if (f < mFaces.size()) {
                for (std::uint32_t v : mFaces[f].indices)
                    lock(v);
            }
        }
    }
    lockBorders();
    if (mParallel) {
        mStaleAngles.resize(mFace.size());
        std::iota(mStaleAngles.begin(), mStaleAngles.end(), 0u);
    }
    mEvaluate.resize(mVertices.size());
    std::iota(mEvaluate.begin(), mEvaluate.end(), 0u);
    updateCosts(mEvaluate);
    mEvaluate.clear();
    mIncoming.reserve(mVertices.size());
    for (std::uint32_t u = 0; u < mVertices.size(); ++u) {
        // Locked vertices are never candidates; the others are now evaluated.
        if (mLocked[u])
            mInactive.set(u);
        else
            push(u);
    }
    settleQueue();
}

MeshDecimator::~MeshDecimator() = default;

void MeshDecimator::refreshAngles() {
    const auto refresh = [this](std::size_t begin, std::size_t end, unsigned slot) {
        for (std::size_t k = begin; k < end; ++k)
            faceAngleRange(mStaleAngles[k], mScratch[slot].edges);
    };
    forRange(mStaleAngles.size(), BATCH_CHUNK, PARALLEL_BATCH, refresh);
    mStaleAngles.clear();
}

// Each evaluation reads the mesh and writes its own vertex's record and its thread's scratch, so
// the records do not depend on how the vertices are shared out.
void MeshDecimator::updateCosts(const std::vector<std::uint32_t>& vertices) {
    if (!mParallel) {
        for (std::uint32_t u : vertices)
            updateCost(mScratch[0], u);
        return;
    }
    // The ranges every evaluation may read, computed before it: the batch only reads them.
    refreshAngles();
    const auto evaluate = [this, &vertices](std::size_t begin, std::size_t end, unsigned slot) {
        for (std::size_t k = begin; k < end; ++k)
            updateCost(mScratch[slot], vertices[k]);
    };
    forRange(vertices.size(), BATCH_CHUNK, PARALLEL_BATCH, evaluate);
}

// Locks both ends of every edge that one face side alone runs along (an edge of buildEdgeMap's
// count 1). Each vertex decides for itself, from the sides at it among its faces (each listed
// once, so every side of an edge at u is seen there once); a side whose ends are both out of
// range locks nothing.
void MeshDecimator::lockBorders() {
    std::vector<std::vector<std::uint32_t>> ends(mScratch.size());
    const auto lockRange = [this, &ends](std::size_t from, std::size_t to, unsigned slot) {
        std::vector<std::uint32_t>& others = ends[slot];
        for (auto u = std::uint32_t(from); u < to; ++u) {
            others.clear();
            const auto side = [&others, u](std::uint32_t a, std::uint32_t b) {
                if (a == u)
                    others.push_back(b);
                else if (b == u)
                    others.push_back(a);
            };
            for (std::uint32_t f : facesOf(u)) {
                const std::uint32_t* c = corners(f);
                const std::uint32_t n = mFace[f].size();
                if (n == 3) {
                    side(c[0], c[1]);
                    side(c[1], c[2]);
                    side(c[2], c[0]);
                    continue;
                }
                for (std::uint32_t k = 0; k < n; ++k)
                    side(c[k], c[k + 1 == n ? 0 : k + 1]);
            }
            // Sorted, so that a vertex of many faces costs its sort, not the square of its sides.
            std::sort(others.begin(), others.end());
            for (std::size_t i = 0; i < others.size();) {
                std::size_t end = i + 1;
                while (end < others.size() && others[end] == others[i])
                    ++end;
                if (end - i == 1) {
                    mLocked[u] = 1;
                    break;
                }
                i = end;
            }
        }
    };
    forRange(mVertex.size(), 4096, 0, lockRange);
}

void MeshDecimator::addFace(std::uint32_t v, std::uint32_t f) {
    VertexData& list = mVertex[v];
    if (list.count < VertexData::INLINE) {
        list.items[list.count++] = f;
        return;
    }
    if (list.count == VertexData::INLINE) {
        std::vector<std::uint32_t> spilled;
        spilled.reserve(2 * VertexData::INLINE);
        spilled.assign(list.items, list.items + VertexData::INLINE);
        list.items[0] = static_cast<std::uint32_t>(mSpilledFaces.size());
        list.count = VertexData::SPILLED;
        mSpilledFaces.push_back(std::move(spilled));
    }
    mSpilledFaces[list.items[0]].push_back(f);
}

void MeshDecimator::removeFace(std::uint32_t v, std::uint32_t f) {
    VertexData& list = mVertex[v];
    if (list.count == VertexData::SPILLED) {
        std::vector<std::uint32_t>& spilled = mSpilledFaces[list.items[0]];
        spilled.erase(std::remove(spilled.begin(), spilled.end(), f), spilled.end());
        return;
    }
    list.count = static_cast<std::uint32_t>(std::remove(list.items, list.items + list.count, f) - list.items);
}

void MeshDecimator::clearFaces(std::uint32_t v) {
    VertexData& list = mVertex[v];
    if (list.count == VertexData::SPILLED)
        mSpilledFaces[list.items[0]].clear();
    else
        list.count = 0;
}

bool MeshDecimator::faceHas(std::uint32_t face, std::uint32_t v) const {
    const std::uint32_t* c = corners(face);
    return std::find(c, c + mFace[face].size(), v) != c + mFace[face].size();
}

// Float order as unsigned order: negative values reversed below the positive ones, both zeros
// equal (as they compare), every NaN last and equal to each other.
std::uint32_t MeshDecimator::sortKey(float cost) {
    if (std::isnan(cost))
        return 0xFFFFFFFFu;
    if (cost == 0.0f)
        cost = 0.0f;
    const auto bits = std::bit_cast<std::uint32_t>(cost);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Between passes only entries are added and within a pass only taken, smallest rank first: the
// queue is a sorted array read from mHead, and the entries added between passes are sorted and
// merged into it before the next pass. Ranks are unique, so entries leave in rank order: the
// smallest cost, the earliest evaluated among equal ones; NaN costs go last.
void MeshDecimator::push(std::uint32_t u) {
    if (mNextOrder == 0xFFFFFFFFu)
        renumber();
    const std::uint32_t order = mNextOrder++;
    if (mLiveOrder[u] == 0)
        ++mLiveCount;
    mLiveOrder[u] = order;
    mIncoming.push_back({(std::uint64_t(sortKey(mVertex[u].record.cost)) << 32) | order, u});
}

void MeshDecimator::settleQueue() {
    // Entries are added in evaluation order, so a stable sort by cost key alone sorts them by
    // rank: three passes of a radix sort over the key's 32 bits, their counts taken in one read.
    // A pass whose digit is the same in every entry would keep the order: it is left out.
    {
        std::vector<Candidate>& from = mIncoming;
        std::vector<Candidate>& to = mMerged;
        to.resize(from.size());
        constexpr unsigned SHIFT[3] = {32u, 43u, 54u};
        constexpr std::uint32_t MASK[3] = {0x7FFu, 0x7FFu, 0x3FFu};
        std::uint32_t counts[3][2048] = {};
        for (const Candidate& c : from) {
            ++counts[0][(c.rank >> SHIFT[0]) & MASK[0]];
            ++counts[1][(c.rank >> SHIFT[1]) & MASK[1]];
            ++counts[2][(c.rank >> SHIFT[2]) & MASK[2]];
        }
        for (std::size_t pass = 0; pass < 3; ++pass) {
            const unsigned shift = SHIFT[pass];
            const std::uint32_t mask = MASK[pass];
            std::uint32_t* count = counts[pass];
            if (!from.empty() && count[(from.front().rank >> shift) & mask] == from.size())
                continue;
            std::uint32_t sum = 0;
            for (std::uint32_t d = 0; d <= mask; ++d) {
                const std::uint32_t here = count[d];
                count[d] = sum;
                sum += here;
            }
            for (const Candidate& c : from)
                to[count[(c.rank >> shift) & mask]++] = c;
            from.swap(to);
        }
    }
    const auto byRank = [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; };
    mMerged.clear();
    mMerged.reserve(mQueue.size() - mHead + mIncoming.size());
    std::merge(mQueue.begin() + std::ptrdiff_t(mHead), mQueue.end(), mIncoming.begin(), mIncoming.end(),
               std::back_inserter(mMerged), byRank);
    mQueue.swap(mMerged);
    mHead = 0;
    mIncoming.clear();
}

bool MeshDecimator::isLive(const Candidate& c) const {
    return std::uint32_t(c.rank) == mLiveOrder[c.vertex];
}

bool MeshDecimator::hasLiveTop() {
    while (mHead < mQueue.size() && !isLive(mQueue[mHead]))
        ++mHead;
    return mHead < mQueue.size();
}

// Evaluation orders run out after 2^32 - 1 pushes: the live entries are numbered again from 1
// in their order, which keeps every comparison; they wait with the added ones to be settled.
void MeshDecimator::renumber() {
    mIncoming.insert(mIncoming.end(), mQueue.begin() + std::ptrdiff_t(mHead), mQueue.end());
    mQueue.clear();
    mHead = 0;
    std::erase_if(mIncoming, [this](const Candidate& c) { return !isLive(c); });
    std::sort(mIncoming.begin(), mIncoming.end(),
              [](const Candidate& a, const Candidate& b) { return std::uint32_t(a.rank) < std::uint32_t(b.rank); });
    std::uint32_t order = 1;
    for (Candidate& c : mIncoming) {
        c.rank = (c.rank & ~std::uint64_t(0xFFFFFFFFu)) | order;
        mLiveOrder[c.vertex] = order++;
    }
    mNextOrder = order;
}

void MeshDecimator::collectNeighbours(Scratch& s, std::uint32_t u) const {
    const std::span<const std::uint32_t> faces = facesOf(u);
    // At most two neighbours per face.
    s.neighbours.resize(2 * faces.size());
    s.faceSides.resize(faces.size());
    std::uint32_t* neighbours = s.neighbours.data();
    std::uint32_t count = 0;
    const auto add = [neighbours, &count](std::uint32_t w) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (neighbours[i] == w)
                return i;
        }
        neighbours[count] = w;
        return count++;
    };
    for (std::size_t j = 0; j < faces.size(); ++j) {
        const std::uint32_t f = faces[j];
        const std::uint32_t* indices = corners(f);
        const std::size_t n = mFace[f].size();
        const std::uint32_t* it = std::find(indices, indices + n, u);
        if (it == indices + n) {
            s.faceSides[j] = {NO_SIDE, NO_SIDE};
            continue;
        }
        const std::size_t k = std::size_t(it - indices);
        const std::uint32_t before = add(indices[k == 0 ? n - 1 : k - 1]);
        s.faceSides[j] = {before, add(indices[k + 1 == n ? 0 : k + 1])};
    }
    s.neighbours.resize(count);
}

const MeshDecimator::AngleRange& MeshDecimator::faceAngleRange(std::uint32_t face, std::vector<EdgeDirection>& edges) {
    FaceData& data = mFace[face];
    if ((data.bits & FaceData::STALE) != 0) {
        AngleRange range{FLOAT_MAX, 0.0f};
        if (data.size() == 3) {
            const std::uint32_t* c = corners(face);
            triangleAngleRange(mVertices.at(c[0]), mVertices.at(c[1]), mVertices.at(c[2]), range.smallest,
                               range.largest);
        } else {
            visitCornerAngles(corners(face), data.size(), data.normal, mVertices, edges, [&range](float a) {
                range.smallest = std::min(range.smallest, a);
                range.largest = std::max(range.largest, a);
            });
        }
        mAngles[face] = range;
        data.bits &= ~FaceData::STALE;
    }
    return mAngles[face];
}

MeshDecimator::AngleRange MeshDecimator::getAngleRange(Scratch& s, std::uint32_t u) {
    AngleRange range{FLOAT_MAX, 0.0f};
    for (std::uint32_t f : facesOf(u)) {
        const AngleRange& face = faceAngleRange(f, s.edges);
        // min/max in corner order give the same result over the cached extremes.
        range.smallest = std::min(range.smallest, face.smallest);
        range.largest = std::max(range.largest, face.largest);
    }
    return range;
}

float MeshDecimator::baseCost(Scratch& s, std::uint32_t u, std::uint32_t v) const {
    s.shared.clear();
    for (std::uint32_t f : facesOf(u)) {
        if (faceHas(f, v))
            s.shared.push_back(f);
    }
    float curvature = 0.0f;
    for (std::uint32_t f : facesOf(u)) {
        float smallest = FLOAT_MAX;
        for (std::uint32_t g : s.shared)
            smallest = std::min(smallest, (1.0f - Vector3f::dot(mFace[f].normal, mFace[g].normal)) * 0.5f);
        curvature = std::max(curvature, std::max(smallest, 0.0f));
    }
    const Vector3f& a = mVertices[u];
    const Vector3f& b = mVertices[v];
    const float distance = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    return curvature * distance;
}

// baseCost for every neighbour of u at once (u has at most 64 faces): the shared faces as a
// mask over u's faces, each face's curvature term against a shared face computed once.
void MeshDecimator::baseCosts(Scratch& s, std::uint32_t u) const {
    const std::span<const std::uint32_t> faces = facesOf(u);
    const std::size_t faceCount = faces.size();
    const std::size_t m = s.neighbours.size();
    s.sharedMask.assign(m, 0);
    std::uint64_t used = 0;
    // A triangle's corners are u and its two sides, unless u is its own neighbour.
    const bool selfNeighbour = std::find(s.neighbours.begin(), s.neighbours.end(), u) != s.neighbours.end();
    s.fan = !selfNeighbour;
    for (std::size_t j = 0; j < faceCount; ++j) {
        const std::uint32_t* c = corners(faces[j]);
        const std::uint32_t n = mFace[faces[j]].size();
        s.fan = s.fan && n == 3 && s.faceSides[j].before != NO_SIDE;
        if (n == 3 && !selfNeighbour && s.faceSides[j].before != NO_SIDE) {
            s.sharedMask[s.faceSides[j].before] |= std::uint64_t(1) << j;
            s.sharedMask[s.faceSides[j].after] |= std::uint64_t(1) << j;
            used |= std::uint64_t(1) << j;
            continue;
        }
        for (std::uint32_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < m; ++i) {
                if (s.neighbours[i] == c[k]) {
                    s.sharedMask[i] |= std::uint64_t(1) << j;
                    used |= std::uint64_t(1) << j;
                    break;
                }
            }
        }
    }
    // Row s of the terms holds (1 - n_j . n_s) / 2 for every face j, for each face s shared with
    // some neighbour; rows are padded with zeros to whole vectors.
    const std::size_t stride = (faceCount + 3) & ~std::size_t(3);
    alignas(16) float nx[64], ny[64], nz[64];
    for (std::size_t j = 0; j < faceCount; ++j) {
        const Vector3f& n = mFace[faces[j]].normal;
        nx[j] = n.x;
        ny[j] = n.y;
        nz[j] = n.z;
    }
    for (std::size_t j = faceCount; j < stride; ++j)
        nx[j] = ny[j] = nz[j] = 0.0f;
    s.terms.resize(faceCount * stride);
    float* terms = s.terms.data();
    for (std::size_t s = 0; s < faceCount; ++s) {
        if ((used >> s & 1) == 0)
            continue;
        float* row = terms + s * stride;
#if defined(__SSE2__)
        const __m128 sx = _mm_set1_ps(nx[s]), sy = _mm_set1_ps(ny[s]), sz = _mm_set1_ps(nz[s]);
        for (std::size_t j = 0; j < stride; j += 4) {
            const __m128 dot =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(nx + j), sx), _mm_mul_ps(_mm_load_ps(ny + j), sy)),
                           _mm_mul_ps(_mm_load_ps(nz + j), sz));
            _mm_storeu_ps(row + j, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), dot), _mm_set1_ps(0.5f)));
        }
#else
        for (std::size_t j = 0; j < faceCount; ++j)
            row[j] = (1.0f - (nx[j] * nx[s] + ny[j] * ny[s] + nz[j] * nz[s])) * 0.5f;
#endif
        for (std::size_t j = faceCount; j < stride; ++j)
            row[j] = 0.0f;
    }
    // The curvature of a neighbour: the largest over faces j of max(0, the smallest term of j
    // against the shared faces, taken in face order as std::min does). The smallest is never
    // NaN (it starts at FLOAT_MAX and min keeps the old value against a NaN), so the largest
    // does not depend on the order of the faces; padded lanes are 0.
    const Vector3f& a = mVertices[u];
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint64_t mask = s.sharedMask[i];
        float curvature = 0.0f;
#if defined(__SSE2__)
        __m128 largest = _mm_setzero_ps();
        for (std::size_t j = 0; j < stride; j += 4) {
            __m128 smallest = _mm_set1_ps(FLOAT_MAX);
            for (std::uint64_t rest = mask; rest != 0; rest &= rest - 1)
                smallest = _mm_min_ps(_mm_loadu_ps(terms + std::size_t(std::countr_zero(rest)) * stride + j), smallest);
            // As std::max keeps the old value on a tie: the zeros stay positive.
            largest = _mm_max_ps(_mm_max_ps(_mm_setzero_ps(), smallest), largest);
        }
        largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
        largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(2, 3, 0, 1)));
        curvature = _mm_cvtss_f32(largest);
#else
        for (std::size_t j = 0; j < faceCount; ++j) {
            float smallest = FLOAT_MAX;
            for (std::uint64_t rest = mask; rest != 0; rest &= rest - 1)
                smallest = std::min(smallest, terms[std::size_t(std::countr_zero(rest)) * stride + j]);
            curvature = std::max(curvature, std::max(smallest, 0.0f));
        }
#endif
        const Vector3f& b = mVertices[s.neighbours[i]];
        const float distance =
            std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        s.base[i] = curvature * distance;
    }
}

bool MeshDecimator::penalty(Scratch& s, std::uint32_t u, std::uint32_t v, const std::uint64_t* sharedMask,
                            const AngleRange& before, float plainBound, float base, float bound, bool loseOnTie,
                            float& out) const {
    // The penalty counts a corner below min(20, smallest before), a corner above
    // max(160, largest before) and a flip; each only adds, so once the known part puts the cost
    // past the bound the collapse has lost.
    const float thin = std::min(20.0f, before.smallest);
    const float wide = std::max(160.0f, before.largest);
    bool hasThin = false, hasWide = false, flip = false;
    const auto lost = [&]() {
        float known = 0.0f;
        if (hasThin)
            known += 1.0f;
        if (hasWide)
            known += 1.0f;
        if (flip)
            known += 1000.0f;
        const float least = base + known;
        return bound < least || (loseOnTie && least == bound);
    };
    Mesh::Polygon& moved = s.moved;
    const std::span<const std::uint32_t> faces = facesOf(u);
    for (std::size_t j = 0; j < faces.size(); ++j) {
        const std::uint32_t f = faces[j];
        const std::uint32_t* c = corners(f);
        const std::size_t n = mFace[f].size();
        const bool shared = sharedMask ? (*sharedMask >> j & 1) != 0 : std::find(c, c + n, v) != c + n;
        if (shared && n == 3)
            continue;
        const bool knewThin = hasThin, knewWide = hasWide;
        const auto visit = [&](float a) {
            hasThin = hasThin || a < thin;
            hasWide = hasWide || a > wide;
        };
        if (n == 3) {
            // Moved triangles: their corner angles do not need their normals, so every
            // triangle's angles go before the first flip test (below).
            if (hasThin && hasWide)
                continue;
            std::uint32_t t[3];
            for (std::size_t i = 0; i < 3; ++i)
                t[i] = c[i] != u ? c[i] : v;
            const Vector3f& p0 = mVertices.at(t[0]);
            const Vector3f& p1 = mVertices.at(t[1]);
            const Vector3f& p2 = mVertices.at(t[2]);
            if (plainTriangle(p0, p1, p2, plainBound))
                continue;
            float smallest, largest;
            triangleAngleRange(p0, p1, p2, smallest, largest);
            hasThin = hasThin || smallest < thin;
            hasWide = hasWide || largest > wide;
            if ((hasThin != knewThin || hasWide != knewWide) && lost())
                return false;
            continue;
        }
        moved.indices.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (c[i] != u)
                moved.indices.push_back(c[i]);
            else if (!shared)
                moved.indices.push_back(v);
        }
        const bool triangle = moved.indices.size() == 3;
        if (!triangle)
            moved.normal = polygonNormal(mVertices, moved.indices.data(), moved.indices.size());
        visitCornerAngles(moved.indices.data(), moved.indices.size(), moved.normal, mVertices, s.edges, visit);
        if ((hasThin != knewThin || hasWide != knewWide) && lost())
            return false;
        if (!flip) {
            if (triangle) {
                moved.normal = polygonNormal(mVertices, moved.indices.data(), 3);
                flip = !(Vector3f::dot(moved.normal, mFace[f].normal) >= 0.1f);
            } else {
                flip = isSelfIntersecting(moved.indices, moved.normal, mVertices);
            }
            if (flip && lost())
                return false;
        }
    }
    for (std::size_t j = 0; j < faces.size() && !flip; ++j) {
        const std::uint32_t f = faces[j];
        const std::uint32_t* c = corners(f);
        if (mFace[f].size() != 3)
            continue;
        const bool shared = sharedMask ? (*sharedMask >> j & 1) != 0 : std::find(c, c + 3, v) != c + 3;
        if (shared)
            continue;
        std::uint32_t t[3];
        for (std::size_t i = 0; i < 3; ++i)
            t[i] = c[i] != u ? c[i] : v;
        flip = tiltsAway(mVertices, t, mFace[f].normal);
        if (flip && lost())
            return false;
    }
    float p = 0.0f;
    if (hasThin)
        p += 1.0f;
    if (hasWide)
        p += 1.0f;
    if (flip)
        p += 1000.0f;
    out = p;
    return true;
}

// penalty() for a fan (s.fan): every moved triangle is (before, v, after) of its face, so its
// corner cosines are dot products of the face's ring edge and the directions from v to the
// ring, each direction computed once per target and each ring edge once per evaluation. A
// direction reversed is the same quotients negated, which changes a cosine at most in the sign
// of a zero, and neither bound tells the zeros apart. False in decided when an edge is too
// short for a direction (penalty() decides then).
bool MeshDecimator::fanPenalty(Scratch& s, std::uint32_t u, std::size_t i, float base, float bound, bool loseOnTie,
                               float& out, bool& decided) const {
    decided = true;
    const std::span<const std::uint32_t> faces = facesOf(u);
    const std::size_t m = s.neighbours.size();
    Scratch::FanScratch& fan = s.fanScratch;
    if (!s.ringReady) {
        for (std::size_t x = 0; x < m; ++x) {
            const Vector3f& q = mVertices[s.neighbours[x]];
            fan.nx[x] = q.x;
            fan.ny[x] = q.y;
            fan.nz[x] = q.z;
        }
        alignas(16) float ax[FAN_SIZE], ay[FAN_SIZE], az[FAN_SIZE], bx[FAN_SIZE], by[FAN_SIZE], bz[FAN_SIZE];
        // Whole vectors: the lanes past the faces are zeros.
        for (std::size_t j = faces.size(); j < ((faces.size() + 3) & ~std::size_t(3)); ++j)
            ax[j] = ay[j] = az[j] = bx[j] = by[j] = bz[j] = 0.0f;
        for (std::size_t j = 0; j < faces.size(); ++j) {
            const std::uint32_t after = s.faceSides[j].after, before = s.faceSides[j].before;
            ax[j] = fan.nx[after];
            ay[j] = fan.ny[after];
            az[j] = fan.nz[after];
            bx[j] = fan.nx[before];
            by[j] = fan.ny[before];
            bz[j] = fan.nz[before];
        }
        fan.ringOk = unitDirections(ax, ay, az, bx, by, bz, faces.size(), fan.rx, fan.ry, fan.rz);
        s.ringReady = true;
    }
    const std::uint32_t v = s.neighbours[i];
    fan.spokeOk =
        unitDirectionsFrom(fan.nx[i], fan.ny[i], fan.nz[i], fan.nx, fan.ny, fan.nz, m, fan.sx, fan.sy, fan.sz);
    // Every direction a moved triangle reads must be sound (the direction to v itself is not
    // read): the usual case, checked once.
    const std::uint32_t all = m >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << m) - 1;
    const std::uint32_t allFaces = faces.size() >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << faces.size()) - 1;
    const bool allSound = (fan.spokeOk | (std::uint32_t(1) << i)) == all && fan.ringOk == allFaces;
    const float thinCosine = s.bounds.thinCosine;
    const float wideCosine = s.bounds.wideCosine;
    const std::uint64_t moved =
        ~s.sharedMask[i] & (faces.size() == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << faces.size()) - 1);
    bool hasThin = false, hasWide = false, flip = false;
    const auto lost = [&]() {
        float known = 0.0f;
        if (hasThin)
            known += 1.0f;
        if (hasWide)
            known += 1.0f;
        if (flip)
            known += 1000.0f;
        const float least = base + known;
        return bound < least || (loseOnTie && least == bound);
    };
    for (std::uint64_t rest = moved; rest != 0 && !(hasThin && hasWide); rest &= rest - 1) {
        const auto j = std::size_t(std::countr_zero(rest));
        const std::uint32_t a = s.faceSides[j].after, b = s.faceSides[j].before;
        if (!allSound && ((fan.spokeOk >> a) & (fan.spokeOk >> b) & (fan.ringOk >> j) & 1) == 0) {
            decided = false;
            return false;
        }
        // The corners at v, after and before: a . b, -(w . a) and b . w (w the ring edge).
        const float atV = fan.sx[a] * fan.sx[b] + fan.sy[a] * fan.sy[b] + fan.sz[a] * fan.sz[b];
        const float atAfter = fan.rx[j] * fan.sx[a] + fan.ry[j] * fan.sy[a] + fan.rz[j] * fan.sz[a];
        const float atBefore = fan.sx[b] * fan.rx[j] + fan.sy[b] * fan.ry[j] + fan.sz[b] * fan.rz[j];
        const bool thin = atV >= thinCosine || atAfter <= -thinCosine || atBefore >= thinCosine;
        const bool wide = atV <= -wideCosine || atAfter >= wideCosine || atBefore <= -wideCosine;
        if ((thin && !hasThin) || (wide && !hasWide)) {
            hasThin = hasThin || thin;
            hasWide = hasWide || wide;
            if (lost())
                return false;
        }
    }
    for (std::uint64_t rest = moved; rest != 0 && !flip; rest &= rest - 1) {
        const std::uint32_t f = faces[std::size_t(std::countr_zero(rest))];
        const std::uint32_t* c = corners(f);
        std::uint32_t t[3];
        for (std::size_t k = 0; k < 3; ++k)
            t[k] = c[k] != u ? c[k] : v;
        flip = tiltsAway(mVertices, t, mFace[f].normal);
        if (flip && lost())
            return false;
    }
    float p = 0.0f;
    if (hasThin)
        p += 1.0f;
    if (hasWide)
        p += 1.0f;
    if (flip)
        p += 1000.0f;
    out = p;
    return true;
}

// The cheapest collapse of u: the smallest cost, the first neighbour among equal ones. A cost is
// its base plus penalties that are never negative, so a neighbour whose base already reaches the
// best cost is never simulated; neighbours are tried by rising base to find a low bound early.
void MeshDecimator::updateCost(Scratch& s, std::uint32_t u) {
    Record& record = mVertex[u].record;
    if (mLocked[u])
        return;
    collectNeighbours(s, u);
    const std::size_t m = s.neighbours.size();
    s.base.resize(m);
    bool anyNaN = false;
    const bool masked = facesOf(u).size() <= 64;
    if (masked)
        baseCosts(s, u);
    else {
        for (std::size_t i = 0; i < m; ++i)
            s.base[i] = baseCost(s, u, s.neighbours[i]);
    }
    for (std::size_t i = 0; i < m; ++i)
        anyNaN = anyNaN || std::isnan(s.base[i]);
    AngleRange before{};
    bool haveBefore = false;
    bool fan = false;
    s.ringReady = false;
    // The cost of collapsing onto neighbour i, or false when it cannot beat the bound.
    const auto costOf = [&](std::size_t i, float bound, bool loseOnTie, float& cost) {
        if (!haveBefore) {
            before = getAngleRange(s, u);
            fan = cornerBounds(s, std::min(20.0f, before.smallest), std::max(160.0f, before.largest)) && masked &&
                  s.fan && m <= FAN_SIZE && facesOf(u).size() <= FAN_SIZE;
            haveBefore = true;
        }
        float p;
        bool decided = false;
        if (fan && !fanPenalty(s, u, i, s.base[i], bound, loseOnTie, p, decided) && decided)
            return false;
        if (!decided && !penalty(s, u, s.neighbours[i], masked ? &s.sharedMask[i] : nullptr, before,
                                 plainBound(s, std::min(20.0f, before.smallest), std::max(160.0f, before.largest)),
                                 s.base[i], bound, loseOnTie, p))
            return false;
        cost = s.base[i] + p;
        return true;
    };
    float best = FLOAT_MAX;
    std::size_t bestIndex = 0;
    bool found = false;
    if (anyNaN) {
        // In neighbour order, as a NaN never compares below anything.
        for (std::size_t i = 0; i < m; ++i) {
            if (found && !(s.base[i] < best))
                continue;
            float cost;
            if (!costOf(i, found ? best : INF, found, cost))
                continue;
            if (!found || cost < best) {
                best = cost;
                bestIndex = i;
                found = true;
            }
        }
    } else {
        s.order.resize(m);
        for (std::uint32_t i = 0; i < m; ++i)
            s.order[i] = i;
        // A handful of neighbours: a stable insertion sort by base.
        for (std::size_t i = 1; i < m; ++i) {
            const std::uint32_t moving = s.order[i];
            std::size_t k = i;
            for (; k > 0 && s.base[moving] < s.base[s.order[k - 1]]; --k)
                s.order[k] = s.order[k - 1];
            s.order[k] = moving;
        }
        for (std::uint32_t i : s.order) {
            if (found && (s.base[i] > best || (s.base[i] == best && i > bestIndex)))
                continue;
            float cost;
            if (!costOf(i, found ? best : INF, found && i > bestIndex, cost))
                continue;
            if (!found || cost < best || (cost == best && i < bestIndex)) {
                best = cost;
                bestIndex = i;
                found = true;
            }
        }
    }
    record.target = found ? s.neighbours[bestIndex] : 0;
    record.cost = found ? best : FLOAT_MAX;
}

void MeshDecimator::markDirty(std::uint32_t v) {
    if (!mDirtyBits.test(v)) {
        mDirtyBits.set(v);
        mDirty.push_back(v);
    }
}

void MeshDecimator::dropLive(std::uint32_t u) {
    if (mLiveOrder[u] != 0) {
        mLiveOrder[u] = 0;
        --mLiveCount;
    }
}

void MeshDecimator::updateDirtyCosts() {
    // In vertex order: read off the flags when they are many, else sorted.
    const std::vector<std::uint64_t>& words = mDirtyBits.words;
    if (mDirty.size() * 16 > words.size()) {
        mDirty.clear();
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                mDirty.push_back(static_cast<std::uint32_t>(w * 64 + std::size_t(std::countr_zero(bits))));
        }
    } else {
        std::sort(mDirty.begin(), mDirty.end());
    }
    for (std::uint32_t u : mDirty)
        dropLive(u);
    // Stale entries only cost time: drop them once they outnumber the live ones (the order of
    // the others stays).
    if (mQueue.size() - mHead > 2 * (mLiveCount + mDirty.size())) {
        mQueue.erase(mQueue.begin(), mQueue.begin() + std::ptrdiff_t(mHead));
        mHead = 0;
        std::erase_if(mQueue, [this](const Candidate& c) { return !isLive(c); });
    }
    // A dirty vertex is active: it was when marked, and a pass never takes one. Each is
    // evaluated when its faces changed and queued with the next order in mDirty's order; the
    // batch does both (an evaluation writes only its own record), and an entry takes its order
    // from its place in the list.
    if (mNextOrder <= 0xFFFFFFFFu - mDirty.size()) {
        if (mParallel)
            refreshAngles();
        const std::size_t first = mIncoming.size();
        const std::uint32_t base = mNextOrder;
        mIncoming.resize(first + mDirty.size());
        const auto evaluateAndQueue = [this, first, base](std::size_t begin, std::size_t end, unsigned slot) {
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t u = mDirty[k];
                if (mFacesChanged.test(u))
                    updateCost(mScratch[slot], u);
                const auto order = static_cast<std::uint32_t>(base + k);
                mLiveOrder[u] = order;
                mIncoming[first + k] = {(std::uint64_t(sortKey(mVertex[u].record.cost)) << 32) | order, u};
            }
        };
        forRange(mDirty.size(), BATCH_CHUNK, PARALLEL_BATCH, evaluateAndQueue);
        mNextOrder = static_cast<std::uint32_t>(base + mDirty.size());
        mLiveCount += mDirty.size();
        for (std::uint32_t u : mDirty) {
            mFacesChanged.reset(u);
            mDirtyBits.reset(u);
        }
    } else {
        // The orders run out within the list: evaluated first, then queued one by one.
        for (std::uint32_t u : mDirty) {
            if (mFacesChanged.test(u))
                mEvaluate.push_back(u);
        }
        updateCosts(mEvaluate);
        for (std::uint32_t u : mEvaluate)
            mFacesChanged.reset(u);
        mEvaluate.clear();
        for (std::uint32_t u : mDirty) {
            mDirtyBits.reset(u);
            push(u);
        }
    }
    mDirty.clear();
    settleQueue();
}

void MeshDecimator::collapse(std::uint32_t u) {
    const std::uint32_t v = mVertex[u].record.target;
    mShared.clear();
    const std::span<const std::uint32_t> targetFaces = facesOf(v);
    // One sweep over u's faces, then over v's others: the corners of all of them are evaluated
    // again (the collapse changes no flag read here), u's faces change.
    for (std::uint32_t f : facesOf(u)) {
        if (std::find(targetFaces.begin(), targetFaces.end(), f) != targetFaces.end())
            mShared.push_back(f);
        FaceData& face = mFace[f];
        const std::uint32_t* c = corners(f);
        for (std::uint32_t k = 0; k < face.size(); ++k) {
            const std::uint32_t w = c[k];
            if (w < mVertex.size()) {
                mFacesChanged.set(w);
                if (w != u && !mInactive.test(w))
                    markDirty(w);
            }
        }
        if (mParallel && (face.bits & FaceData::STALE) == 0)
            mStaleAngles.push_back(f);
        face.bits |= FaceData::STALE;
        if (mPlain && !mFaceTouched[f]) {
            mFaceTouched[f] = true;
            mTouched.push_back(f);
        }
    }
    for (std::uint32_t f : targetFaces) {
        if (std::find(mShared.begin(), mShared.end(), f) != mShared.end())
            continue;
        const std::uint32_t* c = corners(f);
        for (std::uint32_t k = 0; k < mFace[f].size(); ++k) {
            if (c[k] != u && c[k] < mVertex.size() && !mInactive.test(c[k]))
                markDirty(c[k]);
        }
    }

    // The lists of the shared face whose entries the moved corners take.
    const Mesh::Polygon* s0 = mPlain || mShared.empty() ? nullptr : &mFaces[mShared.front()];
    std::size_t j = 0;
    if (s0)
        j = std::size_t(std::find(s0->indices.begin(), s0->indices.end(), v) - s0->indices.begin());
    const bool takeNormal = s0 && !s0->normalIndices.empty();
    std::uint32_t takeUV = 0;
    for (std::size_t set = 0; s0 && set < UV_SET_COUNT; ++set) {
        if (FaceView(*s0).hasUVs(set))
            takeUV |= 1u << set;
    }
    for (std::uint32_t f : facesOf(u)) {
        if (std::find(mShared.begin(), mShared.end(), f) != mShared.end())
            continue;
        std::uint32_t* pooled = corners(f);
        const std::uint32_t n = mFace[f].size();
        if (mPlain) {
            for (std::uint32_t k = 0; k < n; ++k) {
                if (pooled[k] == u)
                    pooled[k] = v;
            }
            mFace[f].normal = polygonNormal(mVertices, pooled, n);
            addFace(v, f);
            continue;
        }
        Mesh::Polygon& face = mFaces[f];
        for (std::uint32_t k = 0; k < n; ++k) {
            if (pooled[k] != u)
                continue;
            face.indices[k] = v;
            pooled[k] = v;
            if (takeNormal && k < face.normalIndices.size())
                face.normalIndices[k] = s0->normalIndices[j];
            for (std::uint32_t sets = takeUV; sets != 0; sets &= sets - 1) {
                const auto set = std::size_t(std::countr_zero(sets));
                if (k < face.uvIndices[set].size())
                    face.uvIndices[set][k] = s0->uvIndices[set][j];
            }
        }
        if (s0)
            face.edgeNormals = s0->edgeNormals;
        face.normal = mFace[f].normal = polygonNormal(mVertices, pooled, n);
        addFace(v, f);
    }
    for (std::uint32_t f : mShared) {
        std::uint32_t* pooled = corners(f);
        const std::uint32_t n = mFace[f].size();
        if (n > 3) {
            const auto k = std::size_t(std::find(pooled, pooled + n, u) - pooled);
            std::copy(pooled + k + 1, pooled + n, pooled + k);
            mFace[f].setSize(n - 1);
            mFace[f].normal = polygonNormal(mVertices, pooled, n - 1);
            if (!mPlain) {
                Mesh::Polygon& face = mFaces[f];
                const auto eraseAt = [k, n = face.indices.size()](CornerIndexList& list) {
                    if (list.size() == n)
                        list.erase(list.begin() + std::ptrdiff_t(k));
                };
                eraseAt(face.normalIndices);
                for (auto& list : face.uvIndices)
                    eraseAt(list);
                eraseAt(face.indices);
                face.normal = mFace[f].normal;
            }
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t w = pooled[i];
                if (w == u)
                    continue;
                removeFace(w, f);
            }
            mFace[f].setSize(0);
            if (!mPlain)
                mFaces[f].clear();
        }
    }
    clearFaces(u);
    mInactive.set(u);
}

// Writes the packed corners and normals of the faces changed since the last call back into the
// faces (the path for faces without normal or UV index lists).
void MeshDecimator::writeBack() {
    // In face order: the faces and their index lists are then read and written front to back.
    if (mTouched.size() * 16 > mFaces.size()) {
        mTouched.clear();
        for (std::uint32_t f = 0; f < mFaceTouched.size(); ++f) {
            if (mFaceTouched[f])
                mTouched.push_back(f);
        }
        std::fill(mFaceTouched.begin(), mFaceTouched.end(), false);
    } else {
        std::sort(mTouched.begin(), mTouched.end());
        for (std::uint32_t f : mTouched)
            mFaceTouched[f] = false;
    }
    // Each face is written alone and none grows (a collapse only takes corners), so no list
    // reallocates: blocks of faces go to the threads.
    const auto write = [this](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t f = mTouched[k];
            Mesh::Polygon& face = mFaces[f];
            face.normal = mFace[f].normal;
            if (mFace[f].size() == 0)
                face.clear();
            else
                face.indices.assign(corners(f), corners(f) + mFace[f].size());
        }
    };
    forRange(mTouched.size(), WRITE_CHUNK, 2 * WRITE_CHUNK, write);
    mTouched.clear();
}

bool MeshDecimator::fits(const std::vector<Mesh::Polygon>& faces) {
    std::uint64_t packed = 0;
    for (const Mesh::Polygon& face : faces) {
        const std::size_t n = face.indices.size();
        if (n > FaceData::COUNT)
            return false;
        if (n > FaceData::INLINE)
            packed += n;
    }
    return packed <= std::numeric_limits<std::uint32_t>::max();
}

std::size_t MeshDecimator::decimate(std::size_t n) {
    std::size_t removed = 0;
    try {
        removed = decimateFaces(n);
    } catch (...) {
        writeBack();
        throw;
    }
    writeBack();
    return removed;
}

const std::uint32_t MeshDecimator::PROHIBITIVE_KEY = MeshDecimator::sortKey(1000.0f);

// The vertices a pass takes lie all over the mesh, so each collapse would wait on memory for its
// vertex, its target and their faces. The entries ahead of the head are fetched in steps, each
// reading what an earlier one brought in. Most entries a pass meets are dirty (skipped): those
// dirty already are not fetched (stale entries are).
void MeshDecimator::prefetchAhead() const {
    // Only faces held in place (a spilled list is rare).
    const auto inlineCount = [](const VertexData& data) { return data.count <= VertexData::INLINE ? data.count : 0u; };
    const std::size_t left = mQueue.size() - mHead;
    if (left > PREFETCH_VERTEX) {
        const std::uint32_t u = mQueue[mHead + PREFETCH_VERTEX].vertex;
        if (!mDirtyBits.test(u))
            __builtin_prefetch(&mVertex[u]);
    }
    if (left > PREFETCH_FACES) {
        const std::uint32_t u = mQueue[mHead + PREFETCH_FACES].vertex;
        if (!mDirtyBits.test(u)) {
            const VertexData& ahead = mVertex[u];
            __builtin_prefetch(&mVertex[ahead.record.target]);
            for (std::uint32_t k = 0; k < inlineCount(ahead); ++k)
                __builtin_prefetch(&mFace[ahead.items[k]]);
        }
    }
    if (left > PREFETCH_TARGET_FACES) {
        const std::uint32_t u = mQueue[mHead + PREFETCH_TARGET_FACES].vertex;
        if (!mDirtyBits.test(u)) {
            const VertexData& target = mVertex[mVertex[u].record.target];
            for (std::uint32_t k = 0; k < inlineCount(target); ++k)
                __builtin_prefetch(&mFace[target.items[k]]);
        }
    }
}

std::size_t MeshDecimator::decimateFaces(std::size_t n) {
    std::size_t removed = 0;
    if (n == 0)
        return 0;
    for (;;) {
        std::size_t skipped = 0;
        // A live entry's rank holds its vertex's cost as sortKey, whose order is the cost order
        // (NaN last): below the key of 1000 exactly when the cost is below 1000.
        while (removed + skipped < n && hasLiveTop() && std::uint32_t(mQueue[mHead].rank >> 32) < PROHIBITIVE_KEY) {
            prefetchAhead();
            const std::uint32_t u = mQueue[mHead++].vertex;
            dropLive(u);
            if (mDirtyBits.test(u)) {
                ++skipped;
                continue;
            }
            collapse(u);
            if (++removed == n)
                return removed;
        }
        const bool exhausted = !hasLiveTop() || !(std::uint32_t(mQueue[mHead].rank >> 32) < PROHIBITIVE_KEY);
        if (exhausted && skipped == 0)
            return removed;
        updateDirtyCosts();
    }
}

} // namespace util
