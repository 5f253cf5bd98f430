#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace util {

// Base of the geometry library's octrees: a complete octree of fixed depth whose nodes live in
// one flat array, numbered breadth first (root 0, children of n at 8n + 1 + c; bit 0 of the
// octant c is the upper half in x, bit 1 in y, bit 2 in z). Nodes are created on first access.
template <class Node> class Octree {
public:
    explicit Octree(std::uint32_t depth)
        : mDepth(depth < 1 ? 1 : depth), mNodeCount(nodeCountFor(mDepth)), mNodes(mNodeCount) {}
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

private:
    std::uint32_t mDepth;
    std::uint64_t mNodeCount;
    std::vector<std::unique_ptr<Node>> mNodes;
};

} // namespace util
