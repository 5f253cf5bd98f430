// Registration of the texture-coordinate operations and measures (operations/uv/): one line per
// built-in id, the processor passed on as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/uv/SplitUV.h"
#include "operations/uv/UVOperations.h"

#include "util/base/RuntimeErrorST.h"

#include <memory>

namespace srb {

using builtins::handle;

namespace {
namespace ops = core::ops;
using Scale = ops::UVScale;
// Also fills in for the offset scales that the shorter overloads leave out, paired with an offset
// of 0.0.
constexpr Scale ABS = Scale::of("ABS");
using SplitDirection = srb::sel::Selector<"SplitDirection">;

// The tree's root as a split group, held for the whole call; a null tree or another kind of
// node ends the run.
void splitAlongUV(Processor& p, SplitDirection direction, ops::SurfaceParameterization space, double uvSet,
                  const std::shared_ptr<GC::SplitNode>& tree) {
    if (!tree)
        throw util::RuntimeErrorST("split: the split tree is null");
    const std::shared_ptr<GC::SSplitNode> root = std::dynamic_pointer_cast<GC::SSplitNode>(tree);
    if (!root)
        throw util::RuntimeErrorST("split: the root of the split tree is no split group");
    // The worker takes a plain flag, so every parameterization other than unitSpace is treated
    // alike.
    const bool unitSpace = space == ops::SurfaceParameterization::of("unitSpace");
    // The direction is passed as a number, 1 for "v" and 0 for any other value.
    ops::splitUV(p, uvSet, unitSpace, direction == SplitDirection::of("v") ? 1 : 0, *root);
}
} // namespace

void registerUVBuiltins() {
    // The four setupProjection overloads and both setupUV ones end in one worker.
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h) {
            // Without offsets and factor, both offsets are ABS 0.0 and the last argument is 0.0.
            ops::setupProjection(p, set, axes, ws, w, hs, h, ABS, 0.0, ABS, 0.0, 0.0);
        });
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h, double factor) {
            // The offsets stay at their defaults; only the last argument comes from the rule.
            ops::setupProjection(p, set, axes, ws, w, hs, h, ABS, 0.0, ABS, 0.0, factor);
        });
    // Here the rule gives both offsets, and the last argument stays 0.0.
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,Scale,D,Scale,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h, Scale wos,
           double wo, Scale hos,
           double ho) { ops::setupProjection(p, set, axes, ws, w, hs, h, wos, wo, hos, ho, 0.0); });
    // The full form lists its arguments in the worker's own order, so they are forwarded as a
    // pack. Several neighbours share a type, so a swap of parameters in the worker could compile
    // here without notice.
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,Scale,D,Scale,D,D)V")>(
        [](Processor& p, auto... a) { ops::setupProjection(p, a...); });
    // A projection with the axes fixed to scope$xy, ABS for all scales and no offsets. The default
    // for the last argument is 1.0 here, unlike the 0.0 of setupProjection, so the two defaults
    // must not be merged.
    handle<builtinId("setupUV", "(D,D,D)V")>([](Processor& p, double set, double w, double h) {
        ops::setupProjection(p, set, ops::PrjAxesSelector::of("scope$xy"), ABS, w, ABS, h, ABS, 0.0, ABS, 0.0, 1.0);
    });
    // The fourth number takes the place of that 1.0.
    handle<builtinId("setupUV", "(D,D,D,D)V")>([](Processor& p, double set, double w, double h, double factor) {
        ops::setupProjection(p, set, ops::PrjAxesSelector::of("scope$xy"), ABS, w, ABS, h, ABS, 0.0, ABS, 0.0, factor);
    });
    handle<builtinId("projectUV", "(D)V")>([](Processor& p, double set) { ops::projectUV(p, set); });
    // Runs the same worker as projectUV, so a change there affects both built-ins.
    handle<builtinId("bakeUV", "(D)V")>([](Processor& p, double set) { ops::projectUV(p, set); });
    handle<builtinId("tileUV", "(D,Scale,D,Scale,D)V")>([](Processor& p, auto... a) { ops::tileUV(p, a...); });
    // Another name for translateUV, with the same worker and argument order.
    handle<builtinId("offsetUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::translateUV(p, a...); });
    handle<builtinId("translateUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::translateUV(p, a...); });
    handle<builtinId("scaleUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::scaleUV(p, a...); });
    handle<builtinId("rotateUV", "(D,D)V")>([](Processor& p, auto... a) { ops::rotateUV(p, a...); });
    handle<builtinId("deleteUV", "(D)V")>([](Processor& p, auto... a) { ops::deleteUV(p, a...); });
    handle<builtinId("normalizeUV", "(D,UvNormalizeMode,UvNormalizeType)V")>(
        [](Processor& p, auto... a) { ops::normalizeUV(p, a...); });
    // Goes through splitAlongUV, so that the kind of the tree's root is settled before the worker
    // starts.
    handle<builtinId("split", "(SplitDirection,SurfaceParameterization,D,SN)V")>(
        [](Processor& p, auto... a) { splitAlongUV(p, a...); });
}

} // namespace srb
