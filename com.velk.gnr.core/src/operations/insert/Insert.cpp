/*
 * Replaces the current shape's geometry with an asset found by key and fits scope and asset to
 * each other. The overloads of i look the asset up, turn it if asked and decide whether it keeps
 * its own size; all of them end in insertAsset. There the order matters: the geometry is set
 * first, then the scope is moved or resized, then adapted to the asset's extent, and trimming
 * comes last because it works on the placed result.
 */
#include "operations/insert/Insert.h"

#include "operations/OperationSupport.h"
#include "operations/insert/Trim.h"
#include "operations/scope/ScopeEdits.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/Geometry.h"
#include "util/Matrix.h"

#include <array>
#include <cmath>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3d;
using util::Vector3f;

// Any index other than 0 and 1 selects z.
float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The z-up conversion: -90 degrees about x, (x, y, z) -> (x, z, -y), from the angle's sine and
// cosine (so the zeros are float rounding, as everywhere a rotation is built).
Vector3d turnedUp(const Vector3d& v) {
    // Only the y and z rows of the rotation are applied, in double, since x does not change. Up to
    // rounding, (1, 2, 3) becomes (1, 3, -2).
    const Matrixf& r = util::rotationMinus90AboutX();
    return Vector3d{v.x, double(r.m[5]) * v.y + double(r.m[9]) * v.z, double(r.m[6]) * v.y + double(r.m[10]) * v.z};
}

Vector3f extentOf(const util::Geometry& geometry) {
    // The box holds the three minima first, then the three maxima.
    const std::array<float, 6> box = geometry.getBoundingBox();
    return Vector3f{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
}

} // namespace

void insertAsset(OperationContext& context, const std::wstring& key, util::GeometryPtr asset,
                 const std::optional<Vector3f>& size, bool alignPosition, int keptAxis,
                 const std::optional<Vector3d>& anchor) {
    if (!asset)
        return;
    core::Shape& shape = currentShape(context, "insert");
    shape.setGeometry(asset);
    // The shape already holds the asset at this point, so an asset without faces still replaces
    // the old geometry; only the sizing and trimming are skipped.
    if (shape.geometry->getFaceCount() == 0) {
        gnrx::LogFormatter(gnr::LOG_WARNING, L"Rule '%ls' : insert : asset '%ls' is empty.") % context.ruleName() % key;
        return;
    }
    Vector3f extent;
    if (size) {
        extent = *size;
        if (alignPosition) {
            // Half the difference centres the asset: a scope of 10 and an extent of 4 move the
            // origin by 3, and an extent of 14 moves it by -2. This must be worked out before
            // scopeSize is overwritten below.
            Vector3f move{(shape.scopeSize.x - extent.x) / 2, (shape.scopeSize.y - extent.y) / 2,
                          (shape.scopeSize.z - extent.z) / 2};
            component(move, keptAxis) = 0;
            shape.translateScope(move);
            shape.scopeSize = extent;
        } else {
            // With no size left on any axis, the adapting step has to derive all three from the
            // extent and places the asset by its anchor.
            shape.scopeSize = Vector3f{0, 0, 0};
        }
    } else {
        extent = extentOf(*shape.geometry);
    }
    adaptScopeSizeToAsset(shape, extent, anchor);
    trim(shape);
}

void i(OperationContext& context, const GC::RuleString& key) {
    std::array<double, 3> offset{0, 0, 0};
    const std::wstring name = key ? *key : std::wstring();
    util::GeometryPtr asset = context.getGeometryAsset(name, &offset);
    // A null asset needs no test here, because insertAsset returns on it. The anchor is the
    // negated offset: (2, 0, -1) gives (-2, 0, 1).
    insertAsset(context, name, std::move(asset), std::nullopt, false, 1, Vector3d{-offset[0], -offset[1], -offset[2]});
}

void i(OperationContext& context, const GC::RuleString& key, srb::sel::Selector<"UpAxisSelector"> up) {
    i(context, key, up, srb::sel::Selector<"InsertMode">::of("alignSizeAndPosition"));
}

void i(OperationContext& context, const GC::RuleString& key, srb::sel::Selector<"UpAxisSelector"> up,
       srb::sel::Selector<"InsertMode"> mode) {
    using Mode = srb::sel::Selector<"InsertMode">;
    std::array<double, 3> offset{0, 0, 0};
    const std::wstring name = key ? *key : std::wstring();
    util::GeometryPtr asset = context.getGeometryAsset(name, &offset);
    // Unlike in the form with only a key, the asset is dereferenced below, so null has to stop
    // here.
    if (!asset)
        return;
    Vector3d anchor{-offset[0], -offset[1], -offset[2]};
    if (up == srb::sel::Selector<"UpAxisSelector">::of("zUp")) {
        // The turn builds a new geometry, leaving the looked-up asset unchanged for other users.
        // The anchor must turn with it, or it would name a different point of the asset.
        asset = util::GeometryPtr(new util::Geometry(*asset, util::rotationMinus90AboutX()));
        anchor = turnedUp(anchor);
    }
    std::optional<Vector3f> size;
    bool alignPosition = false;
    if (mode == Mode::of("keepSizeAndPosition") || mode == Mode::of("keepSizeAlignPosition")) {
        // Measured after the turn: an asset of 2 by 3 by 5 that was turned reports 2 by 5 by 3.
        size = extentOf(*asset);
        alignPosition = mode == Mode::of("keepSizeAlignPosition");
    }
    insertAsset(context, name, std::move(asset), size, alignPosition, 1, anchor);
}

} // namespace core::ops
