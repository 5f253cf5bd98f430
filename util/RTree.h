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
    float enlargement(const AABBox& other) const {
        AABBox united = *this;
        united.unite(other);
        return united.area() - area();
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
    void addChild(std::unique_ptr<IEntry<Box>> child) override {
        child->setParent(this);
        mChildren.push_back(std::move(child));
        invalidate();
    }
    void removeChild(const IEntry<Box>* child) override {
        const auto found = std::find_if(mChildren.begin(), mChildren.end(),
                                        [child](const auto& c) { return c->isSame(child); });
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
        std::pair<std::size_t, std::size_t> best{0, 1};
        float bestWaste = -1;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Box& a = items[i]->getBox();
            const float areaA = a.area();
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const Box& b = items[j]->getBox();
                Box united = a;
                united.unite(b);
                const float waste = std::max(united.area() - areaA - b.area(), 0.0f);
                if (waste > bestWaste) {
                    bestWaste = waste;
                    best = {i, j};
                }
            }
        }
        return best;
    }

    // Places the items not yet placed (null slots are placed ones) into `node` and `sibling`.
    void distribute(INode<Box>& node, INode<Box>& sibling, Children& items) {
        std::uint64_t rest = 0;
        for (const auto& item : items)
            if (item)
                rest += item->getWeight();
        if (rest != 0) {
            auto [picked, toNode] = pickNext(node, sibling, items);
            std::uint64_t d = items[picked]->getWeight();
            while (rest != 0) {
                rest -= d;
                if (node.getChildrenWeight() + rest < getMinWeight() || sibling.getChildrenWeight() + rest < getMinWeight())
                    break;
                (toNode ? node : sibling).addChild(std::move(items[picked]));
                if (rest == 0)
                    break;
                std::tie(picked, toNode) = pickNext(node, sibling, items);
                d = items[picked]->getWeight();
            }
        }
        INode<Box>& lighter = node.getChildrenWeight() < sibling.getChildrenWeight() ? node : sibling;
        for (auto& item : items)
            if (item)
                lighter.addChild(std::move(item));
    }

    // The unplaced item whose enlargements of both groups differ most (the first among equals),
    // and whether it goes to `node` (its enlargement is the smaller) or to `sibling`.
    static std::pair<std::size_t, bool> pickNext(const INode<Box>& node, const INode<Box>& sibling, const Children& items) {
        const Box& a = node.getBox();
        const Box& b = sibling.getBox();
        std::size_t best = items.size();
        float bestDifference = -1;
        bool toNode = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i])
                continue;
            const float e1 = a.enlargement(items[i]->getBox());
            const float e2 = b.enlargement(items[i]->getBox());
            const float difference = std::fabs(e1 - e2);
            if (best == items.size() || difference > bestDifference) {
                best = i;
                bestDifference = difference;
                toNode = e1 < e2;
            }
        }
        return {best, toNode};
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
