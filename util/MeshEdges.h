#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {

// The undirected edges of a mesh's faces, in the order first met, with the faces using each.
// A snapshot: it refers to the mesh's face list, so the mesh must outlive it.
class MeshEdges {
public:
    struct Edge {
        std::uint32_t low;
        std::uint32_t high;
        bool reversed; // the face that first produced it walked it from high to low
        std::vector<std::uint32_t> faces;
    };

    // With a vertex mask, mode 0 takes the edges with either end marked, any other mode those
    // with both ends marked. Vertices beyond the mask count as unmarked.
    explicit MeshEdges(const Mesh& mesh, const std::vector<bool>* vertexMask = nullptr, int mode = 0);

    void build(const std::vector<bool>* vertexMask, int mode);

    const std::vector<Edge>& getEdges() const { return mEdges; }
    // The edge between two vertices (either order), or null.
    const Edge* find(std::uint32_t a, std::uint32_t b) const;

    static std::uint64_t key(std::uint32_t a, std::uint32_t b) {
        return a < b ? (std::uint64_t{b} << 32) | a : (std::uint64_t{a} << 32) | b;
    }

private:
    const std::vector<Mesh::Polygon>& mFaces;
    std::vector<Edge> mEdges;
    std::map<std::uint64_t, std::size_t> mKeyMap;
};

// Edge tables of source meshes, each built on first use. Its owner keeps it no longer than the
// meshes it indexes (a table refers to its mesh's faces, and a freed mesh's address may be
// reused by another).
class MeshEdgesCache {
public:
    const MeshEdges& get(const Mesh& mesh);
    std::size_t size() const { return mTables.size(); }

private:
    std::map<const Mesh*, std::unique_ptr<MeshEdges>> mTables;
};

} // namespace util
