#pragma once

#include "scenelayer/CoordinateSystem.h"

namespace gnr {
class Callbacks;
}

namespace i3s {
// The east, north and up axes at longitude lambda and latitude phi (radians).
struct EnuAxes {
    util::Vector3d east;
    util::Vector3d north;
    util::Vector3d up;
};
EnuAxes enuAxes(double lambda, double phi);
} // namespace i3s

// The encoder's scene coordinate system, georeferenced through the callbacks' srlGetCoord.
// Local scenes use the projected system of the options (height scaled to its unit), global
// scenes longitude, latitude and height in metres. Not thread-safe: the first conversion that
// needs it fixes the vertical scale.
class I3SCoordSys final : public i3s::CoordinateSystem {
public:
    I3SCoordSys(gnr::Callbacks* callbacks, bool isLocal, std::wstring wkid, std::wstring authority);
    ~I3SCoordSys() override;

    void transformPoint(util::Vector3d& out, const util::Vector3d& scenePoint) override;
    double transformRadius(const util::Vector3d& point, double length) override;
    // A global normal whose displaced point gives no horizontal direction is written in the
    // frame of the default callbacks, (x, -z, y).
    void transformNormal(util::Vector3d& out, const util::Vector3d& sceneNormal, const util::Vector3d& scenePosition,
                         const util::Vector3d& convertedPosition) override;
    const std::wstring& getWkid() const override;
    const std::wstring& getAuthority() const override;
    std::string getVerticalUnit() const override;
    const std::string& getNormalReferenceFrame() const override;
    i3s::Quaternion getOrientation(const util::Vector3d& scenePoint) override;

private:
    double query(int selector, const util::Vector3d& p) const;
    double verticalScale(const util::Vector3d& p);

    gnr::Callbacks* mCallbacks;
    bool mIsLocal;
    std::wstring mWkid;
    std::wstring mAuthority;
    double mVerticalScale = 0;
};
