#pragma once

#include "util/Octree.h"
#include "util/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace util {

// Box of the indexed vertices with the axis coordinate replaced by 0, every side moved out by
// 0.0008 (the dropped axis spans -0.0008 to 0.0008).
inline std::array<float, 6> computeProjectedBox(const std::vector<Vector3f>& vertices,
                                                std::span<const std::uint32_t> indices, int axis) {
    constexpr float HUGE_F = 3.4028235e38f;
    std::array<float, 6> box = {HUGE_F, HUGE_F, HUGE_F, -HUGE_F, -HUGE_F, -HUGE_F};
    for (std::uint32_t i : indices) {
        const Vector3f& v = vertices.at(i);
        const float c[3] = {axis == 0 ? 0.0f : v.x, axis == 1 ? 0.0f : v.y, axis == 2 ? 0.0f : v.z};
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], c[a]);
            box[3 + a] = std::max(box[3 + a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        box[a] -= 0.0008f;
        box[3 + a] += 0.0008f;
    }
    return box;
}

// A value stored under an axis-aligned box (min x, y, z, max x, y, z).
template <class T, class Real> struct BBoxOctreeItem {
    std::array<Real, 6> box;
    T value;
};

template <class T, class Real> class BBoxOctreeNode {
public:
    virtual ~BBoxOctreeNode() = default;

    std::vector<BBoxOctreeItem<T, Real>> items; // in insertion order
    std::uint64_t count = 0;                    // items of this node and every node below it
};

// A loose region octree of fixed depth over boxes: an item lives in the deepest cell that holds
// its box without straddling a split plane (a box touching a plane from below goes down, from
// above up, a flat box in the plane down). Node counts cover whole subtrees, so walks skip empty
// ones. Writers need exclusive access; the queries create no node and may run together. All cell
// arithmetic is done in Real.
template <class T, class Real> class BBoxOctree : public Octree<BBoxOctreeNode<T, Real>> {
public:
    using Node = BBoxOctreeNode<T, Real>;
    using Item = BBoxOctreeItem<T, Real>;
    using Box = std::array<Real, 6>;
    using Point = std::array<Real, 3>;
    using Base = Octree<Node>;

    // Applied by locate to every node a descent leaves (pass) and to the node where it stops
    // (arrive).
    class IOctreeVisitor {
    public:
        virtual ~IOctreeVisitor() = default;
        virtual void pass(std::size_t index, Node& node) = 0;
        virtual void arrive(std::size_t index, Node& node) = 0;
        // Whether the visited nodes must exist (a visitor that only looks creates none).
        virtual bool needsNodes() const { return true; }
    };
    class CNull : public IOctreeVisitor {
    public:
        void pass(std::size_t, Node&) override {}
        void arrive(std::size_t, Node&) override {}
        bool needsNodes() const override { return false; }
    };
    class CAdder : public IOctreeVisitor {
    public:
        void pass(std::size_t, Node& node) override { ++node.count; }
        void arrive(std::size_t, Node& node) override { ++node.count; }
    };
    class CRemover : public IOctreeVisitor {
    public:
        void pass(std::size_t, Node& node) override { --node.count; }
        void arrive(std::size_t, Node& node) override { --node.count; }
    };

    // std::invalid_argument "octree depth must be 1 to 10" for other depths.
    BBoxOctree(std::uint32_t depth, const Point& centre, Real halfSize)
        : Base(depth), mCentre(centre), mHalfSize(halfSize) {}

    // The smallest depth whose complete octree has at least n cells: ceil(ln(cbrt(7n + 1)) / ln 2)
    // in double; 1 for n = 0.
    static std::uint32_t depthFor(std::size_t n) {
        const double d = std::ceil(std::log(std::cbrt(7.0 * double(n) + 1.0)) / std::log(2.0));
        return d < 1.0 ? 1u : static_cast<std::uint32_t>(d);
    }

    // Centre of child octant i of a cell centred at c, given the child's half size.
    static Point childCentre(const Point& c, Real childHalf, unsigned octant) {
        Point out = c;
        for (unsigned a = 0; a < 3; ++a)
            out[a] = (octant >> a) & 1u ? c[a] + childHalf : c[a] - childHalf;
        return out;
    }

    const Point& getCentre() const { return mCentre; }
    Real getHalfSize() const { return mHalfSize; }

    // A writer's node: created empty in a missing slot.
    Node& getNode(std::size_t index) { return Base::getNode(index); }
    // A reader's node: a missing slot reads as an empty node.
    const Node& getNode(std::size_t index) const {
        static const Node empty;
        const Node* node = Base::findNode(index);
        return node != nullptr ? *node : empty;
    }

    // The slot where the box belongs, visiting the nodes on the way.
    std::size_t locate(const Box& box, IOctreeVisitor& visitor) {
        std::size_t index = 0;
        const std::uint32_t depth = this->getDepth();
        if (depth > 1) {
            Point c = mCentre;
            Real h = mHalfSize;
            for (std::uint32_t step = 0; step + 1 < depth; ++step) {
                unsigned octant = 0;
                bool straddles = false;
                for (unsigned a = 0; a < 3 && !straddles; ++a) {
                    if (c[a] >= box[3 + a])
                        continue;
                    if (c[a] <= box[a])
                        octant |= 1u << a;
                    else
                        straddles = true;
                }
                if (straddles)
                    break;
                if (visitor.needsNodes())
                    visitor.pass(index, getNode(index));
                h = h * Real(0.5);
                c = childCentre(c, h, octant);
                index = Base::childIndex(index, octant);
            }
        }
        if (visitor.needsNodes())
            visitor.arrive(index, getNode(index));
        return index;
    }

    void insert(const Box& box, const T& value) {
        CAdder adder;
        const std::size_t index = locate(box, adder);
        getNode(index).items.push_back(Item{box, value});
    }

    // Stores the item in the root node whatever its box: for boxes the cells cannot place (a NaN
    // or infinite coordinate), which must neither move nor grow the cube. Growing the cube and
    // refitting leave such items out of the bounds and put them back into the root.
    void insertIntoRoot(const Box& box, const T& value) {
        Node& root = getNode(0);
        ++root.count;
        root.items.push_back(Item{box, value});
    }

    // Removes the first item of the box's node holding the value; false (nothing changed) when
    // there is none. A node left with a count of 0 is deleted.
    bool remove(const Box& box, const T& value) {
        CNull finder;
        const std::size_t index = locate(box, finder);
        Node* node = Base::findNode(index);
        if (node == nullptr)
            return false;
        const auto it = std::find_if(node->items.begin(), node->items.end(),
                                     [&value](const Item& item) { return item.value == value; });
        if (it == node->items.end())
            return false;
        node->items.erase(it);
        CRemover remover;
        locate(box, remover);
        if (node->count == 0)
            Base::deleteNode(index);
        return true;
    }

    // Grows and recentres the root cube to contain the box (the box itself is not inserted).
    void ensureContains(const Box& box) {
        bool inside = true;
        for (unsigned a = 0; a < 3; ++a)
            inside = inside && box[3 + a] <= mCentre[a] + mHalfSize && box[a] >= mCentre[a] - mHalfSize;
        if (inside)
            return;
        std::vector<Item> items = takeAllItems();
        Box bounds = unionOf(items);
        for (unsigned a = 0; a < 3; ++a) {
            bounds[a] = std::min(bounds[a], box[a]);
            bounds[3 + a] = std::max(bounds[3 + a], box[3 + a]);
        }
        resize(bounds);
        reinsert(items);
    }

    // Recentres the root cube on the items; an empty tree gets centre (0, 0, 0) and half size 32.
    void refit() {
        std::vector<Item> items = takeAllItems();
        if (items.empty()) {
            mCentre = {0, 0, 0};
            mHalfSize = 32;
            return;
        }
        resize(unionOf(items));
        reinsert(items);
    }

    // Empties the tree, returning the items in collectNodes order.
    std::vector<Item> takeAllItems() {
        std::vector<Item> out;
        for (std::size_t index : collectNodes()) {
            Node* node = Base::findNode(index);
            for (Item& item : node->items)
                out.push_back(std::move(item));
            Base::deleteNode(index);
        }
        return out;
    }

    // Inserts the items again; those with a NaN or infinite coordinate go into the root.
    void reinsert(const std::vector<Item>& items) {
        for (const Item& item : items) {
            if (isFinite(item.box))
                insert(item.box, item.value);
            else
                insertIntoRoot(item.box, item.value);
        }
    }

    static bool isFinite(const Box& box) {
        return std::all_of(box.begin(), box.end(), [](Real c) { return std::isfinite(c); });
    }

    // Adds every edge of the polygon (vertex i to i + 1, the last closing to the first) under its
    // projected padded box, growing the root cube as needed; the value is the pair of vertex
    // indices. For trees over index pairs.
    void addPolygonEdges(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> polygon, int axis) {
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<std::uint32_t> edge = {polygon[i], polygon[(i + 1) % n]};
            const std::array<float, 6> b = computeProjectedBox(vertices, edge, axis);
            const Box box = {Real(b[0]), Real(b[1]), Real(b[2]), Real(b[3]), Real(b[4]), Real(b[5])};
            ensureContains(box);
            insert(box, T{edge[0], edge[1]});
        }
    }

    // The nodes with items whose cells meet the box (touching counts).
    std::vector<std::size_t> queryNodes(const Box& box) const {
        std::vector<std::size_t> out;
        visitCells(0, 0, mCentre, mHalfSize, box, out);
        return out;
    }

    // The values of the items whose boxes meet the box (touching counts).
    std::vector<T> queryValues(const Box& box) const {
        std::vector<T> out;
        for (std::size_t index : queryNodes(box)) {
            for (const Item& item : getNode(index).items) {
                bool meets = true;
                for (unsigned a = 0; a < 3 && meets; ++a)
                    meets = !(box[a] > item.box[3 + a]) && !(item.box[a] > box[3 + a]);
                if (meets)
                    out.push_back(item.value);
            }
        }
        return out;
    }

    // The nodes with items whose cells pass the test, pre-order with children in octant order:
    // test(centre, halfSize) decides for a cell and, when it fails, for everything below it;
    // subtrees without items are not visited.
    template <class CellTest> std::vector<std::size_t> queryNodesWhere(const CellTest& test) const {
        std::vector<std::size_t> out;
        visitCellsWhere(0, 0, mCentre, mHalfSize, test, out);
        return out;
    }

    // Every node with a non-zero count, pre-order with children in octant order.
    std::vector<std::size_t> collectNodes() const {
        std::vector<std::size_t> out;
        collect(0, 0, out);
        return out;
    }

    // Every value, in collectNodes order.
    std::vector<T> collectValues() const {
        std::vector<T> out;
        for (std::size_t index : collectNodes()) {
            for (const Item& item : getNode(index).items)
                out.push_back(item.value);
        }
        return out;
    }

private:
    static Box unionOf(const std::vector<Item>& items) {
        constexpr Real HUGE_R = Real(1.7976931348623157e308);
        Box b = {HUGE_R, HUGE_R, HUGE_R, -HUGE_R, -HUGE_R, -HUGE_R};
        for (const Item& item : items) {
            if (!isFinite(item.box))
                continue; // kept in the root, never placed by the cube
            for (unsigned a = 0; a < 3; ++a) {
                b[a] = std::min(b[a], item.box[a]);
                b[3 + a] = std::max(b[3 + a], item.box[3 + a]);
            }
        }
        return b;
    }

    // Centres the root cube on the bounds and doubles the half size until it holds them; a half
    // size of 0 cannot double and becomes the needed size at once. It never shrinks.
    void resize(const Box& bounds) {
        Real needed = 0;
        for (unsigned a = 0; a < 3; ++a) {
            mCentre[a] = (bounds[a] + bounds[3 + a]) * Real(0.5);
            needed = std::max(needed, (bounds[3 + a] - bounds[a]) * Real(0.5));
        }
        if (mHalfSize < needed && !(mHalfSize > 0))
            mHalfSize = needed;
        while (mHalfSize < needed)
            mHalfSize = mHalfSize * Real(2);
    }

    void visitCells(std::size_t index, std::uint32_t level, const Point& c, Real h, const Box& box,
                    std::vector<std::size_t>& out) const {
        for (unsigned a = 0; a < 3; ++a) {
            if (std::max(c[a] - h, box[a]) > std::min(c[a] + h, box[3 + a]))
                return;
        }
        const Node& node = getNode(index);
        if (!node.items.empty())
            out.push_back(index);
        if (level + 1 >= this->getDepth())
            return;
        const Real half = h * Real(0.5);
        for (unsigned i = 0; i < 8; ++i) {
            const std::size_t child = Base::childIndex(index, i);
            if (getNode(child).count != 0)
                visitCells(child, level + 1, childCentre(c, half, i), half, box, out);
        }
    }

    template <class CellTest>
    void visitCellsWhere(std::size_t index, std::uint32_t level, const Point& c, Real h, const CellTest& test,
                         std::vector<std::size_t>& out) const {
        if (!test(c, h))
            return;
        const Node& node = getNode(index);
        if (!node.items.empty())
            out.push_back(index);
        if (level + 1 >= this->getDepth())
            return;
        const Real half = h * Real(0.5);
        for (unsigned i = 0; i < 8; ++i) {
            const std::size_t child = Base::childIndex(index, i);
            if (getNode(child).count != 0)
                visitCellsWhere(child, level + 1, childCentre(c, half, i), half, test, out);
        }
    }

    void collect(std::size_t index, std::uint32_t level, std::vector<std::size_t>& out) const {
        if (getNode(index).count == 0)
            return;
        out.push_back(index);
        if (level + 1 >= this->getDepth())
            return;
        for (unsigned i = 0; i < 8; ++i)
            collect(Base::childIndex(index, i), level + 1, out);
    }

    Point mCentre;
    Real mHalfSize;
};

} // namespace util
