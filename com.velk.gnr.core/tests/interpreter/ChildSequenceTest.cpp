/*
 * Assembles small rule programs in memory, runs them on an srb::Processor and checks what child
 * shapes see while their own sequences run. A test stores a mesh factory in gMeshes, builds
 * ChildRules, loads them and runs one start rule. The rule's comp call reaches makeChildren and
 * its extrude calls reach probe, since the fixture installs both as handlers. Results come back as
 * named numbers in the run's float reports and as stack snapshots in gProbes. The handlers take no
 * test state as arguments, so gMeshes and gSlotCount must be set before the run starts.
 */
#include "../operations/ChildMeshes.h"
#include "InterpreterTestSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "localedits/SRTracker.h"
#include "operations/OperationSupport.h"
#include "shape/ShapeRandom.h"
#include "shape/SplitNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace interptest;
using srb::builtinId;
using srbasm::VT;

// Child shapes made by an operation run their sequences on the processor: each case of the
// operation's split root makes its children from the meshes the test hands out, as a component
// split does (repeat set: one child per mesh of the per-face list; clear: one child of the
// filled slots), and the sequences read the child through the scope$ and split$ getters.
namespace {

using MeshList = std::vector<std::unique_ptr<util::Mesh>>;
using SlotMeshes = std::vector<std::pair<std::uint32_t, std::unique_ptr<util::Mesh>>>;

// Called once per case of the split root, and its meshes are moved out, so it must build new ones
// on each call. It must be set before a rule that calls comp runs, because calling an empty
// std::function throws.
std::function<SlotMeshes()> gMeshes;
// Number of slots passed along with each mesh. A test that fills a slot above 0 raises it before
// the run, as with slot 1 of 3; SetUp puts it back to 1.
std::uint32_t gSlotCount = 1;

void makeChildren(srb::Processor& p, srb::sel::Selector<"CompSelector">, const std::shared_ptr<GC::SplitNode>& root) {
    // The cast is to a reference, so a root of another type throws std::bad_cast here instead of
    // giving a null pointer.
    for (const auto& c : dynamic_cast<const GC::SplitNodeParent&>(*root).children) {
        MeshList list;
        for (auto& [slot, mesh] : gMeshes())
            core::ops::addMeshToChildList(list, std::move(mesh), slot, gSlotCount, !c->repeat);
        // Each child takes ownership of a whole list, so every mesh is moved into a one-element
        // list of its own. Children are made in list order, which is the order the tests expect in
        // their reports.
        if (c->repeat) {
            for (auto& mesh : list) {
                MeshList one;
                one.push_back(std::move(mesh));
                core::ops::addChildWithGeometry(p, c->opSeq, std::move(one), "Child");
            }
            continue;
        }
        // Null entries go first, so the child carries just the meshes that exist. When none are
        // left no child is made and the case's sequence does not run.
        std::erase(list, nullptr);
        if (!list.empty())
            core::ops::addChildWithGeometry(p, c->opSeq, std::move(list), "Child");
    }
}

// What a probe saw of the stack: its depth, the previous shape (the entry below the top, or the
// run shape at depth 1), the top's geometry and the tracker's node.
struct Probe {
    double tag = 0;
    std::size_t depth = 0;
    const core::Shape* previous = nullptr;
    // Copied when the probe runs, because shapes change afterwards: between probes 2 and 3 of Lot
    // the top moves to x 100 while the entry below it stays.
    util::Vector3f previousTranslation, topTranslation;
    std::vector<std::size_t> faces; // per mesh of the top's geometry
    std::vector<std::vector<std::uint32_t>> holes;
    // Stays null when the processor has no tracker. Tests follow this pointer after the run, while
    // the processor is still in scope.
    const core::SRTracker::Node* node = nullptr;
};
std::vector<Probe> gProbes;

void probe(srb::Processor& p, double tag) {
    Probe seen;
    seen.tag = tag;
    seen.depth = p.shapeStack.size();
    // The depth test guards the index: at depth 1 the unsigned depth - 2 would wrap to a huge
    // value.
    seen.previous = seen.depth >= 2 ? p.shapeStack[seen.depth - 2].get() : p.runShape();
    seen.previousTranslation = seen.previous->scopeTranslation;
    seen.topTranslation = p.topShape()->scopeTranslation;
    for (std::size_t i = 0; i < p.topShape()->geometry->getMeshCount(); ++i) {
        seen.faces.push_back(p.topShape()->geometry->getMesh(i).faces.size());
        seen.holes.push_back(p.topShape()->geometry->getMesh(i).holes);
    }
    if (p.tracker() != nullptr)
        seen.node = p.tracker()->current;
    gProbes.push_back(std::move(seen));
}

// Emits code that reports a getter's value under key. The key is pushed first because the getter
// takes no arguments and leaves its number on top, which gives the (S,D) order that report
// expects. With rand as getter, the report itself uses up a draw.
srbasm::Code& report(srbasm::Code& c, const char16_t* key, const char* getter) {
    return c.pushString(key).builtin(getter, "()D").builtin("report", "(S,D)V");
}

// Emits an extrude call whose argument is the tag. With the fixture's handler in place it records
// a Probe and leaves the geometry alone.
srbasm::Code& probeCall(srbasm::Code& c, double tag) {
    return c.pushFloat(tag).builtin("extrude", "(D)V");
}

// Start rules Lot and Fail. Lot: probe 1, its seed, the children of one case, probe 4, a draw.
// Its sequence reports the child's scope, split index and total, seed and a draw, probes (2),
// moves its own scope and probes again (3). Fail's sequence reports once, then takes sqrt(0/0).
struct ChildRules {
    srbasm::RuleFile rf;
    // The repeat flag goes into the split case of all three rules and so picks the branch taken in
    // makeChildren. Each sequence is created before the splitCase call that refers to it.
    ChildRules(bool repeat) {
        auto& lot = rf.startRule("Lot");
        auto& seq = rf.opSeq(lot);
        {
            auto& c = seq.code();
            for (const auto& [key, getter] :
                 std::vector<std::pair<const char16_t*, const char*>>{{u"tx", "scope$tx"},
                                                                      {u"ty", "scope$ty"},
                                                                      {u"tz", "scope$tz"},
                                                                      {u"sx", "scope$sx"},
                                                                      {u"sy", "scope$sy"},
                                                                      {u"sz", "scope$sz"},
                                                                      {u"ry", "scope$ry"},
                                                                      {u"index", "split$index"},
                                                                      {u"total", "split$total"},
                                                                      {u"seed", "seedian"},
                                                                      {u"rand", "rand"}})
                report(c, key, getter);
            probeCall(c, 2);
            // Makes the child differ from the copy of its start state below it on the stack, so
            // that probe 3 can tell the two apart.
            c.pushString(u"scope.tx").pushFloat(100).builtin("set", "(S,D)V");
            probeCall(c, 3);
            c.ret();
        }
        {
            auto& c = lot.code();
            probeCall(c, 1);
            report(c, u"parentSeed", "seedian");
            // Leaves the selector and then the split root on the stack, the argument order of
            // comp. The root has one case, so makeChildren goes round its outer loop once.
            c.selector("CompSelector", "f").splitRoot().splitCase("Comp", "side", 0.0, repeat, seq);
            c.builtin("comp", "(CompSelector,SN)V");
            // Placed after comp, so this probe and the draw that follows show the parent's stack,
            // tracker node and random state once its children are done.
            probeCall(c, 4);
            report(c, u"parentRand", "rand");
            c.ret();
        }
        auto& fail = rf.startRule("Fail");
        auto& failing = rf.opSeq(fail);
        failing.code().pushString(u"before").pushFloat(1).builtin("report", "(S,D)V");
        // 0/0 gives NaN, and with floatCheck set to 1 the run ends in an error at this point. The
        // report before it proves that the sequence had started.
        failing.code().pushFloat(0).pushFloat(0).div().builtin("sqrt", "(D)D").pop().ret();
        {
            auto& c = fail.code();
            probeCall(c, 1);
            c.selector("CompSelector", "f").splitRoot().splitCase("Comp", "side", 0.0, repeat, failing);
            c.builtin("comp", "(CompSelector,SN)V");
            probeCall(c, 4);
            c.ret();
        }
        // Centre: moves its scope, centres it on x and reports; its sequence does the same.
        auto& centre = rf.startRule("Centre");
        auto& centred = rf.opSeq(centre);
        // Shared by the rule and its sequence. Moving to 100 first means that the reported value
        // comes from center and not from a scope that was already in place.
        auto centreOnX = [](srbasm::Code& c, const char16_t* key) {
            c.pushString(u"scope.tx").pushFloat(100).builtin("set", "(S,D)V");
            c.selector("AxesSelector", "x").builtin("center", "(AxesSelector)V");
            report(c, key, "scope$tx");
        };
        centreOnX(centred.code(), u"childTx");
        centred.code().ret();
        {
            auto& c = centre.code();
            centreOnX(c, u"lotTx");
            c.selector("CompSelector", "f").splitRoot().splitCase("Comp", "side", 0.0, repeat, centred);
            c.builtin("comp", "(CompSelector,SN)V").ret();
        }
    }
};

// Collects the values reported under key in report order, so with several children entry i belongs
// to child i. The key is compared by content, and the result is empty if nothing was reported
// under it.
std::vector<double> reported(const srb::RunOutput& run, const std::wstring& key) {
    std::vector<double> out;
    for (const auto& [k, v] : run.record.floatReports)
        if (*k == key)
            out.push_back(v);
    return out;
}

class ChildSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gProbes.clear();
        gSlotCount = 1;
    }
    void TearDown() override { gMeshes = nullptr; }

    // Runs the start rule named without its Default$ prefix and keeps the result in out. Clearing
    // the probes here lets a test run twice and still index gProbes from 0.
    void run(srb::Processor& p, const Loaded& l, const char* rule) {
        gProbes.clear();
        out = p.run(l.shape(), l.method(std::string("Default$") + rule, "()V"), nullptr, 1);
    }

    srb::RunOutput out;

    // As fixture members, both handlers are in place before the test body starts and are released
    // when the fixture is destroyed.
    gnrtest::ScopedBuiltinHandler<builtinId("comp", "(CompSelector,SN)V")> comp{&makeChildren};
    gnrtest::ScopedBuiltinHandler<builtinId("extrude", "(D)V")> probes{&probe};
    gnrtest::ScopedLogRecorder log;
};

// One step of a linear congruential generator with ShapeRandom's constants, worked out here so
// that the tests can predict states without asking the processor.
std::uint32_t step(std::uint32_t s) {
    return (core::ShapeRandom::MULTIPLIER * s + core::ShapeRandom::INCREMENT) % core::ShapeRandom::MODULUS;
}
// Takes the parent's state after its step for this child; passing the state from before the step
// gives a different seed.
std::uint32_t childSeed(std::uint32_t advancedParentState) {
    return (advancedParentState + core::ShapeRandom::CHILD_SEED_OFFSET) % core::ShapeRandom::MODULUS;
}
// Maps 0 to 0 and MODULUS - 1 to 1. Both operands are floats and the quotient is widened
// afterwards; the tests compare draws with EXPECT_EQ, so a division in double could differ in the
// last digits.
double uniform(std::uint32_t state) {
    return static_cast<float>(state) / static_cast<float>(core::ShapeRandom::MODULUS - 1);
}

TEST_F(ChildSequenceTest, ChildScopeStartsAtTheMeshesMinimumAlongTheRotatedParentsAxes) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::box({2, 0, 3}, {4, 1, 7}));
        return m;
    };
    ChildRules rules(false);
    const Loaded l = load(rules.rf);
    l.shape()->scopeTranslation = util::Vector3f{1, 2, 3};
    l.shape()->scopeRotation = util::Vector3f{0, 90, 0};
    // The one child of a clear case is expected to report the parent's split index and total
    // unchanged, so both get recognisable values.
    l.shape()->splitIndex = 5;
    l.shape()->splitTotal = 7;
    srb::Processor p(l.context, false, false);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    // (2, 0, 3) turned 90 degrees about y is (3, 0, -2), from the parent's origin (1, 2, 3).
    const std::pair<const wchar_t*, double> expected[] = {{L"tx", 4},  {L"ty", 2},    {L"tz", 1},
                                                          {L"sx", 2},  {L"sy", 1},    {L"sz", 4},
                                                          {L"ry", 90}, {L"index", 5}, {L"total", 7}};
    for (const auto& [key, value] : expected) {
        const auto values = reported(out, key);
        // One value per key also proves that exactly one child ran its sequence.
        ASSERT_EQ(values.size(), 1u) << key;
        EXPECT_NEAR(values[0], value, 1e-5) << key;
    }
    EXPECT_TRUE(p.shapeStack.empty()); // the run's entry is its result
    EXPECT_NE(out.result, nullptr);
}

TEST_F(ChildSequenceTest, OnlyTheFilledSlotMakesOneChild) {
    gSlotCount = 3;
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(1, childtest::squares({{0, 0, 1}}));
        m.emplace_back(1, childtest::squares({{3, 2, 1}}));
        return m;
    };
    ChildRules rules(false);
    const Loaded l = load(rules.rf);
    srb::Processor p(l.context, false, false);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    // The scope spans both squares: x runs from 0 to 3 + 1 = 4 and z from 0 to 2 + 1 = 3.
    EXPECT_EQ(reported(out, L"sx"), (std::vector<double>{4}));
    EXPECT_EQ(reported(out, L"sz"), (std::vector<double>{3}));
    // Four probes mean one child: one before comp, two in the sequence and one after.
    ASSERT_EQ(gProbes.size(), 4u);
    EXPECT_EQ(gProbes[1].tag, 2);
    EXPECT_EQ(gProbes[1].faces, (std::vector<std::size_t>{2})); // both meshes of slot 1 merged
}

TEST_F(ChildSequenceTest, RepeatMakesOneChildPerOuterFaceWithItsHole) {
    gMeshes = [] {
        SlotMeshes m;
        // Five faces, of which face 4 is a hole in face 0: the unit square at (1, 1) lies inside
        // the square of side 3. That leaves four outer faces and so four children.
        m.emplace_back(0, childtest::squares({{0, 0, 3}, {4, 0, 1}, {6, 0, 1}, {8, 0, 1}, {1, 1, 1}},
                                             {0, 4, util::HOLE_GROUP_END}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    srb::Processor p(l.context, false, false);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    EXPECT_EQ(reported(out, L"tx"), (std::vector<double>{0, 4, 6, 8}));
    EXPECT_EQ(reported(out, L"sx"), (std::vector<double>{3, 1, 1, 1}));
    std::vector<std::vector<std::uint32_t>> holes;
    for (const Probe& seen : gProbes)
        if (seen.tag == 2) {
            ASSERT_EQ(seen.holes.size(), 1u);
            holes.push_back(seen.holes[0]);
        }
    // The first child's mesh holds just the outer face and its hole, so hole index 4 of the source
    // becomes 1. The other three have no holes.
    EXPECT_EQ(holes, (std::vector<std::vector<std::uint32_t>>{{0, 1, util::HOLE_GROUP_END}, {}, {}, {}}));
}

TEST_F(ChildSequenceTest, ParentStepsOncePerChildAndTheChildOnceBeforeItsSequence) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::squares({{0, 0, 1}, {2, 0, 1}}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    srb::Processor p(l.context, false, false);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    const auto parentSeed = reported(out, L"parentSeed");
    ASSERT_EQ(parentSeed.size(), 1u);
    std::uint32_t parent = static_cast<std::uint32_t>(parentSeed[0]);
    std::vector<double> seeds, draws;
    // Replays the expected order: the parent steps, the child's seed comes from that new state,
    // the child steps once before its sequence, and its rand takes the second step. Hence
    // step(step(seed)) for the draw.
    for (int child = 0; child < 2; ++child) {
        parent = step(parent);
        const std::uint32_t seed = childSeed(parent);
        seeds.push_back(seed);
        draws.push_back(uniform(step(step(seed))));
    }
    EXPECT_EQ(reported(out, L"seed"), seeds);
    EXPECT_EQ(reported(out, L"rand"), draws);
    // The parent has stepped twice for its two children, so its own draw uses the third state
    // after parentSeed.
    EXPECT_EQ(reported(out, L"parentRand"), (std::vector<double>{uniform(step(parent))}));
}

TEST_F(ChildSequenceTest, PreviousShapeIsTheRunShapeAtDepthOneAndTheChildsStartInItsSequence) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::squares({{2, 0, 1}}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    // With the parent at the origin and unrotated, the child's translation equals its mesh
    // minimum, (2, 0, 0).
    l.shape()->scopeTranslation = util::Vector3f{0, 0, 0};
    l.shape()->scopeRotation = util::Vector3f{0, 0, 0};
    srb::Processor p(l.context, false, true);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    ASSERT_EQ(gProbes.size(), 4u);
    const Probe &before = gProbes[0], &start = gProbes[1], &moved = gProbes[2], &after = gProbes[3];
    EXPECT_EQ(before.depth, 1u);
    // Compares addresses: at depth 1 the previous shape is the caller's own object, not the copy
    // on the stack.
    EXPECT_EQ(before.previous, l.shape());
    // In the sequence: run copy, the child's start copy, the child.
    EXPECT_EQ(start.depth, 3u);
    EXPECT_EQ(start.previousTranslation, (util::Vector3f{2, 0, 0}));
    EXPECT_EQ(start.topTranslation, (util::Vector3f{2, 0, 0}));
    EXPECT_EQ(moved.previousTranslation, (util::Vector3f{2, 0, 0}));
    EXPECT_EQ(moved.topTranslation, (util::Vector3f{100, 0, 0}));
    EXPECT_EQ(after.depth, 1u);
    EXPECT_EQ(after.topTranslation, (util::Vector3f{0, 0, 0}));
    // The sequence ran in a node of kind 0 opened below the rule's and closed after it.
    ASSERT_NE(start.node, nullptr);
    EXPECT_EQ(start.node->kind, core::SRTracker::STEP);
    EXPECT_EQ(start.node->parent, before.node);
    EXPECT_EQ(start.node->closed, 1u);
}

// A sequence that leaves tracker nodes open (set opens one with a step inside) still ends with
// its child's node: the next child's node is its sibling, and the parent goes on at its own node.
TEST_F(ChildSequenceTest, EachChildsNodeIsASiblingAfterASequenceThatSetsAnAttribute) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::squares({{2, 0, 1}, {4, 0, 1}}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    srb::Processor p(l.context, false, true);
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    ASSERT_EQ(gProbes.size(), 6u);
    // Each child adds two probes, so the order is 0 before comp, 1 and 2 for the first child, 3
    // and 4 for the second, and 5 after comp.
    const Probe &before = gProbes[0], &first = gProbes[1], &second = gProbes[3], &after = gProbes[5];
    ASSERT_NE(before.node, nullptr);
    EXPECT_NE(gProbes[2].node, first.node); // set moved the first child's sequence on
    EXPECT_EQ(first.node->parent, before.node);
    EXPECT_EQ(second.node->parent, before.node);
    EXPECT_NE(second.node, first.node);
    EXPECT_EQ(after.node, before.node);
}

// center compares with the previous shape: the run shape at depth 1, the child's start state in
// its sequence (not the parent, whose scope is ten times larger).
TEST_F(ChildSequenceTest, CenterAtDepthOneAndInsideTheSequence) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::squares({{2, 0, 1}}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    l.shape()->scopeTranslation = util::Vector3f{0, 0, 0};
    l.shape()->scopeRotation = util::Vector3f{0, 0, 0};
    l.shape()->scopeSize = util::Vector3f{10, 1, 10};
    srb::Processor p(l.context, false, false);
    run(p, l, "Centre");
    ASSERT_EQ(out.error, 0) << errorText(out);
    // The parent is as wide as the run shape, so centring takes it from 100 back to 0. The child's
    // start at x 2 depends on this.
    EXPECT_EQ(reported(out, L"lotTx"), (std::vector<double>{0}));
    // The child is as wide as its start state, so it returns to 2. Centring its width of 1 in the
    // parent's 10 would give (10 - 1) / 2 = 4.5.
    EXPECT_EQ(reported(out, L"childTx"), (std::vector<double>{2}));
}

TEST_F(ChildSequenceTest, ASequenceThatThrowsEndsTheRunAndTheNextRunIsClean) {
    gMeshes = [] {
        SlotMeshes m;
        m.emplace_back(0, childtest::squares({{2, 0, 1}, {4, 0, 1}}));
        return m;
    };
    ChildRules rules(true);
    const Loaded l = load(rules.rf);
    l.shape()->scopeTranslation = util::Vector3f{0, 0, 0};
    l.shape()->scopeRotation = util::Vector3f{0, 0, 0};
    srb::Processor p(l.context, false, true);
    // Set on the processor before the run so that the NaN becomes an error; it stays on for the
    // second run below.
    p.floatCheck = 1;
    run(p, l, "Fail");
    EXPECT_EQ(out.error, -1);
    EXPECT_EQ(errorText(out), L"NaN check!");
    // The first child reported once; the run ended there, with the run's own entry left.
    EXPECT_EQ(reported(out, L"before"), (std::vector<double>{1}));
    // Just the probe before comp ran: the error skipped the second child and the rule's closing
    // probe.
    ASSERT_EQ(gProbes.size(), 1u);
    EXPECT_EQ(p.shapeStack.size(), 1u);
    EXPECT_EQ(p.tracker()->current, gProbes[0].node);

    // Uses the same processor and loaded rules, with the failed run's entry still on the stack.
    run(p, l, "Lot");
    ASSERT_EQ(out.error, 0) << errorText(out);
    EXPECT_EQ(reported(out, L"tx"), (std::vector<double>{2, 4}));
    EXPECT_TRUE(reported(out, L"before").empty());
    ASSERT_EQ(gProbes.size(), 6u);
    // A leftover entry from the failed run would make this depth 2.
    EXPECT_EQ(gProbes.back().depth, 1u);
    EXPECT_TRUE(p.shapeStack.empty());
    EXPECT_NE(out.result, nullptr);
}

} // namespace
