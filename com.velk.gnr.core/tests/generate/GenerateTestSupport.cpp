#include "GenerateTestSupport.h"

#include "generate/DerivationLoop.h"
#include "gnrx/SRLError.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <sstream>

namespace gentest {

namespace {

gentest::Script gScript;

} // namespace

ScopedScript::ScopedScript(Script script) {
    gScript = std::move(script);
}

ScopedScript::~ScopedScript() {
    gScript = nullptr;
}

core::Shape& addSuccessor(srb::Processor& p, std::int32_t ruleIndex, std::int32_t marker) {
    auto child = std::make_unique<core::Shape>(*p.topShape(), true);
    child->ruleIndex = ruleIndex;
    child->compIndex = marker;
    p.successorShapes.push_back(std::move(child));
    return *p.successorShapes.back();
}

std::size_t threadCount() {
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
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
        if (expected == 0 && now == count && i > 5)
            break;
        count = now;
    }
    return count;
}

WorkSet::WorkSet(util::ThreadedExecutor& executor, const std::shared_ptr<core::DerivationContext>& context)
    : executor(executor), context(context) {
    const std::size_t workers = executor.getWorkerCount();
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

std::wstring describe(const core::ShapeTree& tree) {
    std::wostringstream out;
    for (std::size_t id = 1; id < tree.shapesById.size(); ++id) {
        const core::Shape* s = tree.shapesById[id];
        if (s == nullptr) {
            out << id << L" -\n";
            continue;
        }
        out << s->id << L" parent " << (s->parent != nullptr ? s->parent->id : 0) << L" rule " << s->ruleIndex
            << L" state " << s->treeState << L" level " << s->depth << L" marker " << s->compIndex;
        if (const auto e = tree.srlErrors.find(s); e != tree.srlErrors.end()) {
            for (const auto& r : e->second)
                out << L" error(" << r->level << L"," << r->methodId << L"," << r->pc << L"," << r->message << L")";
        }
        if (const auto p = tree.prints.find(s); p != tree.prints.end())
            out << L" print(" << p->second << L")";
        if (const auto r = tree.floatReports.find(s); r != tree.floatReports.end()) {
            for (const auto& [k, v] : r->second)
                out << L" float(" << *k << L"=" << v << L")";
        }
        if (const auto r = tree.boolReports.find(s); r != tree.boolReports.end()) {
            for (const auto& [k, v] : r->second)
                out << L" bool(" << *k << L"=" << v << L")";
        }
        if (const auto r = tree.stringReports.find(s); r != tree.stringReports.end()) {
            for (const auto& [k, v] : r->second)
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
    ids(L"errors", tree.srlErrorIds);
    ids(L"prints", tree.printIds);
    ids(L"floats", tree.floatReportIds);
    ids(L"bools", tree.boolReportIds);
    ids(L"strings", tree.stringReportIds);
    return out.str();
}

} // namespace gentest

// --- the runtime's test seams ---

bool testseams::scriptedRun(srb::Processor& p, core::Shape* shape, util::ThreadedExecutor::ThreadCache*) {
    if (!gentest::gScript)
        return false;
    p.reset();
    p.predecessorShape = shape;
    p.shapeStack.push_back(srb::Processor::ShapeEntry(new core::Shape(*shape), srb::Processor::ShapeRelease{true}));
    gentest::gScript(p, *shape);
    return true;
}
