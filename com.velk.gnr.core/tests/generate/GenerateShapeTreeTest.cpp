/*
 * Derives small rule files, assembled in code, through core::generateShapeTree and checks the
 * trees, the logged errors and the size of the work set. Tests load their rules into a context and
 * derive with an executor of a chosen worker count; two of them compare whole trees by their text
 * from gentest::describe. Where a rule needs odd behaviour, a built-in's handler is swapped for
 * the length of a scope. The globals carry values between a test and code that may run on worker
 * threads, so what a handler reads is set before the derivation.
 */
#include "GenerateTestSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"
#include "gnrx/StatusException.h"
#include "interpreter/BuiltinSignature.h"
#include "localedits/AccessLocations.h"
#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace interptest;
using srbasm::VT;

namespace {

// Atomic: other tests of this executable derive on several threads at once.
std::atomic<std::size_t> gCommandsMade{0};
std::atomic<std::size_t> gCachesMade{0};

std::atomic<std::int32_t> gSequence{0};
std::atomic<int> gRunsOffMain{0};
// Not atomic: the test writes it before it makes the executor, and after that it is only read.
std::thread::id gMainThread;

// A built-in that runs an operation sequence which calls it again: native nesting without end.
double reenter(srb::Processor& p, double) {
    if (std::this_thread::get_id() != gMainThread)
        ++gRunsOffMain;
    // The sequence calls print, whose handler is this function again, so no call returns normally;
    // the nesting ends when the processor gives up at its depth bound.
    return p.runOperationSequence(gSequence);
}

double shapeRandom(srb::Processor& p) {
    // Draws from the shape's own generator, not a shared one, so the number does not depend on
    // which thread runs the shape or in what order.
    return p.topShape()->random.uniform();
}

// Lot starts A(depth); A(n) reports and, while n > 0, calls A(n - 1) three times.
struct RecursiveRules {
    explicit RecursiveRules(double depth) {
        auto& a = rf.rule("A", {{"n", {VT::Float}}});
        rf.startRule("Lot").code().successor(a, [depth](srbasm::Code& c) { c.pushFloat(depth); }).ret();
        auto& c = a.code();
        auto end = c.label();
        c.pushString(u"r").builtin("rand", "()D").builtin("report", "(S,D)V");
        // "leaf" is pushed before the test, so it waits on the stack on both paths; each path adds
        // its own bool and reports the pair. For n = 0 the jump is taken, for n = 1 it is not.
        c.pushString(u"leaf").load(a.param(0)).pushFloat(0).jumpUnlessFloat(srbasm::Cmp::Gt, end);
        c.pushBool(false).builtin("report", "(S,Z)V");
        for (int i = 0; i < 3; ++i)
            c.successor(a, [&a](srbasm::Code& c) { c.load(a.param(0)).pushFloat(1).sub(); });
        c.ret();
        c.bind(end).pushBool(true).builtin("report", "(S,Z)V");
        c.pushString(u"s").pushString(u"end").builtin("report", "(S,S)V");
        c.ret();
    }
    srbasm::RuleFile rf;
};

} // namespace

void testseams::workSetMade(std::size_t commands, std::size_t caches) {
    // Stores, does not add up: the counters show the latest work set, so a test that expects none
    // has to reset them first.
    gCommandsMade = commands;
    gCachesMade = caches;
}

TEST(GenerateShapeTreeTest, WorkSetAndStartRule) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    // 20 commands for each worker and one more, and at least one cache: 2 workers give 2 * 20 + 1
    // = 41 and 2, no workers give 1 and 1.
    for (const auto& [workers, commands, caches] :
         std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{{0, 1, 1}, {2, 41, 2}, {4, 81, 4}}) {
        util::ThreadedExecutor executor(workers);
        const auto tree = core::generateShapeTree(executor, l.context, false, false);
        EXPECT_EQ(gCommandsMade.load(), commands);
        EXPECT_EQ(gCachesMade.load(), caches);
        ASSERT_NE(tree, nullptr);
        // shapesById also has an entry 0, hence 3 for two shapes.
        EXPECT_EQ(tree->shapesById.size(), 3u); // the root and its leaf
        EXPECT_EQ(tree->root->treeState, 0);
    }

    // Reset so that the 0 at the end proves that the missing start rule is found out before a work
    // set is made.
    gCommandsMade = 0;
    core::InitialShapeData d;
    d.srb = l.srb;
    d.ruleFile = L"rules/test.srb";
    d.startRule = L"Default.Missing";
    d.convertGeometry = [](bool, std::wstring&) {
        core::ConvertedGeometry c;
        c.geometry = squareLot();
        return c;
    };
    const auto context =
        std::make_shared<core::DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{}, 0, 0);
    // The context itself accepts an unknown start rule and marks it with a negative index; the
    // derivation is what throws.
    ASSERT_LT(context->initialShape->ruleIndex, 0);
    util::ThreadedExecutor executor(1);
    try {
        core::generateShapeTree(executor, context, false, false);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_UNKNOWN_RULE);
    }
    EXPECT_EQ(gCommandsMade.load(), 0u);
}

TEST(GenerateShapeTreeTest, NotClearExecutorIsLoggedOnce) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    util::ThreadedExecutor executor(2);
    // Finished commands left in the output queue, as after a generation that failed: quota
    // 3 / 2 + 1 = 2, so worker 0 gets two commands held at a gate and worker 1 one, which
    // execute returns; the two others finish afterwards and nobody collects them.
    struct Held : util::ThreadedExecutor::Command {
        explicit Held(std::atomic<bool>& g) : gate(g) {}
        bool execute() override {
            // Only a command run with the cache c1 gets through at once; one that is given c0
            // spins until the gate opens, which fixes the command that comes back first.
            while (threadCache != first && !gate)
                std::this_thread::yield();
            return true;
        }
        std::atomic<bool>& gate;
        util::ThreadedExecutor::ThreadCache* first = nullptr;
    };
    std::atomic<bool> gate{false};
    srb::ProcRunCache c0, c1;
    std::vector<util::ThreadedExecutor::ThreadCache*> caches{&c0, &c1};
    std::vector<util::ThreadedExecutor::Command*> batch;
    for (int i = 0; i < 3; ++i) {
        auto* held = new Held(gate);
        held->first = &c1;
        batch.push_back(held);
    }
    executor.execute(batch, caches);
    ASSERT_EQ(batch.size(), 1u);
    delete batch[0];
    gate = true;
    // Worker 0 must be done before the derivation starts, or it could meet commands still running
    // instead of finished ones left in the queue.
    while (executor.getPendingCount(0) != 0)
        std::this_thread::yield();
    gnrtest::ScopedLogRecorder log;
    core::generateShapeTree(executor, l.context, false, false);
    core::generateShapeTree(executor, l.context, false, false);
    const auto errors = log.lines(gnr::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"ThreadExecutor was not in a clear state! Check for previous errors!");
}

TEST(GenerateShapeTreeTest, GeometryBoundingBox) {
    constexpr float big = std::numeric_limits<float>::max();
    const util::GeometryPtr empty(new util::Geometry("empty", std::vector<std::unique_ptr<util::Mesh>>{}));
    // The minimum x, y, z come first, then the maximum. With no vertices the box stays inside out,
    // so that the first point merged into it would replace all six values.
    EXPECT_EQ(core::getGeometryBoundingBox(*empty, util::Matrixf::identity()),
              (std::array<float, 6>{big, big, big, -big, -big, -big}));
    EXPECT_EQ(big, 3.4028235e38f);

    const util::GeometryPtr lot = squareLot();
    util::Matrixf m = util::Matrixf::identity();
    util::Matrixf::translateXYZ(m, 1.0f, 2.0f, 3.0f);
    // The lot spans 0 to 10 in x and z at y = 0. Moved by (1, 2, 3) it spans 1 to 11, 2 to 2 and 3
    // to 13.
    EXPECT_EQ(core::getGeometryBoundingBox(*lot, m), (std::array<float, 6>{1, 2, 3, 11, 2, 13}));

    core::Shape shape;
    shape.setGeometry(squareLot());
    shape.fitScopeToGeometry();
    shape.pivotPosition = {100, 0, 0};
    const auto box = core::getGeometryBoundingBox(*shape.geometry, core::getGeometryToWorldTrafo(shape));
    EXPECT_EQ(box, (std::array<float, 6>{100, 0, 0, 110, 0, 10}));
}

TEST(GenerateShapeTreeTest, NestingBoundOnAWorker) {
    srbasm::RuleFile rf;
    auto& seq = rf.function("seq", {}, {VT::Float});
    // print is bound to reenter below, so this one call closes the loop between native code and
    // bytecode.
    seq.code().pushFloat(0).builtin("print", "(D)D").ret();
    auto& a = rf.rule("A");
    a.code().pushFloat(0).builtin("print", "(D)D").pop().ret();
    auto& lot = rf.startRule("Lot").code();
    for (int i = 0; i < 4; ++i)
        lot.successor(a);
    lot.ret();
    // Even with -1 given here the run is expected to stop, at the 1024 of the message checked
    // below.
    const MapPtr map = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxFuncCallDepth", -1); });
    const Loaded l = load(rf, map.get());
    gSequence = rf.entryIndex(seq);
    gMainThread = std::this_thread::get_id();
    gRunsOffMain = 0;
    gnrtest::ScopedBuiltinHandler<srb::builtinId("print", "(D)D")> handler(&reenter);
    gnrtest::ScopedLogRecorder log;
    util::ThreadedExecutor executor(2);
    const auto tree = core::generateShapeTree(executor, l.context, false, false);
    // Without this the test could pass with all shapes derived on the main thread, and say nothing
    // about a worker.
    EXPECT_GT(gRunsOffMain.load(), 0);
    ASSERT_EQ(tree->root->children.size(), 4u);
    for (const core::Shape* child : tree->root->children) {
        EXPECT_EQ(child->treeState, 2);
        const auto& errors = gentest::recordOf(*tree, child).srlErrors;
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back()->message, L"Generation failed: 'SPU: max function call depth of 1024 reached! "
                                          L"Aborting.'. Adding shape to leaves. Error code: -1.");
    }
}

TEST(GenerateShapeTreeTest, WorkerCountDoesNotChangeTheTree) {
    {
        // Scripted: branching from each shape's seed, with records.
        srbasm::RuleFile rf;
        addLot(rf);
        const Loaded l = load(rf);
        gentest::ScopedScript script([](srb::Processor& p, const core::Shape& s) {
            // 0 to 3 successors by seed, none from depth 5 on, so the tree is finite. Seed 6 gives
            // 2 and the print record, seed 7 gives 3 and the error record.
            const std::int32_t n = s.depth < 5 ? static_cast<std::int32_t>(s.random.seed % 4) : 0;
            for (std::int32_t i = 0; i < n; ++i)
                gentest::addSuccessor(p, s.ruleIndex, i);
            const auto key = std::make_shared<const std::wstring>(L"seed");
            p.out().record.floatReports.emplace_back(key, static_cast<double>(s.random.seed));
            if (n == 2)
                p.out().record.print = L"two";
            if (n == 3)
                p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(1, s.ruleIndex, 0, L"three"));
        });
        util::ThreadedExecutor none(0), eight(8);
        const std::wstring one = gentest::describe(*core::generateShapeTree(none, l.context, false, false));
        const std::wstring other = gentest::describe(*core::generateShapeTree(eight, l.context, false, false));
        // Keeps the comparison from passing on a tree too small to show a difference.
        EXPECT_GT(std::count(one.begin(), one.end(), L'\n'), 20);
        EXPECT_EQ(one, other);
    }
    {
        // A real rule reporting random numbers.
        RecursiveRules rules(4);
        const Loaded l = load(rules.rf);
        gnrtest::ScopedBuiltinHandler<srb::builtinId("rand", "()D")> rand(&shapeRandom);
        util::ThreadedExecutor none(0), eight(8);
        const auto tree = core::generateShapeTree(none, l.context, false, false);
        // 205 in all. An A(0) makes no successor and gets a leaf instead, so the 81 counts twice.
        EXPECT_EQ(tree->shapesById.size(), 1u + 1 + 1 + 3 + 9 + 27 + 81 + 81); // entry 0, Lot, A(4) .. A(0), leaves
        // Each A shape reports one random number and Lot none: 1 + 3 + 9 + 27 + 81 = 121.
        EXPECT_EQ(gentest::idsWith(*tree, &core::ShapeRecord::floatReports).size(), 121u);
        const std::wstring one = gentest::describe(*tree);
        EXPECT_EQ(one, gentest::describe(*core::generateShapeTree(eight, l.context, false, false)));
    }
}

TEST(GenerateShapeTreeTest, ReadAttributesAndAccessLocationsReachTheTree) {
    srbasm::RuleFile rf;
    rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
    auto& next = rf.rule("Next");
    next.code().ret();
    {
        auto& c = rf.startRule("Lot").code();
        c.readAttr("h", {VT::Float}).pop();
        c.setAttr("h", {VT::Float}, [](srbasm::Code& k) { k.pushFloat(2); });
        c.successor(next).ret();
    }
    const MapPtr attributes = buildMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"Default$h", 1); });
    const Loaded l = load(rf, attributes.get());
    util::ThreadedExecutor none(0);
    const auto tree = core::generateShapeTree(none, l.context, true, true);
    EXPECT_FALSE(tree->readAttributes.empty());
    // Lot's run read and set h and made one successor; Next recorded nothing.
    const std::set<std::int32_t> tracked = gentest::idsWith(*tree, &core::ShapeRecord::accessRecord);
    ASSERT_EQ(tracked.size(), 1u);
    const core::SRData& data = *tree->record(*tracked.begin())->accessRecord;
    ASSERT_FALSE(data.nodes.empty());
    ASSERT_EQ(data.nodes[0].readNames.size(), 1u);
    EXPECT_EQ(*data.nodes[0].readNames[0], L"Default$h");
    EXPECT_EQ(data.successorPaths.size(), 1u);

    // The same context with both flags off: tracking belongs to the call, so nothing of the
    // tracked derivation may show up here.
    const auto untracked = core::generateShapeTree(none, l.context, false, false);
    EXPECT_TRUE(gentest::idsWith(*untracked, &core::ShapeRecord::accessRecord).empty());
    EXPECT_TRUE(untracked->readAttributes.empty());
}

// A work set serves derivation after derivation: whatever the one before left (a failed run, a
// derivation stopped by its depth limit, tracked reads and access locations, other rules), the
// next tree is the one a fresh work set derives.
TEST(GenerateShapeTreeTest, AReusedWorkSetDerivesAsAFreshOne) {
    gnrtest::ScopedBuiltinHandler<srb::builtinId("rand", "()D")> rand(&shapeRandom);
    srbasm::RuleFile failing;
    // 0 / 0 gives NaN; the map below turns on floatCheck, and the run is expected to fail.
    failing.startRule("Lot").code().pushFloat(0).pushFloat(0).div().builtin("sqrt", "(D)D").pop().ret();
    const MapPtr checked = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/floatCheck", 1); });
    RecursiveRules deep(6);
    const MapPtr shallow = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxDerivationDepth", 3); });
    const MapPtr given = buildMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"Default$h", 1); });
    srbasm::RuleFile tracked;
    tracked.attr("h", {VT::Float}).code().pushFloat(1).ret();
    {
        auto& next = tracked.rule("Next");
        next.code().ret();
        auto& c = tracked.startRule("Lot").code();
        c.readAttr("h", {VT::Float}).pop();
        c.setAttr("h", {VT::Float}, [](srbasm::Code& k) { k.pushFloat(2); });
        c.successor(next).ret();
    }
    struct Predecessor {
        const char* name;
        Loaded loaded;
        bool track;
        std::wstring left; // in the predecessor's tree
    };
    const std::vector<Predecessor> predecessors{
        {"a failed run", load(failing, checked.get()), false, L"Generation failed"},
        {"the depth limit", load(deep.rf, shallow.get()), false, L"Maximum derivation depth reached (3)"},
        {"tracked reads and access locations", load(tracked, given.get()), true, L""},
    };
    RecursiveRules rules(3);
    const Loaded follower = load(rules.rf);
    for (const std::size_t workers : {std::size_t{0}, std::size_t{4}}) {
        util::ThreadedExecutor executor(workers);
        // The overload without a work set gives the reference tree for this worker count.
        const std::wstring fresh =
            gentest::describe(*core::generateShapeTree(executor, follower.context, false, false));
        // Sized for the same worker count as the executor and kept across the loop below, so
        // leftovers can add up: the last follower runs after five earlier derivations.
        core::DerivationWorkSet work(workers);
        for (const Predecessor& p : predecessors) {
            SCOPED_TRACE(testing::Message() << p.name << ", " << workers << " workers");
            const auto before = core::generateShapeTree(executor, work, p.loaded.context, p.track, p.track);
            // Checks that the failed run and the depth limit really happened; otherwise an equal
            // tree afterwards would prove nothing about reuse.
            EXPECT_NE(gentest::describe(*before).find(p.left), std::wstring::npos);
            EXPECT_EQ(before->readAttributes.empty(), !p.track);
            const auto after = core::generateShapeTree(executor, work, follower.context, false, false);
            EXPECT_EQ(gentest::describe(*after), fresh);
            EXPECT_TRUE(after->readAttributes.empty());
        }
    }
}
