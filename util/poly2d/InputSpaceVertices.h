#pragma once

// One row per vertex the area split can produce, carrying every column of the input records in
// the input's own space. Vertices made on a cut are first recorded as descriptors (two rows and a
// parameter) and turned into rows, in order, by resolveInterpolated; the row number
// addInterpolated gives is final from the start, since rows are only ever appended.

#include "util/Vector2.h"
#include "util/Vector3.h"
#include "util/poly2d/ColumnSet.h"
#include "util/poly2d/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/PropertyDataVector.h"
#include "util/poly2d/QuietNaN.h"

#include <cstdint>

namespace util::poly2d {

// Linear interpolation of one component between va (t = 0) and vb (t = 1): va exactly when both
// are equal, otherwise clamped to the closed range between them.
double interpolateValue(double va, double vb, double t);
Vector2<double> interpolatePoint(const Vector2<double>& a, const Vector2<double>& b, double t);
// Computed in double, converted back to float.
Vector3<float> interpolateVector3f(const Vector3<float>& a, const Vector3<float>& b, double t);

class InputSpaceVertices {
public:
    // A pending vertex between rows a and b at parameter t.
    struct InterpolatedVertexDesc {
        std::uint32_t a = unknownIndex;
        std::uint32_t b = unknownIndex;
        double t = quietNaN;
    };

    static constexpr std::uint32_t vertexIdColumnId = 10000;
    static constexpr std::uint32_t descriptorColumnId = 10001;

    InputSpaceVertices();
    InputSpaceVertices(const InputSpaceVertices&) = delete;
    InputSpaceVertices& operator=(const InputSpaceVertices&) = delete;
    ~InputSpaceVertices();

    // Records a vertex between rows a and b; answers the row it will have.
    std::uint32_t addInterpolated(std::uint32_t a, std::uint32_t b, double t);
    // Turns every pending descriptor into a new row, interpolating the columns that have a rule
    // (2D and 3D float and double vectors, doubles, vertex identifiers); others keep the default.
    void resolveInterpolated();

    PropertyDataVector<MultiPolygonVertexIdentifier> vertexIds{MultiPolygonVertexIdentifier{}};
    PropertyDataVector<InterpolatedVertexDesc> descriptors{InterpolatedVertexDesc{}};
    ColumnSet inputRows;    // first column: "input vertex id" (vertexIds, not owned)
    ColumnSet interpolated; // "interpolation desc" (descriptors, not owned)
    std::uint64_t resolved = 0;
};

} // namespace util::poly2d
