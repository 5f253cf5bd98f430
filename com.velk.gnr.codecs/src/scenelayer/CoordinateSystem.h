#pragma once

#include "util/Vector3.h"

#include <string>

namespace i3s {

// Written (x, y, z, w).
struct Quaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;

    bool operator==(const Quaternion&) const = default;
};

// Converts scene points (metres, y up), lengths and normals into the layer's coordinate
// system (z up), with the orientation of the scene frame.
class CoordinateSystem {
public:
    virtual ~CoordinateSystem();
    virtual void transformPoint(util::Vector3d& out, const util::Vector3d& scenePoint) = 0;
    // `point` is an already converted point.
    virtual double transformRadius(const util::Vector3d& point, double length) = 0;
    virtual void transformNormal(util::Vector3d& out, const util::Vector3d& sceneNormal,
                                 const util::Vector3d& scenePosition, const util::Vector3d& convertedPosition) = 0;
    virtual const std::wstring& getWkid() const = 0;
    virtual const std::wstring& getAuthority() const = 0;
    virtual std::string getVerticalUnit() const = 0;
    virtual const std::string& getNormalReferenceFrame() const = 0;
    virtual Quaternion getOrientation(const util::Vector3d& scenePoint) = 0;

protected:
    CoordinateSystem() = default;
    CoordinateSystem(const CoordinateSystem&) = default;
    CoordinateSystem& operator=(const CoordinateSystem&) = default;
};

// The rotation whose matrix has the columns a, b and c. Outside the positive-trace case it
// answers the negated quaternion of the usual formulas (the same rotation); written documents
// depend on these signs.
Quaternion quatFromAxes(const util::Vector3d& a, const util::Vector3d& b, const util::Vector3d& c);
// The Hamilton product p q (q applied first).
Quaternion quatMultiply(const Quaternion& p, const Quaternion& q);

} // namespace i3s
