// Registration of the setback entries (operations/setback/): per-edge distances or one distance,
// with or without a UV set.
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/setback/Setback.h"
#include "values/GCArray.h"

#include "util/RuntimeErrorST.h"

#include <memory>

namespace srb {

namespace {

using NodePtr = std::shared_ptr<GC::SplitNode>;
using ArrayPtr = std::shared_ptr<const GC::FloatArray>;

// The case list's root; a null tree or another kind of node ends the run.
const GC::SplitNodeParent& casesOf(const NodePtr& tree) {
    if (!tree)
        throw util::RuntimeErrorST("setback: the case list is null");
    const auto* root = dynamic_cast<const GC::SplitNodeParent*>(tree.get());
    if (root == nullptr)
        throw util::RuntimeErrorST("setback: the root of the case list has no cases");
    return *root;
}

const GC::FloatArray& arrayOf(const ArrayPtr& array) { return array ? *array : *GC::emptyFloatArray(); }

} // namespace

void registerSetbackBuiltins() {
    namespace ops = core::ops;
    registerBuiltin<builtinId("setback", "(FA,SN)V")>(
        [](Processor& p, const ArrayPtr& d, const NodePtr& n) { ops::setback(p, arrayOf(d), casesOf(n)); });
    registerBuiltin<builtinId("setback", "(FA,D,SN)V")>([](Processor& p, const ArrayPtr& d, double uv, const NodePtr& n) {
        ops::setback(p, arrayOf(d), uv, casesOf(n));
    });
    registerBuiltin<builtinId("setback", "(D,SN)V")>(
        [](Processor& p, double d, const NodePtr& n) { ops::setback(p, d, casesOf(n)); });
    registerBuiltin<builtinId("setback", "(D,D,SN)V")>(
        [](Processor& p, double d, double uv, const NodePtr& n) { ops::setback(p, d, uv, casesOf(n)); });
}

} // namespace srb
