#pragma once

// Split-space positions of one record's vertices. Split space turns the axis a into +x and its
// perpendicular p = (-a.y, a.x) into +y.

#include "util/Vector2.h"
#include "util/poly2d/MultiPolygon.h"

#include <cstdint>

namespace util::poly2d {

class PolygonPointTransformer {
public:
    virtual ~PolygonPointTransformer() = default;
    virtual void setMultiPolygon(const MultiPolygon& record) = 0;
    // The split-space position of vertex i of the selected record; a record without a position
    // column has all its vertices at (0, 0).
    virtual Vector2<double> transform(std::uint32_t i) const = 0;
};

// (v.a, v.p): the rotated frame without translation.
class TransformToSplitSpace0 : public PolygonPointTransformer {
public:
    explicit TransformToSplitSpace0(Vector2<double> axis) : axis_(axis), perpendicular_{-axis.y, axis.x} {}
    void setMultiPolygon(const MultiPolygon& record) override;
    Vector2<double> transform(std::uint32_t i) const override {
        if (positions_ == nullptr)
            return {0, 0};
        const Vector2<double> v = positions_[i];
        return {v.x * axis_.x + v.y * axis_.y, v.x * perpendicular_.x + v.y * perpendicular_.y};
    }

protected:
    const Vector2<double>* positions_ = nullptr;
    Vector2<double> axis_;
    Vector2<double> perpendicular_;
};

// (v.a - minX, v.p - minY): split space proper.
class TransformToSplitSpace final : public TransformToSplitSpace0 {
public:
    TransformToSplitSpace(Vector2<double> axis, Vector2<double> minimum)
        : TransformToSplitSpace0(axis), min_(minimum) {}
    Vector2<double> transform(std::uint32_t i) const override {
        const Vector2<double> v = TransformToSplitSpace0::transform(i);
        return {v.x - min_.x, v.y - min_.y};
    }

private:
    Vector2<double> min_;
};

} // namespace util::poly2d
