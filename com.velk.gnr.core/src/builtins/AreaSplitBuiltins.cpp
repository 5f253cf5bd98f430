/*
 * Registers the two signatures of splitArea and leads both into one helper, which checks the tree
 * argument and hands the axis, the adjust flag and the root group to executeSplitArea.
 */
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/areasplit/SplitArea.h"

#include "util/base/RuntimeErrorST.h"

#include <memory>

namespace srb {

namespace {

using SplitAxis = sel::Selector<"SplitAxis">;
using AdjustSelector = sel::Selector<"AdjustSelector">;

// The tree's root as a split group, held for the whole call; a null tree or another kind of
// node ends the run.
void splitArea(Processor& p, SplitAxis axis, bool adjust, const std::shared_ptr<GC::SplitNode>& tree) {
    if (!tree)
        throw util::RuntimeErrorST("splitArea: the split tree is null");
    const std::shared_ptr<GC::SSplitNode> root = std::dynamic_pointer_cast<GC::SSplitNode>(tree);
    // A null tree was ruled out above, so an empty cast result can only mean a root of another
    // node type; hence the separate message.
    if (!root)
        throw util::RuntimeErrorST("splitArea: the root of the split tree is no split group");
    core::ops::executeSplitArea(p, axis.value(), adjust, *root);
}

} // namespace

void registerAreaSplitBuiltins() {
    registerBuiltin<builtinId("splitArea", "(SplitAxis,AdjustSelector,SN)V")>(
        [](Processor& p, SplitAxis axis, AdjustSelector adjust, const std::shared_ptr<GC::SplitNode>& tree) {
            // Only the value adjust turns the flag on; any other selector value counts as off and
            // raises no error here.
            splitArea(p, axis, adjust == sel::value("AdjustSelector", "adjust"), tree);
        });
    registerBuiltin<builtinId("splitArea", "(SplitAxis,SN)V")>(
        [](Processor& p, SplitAxis axis, const std::shared_ptr<GC::SplitNode>& tree) {
            // Leaving the selector out means the same as passing adjust.
            splitArea(p, axis, true, tree);
        });
}

} // namespace srb
