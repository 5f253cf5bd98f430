#pragma once

#include "generate/GenerateShapeTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace util {
class Mesh;
}

namespace core {

class InterOccluder;
class IntraOccluder;
class Shape;
class ShapeTree;

// Prepared meshes by source mesh, for one preparation: a mesh shared by several shapes is
// prepared once. Owns the copies it made.
struct OccluderMeshPreparation {
    std::unordered_map<const util::Mesh*, const util::Mesh*> prepared;
    std::vector<std::unique_ptr<util::Mesh>> copies;
};

// The mesh an occluder takes for the source: the source itself when it has no faces, or fewer
// than 100 vertices of which no two lie within 1e-8; otherwise a copy with vertices merged
// within 1e-8 and faces below 1e-6 in area (then unused vertices) removed, owned by `cache`.
const util::Mesh* prepareOccluderMesh(const util::Mesh& mesh, OccluderMeshPreparation& cache);

// Turns one initial shape's finalized tree into one inter-occluder entry: every leaf with a
// closed candidate mesh (more than 3 faces before and after preparation), then every labelled
// shape (all its meshes when its label is not empty). Returns the entry's handle, 0 when no shape
// gave a mesh.
class PrepareInterOcclusionVisitor {
public:
    static std::uint64_t prepare(const ShapeTree& tree, InterOccluder& occluder, const std::wstring& name);
};

// Turns the first-pass tree of one initial shape into the entries of its intra-occluder: every
// leaf with a closed candidate mesh, then every labelled shape as above. Each asking shape gets
// the exclusion list of what it must not see when derived again: the labelled shapes recorded by
// its ancestors' rules, then, breadth first through its former subtree, those recorded by the
// rules there and the leaves that became entries (repeats kept). Returns the asking shapes of the
// tree's query set, by ascending id.
class PrepareIntraOcclusionVisitor {
public:
    static std::vector<Shape*> prepare(const ShapeTree& tree, IntraOccluder& occluder);
};

// The preparation generateShapeTree runs between the passes: an intra-occluder around the root's
// box (its centre, half size 0.55 of its largest extent), filled by PrepareIntraOcclusionVisitor
// and installed in the derivation context. Stateless; one instance serves every derivation.
class IntraOccluderPreparation final : public IntraOcclusionPreparation {
public:
    IntraOcclusionSwitch* prepare(ShapeTree& tree, DerivationContext& context, const std::array<float, 6>& rootWorldBox,
                                  std::vector<Shape*>& queryingShapes) override;

    static IntraOccluderPreparation& instance();
};

} // namespace core
