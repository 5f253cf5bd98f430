#pragma once

#include "gnr/Export.h"

#include <vector>

namespace gnrx {

// An axis-aligned box in doubles. Empty (the default) is min = the largest finite double and
// max = its negative on every axis; centre, size and diameter mean nothing for an empty box, so
// callers test isModified first.
class GNR_API BoundingBox {
public:
    BoundingBox();
    // Copied as given; callers pass three values each.
    BoundingBox(const std::vector<double>& min, const std::vector<double>& max);
    BoundingBox(const double min[3], const double max[3]);
    BoundingBox(const BoundingBox& other);
    BoundingBox& operator=(const BoundingBox& other);
    virtual ~BoundingBox();

    void reset();
    void add(const BoundingBox& other);
    void add(double x, double y, double z);
    void translate(const std::vector<double>& offset);

    const std::vector<double>& getMin() const;
    const std::vector<double>& getMax() const;
    // min x, y, z, then max x, y, z.
    std::vector<double> getMinMax() const;
    std::vector<double> getCenter() const;
    // (x centre, min y, z centre): y is up.
    std::vector<double> getCenterBottom() const;
    void getSize(std::vector<double>& size) const;
    double getDiameter() const;
    // True once any bound differs from the empty state (a NaN counts as different).
    bool isModified() const;

private:
    std::vector<double> mMin;
    std::vector<double> mMax;
};

} // namespace gnrx
