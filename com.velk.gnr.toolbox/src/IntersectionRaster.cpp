/*
 * Decides whether an entry's projected geometry falls wholly on set cells of a lasso mask.
 * encloses() first rejects by the pixel bounds of the entry's box, then passes the parts to
 * partInside(), which turns vertices into mask pixels with toPixel() and walks the triangle edges
 * between them, asking isSet() at each step. The vertices are tested before the edges, so the walk
 * starts and ends inside the mask. The viewport and mask are borrowed pointers and must outlive
 * the object.
 */
#include "IntersectionRaster.h"

#include "util/TriangleMesh.h"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace toolbox {

namespace {

// Nearest integer, halves away from zero, held in 64 bits: values beyond a 32-bit pixel range (and
// NaN) come out far outside any mask.
std::int64_t nearest(double v) {
    // 4.0e9 lies above 2147483647, the largest 32-bit mask size, and still converts exactly to 64
    // bits.
    constexpr double FAR = 4.0e9;
    // The comparison is negated so that NaN, which fails it, returns here instead of reaching the
    // integer cast.
    if (!(v > -FAR))
        return -static_cast<std::int64_t>(FAR);
    if (!(v < FAR))
        return static_cast<std::int64_t>(FAR);
    return static_cast<std::int64_t>(std::round(v));
}

} // namespace

IntersectionRaster::IntersectionRaster(const float* matrix, const std::int32_t* viewport, const std::int32_t* mask,
                                       std::int32_t maskWidth, std::int32_t maskHeight, std::int32_t maskX,
                                       std::int32_t maskY)
    : mMatrix(toMatrix(matrix)), mViewport(viewport), mMask(mask), mMaskWidth(maskWidth), mMaskHeight(maskHeight),
      mMaskX(maskX), mMaskY(maskY) {}

IntersectionRaster::Pixel IntersectionRaster::toPixel(const Vector3f& world) const {
    Vector3f n{0, 0, 0};
    projectPoint(mMatrix, world, n);
    const float vx = static_cast<float>(mViewport[0]);
    const float vy = static_cast<float>(mViewport[1]);
    const float vw = static_cast<float>(mViewport[2]);
    const float vh = static_cast<float>(mViewport[3]);
    const float x = vw * (0.5f * n.x + 0.5f) + vx - static_cast<float>(mMaskX);
    // Clip y grows upwards while mask rows run down, hence the flip. With a viewport of y 0 and
    // height 100 and mMaskY 10, n.y = 0 gives 100 - 50 - 10 = row 40.
    const float y = vh - (vh * (0.5f * n.y + 0.5f) + vy) - static_cast<float>(mMaskY);
    const float depth = 0.5f * n.z + 0.5f;
    // A NaN depth fails both comparisons and so counts as out of range.
    return {nearest(x), nearest(y), depth >= 0.0f && depth <= 1.0f};
}

bool IntersectionRaster::isSet(std::int64_t px, std::int64_t py) const {
    if (mMask == nullptr || px < 0 || py < 0 || px >= mMaskWidth || py >= mMaskHeight)
        return false;
    // The 64-bit py widens the product, so a large mask does not overflow the row offset.
    return mMask[py * mMaskWidth + px] != 0;
}

bool IntersectionRaster::encloses(const TriIntersector::Entry& entry) const {
    if (entry.box) {
        // The bounds start inverted: a box without vertices keeps minX at the 32-bit maximum,
        // which no mask width exceeds, and is rejected below.
        std::int64_t minX = std::numeric_limits<std::int32_t>::max();
        std::int64_t minY = std::numeric_limits<std::int32_t>::max();
        std::int64_t maxX = std::numeric_limits<std::int32_t>::min();
        std::int64_t maxY = std::numeric_limits<std::int32_t>::min();
        const std::vector<float>& v = entry.box->vertices;
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const Pixel p = toPixel({v[i], v[i + 1], v[i + 2]});
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        if (minX >= mMaskWidth || maxX < 0 || minY >= mMaskHeight || maxY < 0)
            return false;
    }
    for (const auto& part : entry.parts) {
        if (!partInside(*part))
            return false;
    }
    return true;
}

bool IntersectionRaster::partInside(const TriIntersector::Part& part) const {
    const util::TriangleMesh& mesh = *part.mesh;
    const std::size_t count = mesh.vertices.size() / 3;
    std::vector<Pixel> pixels(count);
    Vector3f world{0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3f v = vertexAt(mesh.vertices, static_cast<std::uint32_t>(i));
        if (part.transform)
            projectPoint(*part.transform, v, world); // too small a w keeps the previous position
        else
            world = v;
        pixels[i] = toPixel(world);
        if (!pixels[i].depthInRange || !isSet(pixels[i].x, pixels[i].y))
            return false;
    }
    // Each edge once per part, keyed by its two vertex indices.
    std::unordered_set<std::uint64_t> walked;
    const auto& t = mesh.indices;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = t[i + k];
            const std::uint32_t b = t[i + (k + 1) % 3];
            // The larger index is below count, so the key is unique and ignores direction: with 10
            // vertices, edges 3-7 and 7-3 both give 37.
            const std::uint64_t key = std::uint64_t{std::min(a, b)} * count + std::max(a, b);
            if (!walked.insert(key).second)
                continue;
            std::int64_t x0 = pixels[a].x, y0 = pixels[a].y;
            const std::int64_t x1 = pixels[b].x, y1 = pixels[b].y;
            const std::int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
            const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
            // Integer line walk with a doubled error term. From (0, 0) to (3, 1), e starts at 4
            // and the pixels tested are (1, 0), (2, 1) and (3, 1); the start pixel was already
            // tested as a vertex.
            std::int64_t e = 2 * (dx - dy);
            while (x0 != x1 || y0 != y1) {
                const std::int64_t e0 = e;
                if (e0 >= -dy) {
                    // x has no distance left, and another step would carry it past the end column.
                    if (x0 == x1)
                        break;
                    e -= 2 * dy;
                    x0 += sx;
                }
                if (e0 <= dx) {
                    if (y0 == y1)
                        break;
                    e += 2 * dx;
                    y0 += sy;
                }
                if (!isSet(x0, y0))
                    return false;
            }
        }
    }
    return true;
}

} // namespace toolbox
