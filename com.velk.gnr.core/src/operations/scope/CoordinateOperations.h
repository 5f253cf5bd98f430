#pragma once

// The rule built-ins over the coordinate chain (operations/CoordinateSystems.h): conversions of
// positions and orientations, translating and rotating the scope in a chosen system, the
// elevation of the scope origin and the host's geographic coordinates.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "values/GCArray.h"

namespace core::ops {

// One component of the triple converted between the systems (positions or orientations).
// std::runtime_error for a component, system or type outside the selector's values.
double convert(OperationContext& context, srb::sel::Selector<"CoordSelector"> component,
               srb::sel::Selector<"CoordSystem"> from, srb::sel::Selector<"CoordSystem"> to,
               srb::sel::Selector<"TypeSelector"> type, double x, double y, double z);
// The converted triple as a new array of three; a longer array warns and its first three count,
// a shorter one warns and its missing values are 0.
GC::FloatArrayPtr convert(OperationContext& context, srb::sel::Selector<"CoordSystem"> from,
                          srb::sel::Selector<"CoordSystem"> to, srb::sel::Selector<"TypeSelector"> type,
                          const GC::FloatArrayPtr& values);
// Moves the scope origin: scope along its own axes (abs from the pivot origin), pivot, object
// and world to the given point (abs) or by the given direction (rel) of that system. Size,
// rotation, pivot and geometry stay; another mode or system changes nothing.
void translate(OperationContext& context, srb::sel::Selector<"Mode"> mode, srb::sel::Selector<"CoordSystem"> system,
               double x, double y, double z);
// Sets (abs) or turns (rel) the scope rotation by the Euler angles in the given system; the
// scope origin stays. Scope turns about the scope's own axes in both modes.
void rotate(OperationContext& context, srb::sel::Selector<"Mode"> mode, srb::sel::Selector<"CoordSystem"> system,
            double x, double y, double z);
// The world y of the scope origin.
double scopeElevation(OperationContext& context);
// The host's coordinate (srlGetCoord of the generation's callbacks) for the scope origin in the
// world. std::runtime_error for an unknown selector or without callbacks; a failing status
// throws gnrx::StatusException with it. Either ends the rule run.
double getGeoCoord(OperationContext& context, srb::sel::Selector<"GeoCoordSelector"> selector);

} // namespace core::ops
