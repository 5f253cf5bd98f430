/*
 * Lets a test put its own function in the place of a rule run and then derive, wait for and
 * compare the results. ScopedScript fills one script slot shared by the whole process; scriptedRun
 * reads that slot, prepares the processor for a shape, calls the script and takes the run's
 * output. WorkSet owns the commands and caches that deriveShapeTree receives as raw pointers, so
 * it has to outlive the derivation. describe turns the finished tree into text, which lets two
 * trees be compared as strings.
 */
#include "GenerateTestSupport.h"

#include "generate/DerivationLoop.h"
#include "gnrx/SRLError.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace gentest {

namespace {

// Read without a lock by whichever thread runs a command, so it may change only while no command
// is running. Empty means that scriptedRun declines.
gentest::Script gScript;

} // namespace

ScopedScript::ScopedScript(Script script) {
    gScript = std::move(script);
}

// Empties the slot instead of restoring an earlier script: after a nested ScopedScript ends, the
// outer one no longer has an effect.
ScopedScript::~ScopedScript() {
    gScript = nullptr;
}

// Copies the top of the shape stack, so changes the script made to that shape before the call
// carry over. The stack must not be empty.
core::Shape& addSuccessor(srb::Processor& p, std::int32_t ruleIndex, std::int32_t marker) {
    auto child = std::make_unique<core::Shape>(*p.topShape(), true);
    child->ruleIndex = ruleIndex;
    child->compIndex = marker;
    p.out().successors.push_back(std::move(child));
    return *p.out().successors.back();
}

std::size_t threadCount() {
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            // Skips "." and ".."; the other entries are named by thread id, one per thread.
            if (entry->d_name[0] != '.')
                ++count;
        }
        closedir(dir);
    }
    return count;
}

std::size_t settledThreadCount(std::size_t expected) {
    std::size_t count = threadCount();
    for (int i = 0; i < 2000 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::size_t now = threadCount();
        // A live process never counts 0 threads, so with `expected` 0 the loop ends here: two
        // equal counts in a row, but not before the seventh poll, which gives exiting threads at
        // least 14 ms.
        if (expected == 0 && now == count && i > 5)
            break;
        count = now;
    }
    return count;
}

WorkSet::WorkSet(util::ThreadedExecutor& executor, const std::shared_ptr<core::DerivationContext>& context)
    : executor(executor), context(context) {
    const std::size_t workers = executor.getWorkerCount();
    // The extra command keeps the list from being empty with 0 workers.
    for (std::size_t i = 0; i < core::kCommandsPerWorker * workers + 1; ++i) {
        commands.push_back(std::make_unique<core::ProcRunCmd>(std::make_unique<srb::Processor>(context, false, false)));
        freeCommands.push_back(commands.back().get());
    }
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<srb::ProcRunCache>());
        threadCaches.push_back(caches.back().get());
    }
}

bool WorkSet::generate(core::ShapeTree& tree) {
    return core::deriveShapeTree(*context, executor, freeCommands, threadCaches, batch, tree);
}

const core::ShapeRecord& recordOf(const core::ShapeTree& tree, const core::Shape* shape) {
    // Static, because the returned reference must outlive the call.
    static const core::ShapeRecord empty;
    const core::ShapeRecord* record = shape != nullptr ? tree.record(shape->id) : nullptr;
    EXPECT_NE(record, nullptr);
    return record != nullptr ? *record : empty;
}

std::wstring describe(const core::ShapeTree& tree) {
    std::wostringstream out;
    for (std::size_t id = 1; id < tree.shapesById.size(); ++id) {
        const core::Shape* s = tree.shapesById[id].get();
        if (s == nullptr) {
            out << id << L" -\n";
            continue;
        }
        out << s->id << L" parent " << (s->parent != nullptr ? s->parent->id : 0) << L" rule " << s->ruleIndex
            << L" state " << s->treeState << L" level " << s->depth << L" marker " << s->compIndex;
        if (const core::ShapeRecord* record = tree.record(s->id)) {
            for (const auto& r : record->srlErrors)
                out << L" error(" << r->level << L"," << r->methodId << L"," << r->pc << L"," << r->message << L")";
            if (!record->print.empty())
                out << L" print(" << record->print << L")";
            // Keys are dereferenced, so the text depends on their contents and not on addresses
            // that differ between runs.
            for (const auto& [k, v] : record->floatReports)
                out << L" float(" << *k << L"=" << v << L")";
            for (const auto& [k, v] : record->boolReports)
                out << L" bool(" << *k << L"=" << v << L")";
            for (const auto& [k, v] : record->stringReports)
                out << L" string(" << *k << L"=" << *v << L")";
        }
        out << L"\n";
    }
    auto ids = [&](const wchar_t* name, const std::set<std::int32_t>& set) {
        out << name;
        for (const std::int32_t id : set)
            out << L" " << id;
        out << L"\n";
    };
    ids(L"errors", idsWith(tree, &core::ShapeRecord::srlErrors));
    ids(L"prints", idsWith(tree, &core::ShapeRecord::print));
    ids(L"floats", idsWith(tree, &core::ShapeRecord::floatReports));
    ids(L"bools", idsWith(tree, &core::ShapeRecord::boolReports));
    ids(L"strings", idsWith(tree, &core::ShapeRecord::stringReports));
    // Encoders see the leaves in this order.
    out << L"leaves";
    for (const core::Shape* leaf : tree.leafShapes)
        out << L" " << leaf->id;
    out << L"\n";
    return out.str();
}

} // namespace gentest

// --- the runtime's test seams ---

bool testseams::scriptedRun(srb::Processor& p, core::Shape* shape, util::ThreadedExecutor::ThreadCache*,
                            srb::RunOutput& output) {
    if (!gentest::gScript)
        return false;
    // The reset comes first, since it would otherwise discard the state set up here. The script
    // changes the pushed copy through the processor, while `shape` itself stays as it was.
    p.reset();
    p.predecessorShape = shape;
    p.shapeStack.push_back(srb::Processor::ShapeEntry(new core::Shape(*shape), srb::Processor::ShapeRelease{true}));
    gentest::gScript(p, *shape);
    output = p.finishRun();
    return true;
}
