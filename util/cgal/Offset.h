#pragma once

#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/cgal/SkeletonView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cgal {

// Offsets face 0 of the mesh (in the x-y plane) and its holes by d: inward for d <= 0, outward
// otherwise. The result holds one border face per input edge (outer ring first, then the holes
// ring by ring) followed by the offset polygons. Null when the polygon or one of its holes is
// not a simple ring of at least three finite points, the outer ring is not counter-clockwise, a
// hole is wound like it, a hole does not lie strictly inside the outer ring and outside the other
// holes, an edge is below 2^-40 of its ring's largest coordinate (outward: d below that of the
// outer ring), or no acceptable skeleton is found. util::RuntimeErrorST "skeleton computation
// failed!" when a skeleton node has an unbounded time.
std::unique_ptr<util::Mesh> offsetFace(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, double d);

// Hole table of the faces from `first` on: faces whose normal (computed and stored) points up
// take the later downward faces with a corner inside them as holes.
std::vector<std::uint32_t> assignHoles(const std::vector<util::Vector3f>& vertices,
                                       std::vector<util::Mesh::Polygon>& faces, std::size_t first);

// Turns one skeleton into border faces (between each contour edge and the offset line) and
// inside faces (the offset polygons). Throws BrokenSkeleton on inconsistent links.
class OffsetMeshBuilder {
public:
    OffsetMeshBuilder(const SkeletonView& skeleton, float zMean, double d, bool withHoles, bool flipBorder,
                      const std::vector<int>* ringSizes);

    // Appends the other builder's vertices and border faces, and its inside faces reversed.
    void append(const OffsetMeshBuilder& other);
    std::unique_ptr<util::Mesh> createMesh(const std::string& name, const util::Material& material) const;

    const std::vector<util::Vector3f>& getVertices() const { return vertices; }
    const std::vector<util::Mesh::Polygon>& getBorderFaces() const { return borderFaces; }
    const std::vector<util::Mesh::Polygon>& getInsideFaces() const { return insideFaces; }

private:
    void collectCrossings(const SkeletonView& s, float zMean);
    void buildBorderFaces(const SkeletonView& s, float zMean, const std::vector<int>* ringSizes);
    void buildInsideFaces(const SkeletonView& s);
    std::uint32_t addVertex(int key, const util::Vector3f& v);

    bool withHoles;
    double d;
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> borderFaces;
    std::vector<util::Mesh::Polygon> insideFaces;
    std::map<int, std::uint32_t> vertexKeys;
    std::map<int, util::Vector3f> crossings;
    std::set<int> skipped;
};

} // namespace cgal
