#include "GenerateTestSupport.h"

#include "generate/ShapeVisitor.h"
#include "gnrx/SRLError.h"
#include "localedits/AccessLocations.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <limits>

using namespace interptest;
using srbasm::VT;

namespace {

std::vector<std::int32_t> ids(const std::vector<core::Shape*>& shapes) {
    std::vector<std::int32_t> out;
    for (const core::Shape* s : shapes)
        out.push_back(s != nullptr ? s->id : 0);
    return out;
}

std::vector<std::int32_t> ids(const std::vector<std::unique_ptr<core::Shape>>& shapes) {
    std::vector<std::int32_t> out;
    for (const auto& s : shapes)
        out.push_back(s != nullptr ? s->id : 0);
    return out;
}

core::Shape* newChild(core::ShapeTree& tree, core::Shape* parent) {
    return tree.addShape(parent, std::make_unique<core::Shape>(*parent, true));
}

core::Shape* newOccluder(core::ShapeTree& tree, core::Shape* parent) {
    auto occluder = std::make_unique<core::Shape>(*parent);
    occluder->parent = parent;
    core::Shape* kept = tree.setIdAndAddToMap(std::move(occluder));
    tree.occluderShapes.push_back(kept);
    return kept;
}

// A tree of the lot rule whose root has two children: a (id 2) and b (3).
struct TwoChildren {
    static Loaded loadLot() {
        srbasm::RuleFile rf;
        return load(addLot(rf));
    }
    Loaded l = loadLot();
    core::ShapeTree tree{l.context};
    core::Shape* a = newChild(tree, tree.root);
    core::Shape* b = newChild(tree, tree.root);
};

std::shared_ptr<gnrx::SRLError> error(const std::wstring& text) {
    return std::make_shared<gnrx::SRLError>(0, 1, 2, text);
}

} // namespace

// The tables and lists a tree drops go on to the thread's next tree: that tree starts as a new
// one, with none of the first tree's shapes, records or children.
TEST(ShapeTreeTest, ATreeAfterAnotherStartsAsANewOne) {
    const Loaded l = TwoChildren::loadLot();
    {
        TwoChildren first;
        first.tree.setFloatReports(first.a->id, {{std::make_shared<const std::wstring>(L"h"), 3.5}});
        first.tree.setPrint(first.b->id, L"printed");
        newChild(first.tree, first.a);
    }
    core::ShapeTree tree(l.context);
    ASSERT_EQ(tree.shapesById.size(), 2u);
    EXPECT_TRUE(tree.records().empty());
    EXPECT_EQ(tree.record(2), nullptr);
    EXPECT_TRUE(tree.root->children.empty());
    core::Shape* a = newChild(tree, tree.root);
    core::Shape* b = newChild(tree, tree.root);
    EXPECT_EQ(tree.root->children, (std::vector<core::Shape*>{a, b}));
    EXPECT_TRUE(a->children.empty());
    EXPECT_EQ(tree.record(a->id), nullptr);
    EXPECT_EQ(tree.record(b->id), nullptr);
}

TEST(ShapeTreeTest, NewTreeAndChildren) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    core::ShapeTree tree(l.context);
    EXPECT_EQ(tree.nextId, 2);
    ASSERT_NE(tree.root, nullptr);
    EXPECT_NE(tree.root, l.shape());
    EXPECT_EQ(tree.root->id, 1);
    EXPECT_EQ(tree.root->depth, 0);
    EXPECT_EQ(tree.root->treeState, 1);
    EXPECT_EQ(tree.root->ruleIndex, l.shape()->ruleIndex);
    EXPECT_EQ(tree.root->random.seed, l.shape()->random.seed);
    EXPECT_EQ(tree.levelCounts, std::vector<std::int32_t>{1});
    EXPECT_EQ(tree.derivationWidth, 1);
    EXPECT_EQ(tree.pendingShapes, std::deque<core::Shape*>{tree.root});
    ASSERT_EQ(tree.shapesById.size(), 2u);
    EXPECT_EQ(tree.shapesById[0], nullptr);
    EXPECT_EQ(tree.getDepth(), 1);

    core::Shape* a = newChild(tree, tree.root);
    core::Shape* b = newChild(tree, tree.root);
    core::Shape* c = newChild(tree, tree.root);
    EXPECT_EQ(ids({a, b, c}), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(tree.root->children, (std::vector<core::Shape*>{a, b, c}));
    EXPECT_EQ(b->parent, tree.root);
    EXPECT_EQ(b->depth, 1);
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(tree.derivationWidth, 3);

    // A removed shape leaves its id empty and still counted; ids go on.
    tree.removeShape(b);
    EXPECT_EQ(tree.shapesById[3], nullptr);
    EXPECT_EQ(tree.root->children, (std::vector<core::Shape*>{a, c}));
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(newChild(tree, a)->id, 5);
    EXPECT_EQ(tree.getDepth(), 3);

    EXPECT_EQ(tree.popPending(), tree.root);
    EXPECT_EQ(tree.popPending(), nullptr);
}

TEST(ShapeTreeTest, RecordsAndIds) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    core::ShapeTree tree(l.context);
    core::Shape* a = newChild(tree, tree.root);

    tree.setSRLErrors(a->id, {error(L"first"), error(L"second")});
    tree.setSRLErrors(a->id, {error(L"third")});
    ASSERT_NE(tree.record(a->id), nullptr);
    ASSERT_EQ(tree.record(a->id)->srlErrors.size(), 1u);
    EXPECT_EQ(tree.record(a->id)->srlErrors[0]->message, L"third");
    EXPECT_EQ(tree.records().size(), 1u);
    tree.setSRLErrors(tree.nextId, {error(L"nobody")}); // an id without a shape keeps no record
    EXPECT_EQ(tree.records().size(), 1u);
    tree.setPrint(a->id, L"x");
    tree.setFloatReports(a->id, {{std::make_shared<const std::wstring>(L"k"), 1.5}});
    tree.intraOcclusionQueryIds.insert(a->id);
    EXPECT_EQ(tree.record(a->id)->print, L"x");
    tree.clearShapeRecords(a->id);
    EXPECT_EQ(tree.record(a->id), nullptr);
    EXPECT_TRUE(tree.records().empty());
    EXPECT_EQ(tree.intraOcclusionQueryIds, std::set<std::int32_t>{2}); // untouched

    // Exhausted ids: tested before anything changes.
    tree.nextId = std::numeric_limits<std::int32_t>::max();
    const std::size_t size = tree.shapesById.size();
    try {
        tree.addShape(tree.root, std::make_unique<core::Shape>());
        ADD_FAILURE() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "ShapeTree::setIdAndAddToMap() : ran out of ids!");
    }
    EXPECT_EQ(tree.nextId, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tree.shapesById.size(), size);
    EXPECT_EQ(tree.root->children.size(), 1u);
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 1}));
}

TEST(ShapeTreeTest, FinalizeNumbersBreadthFirst) {
    TwoChildren t;
    core::ShapeTree& tree = t.tree;
    core::Shape* a = t.a;
    core::Shape* b = t.b;
    // Results merged out of order: b's children and an occluder of a before a's child.
    core::Shape* b1 = newChild(tree, b);          // 4
    core::Shape* occluder = newOccluder(tree, a); // 5
    tree.occluderLabels[5] = std::make_shared<const std::wstring>(L"label");
    core::Shape* b2 = newChild(tree, b); // 6
    core::Shape* a1 = newChild(tree, a); // 7
    tree.setPrint(a1->id, L"a1");
    tree.setPrint(b1->id, L"b1");
    tree.setStringReports(b2->id, {{std::make_shared<const std::wstring>(L"k"), nullptr}});
    tree.intraOcclusionQueryIds = {b->id, a1->id};

    tree.finalize();
    EXPECT_EQ(ids(tree.shapesById), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ids({tree.root, a, b, a1, b1, b2, occluder}), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(gentest::idsWith(tree, &core::ShapeRecord::print), (std::set<std::int32_t>{4, 5}));
    EXPECT_EQ(tree.record(a1->id)->print, L"a1");
    EXPECT_EQ(gentest::idsWith(tree, &core::ShapeRecord::stringReports), std::set<std::int32_t>{6});
    EXPECT_EQ(tree.intraOcclusionQueryIds, (std::set<std::int32_t>{3, 4}));
    ASSERT_EQ(tree.occluderLabels.size(), 1u);
    EXPECT_EQ(*tree.occluderLabels.at(7), L"label");
}

TEST(ShapeTreeTest, FinalizeDropsWhatShapesNotReachedLeft) {
    TwoChildren t;
    core::ShapeTree& tree = t.tree;
    core::Shape* a = t.a;
    core::Shape* b = t.b;
    core::Shape* cut = newChild(tree, a); // 4, cut off below
    core::Shape* b1 = newChild(tree, b);  // 5, numbered 4
    tree.setPrint(cut->id, L"cut");
    tree.intraOcclusionQueryIds = {cut->id};
    a->children.clear();

    tree.finalize();
    EXPECT_EQ(ids({tree.root, a, b, b1}), (std::vector<std::int32_t>{1, 2, 3, 4}));
    ASSERT_EQ(tree.shapesById.size(), 5u);
    EXPECT_EQ(tree.record(b1->id), nullptr); // not the record of the shape cut off under that id
    EXPECT_TRUE(tree.records().empty());
    EXPECT_TRUE(tree.intraOcclusionQueryIds.empty());
}

TEST(ShapeTreeTest, QueriesAndSubtreeRemoval) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    core::ShapeTree tree(l.context);
    // 1 - 2 - 3 - 4 - 5 ; 1 - 6 - 7 - 8 - 9
    core::Shape* s = tree.root;
    for (int i = 0; i < 4; ++i)
        s = newChild(tree, s);
    core::Shape* q = newChild(tree, tree.root); // 6
    core::Shape* q1 = newChild(tree, q);        // 7
    core::Shape* q2 = newChild(tree, q1);       // 8
    core::Shape* q3 = newChild(tree, q2);       // 9
    tree.intraOcclusionQueryIds = {q->id, q3->id};
    tree.reduceIntraOcclusionQueries();
    EXPECT_EQ(tree.intraOcclusionQueryIds, std::set<std::int32_t>{6});

    // Occluders of q and of q2; leaves q3 and 5.
    auto addOccluder = [&](core::Shape* parent) {
        core::Shape* o = newOccluder(tree, parent);
        tree.occluderLabels[o->id] = std::make_shared<const std::wstring>(L"o");
        return o;
    };
    core::Shape* ofQ = addOccluder(q);   // 10
    core::Shape* ofQ2 = addOccluder(q2); // 11
    s->treeState = 2;
    q3->treeState = 2;
    tree.leafShapes = {q3, s};
    tree.setPrint(q2->id, L"gone");
    q->children.clear();
    tree.removeSubtreeShapes({q1, q2, q3});
    EXPECT_EQ(tree.leafShapes, std::vector<core::Shape*>{s});
    EXPECT_EQ(tree.occluderShapes, std::vector<core::Shape*>{ofQ});
    EXPECT_EQ(tree.occluderLabels.count(11), 0u);
    EXPECT_EQ(tree.shapesById[11], nullptr);
    EXPECT_EQ(tree.shapesById[8], nullptr);
    EXPECT_TRUE(tree.records().empty());
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 2, 1, 1, 1}));
    (void)ofQ2;

    tree.removeOccluderShapesOf(q->id);
    EXPECT_TRUE(tree.occluderShapes.empty());
    EXPECT_TRUE(tree.occluderLabels.empty());
    EXPECT_EQ(tree.shapesById[10], nullptr);
    EXPECT_TRUE(tree.intraOcclusionQueryIds.empty());
}

// Every kind of record stays with its shape through the renumbering of finalize, and removing
// subtrees drops exactly the removed shapes' records.
TEST(ShapeTreeTest, RecordsFollowTheirShapesThroughRemovalAndFinalize) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    core::ShapeTree tree(l.context);
    const auto key = std::make_shared<const std::wstring>(L"k");
    // Made out of breadth-first order: 1 - 2 - 4 - 6 ; 1 - 3 - 5 ; 2 - 7 ; occluder 8 of 3.
    core::Shape* a = newChild(tree, tree.root); // 2
    core::Shape* b = newChild(tree, tree.root); // 3
    core::Shape* a1 = newChild(tree, a);        // 4
    core::Shape* b1 = newChild(tree, b);        // 5
    core::Shape* a11 = newChild(tree, a1);      // 6
    core::Shape* a2 = newChild(tree, a);        // 7
    core::Shape* ofB = newOccluder(tree, b);    // 8
    // Each shape's record names the shape (its marker) in every field it has.
    std::int32_t marker = 0;
    std::vector<core::Shape*> shapes{tree.root, a, b, a1, b1, a11, a2, ofB};
    for (core::Shape* shape : shapes) {
        shape->compIndex = ++marker;
        const std::wstring text = std::to_wstring(marker);
        core::ShapeRecord record;
        if (marker % 2 == 0)
            record.srlErrors.push_back(error(text));
        if (marker % 3 != 0)
            record.print = text;
        record.floatReports.emplace_back(key, marker);
        if (marker > 4)
            record.boolReports.emplace_back(key, true);
        if (marker % 4 == 1)
            record.stringReports.emplace_back(key, std::make_shared<const std::wstring>(text));
        if (marker == 5)
            record.accessRecord = std::make_shared<core::SRData>();
        tree.setRecord(shape->id, std::move(record));
    }
    ASSERT_EQ(tree.records().size(), shapes.size());
    // The record of one marker, as the loop above made it.
    auto check = [&](const core::Shape* shape) {
        const std::int32_t m = shape->compIndex;
        SCOPED_TRACE(m);
        const core::ShapeRecord* record = tree.record(shape->id);
        ASSERT_NE(record, nullptr);
        const std::wstring text = std::to_wstring(m);
        ASSERT_EQ(record->srlErrors.size(), m % 2 == 0 ? 1u : 0u);
        if (m % 2 == 0) {
            EXPECT_EQ(record->srlErrors[0]->message, text);
        }
        EXPECT_EQ(record->print, m % 3 != 0 ? text : L"");
        ASSERT_EQ(record->floatReports.size(), 1u);
        EXPECT_EQ(record->floatReports[0].second, m);
        EXPECT_EQ(record->boolReports.size(), m > 4 ? 1u : 0u);
        ASSERT_EQ(record->stringReports.size(), m % 4 == 1 ? 1u : 0u);
        if (m % 4 == 1) {
            EXPECT_EQ(*record->stringReports[0].second, text);
        }
        EXPECT_EQ(record->accessRecord != nullptr, m == 5);
    };

    // A re-derived shape's subtree goes with its records; the others keep theirs.
    a1->children.clear();
    tree.removeSubtreeShapes({a11});
    a->children.erase(a->children.begin() + 1);
    tree.removeSubtreeShapes({a2});
    EXPECT_EQ(tree.records().size(), shapes.size() - 2);
    EXPECT_EQ(tree.record(6), nullptr);
    EXPECT_EQ(tree.record(7), nullptr);

    tree.finalize();
    // Breadth first: root 1, a 2, b 3, a1 4, b1 5, then the occluder 6.
    EXPECT_EQ(ids({tree.root, a, b, a1, b1, ofB}), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    for (const core::Shape* shape : {tree.root, a, b, a1, b1, ofB})
        check(shape);
    std::vector<std::int32_t> recorded;
    for (const auto& [id, record] : tree.records())
        recorded.push_back(id);
    EXPECT_EQ(recorded, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));

    // Shapes with reports: ascending ids, each once.
    struct Collect : core::ShapeVisitor {
        std::vector<std::int32_t> ids;
        void visit(core::Shape* shape) override { ids.push_back(shape->id); }
    } reports;
    tree.visitShapesWithReports(reports);
    EXPECT_EQ(reports.ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gentest::idsWith(tree, &core::ShapeRecord::boolReports), (std::set<std::int32_t>{5, 6}));
    EXPECT_EQ(gentest::idsWith(tree, &core::ShapeRecord::accessRecord), (std::set<std::int32_t>{5}));
    EXPECT_EQ(gentest::idsWith(tree, &core::ShapeRecord::srlErrors), (std::set<std::int32_t>{2, 4, 6}));
}

TEST(ShapeTreeTest, RuleNames) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.import("imp", "imp.srb");
    auto& mass = rf.importedRule("imp", "Mass", {{"h", {VT::Float}}, {"names", {VT::StrArr}}});
    mass.code().ret();
    auto& all = rf.rule("All", {{"b", {VT::Bool}},
                                {"f", {VT::Float}},
                                {"s", {VT::Str}},
                                {"B", {VT::BoolArr}},
                                {"F", {VT::FloatArr}},
                                {"S", {VT::StrArr}}});
    all.code().ret();
    const Loaded l = load(rf);
    core::Shape shape;
    struct Case {
        std::int32_t ruleIndex;
        std::wstring withStyle, name, signature;
    };
    const std::vector<Case> cases{
        {rf.entryIndex(mass), L"Default$imp.Mass", L"imp.Mass", L"(fS)"},
        {l.shape()->ruleIndex, L"Default$Lot", L"Lot", L"()"},
        {rf.entryIndex(all), L"Default$All", L"All", L"(bfsBFS)"},
        {0, L"", L"", L""},
        {-1, L"", L"", L""},
    };
    for (const Case& c : cases) {
        shape.ruleIndex = c.ruleIndex;
        EXPECT_EQ(core::getRuleNameWithStyle(*l.srb, shape), c.withStyle) << c.ruleIndex;
        EXPECT_EQ(core::getRuleName(*l.srb, shape), c.name) << c.ruleIndex;
        EXPECT_EQ(core::getRuleSignature(*l.srb, shape), c.signature) << c.ruleIndex;
    }
    EXPECT_EQ(core::removeStylePrefix(L"Lot"), L"Lot");
    EXPECT_EQ(core::removeStylePrefix(L"a$b$c$d"), L"b.c.d");
}
