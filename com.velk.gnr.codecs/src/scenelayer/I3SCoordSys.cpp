/*
 * Converts y-up scene points, radii, normals and orientations to the z-up frame of a scene layer
 * by asking the callbacks for projected or geographic coordinates. A flag fixed at construction
 * picks the branch: local scenes use projected x and y, global scenes longitude and latitude in
 * degrees. Normals build on points already converted by transformPoint, and global orientations
 * call it themselves. The vertical scale is the one state that changes, and it is kept after its
 * first use.
 */
#include "scenelayer/I3SCoordSys.h"

#include "gnr/Callbacks.h"

#include <cmath>

namespace {

// query casts these to CoordSelector, so they have to agree with the values of that enum.
constexpr int PROJECTED_X = 0;
constexpr int PROJECTED_Y = 1;
constexpr int LATITUDE = 2;
constexpr int LONGITUDE = 3;

// A rotation of 90 degrees about x (y up to z up), with this truncated value.
constexpr i3s::Quaternion LOCAL_ORIENTATION{0.70710678118, 0, 0, 0.70710678118};
// Degrees to radians of the orientation: pi / 180 in single precision.
constexpr double ORIENTATION_DEG_TO_RAD = 0.01745329238474369;
constexpr double NORMAL_DEG_TO_RAD = 3.141592653589793 / 180;
// Compared with the squared horizontal part of a unit normal: 0.0001 means a horizontal length of
// 0.01, a tilt of about 0.57 degrees from the vertical.
constexpr double VERTICAL_NORMAL_THRESHOLD = 0.0001;
constexpr double VERTICAL_UNIT_TOLERANCE = 0.1;

const std::wstring GLOBAL_WKID = L"4326";
const std::wstring GLOBAL_AUTHORITY = L"EPSG";
const std::string LOCAL_FRAME = "vertex-reference-frame";
const std::string GLOBAL_FRAME = "east-north-up";

} // namespace

// East does not depend on phi, so the axes stay defined at the poles. At lambda = phi = 0, up is
// (1, 0, 0), east (0, 1, 0) and their cross product north (0, 0, 1).
i3s::EnuAxes i3s::enuAxes(double lambda, double phi) {
    EnuAxes axes;
    axes.up = {std::cos(lambda) * std::cos(phi), std::sin(lambda) * std::cos(phi), std::sin(phi)};
    axes.east = {-std::sin(lambda), std::cos(lambda), 0};
    axes.north = util::cross(axes.up, axes.east);
    return axes;
}

I3SCoordSys::I3SCoordSys(gnr::Callbacks* callbacks, bool isLocal, std::wstring wkid, std::wstring authority)
    : mCallbacks(callbacks), mIsLocal(isLocal), mWkid(std::move(wkid)), mAuthority(std::move(authority)) {}

I3SCoordSys::~I3SCoordSys() = default;

double I3SCoordSys::query(int selector, const util::Vector3d& p) const {
    return mCallbacks->srlGetCoord(0, static_cast<gnr::Callbacks::CoordSelector>(selector), p.x, p.y, p.z, nullptr);
}

// The scale is the change of projected x for one scene unit along x, about 3.28 when the projected
// unit is feet. Zero marks it as not yet measured; afterwards p is ignored, so all heights share
// one factor.
double I3SCoordSys::verticalScale(const util::Vector3d& p) {
    if (mVerticalScale == 0)
        mVerticalScale = query(PROJECTED_X, {p.x + 1, p.y, p.z}) - query(PROJECTED_X, p);
    return mVerticalScale;
}

void I3SCoordSys::transformPoint(util::Vector3d& out, const util::Vector3d& p) {
    if (mIsLocal) {
        const double x = query(PROJECTED_X, p);
        const double y = query(PROJECTED_Y, p);
        out = {x, y, p.y * verticalScale(p)};
    } else {
        const double x = query(LONGITUDE, p);
        const double y = query(LATITUDE, p);
        out = {x, y, p.y};
    }
}

double I3SCoordSys::transformRadius(const util::Vector3d& point, double length) {
    return length * verticalScale(point);
}

void I3SCoordSys::transformNormal(util::Vector3d& out, const util::Vector3d& n, const util::Vector3d& p,
                                  const util::Vector3d& g) {
    const util::Vector3d sceneFrame{n.x, -n.z, n.y};
    if (mIsLocal) {
        out = sceneFrame;
        return;
    }
    // For a unit normal this is the squared length of its horizontal part.
    const double h = 1 - n.y * n.y;
    if (h < VERTICAL_NORMAL_THRESHOLD) {
        out = {0, 0, 1};
        return;
    }
    const util::Vector3d q = p + n;
    const double lambda = query(LONGITUDE, q);
    const double phi = query(LATITUDE, q);
    // A degree of longitude shrinks with the cosine of the latitude, so e is scaled to be
    // comparable with d.
    const double c = std::cos(g.y * NORMAL_DEG_TO_RAD);
    const double e = (lambda - g.x) * c;
    const double d = phi - g.y;
    // Scales the horizontal direction to length sqrt(h), so that the result has unit length
    // together with n.y. With n.y = 0.6, e = 3e-6 and d = 4e-6, h is 0.64, k is 160000 and the
    // normal (0.48, 0.64, 0.6).
    const double k = std::sqrt(h / (e * e + d * d));
    const util::Vector3d enu{k * e, k * d, n.y};
    // When e and d are both zero, k is infinite and its products are NaN, which this test catches.
    out = std::isfinite(enu.x) && std::isfinite(enu.y) && std::isfinite(enu.z) ? enu : sceneFrame;
}

const std::wstring& I3SCoordSys::getWkid() const {
    return mIsLocal ? mWkid : GLOBAL_WKID;
}

const std::wstring& I3SCoordSys::getAuthority() const {
    return mIsLocal ? mAuthority : GLOBAL_AUTHORITY;
}

std::string I3SCoordSys::getVerticalUnit() const {
    if (!mIsLocal)
        return "meter";
    // Measured at the origin instead of through verticalScale, which may write the cached value
    // and so cannot be called from a const method.
    const double a = query(PROJECTED_X, {0, 0, 0});
    const double b = query(PROJECTED_X, {1, 0, 0});
    return std::abs(b - a - 1) < VERTICAL_UNIT_TOLERANCE ? "meter" : "feet";
}

const std::string& I3SCoordSys::getNormalReferenceFrame() const {
    return mIsLocal ? LOCAL_FRAME : GLOBAL_FRAME;
}

i3s::Quaternion I3SCoordSys::getOrientation(const util::Vector3d& p) {
    if (mIsLocal)
        return LOCAL_ORIENTATION;
    util::Vector3d a;
    util::Vector3d b;
    // Both samples keep the height of p, so their difference d is horizontal and perpendicular to
    // z.
    transformPoint(a, p + util::Vector3d{1, 0, 0});
    transformPoint(b, p - util::Vector3d{1, 0, 0});
    const util::Vector3d d = util::normalized(a - b);
    const util::Vector3d z{0, 0, 1};
    // Scene x maps to d, scene y to up and scene z to d x up: for d = (1, 0, 0) that is (0, -1,
    // 0), the same turn as (x, -z, y) for normals.
    const util::Vector3d c = util::normalized(util::cross(d, z));
    const i3s::Quaternion local = i3s::quatFromAxes(d, z, c);

    util::Vector3d g;
    transformPoint(g, p);
    const i3s::EnuAxes enu = i3s::enuAxes(g.x * ORIENTATION_DEG_TO_RAD, g.y * ORIENTATION_DEG_TO_RAD);
    return i3s::quatMultiply(i3s::quatFromAxes(enu.east, enu.north, enu.up), local);
}
