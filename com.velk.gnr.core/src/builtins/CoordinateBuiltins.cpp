// Registration of the coordinate-system built-ins (operations/scope/CoordinateOperations.h): one
// line per built-in id, the processor passed on as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/scope/CoordinateOperations.h"

namespace srb {

using builtins::handle;

// Each generic lambda forwards the argument pack it is given unchanged, so overload resolution in
// ops picks the function. The signature in the id and the parameters there have to agree.
void registerCoordinateBuiltins() {
    namespace ops = core::ops;
    handle<builtinId("convert", "(CoordSelector,CoordSystem,CoordSystem,TypeSelector,D,D,D)D")>(
        [](Processor& p, auto... a) { return ops::convert(p, a...); });
    // The second form of the same name, kept apart from the first only by its signature: it takes
    // and gives an array.
    handle<builtinId("convert", "(CoordSystem,CoordSystem,TypeSelector,FA)FA")>(
        [](Processor& p, auto... a) { return ops::convert(p, a...); });
    // No return here: the signature ends in V, while the forms ending in D must return their
    // value.
    handle<builtinId("translate", "(Mode,CoordSystem,D,D,D)V")>(
        [](Processor& p, auto... a) { ops::translate(p, a...); });
    handle<builtinId("rotate", "(Mode,CoordSystem,D,D,D)V")>([](Processor& p, auto... a) { ops::rotate(p, a...); });
    handle<builtinId("scope$elevation", "()D")>([](Processor& p) { return ops::scopeElevation(p); });
    handle<builtinId("getGeoCoord", "(GeoCoordSelector)D")>(
        [](Processor& p, auto... a) { return ops::getGeoCoord(p, a...); });
}

} // namespace srb
