// Registration of envelope (operations/envelope/): the street-side forms with and without a
// direction, and the per-edge array form.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/envelope/Envelope.h"
#include "values/GCArray.h"

#include <memory>

namespace srb {

using builtins::handle;

namespace {

using Direction = core::ops::EnvelopeDirection;
// Stands in as the direction for the forms whose signature has none, so that they reach the same
// operation as the forms that name one.
constexpr Direction NORMAL = Direction::of("normal");
using ArrayPtr = std::shared_ptr<const GC::FloatArray>;

// Turns a null array into the empty one, so the operation can take plain references. The result
// borrows from the pointer passed in and must not outlive it.
const GC::FloatArray& arrayOf(const ArrayPtr& array) {
    return array ? *array : *GC::emptyFloatArray();
}

} // namespace

void registerEnvelopeBuiltins() {
    namespace ops = core::ops;
    // In this and the next three forms NORMAL goes in front of the numbers, so three numbers
    // arrive as a direction and three numbers.
    handle<builtinId("envelope", "(D,D,D)V")>([](Processor& p, auto... a) { ops::envelope(p, NORMAL, a...); });
    handle<builtinId("envelope", "(D,D,D,D,D)V")>([](Processor& p, auto... a) { ops::envelope(p, NORMAL, a...); });
    handle<builtinId("envelope", "(D,D,D,D,D,D,D)V")>([](Processor& p, auto... a) { ops::envelope(p, NORMAL, a...); });
    handle<builtinId("envelope", "(D,D,D,D,D,D,D,D,D)V")>(
        [](Processor& p, auto... a) { ops::envelope(p, NORMAL, a...); });
    // From here on the direction is the first element of the pack and is passed on where NORMAL
    // stood above.
    handle<builtinId("envelope", "(Direction,D,D,D)V")>([](Processor& p, auto... a) { ops::envelope(p, a...); });
    handle<builtinId("envelope", "(Direction,D,D,D,D,D)V")>([](Processor& p, auto... a) { ops::envelope(p, a...); });
    handle<builtinId("envelope", "(Direction,D,D,D,D,D,D,D)V")>(
        [](Processor& p, auto... a) { ops::envelope(p, a...); });
    handle<builtinId("envelope", "(Direction,D,D,D,D,D,D,D,D,D)V")>(
        [](Processor& p, auto... a) { ops::envelope(p, a...); });
    // Written with explicit types because both arrays need arrayOf before the call; a plain
    // forwarded pack would hand over the pointers.
    handle<builtinId("envelope", "(Direction,D,FA,FA)V")>(
        [](Processor& p, Direction direction, double maxHeight, const ArrayPtr& heights, const ArrayPtr& angles) {
            ops::envelope(p, direction, maxHeight, arrayOf(heights), arrayOf(angles));
        });
}

} // namespace srb
