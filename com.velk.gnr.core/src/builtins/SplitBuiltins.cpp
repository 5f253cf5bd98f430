/*
 * Checks the arguments of the split built-in and starts the split. Both signatures lead to one
 * helper, which makes sure the tree's root is a split group and then calls splitXYZ with the axis
 * as a plain value and a flag for adjusting. A wrong tree throws before any splitting starts.
 */
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/split/SplitXYZ.h"

#include "util/base/RuntimeErrorST.h"

#include <memory>

namespace srb {

namespace {

using SplitAxis = sel::Selector<"SplitAxis">;
using AdjustSelector = sel::Selector<"AdjustSelector">;

// The tree's root as a split group, held for the whole call; a null tree or another kind of
// node ends the run.
void splitAlongAxis(Processor& p, SplitAxis axis, bool adjust, const std::shared_ptr<GC::SplitNode>& tree) {
    if (!tree)
        throw util::RuntimeErrorST("split: the split tree is null");
    // The cast yields a second owner, so the root outlives the call even if the caller's handle is
    // released meanwhile.
    const std::shared_ptr<GC::SSplitNode> root = std::dynamic_pointer_cast<GC::SSplitNode>(tree);
    if (!root)
        throw util::RuntimeErrorST("split: the root of the split tree is no split group");
    core::ops::splitXYZ(p, axis.value(), adjust, *root);
}

} // namespace

void registerSplitBuiltins() {
    registerBuiltin<builtinId("split", "(SplitAxis,SN)V")>(
        [](Processor& p, SplitAxis axis, const std::shared_ptr<GC::SplitNode>& tree) {
            // Without a selector, adjusting is on.
            splitAlongAxis(p, axis, true, tree);
        });
    registerBuiltin<builtinId("split", "(SplitAxis,AdjustSelector,SN)V")>(
        [](Processor& p, SplitAxis axis, AdjustSelector adjust, const std::shared_ptr<GC::SplitNode>& tree) {
            // Just the value "adjust" turns the flag on; any other value turns it off.
            splitAlongAxis(p, axis, adjust == sel::value("AdjustSelector", "adjust"), tree);
        });
}

} // namespace srb
