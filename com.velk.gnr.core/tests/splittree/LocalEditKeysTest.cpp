/*
 * Checks how local-edit keys are parsed into a tree of nodes and how that tree is matched against
 * positions. A position is a pair of paths, one through the shape tree and one through the
 * tracker's nodes. Parsing returns the node that holds the values and sets the attribute name;
 * matching returns such nodes in order of precedence. One test goes through the tracker to show
 * what that order means for the value a shape ends up with.
 */
#include "SplitTreeSupport.h"

#include <gtest/gtest.h>

namespace {

using core::LocalEditNode;
using splittest::FakeContext;

const std::wstring P = L"/shapeTree/localEdits/";

// Keeps the order in which matchLocalEdits delivers the nodes, since some tests compare it.
std::vector<const LocalEditNode*> matches(const LocalEditNode& root, std::vector<std::int32_t> shapePath,
                                          std::vector<std::int32_t> trackerPath) {
    std::vector<const LocalEditNode*> out;
    core::matchLocalEdits(root, shapePath, trackerPath, out);
    return out;
}

TEST(LocalEditKeyTest, IllegalKeysGiveNull) {
    const std::vector<std::wstring> illegal = {
        P + L"0",            // no ";"
        P + L";height",      // empty path: a separator at the start
        P + L".0;height",    // a separator at the start
        P + L"0.abc;height", // not an index
        P + L"0.[2:x];height",
        P + L"0.[2];height",
        P + L"0.[2:3;height", // "[" without "]"
        P + L"0;(;height",    // "(" alone
        P + L"0;();height",
        P + L"0;1);height",   // ")" closing no group
        P + L"0.1);2;height", // ")" closing no group, inside the path
        L"/other/0;height",   // not a local-edit key
    };
    for (const auto& key : illegal) {
        // Each key gets a fresh root, because a key that fails late can leave nodes behind.
        LocalEditNode root;
        std::wstring name = L"untouched";
        EXPECT_EQ(core::parseLocalEditKey(root, key, name), nullptr) << std::string(key.begin(), key.end());
    }
    // Nodes made before the key turned out illegal stay, without values.
    LocalEditNode root;
    std::wstring name;
    ASSERT_EQ(core::parseLocalEditKey(root, P + L"0.4.abc;height", name), nullptr);
    ASSERT_EQ(root.children.size(), 1u);
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    EXPECT_EQ(root.children[0]->children[0]->low, 4);
    EXPECT_EQ(root.children[0]->children[0]->values, nullptr);
}

TEST(LocalEditKeyTest, KeysBuildTheTree) {
    LocalEditNode root;
    std::wstring name;
    // "3abc" reads as 3; a path without a group gets the group (0).
    LocalEditNode* node = core::parseLocalEditKey(root, P + L"3abc;height", name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(name, L"height");
    ASSERT_EQ(root.children.size(), 1u);
    // Children are held by pointer, so this reference stays good while later keys add more nodes
    // to the tree.
    const LocalEditNode& three = *root.children[0];
    EXPECT_EQ(three.kind, LocalEditNode::EXACT);
    EXPECT_EQ(three.low, 3);
    ASSERT_NE(three.group, nullptr);
    ASSERT_EQ(three.group->children.size(), 1u);
    EXPECT_EQ(three.group->children[0].get(), node);
    EXPECT_EQ(node->kind, LocalEditNode::EXACT);
    EXPECT_EQ(node->low, 0);
    ASSERT_NE(node->values, nullptr);

    // After ")" nothing is inserted: the group holds 1, not (0).
    LocalEditNode* grouped = core::parseLocalEditKey(root, P + L"3;(1);width", name);
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(name, L"width");
    EXPECT_EQ(grouped->low, 1);
    EXPECT_EQ(three.group->children.size(), 2u);

    // One path, one node; "*" twice shares one child; the empty name is legal.
    EXPECT_EQ(core::parseLocalEditKey(root, P + L"3abc;depth", name), node);
    // The wildcard stands before any group here, so it becomes a child of node 3 and not a member
    // of its group.
    LocalEditNode* wild = core::parseLocalEditKey(root, P + L"3.*;a", name);
    EXPECT_EQ(core::parseLocalEditKey(root, P + L"3.*;b", name), wild);
    EXPECT_EQ(three.children.size(), 1u);
    EXPECT_EQ(three.children[0]->kind, LocalEditNode::WILDCARD);
    // Runs of separators between indices are accepted, and a key that ends in ";" has the empty
    // name.
    ASSERT_NE(core::parseLocalEditKey(root, P + L"3..;.5;", name), nullptr);
    EXPECT_EQ(name, L"");
}

// The key is given without the common prefix. Its part before the group is compared with
// shapePath, the group with trackerPath.
struct PositionCase {
    const wchar_t* key;
    std::vector<std::int32_t> shapePath;
    std::vector<std::int32_t> trackerPath;
    bool applies;
};

TEST(LocalEditKeyTest, KeysApplyAtTheirPositions) {
    // For "0.*;(0;1;[0:3])" the wildcard takes the 7 of shape path {0, 7}, and the range includes
    // both ends: 3 matches, 4 does not. The border between the two paths counts, so {0} with {7,
    // 0, 1, 3} fails although the numbers in a row are the same. A reversed range such as [5:2]
    // matches neither of its ends, and [-1:3] matches neither -1 nor 0. The doubled colon in
    // [1::3] is accepted, and 2 lies inside.
    const std::vector<PositionCase> cases = {
        {L"0;height", {0}, {0}, true},
        {L"0;height", {0}, {0, 1}, false},
        {L"0;height", {0, 1}, {0}, false},
        {L"0.2.1;height", {0, 2, 1}, {0}, true},
        {L"0.2.1;height", {0, 2, 2}, {0}, false},
        {L"0.*;(0;1;[0:3]);color", {0, 7}, {0, 1, 0}, true},
        {L"0.*;(0;1;[0:3]);color", {0, 7}, {0, 1, 3}, true},
        {L"0.*;(0;1;[0:3]);color", {0, 7}, {0, 1, 4}, false},
        {L"0.*;(0;1;[0:3]);color", {0}, {7, 0, 1, 3}, false},
        {L"0.1;(0;2);width", {0, 1}, {0, 2}, true},
        {L"0.1;(0;2);width", {0, 1, 0}, {2}, false},
        {L"0.[5:2];h", {0, 2}, {0}, false},
        {L"0.[5:2];h", {0, 5}, {0}, false},
        {L"0.[-1:3];h", {0, 0}, {0}, false},
        {L"0.[-1:3];h", {0, -1}, {0}, false},
        {L"0.[1::3];h", {0, 2}, {0}, true},
    };
    for (const auto& c : cases) {
        // Narrowing character by character is enough because the keys are plain ASCII.
        SCOPED_TRACE(std::string(c.key, c.key + std::wcslen(c.key)));
        LocalEditNode root;
        std::wstring name;
        const LocalEditNode* node = core::parseLocalEditKey(root, P + c.key, name);
        ASSERT_NE(node, nullptr);
        const auto found = matches(root, c.shapePath, c.trackerPath);
        if (c.applies)
            EXPECT_EQ(found, (std::vector<const LocalEditNode*>{node}));
        else
            EXPECT_TRUE(found.empty());
    }
}

TEST(LocalEditKeyTest, ExactMatchesComeBeforeWildcardOnes) {
    LocalEditNode root;
    std::wstring name;
    const LocalEditNode* wild = core::parseLocalEditKey(root, P + L"0.*;h", name);
    const LocalEditNode* exact = core::parseLocalEditKey(root, P + L"0.1;h", name);
    // The exact node comes first although the wildcard key was parsed first, so precedence does
    // not depend on insertion order.
    EXPECT_EQ(matches(root, {0, 1}, {0}), (std::vector<const LocalEditNode*>{exact, wild}));
    EXPECT_EQ(matches(root, {0, 2}, {0}), (std::vector<const LocalEditNode*>{wild}));
}

TEST(LocalEditKeyTest, TheExactEditWinsOverTheWildcardOne) {
    // Runs both insertion orders, so that the result cannot come from whichever edit was added
    // last.
    for (const bool wildcardFirst : {true, false}) {
        SCOPED_TRACE(wildcardFirst);
        core::Shape shape;
        FakeContext processor(shape);
        if (wildcardFirst)
            processor.addFloatEdit(P + L"0;(*);h", 1.0);
        processor.addFloatEdit(P + L"0;(0);h", 2.0);
        if (!wildcardFirst)
            processor.addFloatEdit(P + L"0;(*);h", 1.0);
        core::SRTracker& tracker = processor.withTracker();
        // Both value sets are applied, yet editCount rises by one for the single node entered. For
        // 2.0 to remain, the exact edit has to be written last, the reverse of the order in which
        // matchLocalEdits lists the nodes.
        EXPECT_EQ(processor.applied.size(), 2u);
        EXPECT_EQ(tracker.editCount, 1);
        EXPECT_EQ(processor.floatOf(shape, L"h", 0.0), 2.0);
    }
}

TEST(LocalEditKeyTest, ChildIndicesWithEdits) {
    LocalEditNode root;
    std::wstring name;
    ASSERT_NE(core::parseLocalEditKey(root, P + L"0;(0;5);h", name), nullptr);
    ASSERT_NE(core::parseLocalEditKey(root, P + L"0;(0;[2:4]);h", name), nullptr);
    std::set<std::int32_t> indices;
    // The limit 3 is exclusive and cuts the range [2:4] down to 2. The exact index 5 is reported
    // even though it lies beyond the limit.
    core::collectLocalEditIndices(root, {0}, {0}, 3, indices);
    EXPECT_EQ(indices, (std::set<std::int32_t>{2, 5}));

    ASSERT_NE(core::parseLocalEditKey(root, P + L"0;(0;*);h", name), nullptr);
    // Emptied so that results of the previous call cannot satisfy the next check.
    indices.clear();
    core::collectLocalEditIndices(root, {0}, {0}, 3, indices);
    // The wildcard adds the indices below the limit, 0 to 2; the exact 5 is still there.
    EXPECT_EQ(indices, (std::set<std::int32_t>{0, 1, 2, 5}));
    indices.clear();
    // The shape path {0, 1} names another shape than the keys do, so nothing is collected.
    core::collectLocalEditIndices(root, {0, 1}, {0}, 3, indices);
    EXPECT_TRUE(indices.empty());
}

} // namespace
