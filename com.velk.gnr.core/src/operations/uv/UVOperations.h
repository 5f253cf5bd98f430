#pragma once

// Texture coordinates of the current shape: projections per UV set (set up from the scope or
// the world axes, then projected onto the geometry) and edits of one set's coordinates. All work
// in place on the current shape; a bad set number is a warning and changes nothing.

#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"

#include "util/Matrix.h"

#include <cstddef>
#include <string>

namespace core::ops {

using PrjAxesSelector = srb::sel::Selector<"PrjAxesSelector">;
using UVScale = srb::sel::Selector<"Scale">;
using UvNormalizeMode = srb::sel::Selector<"UvNormalizeMode">;
using UvNormalizeType = srb::sel::Selector<"UvNormalizeType">;
using SurfaceParameterization = srb::sel::Selector<"SurfaceParameterization">;

// The UV set of a rule float: the nearest integer (ties to even). Outside 0 to 9, or NaN, warns
// "<name>: invalid uvset index <rounded, as %f>, ignoring operation" and answers false.
bool checkUVSetIndex(OperationContext& context, const wchar_t* name, double value, std::size_t& index);

// --- projections ---
// Sets up the projection of a UV set from the selector's axes, the tile size (each resolved by
// the Scale rule along its axis), the tile offsets and the factor of the third axis. Reported
// under "setupUV".
void setupProjection(OperationContext& context, double uvSet, PrjAxesSelector axes, UVScale widthScale, double width,
                     UVScale heightScale, double height, UVScale widthOffsetScale, double widthOffset,
                     UVScale heightOffsetScale, double heightOffset, double factor);
// Writes the set's coordinates from its projection (the identity when never set up), one new
// coordinate per face corner; nothing on a geometry without primitives. bakeUV is the same.
void projectUV(OperationContext& context, double uvSet);

// --- edits ---
// Normalises the set (u, v or both by the sizes given) and scales it to the repeat counts of the
// tile sizes. Nothing when both sizes are below 1e-8 or the geometry has no primitives.
void tileUV(OperationContext& context, double uvSet, UVScale widthScale, double width, UVScale heightScale,
            double height);
// offsetUV and translateUV.
void translateUV(OperationContext& context, double uvSet, double du, double dv);
void scaleUV(OperationContext& context, double uvSet, double su, double sv);
// Counter-clockwise about (0, 0), in degrees.
void rotateUV(OperationContext& context, double uvSet, double angle);
void deleteUV(OperationContext& context, double uvSet);
void normalizeUV(OperationContext& context, double uvSet, UvNormalizeMode mode, UvNormalizeType type);

// --- measures ---
// The extent of the current shape's geometry along a direction (0 u, 1 v) of the set: in
// uvSpace the coordinate range, in unitSpace the unwarped length in scope units. A set of 10 or
// more (negative ones too) gives 0 silently; a mesh without coordinates in the set warns "Mesh %d
// has no texture coords on uv set %d, returning 0."; no coordinate in use, or no range to
// unwarp, gives 0.
double uvExtent(OperationContext& context, double uvSet, int direction, SurfaceParameterization space);

// --- the shape's side ---
// Stores the projection of the set, growing the list with identity matrices.
void setProjection(core::Shape& shape, std::size_t uvSet, const util::Matrixf& projection);
// Adds (du, dv) to, or multiplies by (su, sv), every stored coordinate of the set in every mesh.
void translateUVs(core::Shape& shape, std::size_t uvSet, float du, float dv);
void scaleUVs(core::Shape& shape, std::size_t uvSet, float su, float sv);
// util::Mesh::normalizeUVs on every mesh (mesh mode 0 both, 1 aspect kept, 2 u, 3 v): all or
// nothing, so a mesh that fails leaves every mesh as it was; false with the mesh's message then.
bool normalizeUVs(core::Shape& shape, std::size_t uvSet, int meshMode, bool collective, std::wstring& message);
// The repeat count a tile size gives along a direction (0 u, 1 v) of the set: ABS and FLT by the
// unwarped length in scope units (FLT rounded, at least 1), REL 1 / value, RATIO 0.
double tileRepeatCount(std::size_t uvSet, int direction, const core::Shape& shape, UVScale scale, double value,
                       util::Triangulator* triangulator = nullptr);

} // namespace core::ops
