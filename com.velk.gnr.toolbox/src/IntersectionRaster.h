#pragma once

#include "Geometry.h"
#include "TriIntersector.h"

#include <cstdint>

namespace toolbox {

// One lasso query: the clip matrix, the viewport (x, y, width, height) and the lasso mask, none of
// them copied. A pixel (px, py) is set when it lies in the mask and its cell is not 0; the mask's
// rows run from the top of the viewport down.
class IntersectionRaster {
public:
    IntersectionRaster(const float* matrix, const std::int32_t* viewport, const std::int32_t* mask,
                       std::int32_t maskWidth, std::int32_t maskHeight, std::int32_t maskX, std::int32_t maskY);
    virtual ~IntersectionRaster() = default;

    struct Pixel {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool depthInRange = false; // 0 <= 0.5 z + 0.5 <= 1
    };
    // The world point's pixel in the mask: its projection (divided by |w|, (0, 0, 0) when |w| is
    // not above 1e-25) through the viewport, rounded half away from zero (a NaN lands outside).
    Pixel toPixel(const Vector3f& world) const;
    bool isSet(std::int64_t px, std::int64_t py) const;
    // Whether the entry lies in the lasso: the box's pixel bounds must meet the mask, then every
    // vertex of every part must land on a set pixel with its depth in range, and every pixel along
    // every triangle edge (each edge walked once per part) must be set.
    bool encloses(const TriIntersector::Entry& entry) const;

private:
    bool partInside(const TriIntersector::Part& part) const;

    Matrixf mMatrix;
    const std::int32_t* mViewport;
    const std::int32_t* mMask;
    std::int32_t mMaskWidth;
    std::int32_t mMaskHeight;
    std::int32_t mMaskX;
    std::int32_t mMaskY;
};

} // namespace toolbox
