/*
 * Runs shape derivation with scripted rule bodies and checks the resulting tree, the records
 * attached to its shapes, and what happens on failure. Rules builds and loads a small rule file, a
 * ScopedScript stands in for the rule bodies while it is in scope, and derive runs one generation
 * and finalizes the tree that the tests then inspect. Scripts may run on worker threads, so state
 * they share with a test is locked, atomic or only read. One test breaks a run on purpose and then
 * reuses its executor, and the last drives the second pass through a fake occluder switch.
 */
#include "GenerateTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace interptest;
using srbasm::VT;

namespace {

// Cuts each wide character down to one char, so it suits ASCII text only. It is used just to print
// a log line when an expectation fails.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// A rule file with the start rule Lot and the rules A and B (whose bodies scripts replace).
struct Rules {
    // a and b point into rf, so a copied Rules would still refer to the rule file of the original.
    Rules() {
        addLot(rf);
        a = &rf.rule("A");
        a->code().ret();
        b = &rf.rule("B");
        b->code().ret();
    }
    Loaded load(const gnr::AttributeMap* attributes = nullptr) { return interptest::load(rf, attributes); }
    // The index is looked up in rf on each call. Scripts compare it with Shape::ruleIndex and pass
    // it to addSuccessor.
    std::int32_t A() const { return rf.entryIndex(*a); }
    std::int32_t B() const { return rf.entryIndex(*b); }

    srbasm::RuleFile rf;
    srbasm::Method* a = nullptr;
    srbasm::Method* b = nullptr;
};

struct Result {
    std::unique_ptr<core::ShapeTree> tree;
    bool complete = false;
};

// With 0 workers the commands run on the calling thread. The executor is declared before the work
// set and so is destroyed after it, and its threads have ended by the time derive returns. Callers
// can therefore read what their scripts collected without a lock.
Result derive(const Loaded& l, std::size_t workers) {
    util::ThreadedExecutor executor(workers);
    gentest::WorkSet work(executor, l.context);
    Result r;
    r.tree = std::make_unique<core::ShapeTree>(l.context);
    r.complete = work.generate(*r.tree);
    // A finished generation must leave no command behind in the executor, whether it was complete
    // or stopped at a limit.
    EXPECT_TRUE(executor.isClear());
    // Ids, child lists and leafShapes are checked in their finalized form.
    r.tree->finalize();
    return r;
}

// compIndex carries the last argument of addSuccessor, so the list tells which successors became
// children and in what order.
std::vector<std::int32_t> markers(const std::vector<core::Shape*>& shapes) {
    std::vector<std::int32_t> out;
    for (const core::Shape* s : shapes)
        out.push_back(s->compIndex);
    return out;
}

// Formats each error as level,methodId,pc,message, for example 1,5,7,earlier. A shape without a
// record gives the same empty list as a record without errors.
std::vector<std::wstring> messages(const core::ShapeTree& tree, const core::Shape* shape) {
    std::vector<std::wstring> out;
    const core::ShapeRecord* record = tree.record(shape->id);
    if (record == nullptr)
        return out;
    for (const auto& e : record->srlErrors)
        out.push_back(std::to_wstring(e->level) + L"," + std::to_wstring(e->methodId) + L"," + std::to_wstring(e->pc) +
                      L"," + e->message);
    return out;
}

} // namespace

TEST(DerivationLoopTest, ScriptedRuns) {
    Rules rules;
    const Loaded l = rules.load();
    // The start shape's rule tells the scripts whether they run for the root or for one of its
    // successors.
    const std::int32_t lot = l.shape()->ruleIndex;
    const std::int32_t A = rules.A();
    // The same expectations must hold inline and with three threads, so the tree may not depend on
    // which command finishes first.
    for (const std::size_t workers : {0u, 3u}) {
        SCOPED_TRACE(workers);
        {
            // No successors: the final state is the one child, a leaf.
            gentest::ScopedScript script([](srb::Processor&, const core::Shape&) {});
            const Result r = derive(l, workers);
            EXPECT_TRUE(r.complete);
            EXPECT_EQ(r.tree->getDepth(), 2);
            ASSERT_EQ(r.tree->root->children.size(), 1u);
            const core::Shape* leaf = r.tree->root->children[0];
            // State 2 marks a leaf. A shape that was derived further, like the root here, is left
            // in state 0.
            EXPECT_EQ(leaf->treeState, 2);
            EXPECT_EQ(r.tree->root->treeState, 0);
            EXPECT_EQ(r.tree->leafShapes, std::vector<core::Shape*>{const_cast<core::Shape*>(leaf)});
            EXPECT_TRUE(leaf->children.empty());
        }
        {
            // Three successors, derived first in, first out; a NIL one is counted, then removed.
            std::mutex m;
            // Locked because the script can run on several workers at once.
            std::vector<std::int32_t> order;
            gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
                if (s.ruleIndex == lot) {
                    gentest::addSuccessor(p, A, 0);
                    // Rule index 0 is NIL. Marker 9 must show up neither among the children nor in
                    // the run order.
                    gentest::addSuccessor(p, 0, 9);
                    gentest::addSuccessor(p, A, 1);
                    gentest::addSuccessor(p, A, 2);
                } else {
                    std::lock_guard<std::mutex> lock(m);
                    order.push_back(s.compIndex);
                }
            });
            const Result r = derive(l, workers);
            EXPECT_TRUE(r.complete);
            EXPECT_EQ(markers(r.tree->root->children), (std::vector<std::int32_t>{0, 1, 2}));
            // Level counts keep the NIL successor: one root, four successors, then one leaf under
            // each of the three A shapes.
            EXPECT_EQ(r.tree->levelCounts, (std::vector<std::int32_t>{1, 4, 3}));
            // The vector is indexed by id and slot 0 holds no shape, so the 1 + 3 + 3 = 7
            // remaining shapes give size 8.
            EXPECT_EQ(r.tree->shapesById.size(), 8u);
            for (const core::Shape* child : r.tree->root->children) {
                EXPECT_EQ(child->treeState, 0);
                EXPECT_EQ(child->children.size(), 1u);
            }
            EXPECT_EQ(r.tree->leafShapes.size(), 3u);
            // Only the inline run has a fixed execution order. With workers the scripts may run in
            // another order, while the children above must still come out as 0, 1, 2.
            if (workers == 0) {
                EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2}));
            }
        }
        {
            // A failing run keeps the rule's errors, then the failure record, and is a leaf; an
            // unknown rule is a leaf without a record.
            gnrtest::ScopedLogRecorder log;
            gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
                if (s.ruleIndex == lot) {
                    gentest::addSuccessor(p, A, 0);
                    gentest::addSuccessor(p, A, 1);
                    return;
                }
                // Added before the outcome is set, to show that successors of a failed or unknown
                // run are dropped: both shapes end up childless.
                gentest::addSuccessor(p, A, 5);
                if (s.compIndex == 0) {
                    p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(1, 5, 7, L"earlier"));
                    p.out().error = -1;
                    p.out().errorMessage = L"boom";
                } else {
                    p.out().unknownRule = true;
                }
            });
            const Result r = derive(l, workers);
            EXPECT_TRUE(r.complete);
            ASSERT_EQ(r.tree->root->children.size(), 2u);
            const core::Shape* failed = r.tree->root->children[0];
            const core::Shape* unknown = r.tree->root->children[1];
            EXPECT_EQ(failed->treeState, 2);
            EXPECT_TRUE(failed->children.empty());
            EXPECT_EQ(messages(*r.tree, failed),
                      (std::vector<std::wstring>{L"1,5,7,earlier",
                                                 L"0," + std::to_wstring(A) +
                                                     L",-1,Generation failed: 'boom'. Adding shape to leaves. Error "
                                                     L"code: -1."}));
            EXPECT_EQ(unknown->treeState, 2);
            EXPECT_TRUE(unknown->children.empty());
            EXPECT_TRUE(messages(*r.tree, unknown).empty());
            // The two shapes are the leaves themselves. Unlike a normal run without successors, no
            // extra child is made for them.
            EXPECT_EQ(r.tree->leafShapes.size(), 2u);
            const auto errors = log.lines(gnr::LOG_ERROR);
            // Both lines come from the failing run, so the unknown rule logs no error.
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors[0], L"ShapeTree::generate() : Processor.run() failed.");
            // rfind with position 0 tests only the start of the text, so the rest of the dump is
            // left open.
            EXPECT_EQ(errors[1].rfind(L"SPU Dump:\nProcessor:\n\terror :                      -1\n", 0), 0u)
                << narrow(errors[1]);
            EXPECT_EQ(errors[1].substr(errors[1].size() - 2), L"\n\n");
        }
        {
            // Prints and reports become the shape's records.
            gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
                if (s.ruleIndex != lot)
                    return;
                const auto key = std::make_shared<const std::wstring>(L"k");
                p.out().record.print = L"printed\n";
                p.out().record.boolReports.emplace_back(key, true);
                p.out().record.floatReports.emplace_back(key, 2.5);
                // The same key is reported twice to show that both values are kept in order, not
                // overwritten.
                p.out().record.floatReports.emplace_back(key, 3.5);
                p.out().record.stringReports.emplace_back(key, std::make_shared<const std::wstring>(L"v"));
                p.out().record.srlErrors.push_back(std::make_shared<gnrx::SRLError>(1, 3, 4, L"warned"));
            });
            const Result r = derive(l, workers);
            const core::Shape* root = r.tree->root;
            const core::ShapeRecord& record = gentest::recordOf(*r.tree, root);
            EXPECT_EQ(record.print, L"printed\n");
            EXPECT_EQ(record.floatReports.size(), 2u);
            EXPECT_EQ(record.floatReports[1].second, 3.5);
            // The root has id 1 and also gets a leaf child. The set shows that the reports stay
            // with the shape that ran and are not repeated on the leaf.
            EXPECT_EQ(gentest::idsWith(*r.tree, &core::ShapeRecord::boolReports), std::set<std::int32_t>{1});
            EXPECT_EQ(*record.stringReports[0].second, L"v");
            EXPECT_EQ(messages(*r.tree, root), std::vector<std::wstring>{L"1,3,4,warned"});
            EXPECT_EQ(gentest::idsWith(*r.tree, &core::ShapeRecord::print), std::set<std::int32_t>{1});
        }
    }
}

TEST(DerivationLoopTest, Limits) {
    Rules rules;
    const std::int32_t A = rules.A();
    struct Case {
        const char* name;
        std::int32_t maxDepth, maxWidth; // 0: default
        std::int32_t successors;         // of every shape above the limit
        std::wstring record;
    };
    const std::vector<Case> cases{
        {"default depth", 0, 0, 1, L"0,-1,-1,Maximum derivation depth reached (1024), aborting generate()!"},
        {"width 3", 0, 3, 4, L"0,-1,-1,Maximum derivation width reached (3), aborting derivation!"},
        {"both, width wins", 1, 3, 4, L"0,-1,-1,Maximum derivation width reached (3), aborting derivation!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the loaded rules so that it outlives them, since load gets only a raw
        // pointer. A limit of 0 sets no key, which leaves the default in force.
        const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) {
            if (c.maxDepth != 0)
                b.setInt(L"/srlenv/maxDerivationDepth", c.maxDepth);
            if (c.maxWidth != 0)
                b.setInt(L"/srlenv/maxDerivationWidth", c.maxWidth);
        });
        const Loaded l = rules.load(map.get());
        gentest::ScopedScript script([&](srb::Processor& p, const core::Shape&) {
            // With one successor, i is only ever 0, so the depth case is a plain chain of A
            // shapes. With four, the second is NIL.
            for (std::int32_t i = 0; i < c.successors; ++i)
                gentest::addSuccessor(p, i == 1 ? 0 : A, i);
        });
        const Result r = derive(l, 2);
        EXPECT_FALSE(r.complete);
        // One successor identifies the depth case; the other two stop at the width.
        if (c.successors == 1) {
            // The chain fills depths 0 to 1024, which makes 1025 levels. The shape at depth 1024
            // is created but not derived, so it keeps state 0 and has no children.
            EXPECT_EQ(r.tree->getDepth(), 1025);
            const core::Shape* last = r.tree->shapesById.back().get();
            EXPECT_EQ(last->depth, 1024);
            EXPECT_EQ(last->treeState, 0);
            EXPECT_TRUE(last->children.empty());
            // The limit is recorded on the parent, the last shape that ran, and on no other shape.
            EXPECT_EQ(messages(*r.tree, last->parent), std::vector<std::wstring>{c.record});
            EXPECT_EQ(gentest::idsWith(*r.tree, &core::ShapeRecord::srlErrors).size(), 1u);
        } else {
            // The NIL successor is removed, the other three stay childless in state 0.
            EXPECT_EQ(messages(*r.tree, r.tree->root), std::vector<std::wstring>{c.record});
            EXPECT_EQ(markers(r.tree->root->children), (std::vector<std::int32_t>{0, 2, 3}));
            for (const core::Shape* child : r.tree->root->children) {
                EXPECT_EQ(child->treeState, 0);
                EXPECT_TRUE(child->children.empty());
            }
            // Shapes cut off by the limit do not count as leaves, unlike shapes whose run failed.
            EXPECT_TRUE(r.tree->leafShapes.empty());
        }
    }
}

TEST(DerivationLoopTest, ShapeStackLeftFullRaisesWithNothingInFlight) {
    Rules rules;
    const Loaded l = rules.load();
    const std::int32_t lot = l.shape()->ruleIndex;
    const std::int32_t A = rules.A();
    // Lives outside the block, so it outlasts the script, work set and tree. A command still
    // running when generate throws could then reach destroyed objects, which is why all of them
    // must be back first.
    util::ThreadedExecutor executor(4);
    {
        gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
            if (s.ruleIndex == lot) {
                // Sixty siblings keep the four workers busy, so other commands can be under way
                // when number 17 fails.
                for (int i = 0; i < 60; ++i)
                    gentest::addSuccessor(p, A, i);
            } else if (s.compIndex == 17) {
                gentest::addSuccessor(p, rules.B(), 0);
                // This single push without a matching pop leaves the stack at the 2 elements named
                // in the message.
                p.pushShape(const_cast<core::Shape*>(&s));
            }
        });
        gentest::WorkSet work(executor, l.context);
        core::ShapeTree tree(l.context);
        try {
            work.generate(tree);
            ADD_FAILURE() << "no exception";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "Shape stack not empty after execution of rule 'A', still contains 2 elements!");
        }
        // Every command is back: free, or in the batch that was being merged.
        std::set<const void*> back(work.freeCommands.begin(), work.freeCommands.end());
        back.insert(work.batch.begin(), work.batch.end());
        // The set counts a command once even if it is in both lists, so equal sizes mean that none
        // is missing.
        EXPECT_EQ(back.size(), work.commands.size());
    }
    EXPECT_TRUE(executor.isClear());
    // Created after the failed run, so it records only the new generation, which must succeed on
    // the same executor.
    gnrtest::ScopedLogRecorder log;
    gentest::ScopedScript script([](srb::Processor&, const core::Shape&) {});
    EXPECT_NE(core::generateShapeTree(executor, l.context, false, false), nullptr);
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
}

namespace {

// The occluder switch of the second pass, recording its calls and what the tree held then.
struct FakeOcclusion : core::IntraOcclusionPreparation, core::IntraOcclusionSwitch {
    // Must run before setEntriesEnabled, which reads the tree pointer stored here. It offers every
    // querying id in ascending order, nested ones included, and leaves the reduction to the
    // caller.
    core::IntraOcclusionSwitch* prepare(core::ShapeTree& t, core::DerivationContext&, const std::array<float, 6>& box,
                                        std::vector<core::Shape*>& querying) override {
        tree = &t;
        worldBox = box;
        for (const std::int32_t id : t.intraOcclusionQueryIds)
            querying.push_back(t.getShape(id));
        // A copy of the pointers as they were after the first pass. The second pass replaces some
        // of these occluders, so only the size is used later.
        occludersBefore = t.occluderShapes;
        return this;
    }
    // The labels are read at the moment of the call, so the string shows which occluders the tree
    // held then, as in "3 off: root ".
    void setEntriesEnabled(std::int32_t id, bool enabled) override {
        std::wstring labels;
        for (const core::Shape* o : tree->occluderShapes)
            labels += *tree->occluderLabels.at(o->id) + L" ";
        calls.push_back(std::to_wstring(id) + (enabled ? L" on: " : L" off: ") + labels);
        off = !enabled;
    }
    core::ShapeTree* tree = nullptr;
    std::array<float, 6> worldBox{};
    std::vector<core::Shape*> occludersBefore;
    std::vector<std::wstring> calls;
    // Atomic because scripts read it from worker threads.
    std::atomic<bool> off{false};
};

} // namespace

TEST(DerivationLoopTest, SecondPassRederivesQueryingShapes) {
    Rules rules;
    const Loaded l = rules.load();
    const std::int32_t lot = l.shape()->ruleIndex;
    const std::int32_t A = rules.A(), B = rules.B();
    for (const std::size_t workers : {0u, 2u}) {
        SCOPED_TRACE(workers);
        FakeOcclusion occlusion;
        std::atomic<int> runsOfQ{0}, offDuringQ{0};
        auto label = [](const wchar_t* text) { return std::make_shared<const std::wstring>(text); };
        gentest::ScopedScript script([&](srb::Processor& p, const core::Shape& s) {
            if (s.ruleIndex == lot) {
                gentest::addSuccessor(p, B, 0);
                gentest::addSuccessor(p, A, 1);
                p.out().occluders[label(L"root")].push_back(std::make_unique<core::Shape>(s));
            } else if (s.ruleIndex == A) {
                // The querying shape: its own occluder and a child with one.
                ++runsOfQ;
                // Counts the runs made while the shape's entries are switched off, which should be
                // the second one only.
                if (occlusion.off)
                    ++offDuringQ;
                p.out().intraOcclusionQuery = true;
                p.out().occluders[label(L"q")].push_back(std::make_unique<core::Shape>(s));
                gentest::addSuccessor(p, B, 2);
                p.out().record.print = L"q";
            } else if (s.compIndex == 2) {
                p.out().occluders[label(L"d")].push_back(std::make_unique<core::Shape>(s));
                p.out().intraOcclusionQuery = true; // below the querying shape: reduced away
            }
        });
        // The temporary executor lives until the end of this statement, so its threads have ended
        // before the checks below read the counters and the fake.
        const std::unique_ptr<core::ShapeTree> tree = core::generateShapeTree(
            *std::make_unique<util::ThreadedExecutor>(workers), l.context, false, false, &occlusion);
        EXPECT_EQ(runsOfQ.load(), 2);
        EXPECT_EQ(offDuringQ.load(), 1);
        ASSERT_EQ(occlusion.occludersBefore.size(), 3u);
        // One off and one on call, both for id 3. The query of its descendant causes no calls of
        // its own.
        ASSERT_EQ(occlusion.calls.size(), 2u);
        // When switched off, the querying shape's own occluder and its descendant's are gone.
        EXPECT_EQ(occlusion.calls[0], L"3 off: root ");
        EXPECT_EQ(occlusion.calls[1].substr(0, 6), L"3 on: ");
        // Finalized: root 1, B 2, A 3, A's new child 4 and its leaf; the occluders last.
        const core::Shape* q = tree->shapesById[3].get();
        EXPECT_EQ(q->ruleIndex, A);
        ASSERT_EQ(q->children.size(), 1u);
        // Ids run level by level: the leaf under B takes 4, so the new child of the querying shape
        // gets 5 and its leaf 6.
        EXPECT_EQ(q->children[0]->id, 5);
        // The script printed in both runs, yet the text is q and not qq: the second run replaces
        // the first record.
        EXPECT_EQ(gentest::recordOf(*tree, q).print, L"q");
        EXPECT_EQ(tree->occluderShapes.size(), 3u);
        std::vector<std::wstring> labels;
        std::vector<std::int32_t> parents;
        for (const core::Shape* o : tree->occluderShapes) {
            labels.push_back(*tree->occluderLabels.at(o->id));
            parents.push_back(o->parent->id);
        }
        // The occluders made again in the second pass are back in the order root, q, d, each under
        // the shape that emitted it.
        EXPECT_EQ(labels, (std::vector<std::wstring>{L"root", L"q", L"d"}));
        EXPECT_EQ(parents, (std::vector<std::int32_t>{1, 3, 5}));
        // Slot 0, six shapes and three occluders. Anything left over from the first pass would
        // make this larger.
        EXPECT_EQ(tree->shapesById.size(), 1u + 6u + 3u);
        EXPECT_EQ(tree->intraOcclusionQueryIds, (std::set<std::int32_t>{3, 5}));
    }
}
