/*
 * Grows a shape tree by running processors on its pending shapes until no work is left or a depth
 * or width limit is passed. The loop hands shapes to free commands, submits them as a batch and
 * merges the finished runs into the tree, which can add new pending shapes. A guard counts the
 * commands still out and collects them if an exception ends the loop. Shapes to be derived again
 * first lose their old subtrees and then go through the same loop one at a time.
 */
#include "generate/DerivationLoop.h"

#include "derivation/DerivationContext.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "interpreter/Processor.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/SRLError.h"

#include "util/Cancellation.h"
#include "util/base/RuntimeErrorST.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace core {

namespace {

using util::ThreadedExecutor;

// Every command handed to the executor and not yet returned is collected before an exception
// leaves the loop, so that nothing runs on a tree or work set that is about to be destroyed.
class InFlightGuard {
public:
    InFlightGuard(ThreadedExecutor& executor, std::deque<ProcRunCmd*>& freeCommands)
        : mExecutor(executor), mFree(freeCommands) {}
    // A copy would count and collect the same commands a second time.
    InFlightGuard(const InFlightGuard&) = delete;
    InFlightGuard& operator=(const InFlightGuard&) = delete;
    // After a normal end nothing is outstanding and this does nothing. Exceptions are held back,
    // since one that leaves a destructor during unwinding ends the program.
    ~InFlightGuard() {
        try {
            std::vector<ThreadedExecutor::Command*> back;
            while (outstanding > 0) {
                mExecutor.collect(back);
                outstanding -= back.size();
                for (ThreadedExecutor::Command* command : back) {
                    auto* run = static_cast<ProcRunCmd*>(command);
                    // The results of these runs are not merged; the command is only reset and made
                    // free again.
                    run->shape = nullptr;
                    run->failure = nullptr;
                    mFree.push_back(run);
                }
                back.clear();
            }
        } catch (...) {
            // Nothing more can be done for the commands still out.
        }
    }

    // Submits the batch; the batch comes back with finished commands.
    void execute(std::vector<ThreadedExecutor::Command*>& batch,
                 const std::vector<ThreadedExecutor::ThreadCache*>& threadCaches) {
        // Counted up by what goes in and down by what comes back: with 3 out, submitting 2 and
        // getting 4 back leaves 1.
        outstanding += batch.size();
        try {
            mExecutor.execute(batch, threadCaches);
        } catch (...) {
            // The batch holds what is no longer in the executor: the commands that came back, or
            // those that never left this thread.
            outstanding -= batch.size();
            throw;
        }
        outstanding -= batch.size();
    }

    std::size_t outstanding = 0;

private:
    ThreadedExecutor& mExecutor;
    std::deque<ProcRunCmd*>& mFree;
};

// The format must take exactly one int. Bytes are widened one by one, which suits ASCII text, and
// anything beyond 159 characters is cut.
std::wstring formatCount(const char* format, std::int32_t value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::wstring(buffer, buffer + std::strlen(buffer));
}

std::shared_ptr<gnrx::SRLError> limitRecord(const char* format, std::int32_t limit) {
    return std::make_shared<gnrx::SRLError>(0, -1, -1, formatCount(format, limit));
}

// Gives the shape, its generator back at its seed, to the next free command.
void handOut(Shape* shape, std::deque<ProcRunCmd*>& freeCommands, std::vector<ThreadedExecutor::Command*>& batch) {
    // Each run starts from the shape's own seed, so its random numbers do not depend on the order
    // of runs or on an earlier derivation. A spare Gaussian left from before would break that. The
    // caller makes sure that a command is free.
    shape->random.state = shape->random.seed;
    shape->random.hasSpareGaussian = 0;
    ProcRunCmd* command = freeCommands.front();
    freeCommands.pop_front();
    command->shape = shape;
    batch.push_back(command);
}

// Merges one finished run into the tree (the result of the run on m).
void mergeRun(ShapeTree& tree, const srb::Processor& p, srb::RunOutput& out, Shape* m) {
    // A failed run does not stop the derivation: the shape itself becomes a leaf with the errors
    // attached, and its successors are not added.
    if (out.failed()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "ShapeTree::generate() : Processor.run() failed.");
        std::wostringstream dump;
        p.dump(dump, out);
        gnrx::LogFormatter(gnr::LOG_ERROR, "SPU Dump:\n%s") % (dump.str() + L"\n");
        ShapeTree::ErrorList errors = std::move(out.record.srlErrors);
        errors.push_back(std::make_shared<gnrx::SRLError>(0, m->ruleIndex, -1,
                                                          L"Generation failed: '" + out.errorMessage +
                                                              L"'. Adding shape to leaves. Error code: " +
                                                              std::to_wstring(out.error) + L"."));
        tree.setSRLErrors(m->id, std::move(errors));
        m->treeState = 2;
        tree.leafShapes.push_back(m);
        return;
    }
    // Treated as a leaf as well, but without an error record.
    if (out.unknownRule) {
        m->treeState = 2;
        tree.leafShapes.push_back(m);
        return;
    }
    // Without successors the result shape, if there is one, becomes a finished child and a leaf;
    // otherwise each successor is queued for a run of its own.
    if (out.successors.empty()) {
        if (out.result) {
            Shape* child = tree.addShape(m, std::move(out.result));
            child->treeState = 2;
            tree.leafShapes.push_back(child);
        }
    } else {
        m->reserveChildren(out.successors.size());
        for (auto& successor : out.successors)
            tree.pushPending(tree.addShape(m, std::move(successor)));
    }
    // In this file state 2 goes with an entry in leafShapes and 0 with a shape that has none.
    m->treeState = 0;
    for (auto& [label, shapes] : out.occluders) {
        for (auto& occluder : shapes) {
            occluder->parent = m;
            // The occluder is moved away by this call, so only the returned pointer may be used
            // afterwards.
            Shape* kept = tree.setIdAndAddToMap(std::move(occluder));
            tree.occluderShapes.push_back(kept);
            if (label && !label->empty())
                tree.occluderLabels[kept->id] = label;
        }
    }
    if (out.intraOcclusionQuery)
        tree.intraOcclusionQueryIds.insert(m->id);
    tree.readAttributes.insert(out.readAttributes.begin(), out.readAttributes.end());
    // One shape may be left over, but two or more end the whole derivation, unlike a failed run.
    if (out.shapesLeft > 1) {
        const std::wstring name = getRuleName(*tree.derivationContext->ruleFile, *m);
        throw util::RuntimeErrorST(L"Shape stack not empty after execution of rule '" + name + L"', still contains " +
                                   std::to_wstring(out.shapesLeft) + L" elements!");
    }
    // The record moves into the tree whole, sparing the shared key handles two reference-count
    // changes each (contended across workers).
    if (!out.record.empty())
        tree.setRecord(m->id, std::move(out.record));
}

} // namespace

// Returns true when the pending shapes are worked off and false when a limit stopped the work. On
// entry freeCommands must hold all commands, as its size then serves as the mark for nothing
// running, and batch must be empty, as its whole content is submitted.
bool deriveShapeTree(const DerivationContext& context, ThreadedExecutor& executor,
                     std::deque<ProcRunCmd*>& freeCommands,
                     const std::vector<ThreadedExecutor::ThreadCache*>& threadCaches,
                     std::vector<ThreadedExecutor::Command*>& batch, ShapeTree& tree) {
    const std::size_t n0 = freeCommands.size();
    const std::int32_t maxDepth = context.environment ? context.environment->maxDerivationDepth : 1024;
    const std::int32_t maxWidth = context.environment ? context.environment->maxDerivationWidth : 100000;
    bool abort = false;
    if (n0 == 0 || tree.pendingShapes.empty())
        return true;

    InFlightGuard guard(executor, freeCommands);
    // One shape starts the loop even if more are pending; the others go out once the first results
    // are back.
    handOut(tree.popPending(), freeCommands, batch);
    for (;;) {
        guard.execute(batch, threadCaches);
        for (ThreadedExecutor::Command* finished : batch) {
            auto* command = static_cast<ProcRunCmd*>(finished);
            srb::Processor& p = *command->processor;
            // A processor can name a shape other than the one handed out, and the results then
            // belong to that shape.
            Shape* m = p.predecessorShape != nullptr ? p.predecessorShape : command->shape;
            mergeRun(tree, p, command->output, m);
            // Tested after the merge, so the tree can pass the limit by what one run adds; a depth
            // equal to the limit is still accepted.
            if (tree.getDepth() > maxDepth) {
                tree.setSRLErrors(
                    m->id, {limitRecord("Maximum derivation depth reached (%d), aborting generate()!", maxDepth)});
                abort = true;
            }
            if (tree.derivationWidth > maxWidth) {
                tree.setSRLErrors(
                    m->id, {limitRecord("Maximum derivation width reached (%d), aborting derivation!", maxWidth)});
                abort = true;
            }
            if (abort) {
                // Repeated for each command that comes back after an abort, because runs still
                // under way can queue more shapes.
                while (Shape* pending = tree.popPending()) {
                    if (pending->ruleIndex == 0)
                        tree.removeShape(pending);
                    else
                        pending->treeState = 0;
                }
            }
            command->shape = nullptr;
            freeCommands.push_back(command);
        }
        batch.clear();
        // A derivation given up ends between runs; a run under way ends at its next long pass.
        util::throwIfCancelled();
        // After an abort nothing new goes out, and the loop only waits for the commands still
        // running.
        if (!abort) {
            while (!freeCommands.empty()) {
                Shape* next = tree.popPending();
                if (next == nullptr)
                    break;
                if (next->ruleIndex == 0) {
                    tree.removeShape(next);
                    continue;
                }
                handOut(next, freeCommands, batch);
            }
        }
        // With all commands back nothing is running, and nothing is pending either. With 8
        // commands and 3 still out, 5 is less than 8 and the loop goes round again, possibly with
        // an empty batch that only collects.
        if (freeCommands.size() >= n0)
            return !abort;
    }
}

// A limit reached for one shape returns false at once, and the shapes after it are left without
// their old subtrees. The occluder switch may be null.
bool rederiveQueryingShapes(const DerivationContext& context, ThreadedExecutor& executor,
                            std::deque<ProcRunCmd*>& freeCommands,
                            const std::vector<ThreadedExecutor::ThreadCache*>& threadCaches,
                            std::vector<ThreadedExecutor::Command*>& batch, ShapeTree& tree,
                            IntraOcclusionSwitch* occluder, const std::vector<Shape*>& queryingShapes) {
    std::deque<Shape*> work;
    for (Shape* q : queryingShapes) {
        work.insert(work.end(), q->children.begin(), q->children.end());
        // Detached here because the shapes behind these pointers are removed below.
        q->children.clear();
    }
    std::vector<Shape*> removal;
    while (!work.empty()) {
        Shape* shape = work.front();
        work.pop_front();
        work.insert(work.end(), shape->children.begin(), shape->children.end());
        removal.push_back(shape);
    }
    // Removed only after the walk, which still reads the child pointers of each shape.
    tree.removeSubtreeShapes(removal);
    for (Shape* q : queryingShapes) {
        tree.clearShapeRecords(q->id);
        // New runs append their occluders, so the old ones would otherwise stay beside them.
        tree.removeOccluderShapesOf(q->id);
        // Queued one at a time, so that only the entries of the shape being derived are switched
        // off.
        tree.pushPending(q);
        if (occluder != nullptr)
            occluder->setEntriesEnabled(q->id, false);
        bool complete = false;
        try {
            complete = deriveShapeTree(context, executor, freeCommands, threadCaches, batch, tree);
        } catch (...) {
            // The entries are switched on again on the error path too, or they would stay off
            // after the exception.
            if (occluder != nullptr)
                occluder->setEntriesEnabled(q->id, true);
            throw;
        }
        if (occluder != nullptr)
            occluder->setEntriesEnabled(q->id, true);
        if (!complete)
            return false;
    }
    return true;
}

} // namespace core
