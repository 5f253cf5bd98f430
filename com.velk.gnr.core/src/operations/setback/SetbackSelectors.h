#pragma once

// Which edges of a face a `Setback` selector picks: by the edge's outward normal in the scope,
// object or world frame, by street side, in texture space, or by index. Selection is exclusive:
// an edge in the taken set is never picked again. Used by the setback family and the envelope.

#include "operations/OperationContext.h"

#include "rulefile/SelectorTable.h"

#include "util/Mesh.h"

#include <cstdint>
#include <set>
#include <vector>

namespace core::ops {

namespace setbackrules {
// The selector ids of the rule language's Setback type used by name in code.
inline constexpr std::int32_t SELECT_IDX = srb::sel::value("Setback", "idx");
inline constexpr std::int32_t SELECT_ALL = srb::sel::value("Setback", "all");
inline constexpr std::int32_t SELECT_FRONT = srb::sel::value("Setback", "front");
inline constexpr std::int32_t SELECT_REMAINDER = srb::sel::value("Setback", "remainder");
// The gap tolerance of the setback operation; a negative one disables gap filling.
inline constexpr float GAP_TOLERANCE = 0.02f;
} // namespace setbackrules

// For every edge of the face (edge i runs from corner i to corner i + 1) in increasing index that
// is not taken, applies the selector; a picked edge is appended to `out` and taken. The mesh is
// in the current shape's scope coordinates. `indexValue` is the edge index of `idx`; `uvSet`
// (0 to 9) the set of the texture-space selectors, which warn "UV selector used but no uvs
// available. Ignoring selector." per edge examined when the face has no coordinates there.
// Unknown selector ids pick nothing. Reads the current shape and, for the street selectors, the
// initial shape's street classification.
void selectSetbackEdges(OperationContext& context, const util::Mesh& mesh, std::size_t face, std::size_t uvSet,
                        std::int32_t selector, double indexValue, std::set<std::uint32_t>& taken,
                        std::vector<std::uint32_t>& out);

// Closes short gaps of a group: between consecutive edges of the list (cyclically), the edges
// in between join the group when their summed 3D length does not exceed the tolerance and they
// are not taken. Nothing when the tolerance is negative or the group holds every edge.
void fillSelectionGaps(const util::Mesh& mesh, std::size_t face, std::set<std::uint32_t>& taken,
                       std::vector<std::uint32_t>& group, float tolerance);

} // namespace core::ops
