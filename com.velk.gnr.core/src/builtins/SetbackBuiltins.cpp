// Registration of the setback family's entries (operations/setback/): setback and setbackToArea
// with per-edge or single distances, with or without a UV set; shapeL, shapeU, shapeO;
// splitAndSetbackPerimeter.
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/setback/Setback.h"
#include "operations/setback/SetbackToArea.h"
#include "operations/setback/ShapeLUO.h"
#include "operations/setback/SplitAndSetbackPerimeter.h"
#include "values/GCArray.h"

#include "util/base/RuntimeErrorST.h"

#include <memory>

namespace srb {

namespace {

using NodePtr = std::shared_ptr<GC::SplitNode>;
using ArrayPtr = std::shared_ptr<const GC::FloatArray>;

// The case list's root; a null tree or another kind of node ends the run.
const GC::SplitNodeParent& casesOf(const NodePtr& tree) {
    // Tested apart from the cast because casting a null pointer also gives null, and the run would
    // then end with the message about a root without cases.
    if (!tree)
        throw util::RuntimeErrorST("setback: the case list is null");
    const auto* root = dynamic_cast<const GC::SplitNodeParent*>(tree.get());
    if (root == nullptr)
        throw util::RuntimeErrorST("setback: the root of the case list has no cases");
    // The reference doesn't own the node. It stays valid because the handler's NodePtr parameter
    // holds the tree while the operation runs.
    return *root;
}

// A null array counts as an empty one, so the operations get a reference in either case and need
// no null test. As nothing is copied, the array has to stay alive until the operation returns.
const GC::FloatArray& arrayOf(const ArrayPtr& array) {
    return array ? *array : *GC::emptyFloatArray();
}

// Does for edge masks what arrayOf does for distances: null becomes an empty mask instead of
// ending the run.
const GC::BoolArray& maskOf(const GC::BoolArrayPtr& mask) {
    return mask ? *mask : *GC::emptyBoolArray();
}

// The split pattern of splitAndSetbackPerimeter; a null tree or a case list ends the run.
GC::SSplitNode& patternOf(const NodePtr& tree) {
    // One test covers both failures, since casting a null pointer gives null. Unlike the case
    // list, the pattern is handed out as a mutable reference, so the operation is able to change
    // the caller's tree.
    auto* pattern = dynamic_cast<GC::SSplitNode*>(tree.get());
    if (pattern == nullptr)
        throw util::RuntimeErrorST("splitAndSetbackPerimeter: the split pattern is not a split tree");
    return *pattern;
}

using Scale = sel::Selector<"Scale">;

} // namespace

// The handlers turn popped handles into references and leave the work to the operations. Trees are
// checked before an operation starts, so a bad case list ends the run before any setback is done.
// Whether a distance is a single number or an array picks the overload.
void registerSetbackBuiltins() {
    namespace ops = core::ops;
    registerBuiltin<builtinId("setback", "(FA,SN)V")>(
        [](Processor& p, const ArrayPtr& d, const NodePtr& n) { ops::setback(p, arrayOf(d), casesOf(n)); });
    // The UV set goes between the distances and the cases, and its presence selects the longer
    // overload.
    registerBuiltin<builtinId("setback", "(FA,D,SN)V")>(
        [](Processor& p, const ArrayPtr& d, double uv, const NodePtr& n) {
            ops::setback(p, arrayOf(d), uv, casesOf(n));
        });
    registerBuiltin<builtinId("setback", "(D,SN)V")>(
        [](Processor& p, double d, const NodePtr& n) { ops::setback(p, d, casesOf(n)); });
    registerBuiltin<builtinId("setback", "(D,D,SN)V")>(
        [](Processor& p, double d, double uv, const NodePtr& n) { ops::setback(p, d, uv, casesOf(n)); });

    registerBuiltin<builtinId("setbackToArea", "(D,SN)V")>(
        [](Processor& p, double a, const NodePtr& n) { ops::setbackToArea(p, a, casesOf(n)); });
    registerBuiltin<builtinId("setbackToArea", "(D,D,SN)V")>(
        [](Processor& p, double a, double uv, const NodePtr& n) { ops::setbackToArea(p, a, uv, casesOf(n)); });
    // Both arrays have the same type, so exchanging d and m would still compile; their order has
    // to match the operation's. Either may be null and is then passed as empty.
    registerBuiltin<builtinId("setbackToArea", "(D,FA,FA,SN)V")>(
        [](Processor& p, double a, const ArrayPtr& d, const ArrayPtr& m, const NodePtr& n) {
            ops::setbackToArea(p, a, arrayOf(d), arrayOf(m), casesOf(n));
        });
    registerBuiltin<builtinId("setbackToArea", "(D,FA,FA,D,SN)V")>(
        [](Processor& p, double a, const ArrayPtr& d, const ArrayPtr& m, double uv, const NodePtr& n) {
            ops::setbackToArea(p, a, arrayOf(d), arrayOf(m), uv, casesOf(n));
        });
    registerBuiltin<builtinId("setbackToArea", "(D,FA,SN)V")>(
        [](Processor& p, double a, const ArrayPtr& d, const NodePtr& n) {
            ops::setbackToArea(p, a, arrayOf(d), casesOf(n));
        });
    registerBuiltin<builtinId("setbackToArea", "(D,FA,D,SN)V")>(
        [](Processor& p, double a, const ArrayPtr& d, double uv, const NodePtr& n) {
            ops::setbackToArea(p, a, arrayOf(d), uv, casesOf(n));
        });

    registerBuiltin<builtinId("shapeL", "(D,D,SN)V")>(
        [](Processor& p, double front, double left, const NodePtr& n) { ops::shapeL(p, front, left, casesOf(n)); });
    // The distances go round the shape as front, right, back, left. shapeU leaves out back and
    // shapeL leaves out right and back, so for shapeU the values 3, 2, 1 mean front 3, right 2,
    // left 1.
    registerBuiltin<builtinId("shapeO", "(D,D,D,D,SN)V")>(
        [](Processor& p, double front, double right, double back, double left, const NodePtr& n) {
            ops::shapeO(p, front, right, back, left, casesOf(n));
        });
    registerBuiltin<builtinId("shapeU", "(D,D,D,SN)V")>(
        [](Processor& p, double front, double right, double left, const NodePtr& n) {
            ops::shapeU(p, front, right, left, casesOf(n));
        });

    // The two trees are of different kinds: the first must be a split group and the second a case
    // list. C++ doesn't fix the order in which the arguments are evaluated, so if both are wrong,
    // either message may appear.
    registerBuiltin<builtinId("splitAndSetbackPerimeter", "(Scale,D,SN,SN)V")>(
        [](Processor& p, Scale scale, double offset, const NodePtr& pattern, const NodePtr& rest) {
            ops::splitAndSetbackPerimeter(p, scale, offset, patternOf(pattern), casesOf(rest));
        });
    // The longer form adds a start value and an edge mask; a null mask is passed as an empty one.
    registerBuiltin<builtinId("splitAndSetbackPerimeter", "(Scale,D,D,BA,SN,SN)V")>(
        [](Processor& p, Scale scale, double offset, double start, const GC::BoolArrayPtr& mask, const NodePtr& pattern,
           const NodePtr& rest) {
            ops::splitAndSetbackPerimeter(p, scale, offset, start, maskOf(mask), patternOf(pattern), casesOf(rest));
        });
}

} // namespace srb
