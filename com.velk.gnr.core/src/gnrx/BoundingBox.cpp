/*
 * Keeps an axis-aligned box as a minimum and a maximum vector that grow with each added point or
 * box. An empty box holds the largest double as its minimum and the lowest as its maximum, so the
 * first point added replaces both, and isModified tests for just that state. The loops index three
 * elements unchecked, so vectors passed in need at least three.
 */
#include "gnrx/BoundingBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gnrx {

namespace {
constexpr double DMAX = std::numeric_limits<double>::max();
}

BoundingBox::BoundingBox() : mMin(3, DMAX), mMax(3, -DMAX) {}

BoundingBox::BoundingBox(const std::vector<double>& min, const std::vector<double>& max) : mMin(min), mMax(max) {}

BoundingBox::BoundingBox(const double min[3], const double max[3]) : mMin(min, min + 3), mMax(max, max + 3) {}

BoundingBox::BoundingBox(const BoundingBox& other) = default;
BoundingBox& BoundingBox::operator=(const BoundingBox& other) = default;
BoundingBox::~BoundingBox() = default;

void BoundingBox::reset() {
    std::fill(mMin.begin(), mMin.end(), DMAX);
    std::fill(mMax.begin(), mMax.end(), -DMAX);
}

// Adding an empty box changes nothing, as its bounds lose each comparison.
void BoundingBox::add(const BoundingBox& other) {
    for (std::size_t i = 0; i < 3; ++i) {
        mMin[i] = std::min(mMin[i], other.mMin[i]);
        mMax[i] = std::max(mMax[i], other.mMax[i]);
    }
}

void BoundingBox::add(double x, double y, double z) {
    const double p[3] = {x, y, z};
    for (std::size_t i = 0; i < 3; ++i) {
        // The order of the arguments matters for a NaN coordinate: the comparison fails and the
        // old bound stays.
        mMin[i] = std::min(mMin[i], p[i]);
        mMax[i] = std::max(mMax[i], p[i]);
    }
}

// An empty box stays empty under ordinary offsets, which rounding swallows next to DMAX.
void BoundingBox::translate(const std::vector<double>& offset) {
    for (std::size_t i = 0; i < 3; ++i) {
        mMin[i] += offset[i];
        mMax[i] += offset[i];
    }
}

const std::vector<double>& BoundingBox::getMin() const {
    return mMin;
}
const std::vector<double>& BoundingBox::getMax() const {
    return mMax;
}

std::vector<double> BoundingBox::getMinMax() const {
    return {mMin[0], mMin[1], mMin[2], mMax[0], mMax[1], mMax[2]};
}

std::vector<double> BoundingBox::getCenter() const {
    std::vector<double> c(3);
    // A minimum of 2 and a maximum of 6 give (6 - 2) * 0.5 + 2 = 4.
    for (std::size_t i = 0; i < 3; ++i)
        c[i] = (mMax[i] - mMin[i]) * 0.5 + mMin[i];
    return c;
}

std::vector<double> BoundingBox::getCenterBottom() const {
    std::vector<double> c = getCenter();
    c[1] = mMin[1];
    return c;
}

void BoundingBox::getSize(std::vector<double>& size) const {
    size.assign({mMax[0] - mMin[0], mMax[1] - mMin[1], mMax[2] - mMin[2]});
}

double BoundingBox::getDiameter() const {
    const double dx = mMax[0] - mMin[0];
    const double dy = mMax[1] - mMin[1];
    const double dz = mMax[2] - mMin[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool BoundingBox::isModified() const {
    for (std::size_t i = 0; i < 3; ++i) {
        if (!(mMin[i] == DMAX) || !(mMax[i] == -DMAX))
            return true;
    }
    return false;
}

} // namespace gnrx
