#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace core {

// The attribute values that local edits set where their key ends, each list in key order.
struct LocalEditValues {
    std::vector<std::pair<std::wstring, double>> floats;
    std::vector<std::pair<std::wstring, bool>> bools;
    std::vector<std::pair<std::wstring, std::wstring>> strings;
};

// One element of a local-edit key tree. A key's plain elements name a shape position (child
// indices from the initial shape), its parenthesised group a position in the tracker tree of the
// rule running on that shape. The root names no position.
struct LocalEditNode {
    enum Kind : std::int32_t { WILDCARD = 0, RANGE = 1, EXACT = 2 };

    std::int32_t kind = WILDCARD;
    std::int32_t low = 0;  // the exact index, or the range's lower bound
    std::int32_t high = 0; // the range's upper bound (inclusive)
    std::unique_ptr<LocalEditValues> values;
    // At most one child per distinct (kind, low, high), in the order keys first named them.
    std::vector<std::unique_ptr<LocalEditNode>> children;
    // Container whose children are the first elements of the groups that begin here.
    std::unique_ptr<LocalEditNode> group;

    // Whether the element accepts the index; ranges compare unsigned.
    bool accepts(std::int32_t index) const;
};

// The prefix every local-edit key carries.
inline constexpr std::wstring_view LOCAL_EDIT_KEY_PREFIX = L"/shapeTree/localEdits/";

// Adds the key's path to the tree under root and returns the node where it ends (given a values
// record if it had none), with the attribute name in `name`; null for an illegal key. Nodes made
// before the key turned out illegal stay in the tree.
LocalEditNode* parseLocalEditKey(LocalEditNode& root, const std::wstring& key, std::wstring& name);

// The key nodes that name exactly the position made of the shape path followed by the tracker
// path, in reversed order of application: matches through an exact or range element come before
// those through a wildcard, so applying from the back lets the more specific key win. With an
// empty tracker path the children of a matched node's group are given (null when it has none).
void matchLocalEdits(const LocalEditNode& root, const std::vector<std::int32_t>& shapePath,
                     const std::vector<std::int32_t>& trackerPath, std::vector<const LocalEditNode*>& out);

// Adds the child indices that edits address below the position: an exact child its index, a
// range child its lower bound, and a wildcard child every index 0 to count - 1.
void collectLocalEditIndices(const LocalEditNode& root, const std::vector<std::int32_t>& shapePath,
                             const std::vector<std::int32_t>& trackerPath, std::int32_t count,
                             std::set<std::int32_t>& out);

} // namespace core
