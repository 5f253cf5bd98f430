#pragma once

// Face filters and face queries by component selector over the current shape, without child
// shapes: the border or inside faces kept, the area and the presence of selected faces.
#include "operations/OperationContext.h"
#include "operations/component/Components.h"

#include <cstdint>

namespace core::ops {

// The current shape's face components (outer faces; with withPrimitives also the edges and
// points of line and point meshes) over its scope-metric meshes, with the object or world
// normals the selector needs; both lists empty without primitives. No flags are computed.
void collectComponents(OperationContext& context, std::int32_t selector, ComponentList& components, MeshList& meshes,
                       bool withPrimitives);
// The area, in the scope's units, of the faces the Comp selector selects, less their holes.
double getSelectedArea(OperationContext& context, std::int32_t selector);
// Whether the Comp selector selects any face, edge or point.
bool hasSelectedComponent(OperationContext& context, std::int32_t selector);
// Reduces the current shape's geometry to its border (13) or inside (14) faces; all (12) keeps
// it. False, the shape unchanged, for an empty geometry, an unknown selector (rule error) or no
// such face (rule warning).
bool keepFaces(OperationContext& context, std::int32_t selector);

} // namespace core::ops
