#pragma once

#include "glstate/ShaderLocs.h"
#include "glstate/StateTracker.h"
#include "renderer/Renderer.h"
#include "util/Matrix.h"

#include <GL/glew.h>

#include <map>
#include <memory>
#include <vector>

namespace renderer {

// The state of one render pass. Construction captures the application's GL state (the tracker's
// bottom record, with a working copy on top, not applied yet), takes the context's matrices as
// the bottoms of the matrix stacks, and saves and disables every vertex attribute array. The
// destructor gives it all back on every path: the captured state is applied, the arrays that were
// on are on again and the others off, and the location records are freed. GL thread only.
class FrameState {
public:
    FrameState(const RenderOptions& options, const RenderContext& context);
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;
    ~FrameState();

    // Makes program the current program for location purposes (the caller has bound it with
    // glUseProgram): its record of the kind is made on first use and serves the rest of the pass.
    // Switching disables the position and normal arrays of the previous program (a name above 0)
    // and enables those of this one. The same program again makes no GL call.
    void useShaderLocs(ShaderKind kind, GLuint program);

    // The record of the current program; null before the first useShaderLocs.
    const ShaderLocs* locs() const;
    // The record when the current program is of a shaded kind, else null.
    const ShaderLocsShadedMinimal* shadedLocs() const;
    // The record when the current program is of the full kind, else null.
    const ShaderLocsShadedFull* fullLocs() const;
    // The record when the current program is a line program, else null.
    const ShaderLocsWireframe* wireframeLocs() const;

    // Uploads the tops of the matrix stacks through the current record.
    void setMatrices() const;

    GLint currentProgram() const { return mCurrentProgram; }
    // Program names up to this one index the cache directly; larger ones (-1 passed as a name,
    // for one) are kept aside, so that no name sizes the vector.
    static constexpr GLuint DIRECT_PROGRAM_NAMES = 1u << 16;
    // The per-program cache, indexed by program name.
    const std::vector<std::unique_ptr<ShaderLocs>>& shaderLocsCache() const { return mShaderLocs; }
    const std::vector<GLint>& savedAttribArrays() const { return mSavedAttribArrays; }

    const RenderOptions& options;
    const RenderContext& context;
    StateTracker tracker;
    std::vector<util::Matrixf> modelViewStack;
    std::vector<util::Matrixf> projectionStack;

private:
    GLint mCurrentProgram = -1;
    std::vector<std::unique_ptr<ShaderLocs>> mShaderLocs;
    std::map<GLuint, std::unique_ptr<ShaderLocs>> mLargeNameLocs;
    const ShaderLocs* mCurrentLocs = nullptr;
    std::vector<GLint> mSavedAttribArrays;
};

} // namespace renderer
