#pragma once

// Local and world transforms of prims at one time, cached by prim path. Row vectors: a point
// transforms as p * M, the translation in the last row.

#include "usdl/Gf.h"
#include "usdl/Stage.h"

#include <unordered_map>

namespace usdl {

class UsdGeomXformCache {
public:
    explicit UsdGeomXformCache(UsdTimeCode time = UsdTimeCode::Default()) : mTime(time) {}

    // The prim's ops in xformOpOrder (translate, scale, rotateX/Y/Z, the six rotate orders,
    // orient, transform; "!invert!" and "!resetXformStack!"); the identity when it has none.
    GfMatrix4d GetLocalTransformation(const UsdPrim& prim, bool* resetsXformStack) const;
    GfMatrix4d GetLocalToWorldTransform(const UsdPrim& prim);
    GfMatrix4d GetParentToWorldTransform(const UsdPrim& prim);
    void Clear() { mWorld.clear(); }
    UsdTimeCode GetTime() const { return mTime; }

private:
    UsdTimeCode mTime;
    std::unordered_map<SdfPath, GfMatrix4d> mWorld;
};

GfMatrix4d operator*(const GfMatrix4d& a, const GfMatrix4d& b);
// The inverse; the identity scaled by nothing (all zero) when the matrix is singular.
GfMatrix4d GfInverse(const GfMatrix4d& matrix, bool* invertible = nullptr);

} // namespace usdl
