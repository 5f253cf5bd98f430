/*
 * Tests how local edits change the attribute values a run reads, and how attribute accesses are
 * turned into reports of which tree node read or set which name. The edit tests share one path: an
 * EditFile is loaded with an initial value for h, an edit tree is put on the derivation context,
 * and runReadH then runs a function that returns h. The edits have to be in place before that run,
 * since its result and warnings are what the tests compare. The access tests build tracker records
 * by hand or take them from a real run, and compare names, node paths and successor paths. The
 * last test checks the paths of shapes in a shape tree.
 */
#include "InterpreterTestSupport.h"

#include "derivation/LocalEditKeys.h"
#include "gnrx/SRLError.h"
#include "localedits/AccessLocations.h"
#include "localedits/SRTracker.h"

#include <gtest/gtest.h>

using namespace interptest;
using srbasm::Code;
using srbasm::VT;

namespace {

using Node = core::LocalEditNode;

// The range runs from low to high, both set to the same number, so an EXACT node made here covers
// a single position. The wildcard nodes in these tests keep the default bounds of 0.
std::unique_ptr<Node> editNode(std::int32_t kind, std::int32_t low = 0) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->low = low;
    n->high = low;
    return n;
}

// Edits for the tracker root of the run on the root shape: shape element [0], then a group whose
// elements are the given tracker-root patterns.
void editAtRunStart(core::DerivationContext& context, std::vector<std::unique_ptr<Node>> trackerRoots) {
    // The outer node stands for the shape element and its group holds the patterns for the tracker
    // root, so an edit is reached through two levels. The group takes ownership of the patterns.
    auto shape = editNode(Node::EXACT, 0);
    shape->group = std::make_unique<Node>();
    shape->group->children = std::move(trackerRoots);
    // Clearing first makes the new tree the whole set of edits instead of an addition to what the
    // context held.
    context.localEdits.children.clear();
    context.localEdits.children.push_back(std::move(shape));
}

// The values record is created on first use, so calls can be chained on one node to collect
// several edits. The node is passed through and handed back to the caller.
std::unique_ptr<Node> withFloat(std::unique_ptr<Node> n, const std::wstring& name, double value) {
    if (!n->values)
        n->values = std::make_unique<core::LocalEditValues>();
    n->values->floats.emplace_back(name, value);
    return n;
}

// A rule file with the float attribute h (declared, so an initial "h" or "Default$h" is taken)
// and a function that reads it.
struct EditFile {
    srbasm::RuleFile rf;
    // The version string matters to the name lookup: StyleFreeAndDottedNames expects different
    // results for 1.1 and 1.19. addLot is needed because load starts at rule Lot.
    explicit EditFile(const char* compiler = "1.19") {
        rf.versions(std::string(compiler));
        addLot(rf);
        // The attribute's own code yields 1, the same number the tests give as the initial value,
        // so a result of 1 means that no edit took effect.
        rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
        rf.function("readH", {}, {VT::Float}).code().readAttr("h", {VT::Float}).ret();
    }
};

struct Outcome {
    double value = 0;
    std::vector<std::wstring> warnings;
    std::int32_t error = 0;
};

// The function's return value is read from the top of the float stack after the run. If the stack
// is empty, value stays 0, which no test here expects, so a missing result cannot pass for a real
// one.
Outcome runReadH(const Loaded& l) {
    srb::Processor p(l.context, false, false);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$readH", "()D"), nullptr, 1);
    Outcome o;
    o.error = out.error;
    if (!p.operandStack.floats.empty())
        o.value = p.operandStack.floats.back();
    for (const auto& e : out.record.srlErrors)
        o.warnings.push_back(e->message);
    return o;
}

// load receives this map as a raw pointer, so each test keeps the MapPtr in a local declared
// before the Loaded, which is therefore destroyed first.
MapPtr initialH(const wchar_t* name, double value) {
    return buildMap([&](gnr::AttributeMapBuilder& b) { b.setFloat(name, value); });
}

} // namespace

TEST(LocalEditApplyTest, ExactEditWinsOverWildcardInEitherOrder) {
    EditFile f;
    const MapPtr attributes = initialH(L"Default$h", 1);
    for (const bool exactFirst : {false, true}) {
        // Each pass loads a new context, so the value edited in one pass cannot carry over into
        // the next.
        const Loaded l = load(f.rf, attributes.get());
        std::vector<std::unique_ptr<Node>> roots;
        roots.push_back(withFloat(editNode(Node::WILDCARD), L"Default$h", 2));
        // Both patterns match the tracker root at position 0: the wildcard offers 2 and the exact
        // node 3. Getting 3 in both orders shows that the kind of pattern decides, not its place
        // in the list.
        roots.push_back(withFloat(editNode(Node::EXACT, 0), L"Default$h", 3));
        if (exactFirst)
            std::swap(roots[0], roots[1]);
        editAtRunStart(*l.context, std::move(roots));
        const Outcome o = runReadH(l);
        EXPECT_EQ(o.error, 0);
        EXPECT_EQ(o.value, 3.0) << exactFirst;
        EXPECT_TRUE(o.warnings.empty());
    }
    // An edit for another position changes nothing.
    const Loaded l = load(f.rf, attributes.get());
    std::vector<std::unique_ptr<Node>> roots;
    // The run's tracker root is at position 0, so a pattern for position 1 does not match and the
    // initial 1 remains.
    roots.push_back(withFloat(editNode(Node::EXACT, 1), L"Default$h", 9));
    editAtRunStart(*l.context, std::move(roots));
    EXPECT_EQ(runReadH(l).value, 1.0);
}

TEST(LocalEditApplyTest, WrongTypeIsSkippedWithAWarning) {
    EditFile f;
    const MapPtr attributes = initialH(L"Default$h", 1);
    struct Case {
        const char* name;
        std::function<void(core::LocalEditValues&)> fill;
        double expected;
        std::size_t warnings;
    };
    const std::vector<Case> cases{
        {"string for a float", [](core::LocalEditValues& v) { v.strings.emplace_back(L"Default$h", L"x"); }, 1.0, 1},
        {"bool for a float", [](core::LocalEditValues& v) { v.bools.emplace_back(L"Default$h", true); }, 1.0, 1},
        {"unknown name", [](core::LocalEditValues& v) { v.floats.emplace_back(L"Default$nope", 5); }, 1.0, 1},
        // The other edits of the record still apply.
        {"mixed",
         [](core::LocalEditValues& v) {
             // Both edits name the same attribute, but the string one is refused with the single
             // warning while the float one sets 4.
             v.strings.emplace_back(L"Default$h", L"x");
             v.floats.emplace_back(L"Default$h", 4);
         },
         4.0, 1},
    };
    for (const Case& c : cases) {
        const Loaded l = load(f.rf, attributes.get());
        auto root = editNode(Node::EXACT, 0);
        root->values = std::make_unique<core::LocalEditValues>();
        c.fill(*root->values);
        std::vector<std::unique_ptr<Node>> roots;
        roots.push_back(std::move(root));
        editAtRunStart(*l.context, std::move(roots));
        const Outcome o = runReadH(l);
        EXPECT_EQ(o.value, c.expected) << c.name;
        ASSERT_EQ(o.warnings.size(), c.warnings) << c.name;
        // Indexing is safe because the size was asserted just before and each case expects one
        // warning. An unknown name gives the same "wrong type" text as a real type mismatch.
        const std::wstring& w = o.warnings[0];
        EXPECT_NE(w.find(L"local edits attribute 'Default$"), std::wstring::npos) << c.name;
        EXPECT_NE(w.find(L"' has wrong type, ignoring local edit."), std::wstring::npos) << c.name;
    }
}

TEST(LocalEditApplyTest, StyleFreeAndDottedNames) {
    struct Case {
        const char* compiler;
        const wchar_t* edit;
        double expected;
        bool warned;
    };
    const std::vector<Case> cases{
        {"1.19", L"Other$h", 6.0, false},    // style-free name
        {"1.1", L"Other$grp.h", 6.0, false}, // style-free, then the name after the last "."
        {"1.19", L"Other$grp.h", 1.0, true}, // no short names from 1.2 on
        {"1.1", L"grp.h", 1.0, true},        // without "$" the search ends at once
    };
    for (const Case& c : cases) {
        EditFile f(c.compiler);
        // With 1.1, Other$grp.h is tried without its style as grp.h and then as h, which exists,
        // so the read gives 6. With 1.19 the search stops at grp.h, so the value stays 1 and a
        // warning is recorded.
        const MapPtr attributes = initialH(L"h", 1); // known only by its style-free name
        const Loaded l = load(f.rf, attributes.get());
        std::vector<std::unique_ptr<Node>> roots;
        roots.push_back(withFloat(editNode(Node::EXACT, 0), c.edit, 6));
        editAtRunStart(*l.context, std::move(roots));
        const Outcome o = runReadH(l);
        EXPECT_EQ(o.value, c.expected) << c.compiler << " " << std::string(c.edit, c.edit + wcslen(c.edit));
        EXPECT_EQ(o.warnings.size(), c.warned ? 1u : 0u);
        // The edit set the attribute it was found as, not a new one.
        EXPECT_EQ(l.context->attributeStore.getType(c.edit), core::AttributeStore::NONE);
    }
}

TEST(LocalEditApplyTest, SplitAccessesListsEachNameOnceSorted) {
    const auto name = [](const wchar_t* t) { return std::make_shared<const std::wstring>(t); };
    // Three separate strings with equal text let the pointer comparisons below tell which access's
    // string was kept.
    const auto firstRead = name(L"b");
    const auto lastRead = name(L"b");
    const auto write = name(L"b");
    // The flag is true for a write. The name b is both read and written, so it has to appear once
    // in each list.
    const std::vector<core::SRTracker::AccessRecord> records{
        {firstRead, false}, {name(L"a"), false}, {lastRead, false}, {write, true}, {name(L"c"), true}};
    std::vector<core::SRData::Name> reads, sets;
    core::splitAccesses(records, reads, sets);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(*reads[0], L"a");
    EXPECT_EQ(reads[1], lastRead); // the last access's string
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], write);
    EXPECT_EQ(*sets[1], L"c");
}

TEST(LocalEditApplyTest, AccessLocationsFollowTheTreeDepthFirst) {
    // root -> (A -> C), B; successor 0 made at C, 1 at B, 2 at the root.
    core::SRTracker tracker(true, nullptr);
    core::SRTracker::Node* root = tracker.root.get();
    tracker.push(core::SRTracker::STEP); // A
    core::SRTracker::Node* a = tracker.current;
    tracker.push(core::SRTracker::STEP); // C
    core::SRTracker::Node* c = tracker.current;
    // A push adds a node under the current one and moves to it, so C landed under A. Going back to
    // the root makes B a sibling of A, with path {0, 1}.
    tracker.current = root;
    tracker.push(core::SRTracker::STEP); // B
    core::SRTracker::Node* b = tracker.current;
    c->successorIndices = {0};
    b->successorIndices = {1};
    root->successorIndices = {2};
    const auto h = std::make_shared<const std::wstring>(L"h");
    // Two reads and one write of h must shrink to one read name and one set name on A.
    a->records = {{h, false}, {h, false}, {h, true}};

    core::SRData data;
    core::collectAccessLocations(root, data, {0});
    ASSERT_EQ(data.nodes.size(), 4u);
    const std::vector<std::vector<std::int32_t>> paths{{0}, {0, 0}, {0, 0, 0}, {0, 1}};
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(data.nodes[i].path, paths[i]) << i;
    ASSERT_EQ(data.nodes[1].readNames.size(), 1u);
    ASSERT_EQ(data.nodes[1].setNames.size(), 1u);
    EXPECT_TRUE(data.nodes[0].readNames.empty());
    // The list is indexed by successor number, not by visiting order: successor 2 was made at the
    // root, which is visited first, yet its path {0} comes last.
    EXPECT_EQ(data.successorPaths, (std::vector<std::vector<std::int32_t>>{{0, 0, 0}, {0, 1}, {0}}));

    // Another initial path stands for the root.
    core::SRData other;
    core::collectAccessLocations(root, other, {3, 4});
    // Node 2 is C, whose path {0, 0, 0} becomes {3, 4, 0, 0} because the given prefix replaces the
    // leading 0.
    EXPECT_EQ(other.nodes[2].path, (std::vector<std::int32_t>{3, 4, 0, 0}));
}

TEST(LocalEditApplyTest, AccessLocationsOfARun) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
    srbasm::Method& next = rf.rule("Next");
    next.code().ret();
    {
        Code& c = rf.function("f", {}, {VT::Void}).code();
        c.readAttr("h", {VT::Float}).pop().readAttr("h", {VT::Float}).pop();
        c.setAttr("h", {VT::Float}, [](Code& k) { k.pushFloat(2); });
        c.successor(next).ret();
    }
    const MapPtr attributes = initialH(L"Default$h", 1);
    const Loaded l = load(rf, attributes.get());
    // The last argument is true here, unlike in runReadH, and this run is expected to deliver an
    // access record.
    srb::Processor p(l.context, false, true);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << errorText(out);
    // The run's access record: the tracker's nodes with their successor indices assigned.
    ASSERT_NE(out.record.accessRecord, nullptr);
    const core::SRData& data = *out.record.accessRecord;
    // root (two reads), SET (the write), STEP (where the successor was made).
    ASSERT_EQ(data.nodes.size(), 3u);
    ASSERT_EQ(data.nodes[0].readNames.size(), 1u);
    EXPECT_EQ(*data.nodes[0].readNames[0], L"Default$h");
    EXPECT_TRUE(data.nodes[0].setNames.empty());
    ASSERT_EQ(data.nodes[1].setNames.size(), 1u);
    EXPECT_EQ(data.nodes[1].path, (std::vector<std::int32_t>{0, 0}));
    // The successor is made after the set, so its STEP node lies below the SET node at {0, 0},
    // which gives {0, 0, 0}.
    EXPECT_EQ(data.successorPaths, (std::vector<std::vector<std::int32_t>>{{0, 0, 0}}));
}

TEST(LocalEditApplyTest, TreePaths) {
    core::Shape root;
    core::Shape c0, c1, g0, g1, g2;
    root.children = {&c0, &c1};
    // The links are set by hand in both directions, since a path needs the way up to the root and
    // each shape's index among its siblings.
    c0.parent = c1.parent = &root;
    c1.children = {&g0, &g1, &g2};
    g0.parent = g1.parent = g2.parent = &c1;
    // Starting with stale numbers shows that the call replaces the contents instead of appending
    // to them.
    std::vector<std::int32_t> path{9, 9};
    core::Shape::getTreePath(&root, path);
    EXPECT_EQ(path, (std::vector<std::int32_t>{0}));
    core::Shape::getTreePath(&g2, path);
    // The root contributes 0, c1 is child 1 of the root and g2 is child 2 of c1.
    EXPECT_EQ(path, (std::vector<std::int32_t>{0, 1, 2}));
    core::Shape::getTreePath(nullptr, path);
    EXPECT_TRUE(path.empty());
}
