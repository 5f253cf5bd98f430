#pragma once

#include "support/ThreadedExecutor.h"

#include <deque>
#include <vector>

namespace core {

class DerivationContext;
class IntraOcclusionSwitch;
class ProcRunCmd;
class Shape;
class ShapeTree;

// The derivation loop, on the calling thread: derives the tree's pending shapes with the free
// commands on the executor. True when the derivation ran to its end, false when a depth or width
// limit stopped it. Rule-run failures become leaves with error records; a shape stack left with
// more than one shape and exhausted ids leave by exception, after every command in flight has
// come back.
bool deriveShapeTree(const DerivationContext& context, util::ThreadedExecutor& executor,
                     std::deque<ProcRunCmd*>& freeCommands,
                     const std::vector<util::ThreadedExecutor::ThreadCache*>& threadCaches,
                     std::vector<util::ThreadedExecutor::Command*>& batch, ShapeTree& tree);

// The second pass: removes the subtrees of the querying shapes and derives each of them again
// with its own occluder entries switched off meanwhile. False when a limit stopped it.
bool rederiveQueryingShapes(const DerivationContext& context, util::ThreadedExecutor& executor,
                            std::deque<ProcRunCmd*>& freeCommands,
                            const std::vector<util::ThreadedExecutor::ThreadCache*>& threadCaches,
                            std::vector<util::ThreadedExecutor::Command*>& batch, ShapeTree& tree,
                            IntraOcclusionSwitch* occluder, const std::vector<Shape*>& queryingShapes);

} // namespace core
