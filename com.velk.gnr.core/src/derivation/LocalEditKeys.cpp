/*
 * Turns local-edit key strings into a tree of path elements and finds the nodes that apply to a
 * given shape and tracker position. parseLocalEditKey walks or extends the tree one element at a
 * time and hands back the end node, whose values record the caller can fill. matchLocalEdits
 * follows two index paths down that tree, crossing from plain children into a node's group where
 * the shape path ends, and collectLocalEditIndices builds on its result. Nothing here locks, so
 * parsing must be finished before several threads match against the same tree.
 */
#include "derivation/LocalEditKeys.h"

#include <cwctype>

namespace core {

namespace {

// Reads a leading decimal integer the way "%d" does: optional white space and sign, then at least
// one digit; what follows the digits is ignored. Out-of-range values keep their low 32 bits.
bool readLeadingInt(std::wstring_view text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i >= text.size() || text[i] < L'0' || text[i] > L'9')
        return false;
    // Unsigned arithmetic wraps instead of overflowing: for -1 the negation sets all bits, whose
    // low 32 read back as -1, and 4294967297 comes out as 1.
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value * 10u + static_cast<std::uint64_t>(text[i] - L'0');
    if (negative)
        value = ~value + 1u;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
}

// Splits at any of the separators; runs of separators count as one, a separator at the start or
// the end gives an empty element there.
std::vector<std::wstring_view> splitCompressed(std::wstring_view text, std::wstring_view separators) {
    std::vector<std::wstring_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of(separators, start);
        if (end == std::wstring_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        // Skipping the whole run makes 0..1 give two elements; after a trailing separator nothing
        // is found and the empty element is added.
        start = text.find_first_not_of(separators, end);
        if (start == std::wstring_view::npos) {
            parts.emplace_back();
            return parts;
        }
    }
}

// Reuses a child of the same kind and bounds, so keys with a common start share nodes. Children
// are held by pointer, so references to them stay valid when the list grows.
LocalEditNode& childOf(LocalEditNode& node, std::int32_t kind, std::int32_t low, std::int32_t high) {
    for (auto& child : node.children) {
        if (child->kind == kind && child->low == low && child->high == high)
            return *child;
    }
    auto child = std::make_unique<LocalEditNode>();
    child->kind = kind;
    child->low = low;
    child->high = high;
    node.children.push_back(std::move(child));
    return *node.children.back();
}

// The child for one element, or null when the element is illegal.
LocalEditNode* readElement(LocalEditNode& current, std::wstring_view element) {
    std::int32_t index = 0;
    // The number is tried first and ignores what follows it, so 3* is the exact index 3, not a
    // wildcard.
    if (readLeadingInt(element, index))
        return &childOf(current, LocalEditNode::EXACT, index, 0);
    if (!element.empty() && element.front() == L'*')
        return &childOf(current, LocalEditNode::WILDCARD, 0, 0);
    if (element.size() >= 2 && element.front() == L'[' && element.back() == L']') {
        const auto bounds = splitCompressed(element.substr(1, element.size() - 2), L":");
        std::int32_t low = 0;
        std::int32_t high = 0;
        if (bounds.size() == 2 && readLeadingInt(bounds[0], low) && readLeadingInt(bounds[1], high))
            return &childOf(current, LocalEditNode::RANGE, low, high);
    }
    return nullptr;
}

// Reads the two paths as one sequence of levels without joining them: with shape path 4, 1 and
// tracker path 0, level 2 is the tracker's 0. It holds references, so both vectors must outlive
// it.
struct Matcher {
    const std::vector<std::int32_t>& shapePath;
    const std::vector<std::int32_t>& trackerPath;

    std::size_t shapeLength() const { return shapePath.size(); }
    std::size_t totalLength() const { return shapePath.size() + trackerPath.size(); }
    std::int32_t indexAt(std::size_t level) const {
        return level < shapePath.size() ? shapePath[level] : trackerPath[level - shapePath.size()];
    }

    // Matches the node at the level; the results of exact and range children go to the front,
    // those of wildcard children to the back.
    void match(const LocalEditNode& node, bool isRoot, std::size_t level,
               std::vector<const LocalEditNode*>& out) const {
        if (!isRoot) {
            if (level >= totalLength() || !node.accepts(indexAt(level)))
                return;
            ++level;
        }
        // A node reached here may be just a step on the way to longer keys, so its values can be
        // null.
        if (level == totalLength()) {
            if (!trackerPath.empty())
                out.push_back(&node);
            else if (!node.group)
                out.push_back(nullptr);
            else {
                for (const auto& child : node.group->children)
                    out.push_back(child.get());
            }
            return;
        }
        // The group is entered exactly where the shape position ends.
        const LocalEditNode* next = level == shapeLength() ? node.group.get() : &node;
        if (next == nullptr)
            return;
        for (const auto& child : next->children) {
            std::vector<const LocalEditNode*> found;
            match(*child, false, level, found);
            // Results of a later exact or range child go before those of its earlier siblings, so
            // when applied from the back the later child wins.
            if (child->kind == LocalEditNode::WILDCARD)
                out.insert(out.end(), found.begin(), found.end());
            else
                out.insert(out.begin(), found.begin(), found.end());
        }
    }
};

} // namespace

bool LocalEditNode::accepts(std::int32_t index) const {
    switch (kind) {
    case WILDCARD:
        return true;
    case RANGE:
        // Compared as unsigned, a negative upper bound becomes a very large one: [2:-1] accepts
        // every index from 2 up.
        return static_cast<std::uint32_t>(low) <= static_cast<std::uint32_t>(index) &&
               static_cast<std::uint32_t>(index) <= static_cast<std::uint32_t>(high);
    case EXACT:
        return index == low;
    default:
        return false;
    }
}

LocalEditNode* parseLocalEditKey(LocalEditNode& root, const std::wstring& key, std::wstring& name) {
    if (key.compare(0, LOCAL_EDIT_KEY_PREFIX.size(), LOCAL_EDIT_KEY_PREFIX) != 0)
        return nullptr;
    std::wstring normalised = key;
    const std::size_t p = normalised.rfind(L';');
    if (p == std::wstring::npos)
        return nullptr;
    // A path without a trailing group addresses the root of the rule's tracker tree.
    if (p > 0 && normalised[p - 1] != L')')
        normalised.insert(p + 1, L"(0);");
    // Searched again because the insertion adds a later semicolon: after the prefix, 0.1;height
    // has become 0.1;(0);height, so the path is 0.1;(0) and the name is height.
    const std::size_t last = normalised.rfind(L';');
    if (last < LOCAL_EDIT_KEY_PREFIX.size())
        return nullptr;
    const std::wstring_view path =
        std::wstring_view(normalised).substr(LOCAL_EDIT_KEY_PREFIX.size(), last - LOCAL_EDIT_KEY_PREFIX.size());
    const auto elements = splitCompressed(path, L";.");

    LocalEditNode* current = &root;
    LocalEditNode* groupOwner = nullptr;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::wstring_view element = elements[i];
        if (!element.empty() && element.front() == L'(') {
            groupOwner = current;
            if (!current->group)
                current->group = std::make_unique<LocalEditNode>();
            current = current->group.get();
            element.remove_prefix(1);
        }
        bool closesGroup = false;
        if (!element.empty() && element.back() == L')') {
            if (groupOwner == nullptr)
                return nullptr; // a ")" that closes no group
            element.remove_suffix(1);
            // A group closed before the end leads back to the node it hangs on: in (2);3;(0) the 3
            // becomes a child of the root, not of 2. On the last element there is no return, so
            // the key ends inside its group.
            closesGroup = i + 1 < elements.size();
        }
        LocalEditNode* child = readElement(*current, element);
        if (child == nullptr)
            return nullptr;
        current = child;
        if (closesGroup) {
            current = groupOwner;
            groupOwner = nullptr;
        }
    }
    // Written only when the whole path was legal. Keys that end at the same node share its values
    // record.
    name = normalised.substr(last + 1);
    if (!current->values)
        current->values = std::make_unique<LocalEditValues>();
    return current;
}

void matchLocalEdits(const LocalEditNode& root, const std::vector<std::int32_t>& shapePath,
                     const std::vector<std::int32_t>& trackerPath, std::vector<const LocalEditNode*>& out) {
    out.clear();
    Matcher{shapePath, trackerPath}.match(root, true, 0, out);
}

void collectLocalEditIndices(const LocalEditNode& root, const std::vector<std::int32_t>& shapePath,
                             const std::vector<std::int32_t>& trackerPath, std::int32_t count,
                             std::set<std::int32_t>& out) {
    std::vector<const LocalEditNode*> matches;
    matchLocalEdits(root, shapePath, trackerPath, matches);
    bool wildcard = false;
    for (const LocalEditNode* node : matches) {
        // A null entry stands for a matched position without a group, which arises only with an
        // empty tracker path.
        if (node == nullptr)
            continue;
        for (const auto& child : node->children) {
            if (child->kind == LocalEditNode::WILDCARD)
                wildcard = true;
            else
                out.insert(child->low);
        }
    }
    // One pass serves however many wildcards were seen; a count of 0 adds nothing. Indices already
    // in out stay, as it is not cleared first.
    if (wildcard) {
        for (std::int32_t i = 0; i < count; ++i)
            out.insert(i);
    }
}

} // namespace core
