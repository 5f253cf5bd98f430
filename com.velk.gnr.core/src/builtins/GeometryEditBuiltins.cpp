// Registration of the geometry clean-up, rectification and normal operations
// (operations/geometry/GeometryOperations.h): one line per built-in id, the processor passed on
// as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/geometry/GeometryOperations.h"

namespace srb {

using builtins::handle;

// Each id joins a name with a signature string and is computed at compile time, since it serves as
// a template argument. The lambda has to fit that signature: ids with an empty parameter list take
// only the processor, the others forward their argument pack.
void registerGeometryEditBuiltins() {
    namespace ops = core::ops;
    // The pack keeps the signature's order, selector first and number second, so a change to the
    // parameters of the operation has to be matched in this string.
    handle<builtinId("cleanupGeometry", "(ComponentSelector,D)V")>(
        [](Processor& p, auto... a) { ops::cleanupGeometry(p, a...); });
    handle<builtinId("reduceGeometry", "(D)V")>([](Processor& p, auto... a) { ops::reduceGeometry(p, a...); });
    handle<builtinId("rectify", "(D)V")>([](Processor& p, auto... a) { ops::rectify(p, a...); });
    handle<builtinId("deleteHoles", "()V")>([](Processor& p) { ops::deleteHoles(p); });
    handle<builtinId("resetGeometry", "()V")>([](Processor& p) { ops::resetGeometry(p); });
    handle<builtinId("trim", "()V")>([](Processor& p) { ops::trim(p); });
    handle<builtinId("reverseNormals", "()V")>([](Processor& p) { ops::reverseNormals(p); });
    handle<builtinId("softenNormals", "(D)V")>([](Processor& p, auto... a) { ops::softenNormals(p, a...); });
    handle<builtinId("setNormals", "(NormalsMode)V")>([](Processor& p, auto... a) { ops::setNormals(p, a...); });
}

} // namespace srb
