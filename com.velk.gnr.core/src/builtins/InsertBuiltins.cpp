// Registration of the insert and primitive operations (operations/insert/): one line per
// built-in id, the processor passed on as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/insert/Insert.h"
#include "operations/insert/InsertAlongUV.h"
#include "operations/insert/Primitives.h"

namespace srb {

using builtins::handle;

// The forms of one operation share a name and differ only in their signature, so each needs its
// own line. Adding a form means adding an id here and a matching call in core::ops.
void registerInsertBuiltins() {
    namespace ops = core::ops;
    // A lambda is used because an overloaded name cannot be passed on by itself; the call inside
    // picks the right form of the operation from the number and types of the forwarded arguments.
    handle<builtinId("i", "(S)V")>([](Processor& p, auto... a) { ops::i(p, a...); });
    handle<builtinId("i", "(S,UpAxisSelector)V")>([](Processor& p, auto... a) { ops::i(p, a...); });
    handle<builtinId("i", "(S,UpAxisSelector,InsertMode)V")>([](Processor& p, auto... a) { ops::i(p, a...); });
    // The two numbers surround the text in both forms, so the order in the string matters:
    // swapping entries would no longer fit the call.
    handle<builtinId("insertAlongUV", "(D,S,D)V")>([](Processor& p, auto... a) { ops::insertAlongUV(p, a...); });
    handle<builtinId("insertAlongUV", "(D,S,D,HeightDirection,HeightAlignment)V")>(
        [](Processor& p, auto... a) { ops::insertAlongUV(p, a...); });
}

// The arguments of the primitives are all numbers, so only their count tells the forms of one
// primitive apart: no two forms of the same primitive may take equally many.
void registerPrimitiveBuiltins() {
    namespace ops = core::ops;
    // The form without arguments passes nothing but the processor, which leaves the dimensions to
    // the operation itself.
    handle<builtinId("primitiveCone", "()V")>([](Processor& p) { ops::primitiveCone(p); });
    handle<builtinId("primitiveCone", "(D)V")>([](Processor& p, auto... a) { ops::primitiveCone(p, a...); });
    handle<builtinId("primitiveCone", "(D,D,D)V")>([](Processor& p, auto... a) { ops::primitiveCone(p, a...); });
    handle<builtinId("primitiveCube", "()V")>([](Processor& p) { ops::primitiveCube(p); });
    handle<builtinId("primitiveCube", "(D,D,D)V")>([](Processor& p, auto... a) { ops::primitiveCube(p, a...); });
    handle<builtinId("primitiveCylinder", "()V")>([](Processor& p) { ops::primitiveCylinder(p); });
    handle<builtinId("primitiveCylinder", "(D)V")>([](Processor& p, auto... a) { ops::primitiveCylinder(p, a...); });
    handle<builtinId("primitiveCylinder", "(D,D,D)V")>(
        [](Processor& p, auto... a) { ops::primitiveCylinder(p, a...); });
    handle<builtinId("primitiveDisk", "()V")>([](Processor& p) { ops::primitiveDisk(p); });
    // The disk has forms with none, one and two numbers, whereas cone and cylinder go from one
    // straight to three.
    handle<builtinId("primitiveDisk", "(D)V")>([](Processor& p, auto... a) { ops::primitiveDisk(p, a...); });
    handle<builtinId("primitiveDisk", "(D,D)V")>([](Processor& p, auto... a) { ops::primitiveDisk(p, a...); });
    handle<builtinId("primitiveQuad", "()V")>([](Processor& p) { ops::primitiveQuad(p); });
    handle<builtinId("primitiveQuad", "(D,D)V")>([](Processor& p, auto... a) { ops::primitiveQuad(p, a...); });
    handle<builtinId("primitiveSphere", "()V")>([](Processor& p) { ops::primitiveSphere(p); });
    handle<builtinId("primitiveSphere", "(D,D)V")>([](Processor& p, auto... a) { ops::primitiveSphere(p, a...); });
    handle<builtinId("primitiveSphere", "(D,D,D)V")>([](Processor& p, auto... a) { ops::primitiveSphere(p, a...); });
}

} // namespace srb
