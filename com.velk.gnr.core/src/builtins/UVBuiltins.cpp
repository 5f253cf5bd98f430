// Registration of the texture-coordinate operations and measures (operations/uv/): one line per
// built-in id, the processor passed on as the operation context.
#include "builtins/BuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/Processor.h"
#include "operations/uv/UVOperations.h"

namespace srb {

using builtins::handle;

namespace {
namespace ops = core::ops;
using Scale = ops::UVScale;
constexpr Scale ABS = Scale::of("ABS");
} // namespace

void registerUVBuiltins() {
    // The four setupProjection overloads and both setupUV ones end in one worker.
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h) {
            ops::setupProjection(p, set, axes, ws, w, hs, h, ABS, 0.0, ABS, 0.0, 0.0);
        });
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h,
           double factor) { ops::setupProjection(p, set, axes, ws, w, hs, h, ABS, 0.0, ABS, 0.0, factor); });
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,Scale,D,Scale,D)V")>(
        [](Processor& p, double set, ops::PrjAxesSelector axes, Scale ws, double w, Scale hs, double h, Scale wos,
           double wo, Scale hos, double ho) { ops::setupProjection(p, set, axes, ws, w, hs, h, wos, wo, hos, ho, 0.0); });
    handle<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,Scale,D,Scale,D,D)V")>(
        [](Processor& p, auto... a) { ops::setupProjection(p, a...); });
    handle<builtinId("setupUV", "(D,D,D)V")>([](Processor& p, double set, double w, double h) {
        ops::setupProjection(p, set, ops::PrjAxesSelector::of("scope$xy"), ABS, w, ABS, h, ABS, 0.0, ABS, 0.0, 1.0);
    });
    handle<builtinId("setupUV", "(D,D,D,D)V")>([](Processor& p, double set, double w, double h, double factor) {
        ops::setupProjection(p, set, ops::PrjAxesSelector::of("scope$xy"), ABS, w, ABS, h, ABS, 0.0, ABS, 0.0, factor);
    });
    handle<builtinId("projectUV", "(D)V")>([](Processor& p, double set) { ops::projectUV(p, set); });
    handle<builtinId("bakeUV", "(D)V")>([](Processor& p, double set) { ops::projectUV(p, set); });
    handle<builtinId("tileUV", "(D,Scale,D,Scale,D)V")>([](Processor& p, auto... a) { ops::tileUV(p, a...); });
    handle<builtinId("offsetUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::translateUV(p, a...); });
    handle<builtinId("translateUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::translateUV(p, a...); });
    handle<builtinId("scaleUV", "(D,D,D)V")>([](Processor& p, auto... a) { ops::scaleUV(p, a...); });
    handle<builtinId("rotateUV", "(D,D)V")>([](Processor& p, auto... a) { ops::rotateUV(p, a...); });
    handle<builtinId("deleteUV", "(D)V")>([](Processor& p, auto... a) { ops::deleteUV(p, a...); });
    handle<builtinId("normalizeUV", "(D,UvNormalizeMode,UvNormalizeType)V")>(
        [](Processor& p, auto... a) { ops::normalizeUV(p, a...); });
    // geometry$ measures that unwarp (the lead may move these two lines to the geometry$ family).
    handle<builtinId("geometry$du", "(D,SurfaceParameterization)D")>(
        [](Processor& p, double set, ops::SurfaceParameterization space) { return ops::uvExtent(p, set, 0, space); });
    handle<builtinId("geometry$dv", "(D,SurfaceParameterization)D")>(
        [](Processor& p, double set, ops::SurfaceParameterization space) { return ops::uvExtent(p, set, 1, space); });
}

} // namespace srb
