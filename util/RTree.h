#pragma once
// A weighted R-tree with quadratic splits. Entries carry a box and a weight; a node's weight is a
// quarter of its children's, so every level above the entries weighs about a quarter of the level
// below. A node splits when a child would take its children weight above the maximum weight; a
// split gives each group at least the minimum weight where the remaining items allow it. Node
// boxes and weights are recomputed lazily: adding or removing a child marks the node and its
// ancestors dirty.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace util {

// An axis-aligned box of floats. Areas and enlargements are horizontal (x and z; y is up).
class AABBox {
public:
    static constexpr float LARGEST = 3.4028235e38f;

    AABBox() = default;
    AABBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
        : min{minX, minY, minZ}, max{maxX, maxY, maxZ} {}

    bool equals(const AABBox& other) const {
        for (int a = 0; a < 3; ++a)
            if (min[a] != other.min[a] || max[a] != other.max[a])
                return false;
        return true;
    }
    void unite(const AABBox& other) {
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], other.min[a]);
            max[a] = std::max(max[a], other.max[a]);
        }
    }
    float area() const { return (max[2] - min[2]) * (max[0] - min[0]); }
    // Bounds inclusive, on all three axes.
    bool contains(const AABBox& other) const {
        for (int a = 0; a < 3; ++a)
            if (other.min[a] < min[a] || other.max[a] > max[a])
                return false;
        return true;
    }
    // The area of the union of both boxes minus this box's area.
    float enlargement(const AABBox& other) const { return unitedArea(other) - area(); }
    // The area of the union of both boxes.
    float unitedArea(const AABBox& other) const {
        return (std::max(max[2], other.max[2]) - std::min(min[2], other.min[2])) *
               (std::max(max[0], other.max[0]) - std::min(min[0], other.min[0]));
    }

    // Empty: all minima the largest float, all maxima its negative.
    float min[3] = {LARGEST, LARGEST, LARGEST};
    float max[3] = {-LARGEST, -LARGEST, -LARGEST};
};

template <class Box> class INode;

// What a node holds: an entry (height 0) or a node.
template <class Box> class IEntry {
public:
    virtual ~IEntry() = default;
    bool isSame(const IEntry* other) const { return other == this; }
    virtual void setParent(INode<Box>* parent) = 0;
    virtual unsigned getHeight() const = 0;
    virtual std::uint64_t getWeight() const = 0;
    virtual const Box& getBox() const = 0;
};

template <class Box> class INode : public IEntry<Box> {
public:
    using Children = std::vector<std::unique_ptr<IEntry<Box>>>;

    virtual INode* getParent() const = 0;
    virtual void addChild(std::unique_ptr<IEntry<Box>> child) = 0;
    // Removes and destroys the first child that is `child`.
    virtual void removeChild(const IEntry<Box>* child) = 0;
    virtual const Children& getChildren() const = 0;
    // Moves every child out; the node is left empty.
    virtual Children takeChildren() = 0;
    virtual std::uint64_t getChildrenWeight() const = 0;
    // Marks the node's box and weight for recomputation, and those of its ancestors.
    virtual void invalidate() = 0;
};

template <class Box> class SimpleEntry : public IEntry<Box> {
public:
    SimpleEntry(const Box& box, std::uint64_t weight) : mBox(box), mWeight(weight) {}
    void setParent(INode<Box>*) override {}
    unsigned getHeight() const override { return 0; }
    std::uint64_t getWeight() const override { return mWeight; }
    const Box& getBox() const override { return mBox; }

private:
    Box mBox;
    std::uint64_t mWeight;
};

// Children are all entries or all nodes. Height: 1 without children, else 1 + the first child's.
template <class Box> class SimpleNode : public INode<Box> {
public:
    using Children = typename INode<Box>::Children;

    void setParent(INode<Box>* parent) override {
        mParent = parent;
        onParentChanged();
    }
    INode<Box>* getParent() const override { return mParent; }
    unsigned getHeight() const override { return mChildren.empty() ? 1 : 1 + mChildren.front()->getHeight(); }
    std::uint64_t getWeight() const override { return getChildrenWeight() / 4; }
    const Box& getBox() const override {
        refresh();
        return mBox;
    }
    // A clean node takes the child's box and weight in at once (min, max and sums are exact, so
    // this equals a recomputation); its ancestors are recomputed lazily.
    void addChild(std::unique_ptr<IEntry<Box>> child) override {
        child->setParent(this);
        if (!mDirty) {
            mBox.unite(child->getBox());
            mChildrenWeight += child->getWeight();
        }
        mChildren.push_back(std::move(child));
        if (mParent != nullptr)
            mParent->invalidate();
    }
    void removeChild(const IEntry<Box>* child) override {
        const auto found =
            std::find_if(mChildren.begin(), mChildren.end(), [child](const auto& c) { return c->isSame(child); });
        if (found == mChildren.end())
            return;
        mChildren.erase(found);
        invalidate();
    }
    const Children& getChildren() const override { return mChildren; }
    Children takeChildren() override {
        Children taken = std::move(mChildren);
        mChildren.clear();
        invalidate();
        return taken;
    }
    std::uint64_t getChildrenWeight() const override {
        refresh();
        return mChildrenWeight;
    }
    // A dirty node has dirty ancestors (refreshing a node refreshes its children first), so the
    // marking stops at the first one.
    void invalidate() override {
        if (mDirty)
            return;
        mDirty = true;
        if (mParent != nullptr)
            mParent->invalidate();
    }

protected:
    virtual void onParentChanged() {}

private:
    void refresh() const {
        if (!mDirty)
            return;
        mBox = Box();
        mChildrenWeight = 0;
        for (const auto& child : mChildren) {
            mBox.unite(child->getBox());
            mChildrenWeight += child->getWeight();
        }
        mDirty = false;
    }

    INode<Box>* mParent = nullptr;
    Children mChildren;
    mutable bool mDirty = true;
    mutable Box mBox;
    mutable std::uint64_t mChildrenWeight = 0;
};

// The tree over nodes of type Node (a SimpleNode<Box>) and entries of type Entry.
template <class Node, class Entry, class Box> class RTree {
public:
    using Item = std::unique_ptr<IEntry<Box>>;
    using Children = typename INode<Box>::Children;

    RTree() = default;
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;
    virtual ~RTree() = default;

    Node& getRoot() { return ensureRoot(); }

    virtual std::unique_ptr<Node> newNode() { return std::make_unique<Node>(); }

    // From the root down while the node is higher than `level`, through the child whose box
    // needs the least enlargement (the first among equals).
    virtual INode<Box>* chooseNode(const Box& box, unsigned level) {
        INode<Box>* node = &ensureRoot();
        while (node->getHeight() > level) {
            const Children& children = node->getChildren();
            IEntry<Box>* best = children.front().get();
            float bestEnlargement = best->getBox().enlargement(box);
            for (std::size_t i = 1; i < children.size(); ++i) {
                const float e = children[i]->getBox().enlargement(box);
                if (e < bestEnlargement) {
                    bestEnlargement = e;
                    best = children[i].get();
                }
            }
            node = static_cast<INode<Box>*>(best);
        }
        return node;
    }

    // The node of height 1 holding `entry`, descending only into children whose box contains
    // the entry's box; null when there is none.
    virtual INode<Box>* findLeaf(const IEntry<Box>& entry) {
        std::vector<INode<Box>*> pending{&ensureRoot()};
        while (!pending.empty()) {
            INode<Box>* node = pending.back();
            pending.pop_back();
            if (node->getHeight() == 1) {
                for (const auto& child : node->getChildren())
                    if (child->isSame(&entry))
                        return node;
                continue;
            }
            const Children& children = node->getChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if ((*it)->getBox().contains(entry.getBox()))
                    pending.push_back(static_cast<INode<Box>*>(it->get()));
        }
        return nullptr;
    }

    virtual void insert(Item entry, unsigned level) {
        INode<Box>* node = chooseNode(entry->getBox(), level + 1);
        if (node->getChildrenWeight() + entry->getWeight() > getMaxWeight())
            split(node, std::move(entry));
        else
            node->addChild(std::move(entry));
    }

    virtual std::uint64_t getMinWeight() const = 0;
    virtual std::uint64_t getMaxWeight() const = 0;

    // Splits so far (for statistics).
    std::uint64_t getSplitCount() const { return mSplits; }

protected:
    void split(INode<Box>* node, Item x) {
        ++mSplits;
        Children items = node->takeChildren();
        items.push_back(std::move(x));
        if (items.size() < 2) {
            node->addChild(std::move(items.front()));
            return;
        }
        const auto [first, second] = pickSeeds(items);
        std::unique_ptr<Node> sibling = newNode();
        node->addChild(std::move(items[first]));
        sibling->addChild(std::move(items[second]));
        distribute(*node, *sibling, items);
        adjust(node, std::move(sibling));
    }

    // The pair whose union wastes the most area (negative waste counts 0); the first such pair.
    static std::pair<std::size_t, std::size_t> pickSeeds(const Children& items) {
        std::vector<Box> boxes;
        std::vector<float> areas;
        boxes.reserve(items.size());
        areas.reserve(items.size());
        for (const auto& item : items) {
            boxes.push_back(item->getBox());
            areas.push_back(boxes.back().area());
        }
        std::pair<std::size_t, std::size_t> best{0, 1};
        float bestWaste = -1;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const float waste = std::max(boxes[i].unitedArea(boxes[j]) - areas[i] - areas[j], 0.0f);
                if (waste > bestWaste) {
                    bestWaste = waste;
                    best = {i, j};
                }
            }
        return best;
    }

    // Places the items not yet placed (null slots are placed ones) into `node` and `sibling`:
    // while the rest can still bring both groups to the minimum weight, the item whose
    // enlargements of the two groups differ most (the first among equals) joins the group it
    // enlarges less (`sibling` on equal enlargements); what is left goes, in list order, to the
    // lighter group (`sibling` on a tie). Enlargements are kept per item and recomputed only for
    // the group that grew.
    void distribute(INode<Box>& node, INode<Box>& sibling, Children& items) {
        INode<Box>* groups[2] = {&node, &sibling};
        Box groupBox[2] = {node.getBox(), sibling.getBox()};
        std::uint64_t groupWeight[2] = {node.getChildrenWeight(), sibling.getChildrenWeight()};
        std::vector<std::size_t> open; // indices of unplaced items, in list order
        std::vector<Box> boxes(items.size());
        std::vector<float> enlargement[2] = {std::vector<float>(items.size()), std::vector<float>(items.size())};
        std::uint64_t rest = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]) {
                open.push_back(i);
                boxes[i] = items[i]->getBox();
                rest += items[i]->getWeight();
                for (int g = 0; g < 2; ++g)
                    enlargement[g][i] = groupBox[g].enlargement(boxes[i]);
            }
        const auto pickNext = [&]() -> std::pair<std::size_t, int> {
            std::size_t best = open.front();
            float bestDifference = std::fabs(enlargement[0][best] - enlargement[1][best]);
            for (std::size_t k = 1; k < open.size(); ++k) {
                const std::size_t i = open[k];
                const float difference = std::fabs(enlargement[0][i] - enlargement[1][i]);
                if (difference > bestDifference) {
                    best = i;
                    bestDifference = difference;
                }
            }
            return {best, enlargement[0][best] < enlargement[1][best] ? 0 : 1};
        };
        if (rest != 0) {
            auto [picked, group] = pickNext();
            std::uint64_t d = items[picked]->getWeight();
            while (rest != 0) {
                rest -= d;
                if (groupWeight[0] + rest < getMinWeight() || groupWeight[1] + rest < getMinWeight())
                    break;
                groupBox[group].unite(boxes[picked]);
                groupWeight[group] += d;
                groups[group]->addChild(std::move(items[picked]));
                open.erase(std::find(open.begin(), open.end(), picked));
                if (rest == 0)
                    break;
                for (const std::size_t i : open)
                    enlargement[group][i] = groupBox[group].enlargement(boxes[i]);
                std::tie(picked, group) = pickNext();
                d = items[picked]->getWeight();
            }
        }
        INode<Box>& lighter = groupWeight[0] < groupWeight[1] ? node : sibling;
        for (const std::size_t i : open)
            lighter.addChild(std::move(items[i]));
    }

    void adjust(INode<Box>* node, std::unique_ptr<Node> sibling) {
        if (node == mRoot.get()) {
            std::unique_ptr<Node> root = newNode();
            root->addChild(std::move(mRoot));
            root->addChild(std::move(sibling));
            mRoot = std::move(root);
            return;
        }
        INode<Box>* parent = node->getParent();
        if (parent->getChildrenWeight() + sibling->getWeight() > getMaxWeight())
            split(parent, std::move(sibling));
        else
            parent->addChild(std::move(sibling));
    }

    Node& ensureRoot() {
        if (!mRoot)
            mRoot = newNode();
        return *mRoot;
    }

private:
    std::unique_ptr<Node> mRoot;
    std::uint64_t mSplits = 0;
};

} // namespace util
