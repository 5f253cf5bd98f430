#pragma once

// The renderer: geometry arrives from any thread as queued commands and is applied on the GL
// thread in batches of about 0.2 seconds (processQueue, or render with mProcessQueue); render
// draws the unit lists into the current context.
//
// Handles are the addresses of RenderHandle records. Every record made by any renderer is kept in
// one process-wide registry until its dispose is applied (or its renderer is destroyed), and a
// value that is not in it is ignored wherever a handle is taken: stale or forged values from the
// application never reach freed memory.

#include "materialgroups/MaterialGroup.h"
#include "renderer/Renderer.h"
#include "util/Material.h"
#include "util/base/TestSeam.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace renderer {

class GLRenderer;
class StateTracker;

struct RenderHandle {
    Renderer* renderer; // first: Renderer::getAssociatedRenderer reads it
    struct HeldUnit {
        std::shared_ptr<GLRenderUnit> unit;
        MaterialGroup* group = nullptr;
    };
    std::map<GLRenderUnit*, HeldUnit> units;
    int faceCount = 0;
    std::uint32_t frameBits = 0; // the bits of the frame being drawn; 0 outside render
};

// The live record of a handle value, or null (0, disposed, never made, another process's).
RenderHandle* liveHandle(std::uint64_t handle);

class GLRenderer final : public Renderer {
public:
    struct Command {
        virtual ~Command();
        virtual void apply(StateTracker& tracker, GLRenderer& renderer, const RenderOptions& options) = 0;
    };

    GLRenderer();
    ~GLRenderer() override;

    std::uint64_t createHandle() override;
    void addEntry(std::uint64_t handle, const util::Mesh& mesh, const util::Material& material, const float* matrix,
                  std::uint64_t maxNumberVerticesPreTransform, util::Triangulator& triangulator) override;
    void setSpecialAlpha(float alpha) override;
    void disposeGroupEntries(std::uint64_t handle) override;
    void relocateGroupEntries(std::uint64_t handle, float dx, float dy, float dz) override;
    bool render(const std::uint64_t* handles, const std::uint32_t* renderBits, std::uint64_t count,
                const RenderOptions& options, const RenderContext& context, int* faceCount,
                int* selectedFaceCount) override;
    const char* getLastError() override;
    void processQueue(const RenderOptions& options) override;
    std::uint64_t getQueueSize() override;
    void clearQueue() override;
    void abort() override;
    void getTextureNames(std::vector<std::int32_t>& names) override;
    void getBufferNames(std::vector<std::int32_t>& names) override;
    void getMaterialGroupCounts(std::vector<std::size_t>& counts) override;

    // The GL mesh of an addition: its own for a mesh of at most the threshold's vertices, else the
    // one shared by every addition of this mesh with the same texture channels (the mesh cache).
    std::shared_ptr<GLMesh> acquireMesh(const util::Mesh& mesh, const util::Material& material,
                                        std::uint64_t maxNumberVerticesPreTransform, util::Triangulator& triangulator);
    // Applies commands for about 0.2 seconds (the command that crosses the limit completes) inside
    // a tracker of its own; then, when it applied any, purges the texture and mesh caches. The GL
    // state, both buffer targets and the queue (but the command that threw) are kept on every
    // path. The number of commands applied.
    std::size_t runBatch(const RenderOptions& options);
    std::size_t meshCacheSize();

    // Used by the commands.
    void applyAddEntry(StateTracker& tracker, const RenderOptions& options, RenderHandle& handle,
                       const std::shared_ptr<GLMesh>& mesh, const util::Material& material, const float* matrix,
                       int faces);
    void applyDispose(const RenderOptions& options, RenderHandle* handle);
    RenderUnitLists& lists() { return mLists; }
    const RenderUnitLists& lists() const { return mLists; }

private:
    void push(std::unique_ptr<Command> command);
    void drawFrame(FrameState& frame);
    void beginLinePass(FrameState& frame, float lineWidth);
    void shadedPass(FrameState& frame);
    void wireframeOverlay(FrameState& frame, const float* lineColour);
    void selectionOutlines(FrameState& frame);
    void decorations(FrameState& frame);
    void trimPlanes(FrameState& frame);
    void programPass(FrameState& frame);
    bool sameProgram(const FrameState& frame) const;

    std::mutex mQueueMutex;
    std::deque<std::unique_ptr<Command>> mQueue;
    std::atomic<bool> mAborted{false};
    RenderUnitLists mLists;
    std::mutex mMeshCacheMutex;
    std::map<std::uint64_t, std::shared_ptr<GLMesh>> mMeshCache;
    int mFaces = 0;
    int mSelectedFaces = 0;
    int mSelected2Faces = 0;
    std::string mLastError;
};

} // namespace renderer

namespace testseams {
// Seconds of a clock for the batch budget, in place of std::chrono::steady_clock.
GNR_TEST_SEAM double rendererClockSeconds();
} // namespace testseams
