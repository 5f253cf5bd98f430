/*
 * Draws one shared mesh many times from the mesh's own untransformed buffers, with a model matrix
 * for each placement. Placements are grouped by handle, and a handle's render bits are read
 * through its pointer on each walk, so a change of bits shows without touching the unit. A walk
 * uploads the mesh on first need, binds the layout with one index buffer, and sets matrices before
 * each placement's draw. It ends by handing matrices and override colour back to their values for
 * the frame. The mesh is shared, so no GL name is deleted here.
 */
#include "gl/GLCalls.h"
#include "glstate/FrameState.h"
#include "renderer/Renderer.h"
#include "renderunits/GLRenderUnit.h"
#include "renderunits/UnitDrawing.h"

#include <ostream>

namespace renderer {

namespace {

// Alpha 0 stands for no override; the colours taken from render bits have alpha 1.
const float NO_OVERRIDE[4] = {0, 0, 0, 0};

util::Matrixf toMatrix(const std::array<float, 16>& m) {
    util::Matrixf r;
    r.m = m;
    return r;
}

// The placement's matrices: MV = model-view top x M, with the projection top.
void setPlacementMatrices(const FrameState& frame, const ShaderLocs& locs, const std::array<float, 16>& placement) {
    // The placement is the right-hand factor, so a vertex is placed first and then viewed. The
    // product goes straight to the program and the frame's stacks stay as they are.
    util::Matrixf mv;
    util::Matrixf::multiply(mv, frame.modelViewStack.back(), toMatrix(placement));
    locs.setMatrices(mv, frame.projectionStack.back());
}

} // namespace

GLRenderUnit::~GLRenderUnit() = default;

GLUniqueVBORenderUnit::GLUniqueVBORenderUnit(std::shared_ptr<GLMesh> mesh) : mMesh(std::move(mesh)) {}

bool GLUniqueVBORenderUnit::addEntry(std::uint64_t handle, const float* transformation,
                                     const std::shared_ptr<GLMesh>& mesh, const std::uint32_t* renderBits) {
    // A refusal leaves the unit unchanged, so the mesh can be offered to another unit.
    if (!mesh || !mesh->shared || !mMesh || mesh->id != mMesh->id)
        return false;
    // A second call with the same handle adds a placement to the existing context and keeps the
    // first renderBits pointer. That pointer has to stay valid until the handle is disposed of.
    auto [it, added] = mContexts.try_emplace(handle);
    if (added)
        it->second.renderBits = renderBits;
    Placement p;
    std::copy(transformation, transformation + 16, p.begin());
    it->second.entries.push_back(p);
    return true;
}

void GLUniqueVBORenderUnit::renderTriangles(FrameState& frame, std::uint32_t uvSets) {
    // The first call may throw std::bad_alloc; nothing has been bound by then.
    const GLMeshBuffers& b = mMesh->upload();
    const ShaderLocs* locs = bindVertexBuffer(frame, b.names[0], b.layout, b.names[1], uvSets);
    if (!locs)
        return;
    ColourOverride colour(locs->colorOverride, NO_OVERRIDE);
    for (const auto& [handle, context] : mContexts) {
        const std::uint32_t bits = *context.renderBits;
        if (!(bits & Renderer::ENABLED))
            continue;
        colour.handle(bits);
        for (const Placement& placement : context.entries) {
            setPlacementMatrices(frame, *locs, placement);
            frame.tracker.apply();
            if (b.triangleIndexCount > 0)
                gl().DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.triangleIndexCount), GL_UNSIGNED_INT, nullptr);
        }
    }
    // The last placement's matrices are still in the program, so the frame sets its own again for
    // whatever is drawn next.
    frame.setMatrices();
    colour.finish();
}

void GLUniqueVBORenderUnit::renderLines(FrameState& frame, const float* lineColour) {
    renderLineLoop(frame, Renderer::ENABLED, lineColour);
}

void GLUniqueVBORenderUnit::renderLinesWithBits(FrameState& frame, std::uint32_t mask) {
    renderLineLoop(frame, mask, nullptr);
}

void GLUniqueVBORenderUnit::renderLineLoop(FrameState& frame, std::uint32_t mask, const float* lineColour) {
    const GLMeshBuffers& b = mMesh->upload();
    const ShaderLocs* locs = bindVertexBuffer(frame, b.names[0], b.layout, b.names[2], 0);
    if (!locs)
        return;
    // Alpha 1 makes the line colour itself the neutral value: after an overridden handle, a plain
    // one goes back to the line colour and not to no override.
    float neutral[4] = {0, 0, 0, 1};
    if (lineColour) {
        for (int i = 0; i < 3; ++i)
            neutral[i] = lineColour[i];
    }
    // The override applies to enabled-mask walks with a line colour only.
    ColourOverride colour(locs->colorOverride, lineColour && (mask & Renderer::ENABLED) ? neutral : nullptr);
    for (const auto& [handle, context] : mContexts) {
        const std::uint32_t bits = *context.renderBits;
        if (!drawsLinesOf(bits, mask))
            continue;
        colour.handle(bits);
        for (const Placement& placement : context.entries) {
            setPlacementMatrices(frame, *locs, placement);
            frame.tracker.apply();
            if (b.lineIndexCount > 0)
                gl().DrawElements(GL_LINES, static_cast<GLsizei>(b.lineIndexCount), GL_UNSIGNED_INT, nullptr);
        }
    }
    frame.setMatrices();
    colour.finish();
}

void GLUniqueVBORenderUnit::relocateEntries(std::uint64_t handle, float dx, float dy, float dz) {
    const auto it = mContexts.find(handle);
    if (it == mContexts.end())
        return;
    // The translation is the left factor, so the shift is not scaled or turned by the placement. A
    // placement that scales by 2 and sits at x = 1, moved by dx = 3, ends at x = 4; the other
    // order would give 7.
    util::Matrixf t = util::Matrixf::identity();
    t.m[12] = dx;
    t.m[13] = dy;
    t.m[14] = dz;
    for (Placement& p : it->second.entries) {
        util::Matrixf moved;
        util::Matrixf::multiply(moved, t, toMatrix(p));
        p = moved.m;
    }
}

bool GLUniqueVBORenderUnit::disposeEntries(std::uint64_t handle) {
    // An unknown handle is no error: nothing is erased, and the answer still tells whether the
    // unit is empty.
    mContexts.erase(handle);
    return mContexts.empty();
}

void GLUniqueVBORenderUnit::dump(std::ostream& out) const {
    out << "unique vbo: contexts=" << mContexts.size() << " meshid=" << mMesh->id << std::endl;
}

void GLUniqueVBORenderUnit::getBufferNames(std::vector<std::int32_t>& names) const {
    // Before the first upload there are no names to report, and asking does not cause one.
    if (!mMesh->buffers)
        return;
    for (GLuint name : mMesh->buffers->names)
        names.push_back(static_cast<std::int32_t>(name));
}

std::uint64_t GLUniqueVBORenderUnit::getBufferSize() {
    // Asking for the size uploads the mesh if needed, so this needs the GL thread and can throw.
    // Floats and indices both take 4 bytes: 144 floats, 24 line and 36 triangle indices give 816.
    const GLMeshBuffers& b = mMesh->upload();
    return (b.vertexFloatCount + b.lineIndexCount + b.triangleIndexCount) * 4;
}

} // namespace renderer
