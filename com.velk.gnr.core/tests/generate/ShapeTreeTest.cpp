#include "GenerateTestSupport.h"

#include "gnrx/SRLError.h"
#include "util/RuntimeErrorST.h"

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

core::Shape* newChild(core::ShapeTree& tree, core::Shape* parent) {
    auto* child = new core::Shape(*parent, true);
    tree.addShape(parent, child);
    return child;
}

std::shared_ptr<gnrx::SRLError> error(const std::wstring& text) {
    return std::make_shared<gnrx::SRLError>(0, 1, 2, text);
}

} // namespace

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
    EXPECT_EQ(tree.pendingShapes, std::list<core::Shape*>{tree.root});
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
    ASSERT_EQ(tree.srlErrors.at(a).size(), 1u);
    EXPECT_EQ(tree.srlErrors.at(a)[0]->message, L"third");
    EXPECT_EQ(tree.srlErrorIds, std::set<std::int32_t>{2});
    tree.setPrint(a->id, L"x");
    tree.setFloatReports(a->id, {{std::make_shared<const std::wstring>(L"k"), 1.5}});
    tree.intraOcclusionQueryIds.insert(a->id);
    tree.clearShapeRecords(a->id);
    EXPECT_TRUE(tree.srlErrors.empty());
    EXPECT_TRUE(tree.srlErrorIds.empty());
    EXPECT_TRUE(tree.printIds.empty());
    EXPECT_TRUE(tree.floatReports.empty());
    EXPECT_EQ(tree.intraOcclusionQueryIds, std::set<std::int32_t>{2}); // untouched

    // Exhausted ids: tested before anything changes.
    tree.nextId = std::numeric_limits<std::int32_t>::max();
    core::Shape extra;
    const std::size_t size = tree.shapesById.size();
    try {
        tree.addShape(tree.root, &extra);
        ADD_FAILURE() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "ShapeTree::setIdAndAddToMap() : ran out of ids!");
    }
    EXPECT_EQ(tree.nextId, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tree.shapesById.size(), size);
    EXPECT_EQ(extra.id, 0);
    EXPECT_EQ(tree.root->children.size(), 1u);
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 1}));
}

TEST(ShapeTreeTest, FinalizeNumbersBreadthFirst) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    core::ShapeTree tree(l.context);
    core::Shape* a = newChild(tree, tree.root); // 2
    core::Shape* b = newChild(tree, tree.root); // 3
    // Results merged out of order: b's children and an occluder of a before a's child.
    core::Shape* b1 = newChild(tree, b); // 4
    auto* occluder = new core::Shape(*a);
    occluder->parent = a;
    tree.setIdAndAddToMap(occluder); // 5
    tree.occluderShapes.push_back(occluder);
    tree.occluderLabels[5] = std::make_shared<const std::wstring>(L"label");
    core::Shape* b2 = newChild(tree, b); // 6
    core::Shape* a1 = newChild(tree, a); // 7
    tree.setPrint(a1->id, L"a1");
    tree.setPrint(b1->id, L"b1");
    tree.setStringReports(b2->id, {});
    tree.intraOcclusionQueryIds = {b->id, a1->id};

    tree.finalize();
    EXPECT_EQ(ids(tree.shapesById), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ids({tree.root, a, b, a1, b1, b2, occluder}), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(tree.printIds, (std::set<std::int32_t>{4, 5}));
    EXPECT_EQ(tree.prints.at(a1), L"a1");
    EXPECT_EQ(tree.stringReportIds, std::set<std::int32_t>{6});
    EXPECT_EQ(tree.intraOcclusionQueryIds, (std::set<std::int32_t>{3, 4}));
    ASSERT_EQ(tree.occluderLabels.size(), 1u);
    EXPECT_EQ(*tree.occluderLabels.at(7), L"label");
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
        auto* o = new core::Shape(*parent);
        o->parent = parent;
        tree.setIdAndAddToMap(o);
        tree.occluderShapes.push_back(o);
        tree.occluderLabels[o->id] = std::make_shared<const std::wstring>(L"o");
        return o;
    };
    core::Shape* ofQ = addOccluder(q);    // 10
    core::Shape* ofQ2 = addOccluder(q2);  // 11
    s->treeState = 2;
    q3->treeState = 2;
    tree.leafShapes = {q3, s};
    tree.setPrint(q2->id, L"gone");
    q->children.clear();
    tree.removeSubtreeShapes({q1, q2, q3});
    EXPECT_EQ(tree.leafShapes, std::list<core::Shape*>{s});
    EXPECT_EQ(tree.occluderShapes, std::vector<core::Shape*>{ofQ});
    EXPECT_EQ(tree.occluderLabels.count(11), 0u);
    EXPECT_EQ(tree.shapesById[11], nullptr);
    EXPECT_EQ(tree.shapesById[8], nullptr);
    EXPECT_TRUE(tree.printIds.empty());
    EXPECT_EQ(tree.levelCounts, (std::vector<std::int32_t>{1, 2, 1, 1, 1}));
    (void)ofQ2;

    tree.removeOccluderShapesOf(q->id);
    EXPECT_TRUE(tree.occluderShapes.empty());
    EXPECT_TRUE(tree.occluderLabels.empty());
    EXPECT_EQ(tree.shapesById[10], nullptr);
    EXPECT_TRUE(tree.intraOcclusionQueryIds.empty());
}

TEST(ShapeTreeTest, RuleNames) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.import("imp", "imp.srb");
    auto& mass = rf.importedRule("imp", "Mass", {{"h", {VT::Float}}, {"names", {VT::StrArr}}});
    mass.code().ret();
    auto& all = rf.rule("All", {{"b", {VT::Bool}}, {"f", {VT::Float}}, {"s", {VT::Str}}, {"B", {VT::BoolArr}},
                                 {"F", {VT::FloatArr}}, {"S", {VT::StrArr}}});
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
