#pragma once

// Exact 2D set operations for the tests and benchmarks of the polygon booleans. The exact
// kernel stays behind this header.

#include <array>
#include <memory>
#include <vector>

namespace cgaltest {

// A ring of 2D points (integers or floats); a closing repeat of the first point is ignored.
using Ring = std::vector<std::array<double, 2>>;

struct PolygonWithHoles {
    Ring outer;
    std::vector<Ring> holes;
};

enum class SetOp { Join, Difference, Intersection };

// A point set bounded by polygons with holes, exact in construction and predicates.
class ExactPolygonSet {
public:
    ExactPolygonSet();
    // The union of the polygons; rings of either winding, outer rings and holes simple.
    explicit ExactPolygonSet(const std::vector<PolygonWithHoles>& polygons);
    ExactPolygonSet(const ExactPolygonSet& other);
    ExactPolygonSet& operator=(const ExactPolygonSet& other);
    ~ExactPolygonSet();

    void join(const ExactPolygonSet& other);
    void difference(const ExactPolygonSet& other);
    void intersection(const ExactPolygonSet& other);
    void apply(SetOp op, const ExactPolygonSet& other);

    // Area of the set, rounded to double.
    double area() const;
    // +1 inside, 0 on the boundary, -1 outside.
    int orientedSide(double x, double y) const;
    std::size_t polygonCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace cgaltest
