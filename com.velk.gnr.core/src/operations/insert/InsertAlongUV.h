#pragma once

// insertAlongUV: copies of a geometry asset laid out along the current shape's texture
// coordinates, one per unit cell of UV space a face covers, bent onto the faces.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "values/GCArray.h"

namespace core::ops {

// insertAlongUV(uvSet, key, height): as the next with scope$y and alignPosition.
void insertAlongUV(OperationContext& context, double uvSet, const GC::RuleString& key, double height);
// Maps every mesh of the asset along the faces of the shape through the UV set (rounded; 0 to
// 9), heights scaled by `height` along scope y or along the vertex normals; keepPosition keeps
// the asset's height above its own origin, alignPosition puts its lowest point on the surface.
// The copies become the geometry "InsertAlongUVMesh" and the scope is refitted to them. A bad UV
// set, edges or points, a mesh without the set, no u or v range or an empty result warn and keep
// the shape as it was.
void insertAlongUV(OperationContext& context, double uvSet, const GC::RuleString& key, double height,
                   srb::sel::Selector<"HeightDirection"> direction, srb::sel::Selector<"HeightAlignment"> alignment);

} // namespace core::ops
