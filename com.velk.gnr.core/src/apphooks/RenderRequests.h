#pragma once

#include "support/ThreadedExecutor.h"

#include "util/BasicCubeMesh.h"
#include "util/Material.h"
#include "util/Matrix.h"
#include "util/Triangulator.h"

#include <array>
#include <map>

class QNRenderData;
class QNShapeRenderData;

namespace core {

class DerivationContext;
class Shape;
class ShapeTree;

// Merged render materials of one worker: shape material -> mesh material -> merged material.
using RenderMaterialCache = std::map<util::Material, std::map<util::Material, util::Material>>;

// The material an entry of the mesh is drawn with: the shape's material overridden by what the
// mesh's own material sets (merged once per pair, then copied from the cache), texture layers
// the mesh has no coordinates for cleared, and with specialAlpha the name "/qn/specialAlpha".
util::Material makeRenderMaterial(const util::Mesh& mesh, const util::Material& shapeMaterial,
                                  RenderMaterialCache& cache, bool specialAlpha);

// W = T(placement position - origin) x placement rotation of the derivation context: the
// initial shape's pivot coordinates into the codec's render frame.
util::Matrixf renderFrameTrafo(const DerivationContext& context, const double* origin);

// Scratch state of one worker during a render request: its material cache, its triangulator and
// the running box of the scopes it encoded (in the initial shape's pivot coordinates).
class EncodeThreadCache final : public util::ThreadedExecutor::ThreadCache {
public:
    static constexpr float kLargest = 3.4028235e38f;
    using Box = std::array<float, 6>; // min x, y, z, max x, y, z
    // The box nothing has been added to yet.
    static constexpr Box kEmptyBox{kLargest, kLargest, kLargest, -kLargest, -kLargest, -kLargest};

    EncodeThreadCache();
    ~EncodeThreadCache() override;

    // True while some minimum exceeds its maximum.
    static bool isEmpty(const Box& box);

    RenderMaterialCache materials;
    util::Triangulator triangulator;
    Box scopeBox = kEmptyBox;
    Box shapeBox = kEmptyBox;
    util::BasicCubeMesh cornerCube;
};

// Hands one leaf to the render data: its meshes as render entries (edges and points as
// instances of one shared mesh), a picker entry under the edit flag, its scope into the worker's
// box. Idle (no shape) between leaves.
class EncodeCmd final : public util::ThreadedExecutor::Command {
public:
    EncodeCmd() = default;
    EncodeCmd(QNRenderData& data, const util::Matrixf& world) : mData(&data), mWorld(&world) {}
    ~EncodeCmd() override;
    // The request the next leaves belong to.
    void bind(QNRenderData& data, const util::Matrixf& world) {
        mData = &data;
        mWorld = &world;
    }
    // Always true.
    bool execute() override;

    const Shape* shape = nullptr;

private:
    QNRenderData* mData = nullptr;
    const util::Matrixf* mWorld = nullptr;
};

// "/QN/addShapeTreeToRenderer": every leaf of the tree through an EncodeCmd on the executor of the
// data's generate context (at most 20 x workers + 1 in flight, refilled as they come back; a tree
// of a few leaves on the calling thread), then the united scope box, transformed into the render
// frame, to setIntersectorBox once. The commands, the workers' caches and a borrowed executor are
// made once per generate call and kept in its context.
void addShapeTreeToRenderer(const ShapeTree& tree, QNRenderData& data);

// "/QN/addShapesToRenderer": the decorations the mask asks for, of the shapes the data lists,
// each mesh with its material and matrix to the data, on the calling thread.
// util::RuntimeErrorST "ShapeTree::visitSelectedShapes : illegal id <id>" for an id the tree
// lacks (what was added stays added).
void addShapesToRenderer(const ShapeTree& tree, QNShapeRenderData& data);

} // namespace core
