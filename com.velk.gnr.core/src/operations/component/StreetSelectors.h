#pragma once

// Street classification of the initial shape's edges and the street component selectors.
#include "operations/OperationContext.h"
#include "shape/Shape.h"

#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace core::ops {

enum class StreetEdgeType : std::int32_t { UNSET = 0, STREET = 3, BACK = 4, LEFT = 5, RIGHT = 6 };

// Every edge of the initial shape (merged into one mesh in object coordinates) typed as street,
// left or right side, or back. Built once per derivation and rule prefix; read only afterwards.
class InitialShapeSelectors {
public:
    struct Edge {
        StreetEdgeType type = StreetEdgeType::UNSET;
        util::Vector3f normal; // unit, in the face plane, out of the face
    };
    using EdgeList = std::vector<Edge>;

    // streetWidth(k) is the rule's street width of edge k of a face (k counted within the
    // face); above 0 makes the edge a street. Whatever it throws passes through.
    InitialShapeSelectors(const Shape& initialShape, const std::function<double(std::uint32_t)>& streetWidth);
    virtual ~InitialShapeSelectors() = default;

    // Street selector numbers 1 (streetSide) to 7 (street$side) for a direction in object
    // coordinates; std::runtime_error "Illegal street selector!" for any other number.
    bool matches(std::int32_t streetSelector, const util::Vector3f& direction) const;
    // Whether the edge whose normal is closest to the direction (first of equal angles) has the type.
    static bool isClosestEdgeType(const util::Mesh& mesh, const std::vector<EdgeList>& edges,
                                  const util::Vector3f& direction, StreetEdgeType type);
    bool isClosestEdgeType(const util::Vector3f& direction, StreetEdgeType type) const {
        return isClosestEdgeType(mesh, edges, direction, type);
    }

    util::Mesh mesh{""};
    std::vector<EdgeList> edges; // per face, per edge
};

// Marks unset edges of one face as left (backward) or right (forward) from edge `start` on while
// they turn less than 135 degrees from the street direction.
void markSideEdges(InitialShapeSelectors::EdgeList& edges, const std::vector<util::Vector3f>& vertices,
                   std::span<const std::uint32_t> indices, const util::Vector3f& streetDirection, std::size_t start,
                   bool backward);

// The street selector test (Comp values 41 to 47) on an object normal: the initial shape's
// classification when the context has one, else the fallback on the normal alone.
// std::domain_error "Illegal selector" for other values.
bool testStreetSelector(OperationContext& context, std::int32_t selector, const util::Vector3f& objectNormal);

} // namespace core::ops
