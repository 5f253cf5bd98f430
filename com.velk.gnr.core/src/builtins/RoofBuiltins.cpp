// Registration of the roof family (operations/roof/): one line per built-in id, the shorter
// overloads filling in their defaults (no overhang, even off, by angle).
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/roof/PlaneRoof.h"
#include "operations/roof/RoofOperations.h"
#include "operations/roof/ShedRoof.h"
#include "operations/roof/Taper.h"

namespace srb {

using builtins::handle;

namespace {
using V = core::ops::RoofValueType;
// Stands in for the value type in the overloads whose signature has no RoofValueType, so both
// groups end in the same operations.
constexpr V byAngle = V::of("byAngle");
} // namespace

// Overloads of one name differ in their signature letters alone, and most parameters are plain
// doubles. The compiler therefore can't notice two swapped numbers: the order in a lambda has to
// follow the signature, and the order in the call has to follow the operation.
void registerRoofBuiltins() {
    namespace ops = core::ops;
    handle<builtinId("roof", "(RoofType,D)V")>([](Processor& p, ops::RoofType t, double a) { ops::roof(p, t, a); });
    handle<builtinId("roof", "(RoofTypeGable,D,D)V")>(
        [](Processor& p, ops::RoofTypeGable t, double a, double i) { ops::roof(p, t, a, i); });
    // A single overhang is passed twice, once for x and once for y: a value of 30 with an overhang
    // of 2 calls roofGable with 30, 2, 2 and even off.
    handle<builtinId("roofGable", "(RoofValueType,D,D)V")>(
        [](Processor& p, V t, double v, double o) { ops::roofGable(p, t, v, o, o, false); });
    handle<builtinId("roofGable", "(RoofValueType,D,D,D)V")>(
        [](Processor& p, V t, double v, double ox, double oy) { ops::roofGable(p, t, v, ox, oy, false); });
    handle<builtinId("roofGable", "(RoofValueType,D,D,D,Z)V")>(
        [](Processor& p, V t, double v, double ox, double oy, bool e) { ops::roofGable(p, t, v, ox, oy, e); });
    handle<builtinId("roofGable", "(D)V")>([](Processor& p, double a) { ops::roofGable(p, byAngle, a, 0, 0, false); });
    // Here the second number is the overhang for both directions; in the "(D,D)" form of roofShed
    // the second number is not an overhang.
    handle<builtinId("roofGable", "(D,D)V")>(
        [](Processor& p, double a, double o) { ops::roofGable(p, byAngle, a, o, o, false); });
    handle<builtinId("roofGable", "(D,D,D)V")>(
        [](Processor& p, double a, double ox, double oy) { ops::roofGable(p, byAngle, a, ox, oy, false); });
    handle<builtinId("roofGable", "(D,D,D,Z)V")>(
        [](Processor& p, double a, double ox, double oy, bool e) { ops::roofGable(p, byAngle, a, ox, oy, e); });
    // This form calls a different overload of ops::roofGable, one without a value type, so byAngle
    // is not passed. Adding it would change the argument list and no longer match that overload.
    handle<builtinId("roofGable", "(D,D,D,Z,D)V")>(
        [](Processor& p, double a, double ox, double oy, bool e, double i) { ops::roofGable(p, a, ox, oy, e, i); });
    handle<builtinId("roofGable", "(RoofValueType,D)V")>(
        [](Processor& p, V t, double v) { ops::roofGable(p, t, v, 0, 0, false); });
    // Hip roofs take one overhang rather than an x and y pair, so nothing is doubled here: 30 and
    // 2 arrive as 30, 2 and even off.
    handle<builtinId("roofHip", "(D,D)V")>(
        [](Processor& p, double a, double o) { ops::roofHip(p, byAngle, a, o, false); });
    handle<builtinId("roofHip", "(D,D,Z)V")>(
        [](Processor& p, double a, double o, bool e) { ops::roofHip(p, byAngle, a, o, e); });
    handle<builtinId("roofHip", "(RoofValueType,D)V")>(
        [](Processor& p, V t, double v) { ops::roofHip(p, t, v, 0, false); });
    handle<builtinId("roofHip", "(RoofValueType,D,D)V")>(
        [](Processor& p, V t, double v, double o) { ops::roofHip(p, t, v, o, false); });
    handle<builtinId("roofHip", "(RoofValueType,D,D,Z)V")>(
        [](Processor& p, V t, double v, double o, bool e) { ops::roofHip(p, t, v, o, e); });
    handle<builtinId("roofHip", "(D)V")>([](Processor& p, double a) { ops::roofHip(p, byAngle, a, 0, false); });
    handle<builtinId("roofPyramid", "(RoofValueType,D)V")>(
        [](Processor& p, V t, double v) { ops::roofPyramid(p, t, v); });
    handle<builtinId("roofPyramid", "(D)V")>([](Processor& p, double a) { ops::roofPyramid(p, byAngle, a); });
    handle<builtinId("roofRidge", "(RoofValueType,D)V")>([](Processor& p, V t, double v) { ops::roofRidge(p, t, v); });
    // The operation takes a fourth argument in all four roofShed forms; the two shorter ones pass
    // 0 for it.
    handle<builtinId("roofShed", "(RoofValueType,D)V")>([](Processor& p, V t, double v) { ops::roofShed(p, t, v, 0); });
    handle<builtinId("roofShed", "(RoofValueType,D,D)V")>(
        [](Processor& p, V t, double v, double i) { ops::roofShed(p, t, v, i); });
    handle<builtinId("roofShed", "(D)V")>([](Processor& p, double a) { ops::roofShed(p, byAngle, a, 0); });
    handle<builtinId("roofShed", "(D,D)V")>([](Processor& p, double a, double i) { ops::roofShed(p, byAngle, a, i); });
    handle<builtinId("taper", "(D)V")>([](Processor& p, double h) { ops::taper(p, h); });
}

} // namespace srb
