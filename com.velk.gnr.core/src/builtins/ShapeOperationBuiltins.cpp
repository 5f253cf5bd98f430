// Registration of the scope and extrude operations (operations/scope/, operations/extrude/): one
// line per built-in id, the processor passed on as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/extrude/ExtrudeOperations.h"
#include "operations/scope/ScopeOperations.h"

namespace srb {

using builtins::handle;

// The generic lambdas name no types, so the signature supplies them and overload resolution in ops
// does the rest. Changing a letter in an id can therefore select another operation overload or
// stop the build. The arguments are passed on in signature order, by value.
void registerScopeBuiltins() {
    namespace ops = core::ops;
    handle<builtinId("t", "(Scale,D,Scale,D,Scale,D)V")>([](Processor& p, auto... a) { ops::t(p, a...); });
    handle<builtinId("s", "(Scale,D,Scale,D,Scale,D)V")>([](Processor& p, auto... a) { ops::s(p, a...); });
    handle<builtinId("r", "(D,D,D)V")>([](Processor& p, auto... a) { ops::r(p, a...); });
    // The lambda is the same as in the line before; the leading selector in the pack is what leads
    // to the other overload of ops::r.
    handle<builtinId("r", "(CenterSelector,D,D,D)V")>([](Processor& p, auto... a) { ops::r(p, a...); });
    handle<builtinId("rotateScope", "(D,D,D)V")>([](Processor& p, auto... a) { ops::rotateScope(p, a...); });
    handle<builtinId("center", "(AxesSelector)V")>([](Processor& p, auto... a) { ops::center(p, a...); });
    handle<builtinId("mirror", "(Z,Z,Z)V")>([](Processor& p, auto... a) { ops::mirror(p, a...); });
    handle<builtinId("mirrorScope", "(Z,Z,Z)V")>([](Processor& p, auto... a) { ops::mirrorScope(p, a...); });
    handle<builtinId("setPivot", "(AxisMapSelector,D)V")>([](Processor& p, auto... a) { ops::setPivot(p, a...); });
    handle<builtinId("alignScopeToAxes", "()V")>([](Processor& p) { ops::alignScopeToAxes(p); });
    handle<builtinId("alignScopeToAxes", "(AlignAxesSelector)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToAxes(p, a...); });
    handle<builtinId("alignScopeToGeometryBBox", "(AlignBBoxAxes)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometryBBox(p, a...); });
    // The six forms of alignScopeToGeometry share one lambda body and are told apart by count and
    // type alone. "(UpAxisSelector,D,D)" passes two numbers, while the next two swap a selector in
    // for the first or the second of them.
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,D)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,FaceSelector,D)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,D,EdgeSelector)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    // FaceSelectorAny is a selector type of its own, distinct from the FaceSelector used with a
    // number.
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,FaceSelectorAny,EdgeSelector)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    handle<builtinId("alignScopeToGeometry", "(UpAxisSelector,Auto)V")>(
        [](Processor& p, auto... a) { ops::alignScopeToGeometry(p, a...); });
    // The one entry here that returns a value, hence the D after the bracket. The processor is
    // left unnamed and is not passed on, so the operation gets just the six angles and the
    // selector.
    handle<builtinId("eulerAngleDiff", "(D,D,D,D,D,D,CoordSelector)D")>(
        [](Processor&, auto... a) { return ops::eulerAngleDiff(a...); });
}

// Both forms share a body; with AxisWorld in front, the pack holds two values and the axis
// overload is chosen.
void registerExtrudeBuiltins() {
    namespace ops = core::ops;
    handle<builtinId("extrude", "(D)V")>([](Processor& p, auto... a) { ops::extrude(p, a...); });
    handle<builtinId("extrude", "(AxisWorld,D)V")>([](Processor& p, auto... a) { ops::extrude(p, a...); });
}

} // namespace srb
