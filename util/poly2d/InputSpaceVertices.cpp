/*
 * Creates the vertices of cuts in two stages: addInterpolated only appends a descriptor, and
 * resolveInterpolated later appends one row per pending descriptor and blends each column by its
 * type. The count in resolved separates descriptors that already have rows from pending ones.
 * Since row numbers are promised before the rows exist, nothing else may append to inputRows while
 * descriptors are pending.
 */
#include "util/poly2d/InputSpaceVertices.h"

#include <algorithm>

namespace util::poly2d {

double interpolateValue(double va, double vb, double t) {
    // Equal ends skip the arithmetic, which could round away from va and would turn two equal
    // infinities into NaN at t = 0 (0 * infinity).
    if (va == vb)
        return va;
    const double r = (1 - t) * va + t * vb;
    // Keeps rounding, or a t outside [0, 1], from leaving the range: va = 2, vb = 4, t = 1.5 sums
    // to 5 and gives 4.
    return std::clamp(r, std::min(va, vb), std::max(va, vb));
}

Vector2<double> interpolatePoint(const Vector2<double>& a, const Vector2<double>& b, double t) {
    return {interpolateValue(a.x, b.x, t), interpolateValue(a.y, b.y, t)};
}

Vector3<float> interpolateVector3f(const Vector3<float>& a, const Vector3<float>& b, double t) {
    return {float(interpolateValue(a.x, b.x, t)), float(interpolateValue(a.y, b.y, t)),
            float(interpolateValue(a.z, b.z, t))};
}

namespace {

using Desc = InputSpaceVertices::InterpolatedVertexDesc;

// Fills rows c + j from descriptors[j] with f(value at a, value at b, t) when the column is of
// class PropertyDataVector<T>; false when it is not.
template <class T, class F>
bool fillRows(PropertyData* column, const Desc* pending, std::uint64_t count, std::uint64_t c, F&& f) {
    auto* typed = dynamic_cast<PropertyDataVector<T>*>(column);
    if (typed == nullptr)
        return false;
    T* values = typed->data();
    // Going up in j lets a descriptor name the row of an earlier pending one, whose value in this
    // column is already filled in.
    for (std::uint64_t j = 0; j < count; ++j)
        values[c + j] = f(values[pending[j].a], values[pending[j].b], pending[j].t);
    return true;
}

} // namespace

InputSpaceVertices::InputSpaceVertices() {
    inputRows.addColumn(&vertexIds, vertexIdColumnId, "input vertex id", false);
    interpolated.addColumn(&descriptors, descriptorColumnId, "interpolation desc", false);
}

InputSpaceVertices::~InputSpaceVertices() {
    inputRows.destroyColumns();
    interpolated.destroyColumns();
}

std::uint32_t InputSpaceVertices::addInterpolated(std::uint32_t a, std::uint32_t b, double t) {
    const std::uint64_t index = interpolated.count();
    interpolated.resize(index + 1);
    descriptors[index] = InterpolatedVertexDesc{a, b, t};
    // With 10 rows, 3 descriptors and resolved at 1, index is 3 and the answer 10 + 3 - 1 = 12:
    // the two descriptors still pending take rows 10 and 11.
    return std::uint32_t(inputRows.count() + index - resolved);
}

void InputSpaceVertices::resolveInterpolated() {
    const std::uint64_t total = interpolated.count();
    if (resolved == total)
        return;
    const std::uint64_t c = inputRows.count();
    const std::uint64_t count = total - resolved;
    inputRows.resize(c + count);
    const Desc* pending = descriptors.data() + resolved;
    for (const ColumnEntry& entry : inputRows.entries()) {
        PropertyData* column = entry.column;
        fillRows<Vector2<double>>(column, pending, count, c,
                                  [](const auto& a, const auto& b, double t) { return interpolatePoint(a, b, t); }) ||
            fillRows<Vector2<float>>(
                column, pending, count, c,
                [](const auto& a, const auto& b, double t) {
                    return Vector2<float>{float(interpolateValue(a.x, b.x, t)), float(interpolateValue(a.y, b.y, t))};
                }) ||
            fillRows<Vector3<float>>(
                column, pending, count, c,
                [](const auto& a, const auto& b, double t) { return interpolateVector3f(a, b, t); }) ||
            fillRows<double>(column, pending, count, c,
                             [](double a, double b, double t) { return interpolateValue(a, b, t); }) ||
            fillRows<MultiPolygonVertexIdentifier>(column, pending, count, c, [](const auto& a, const auto& b, double) {
                MultiPolygonVertexIdentifier id;
                // A ring number has meaning only within its polygon, so it is compared second: (2,
                // 0, 4) and (2, 1, 3) give polygon 2 with ring and vertex unknown.
                if (a.polygon == b.polygon) {
                    id.polygon = a.polygon;
                    if (a.ring == b.ring)
                        id.ring = a.ring;
                }
                return id;
            });
    }
    resolved = total;
}

} // namespace util::poly2d
