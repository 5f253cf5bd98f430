#pragma once

#include "../interpreter/InterpreterTestSupport.h"

#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "interpreter/Processor.h"
#include "support/ThreadedExecutor.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gentest {

// What a scripted run of one shape produces, written into the processor as a rule run would
// leave it. The processor has been reset; its shape stack holds the copy of the shape. Scripts
// run on worker threads: they may read the shape and write only the processor.
using Script = std::function<void(srb::Processor& p, const core::Shape& shape)>;

// Runs every derivation command through the script while the object lives (tests set it before
// any command runs).
class ScopedScript {
public:
    explicit ScopedScript(Script script);
    ScopedScript(const ScopedScript&) = delete;
    ScopedScript& operator=(const ScopedScript&) = delete;
    ~ScopedScript();
};

// Adds a successor of the current shape with the rule index; marker lands in its compIndex.
core::Shape& addSuccessor(srb::Processor& p, std::int32_t ruleIndex, std::int32_t marker = -1);

// The number of threads of this process.
std::size_t threadCount();
// The thread count once threads that were joined have left the process's list: waits (a few
// seconds at most) until the count is `expected`, or, with 0, until no thread leaves any more.
std::size_t settledThreadCount(std::size_t expected);

// The work set of one generation, as generateShapeTree makes it.
struct WorkSet {
    WorkSet(util::ThreadedExecutor& executor, const std::shared_ptr<core::DerivationContext>& context);
    bool generate(core::ShapeTree& tree);

    util::ThreadedExecutor& executor;
    std::shared_ptr<core::DerivationContext> context;
    std::vector<std::unique_ptr<core::ProcRunCmd>> commands;
    std::deque<core::ProcRunCmd*> freeCommands;
    std::vector<std::unique_ptr<srb::ProcRunCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> threadCaches;
    std::vector<util::ThreadedExecutor::Command*> batch;
};

// A comparable text of a finalized tree: per shape id, parent id, rule index, state and records.
std::wstring describe(const core::ShapeTree& tree);

// The ids whose record holds something in the field (ascending).
template <class Field> std::set<std::int32_t> idsWith(const core::ShapeTree& tree, Field core::ShapeRecord::*field) {
    std::set<std::int32_t> ids;
    for (const auto& [id, record] : tree.records()) {
        if (!(record.*field == Field()))
            ids.insert(id);
    }
    return ids;
}

// The shape's record in the tree; fails the test (and gives an empty one) when it has none.
const core::ShapeRecord& recordOf(const core::ShapeTree& tree, const core::Shape* shape);

} // namespace gentest
