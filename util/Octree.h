#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace util {

// Base of the geometry library's octrees: a complete octree of fixed depth whose nodes live in
// one flat array, numbered breadth first (root 0, children of n at 8n + 1 + c; bit 0 of the
// octant c is the upper half in x, bit 1 in y, bit 2 in z). Nodes are created on first access.
// Depths outside 1 to 10 are refused (std::invalid_argument): depth 0 has no slot, depth 11
// would need over a billion.
template <class Node> class Octree {
public:
    explicit Octree(std::uint32_t depth)
        : mDepth(checkedDepth(depth)), mNodeCount(nodeCountFor(mDepth)), mNodes(mNodeCount) {}
    virtual ~Octree() = default;
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    // Number of cells of a complete octree of the depth: (8^depth - 1) / 7.
    static std::uint64_t nodeCountFor(std::uint32_t depth) { return ((std::uint64_t{1} << (3 * depth)) - 1) / 7; }
    static std::size_t childIndex(std::size_t node, unsigned octant) { return 8 * node + 1 + octant; }

    std::uint32_t getDepth() const { return mDepth; }
    std::uint64_t getNodeCount() const { return mNodeCount; }
    // The node at the index, created empty when missing.
    Node& getNode(std::size_t index) {
        auto& slot = mNodes[index];
        if (!slot)
            slot = std::make_unique<Node>();
        return *slot;
    }
    // The node at the index, or null when it was never created.
    const Node* findNode(std::size_t index) const { return mNodes[index].get(); }
    Node* findNode(std::size_t index) { return mNodes[index].get(); }
    // Number of slots holding a node (a scan of the whole array).
    std::size_t countExistingNodes() const {
        std::size_t n = 0;
        for (const auto& slot : mNodes)
            n += slot != nullptr;
        return n;
    }
    // Deletes the node at the index (nothing when it is missing).
    void deleteNode(std::size_t index) { mNodes[index].reset(); }

private:
    static std::uint32_t checkedDepth(std::uint32_t depth) {
        if (depth < 1 || depth > 10)
            throw std::invalid_argument("octree depth must be 1 to 10");
        return depth;
    }

    std::uint32_t mDepth;
    std::uint64_t mNodeCount;
    std::vector<std::unique_ptr<Node>> mNodes;
};

} // namespace util
