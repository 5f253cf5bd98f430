// GLRenderer::render: one frame of the unit lists into the current context.
#include "gl/GLCalls.h"
#include "gl/GLErrors.h"
#include "gl/GLStartup.h"
#include "glrenderer/GLRenderer.h"
#include "glstate/FrameState.h"

#include <vector>

namespace renderer {

namespace {

void useProgram(GLint program) {
    gl().UseProgram(static_cast<GLuint>(program));
}

void unbindBuffers() {
    gl().BindBuffer(GL_ARRAY_BUFFER, 0);
    gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// A pushed working record for the length of a pass.
class PushedState {
public:
    explicit PushedState(FrameState& frame) : mFrame(frame) {
        mFrame.tracker.push();
        mFrame.tracker.markNotApplied();
    }
    ~PushedState() { mFrame.tracker.pop(); }
    StateRecord& record() { return mFrame.tracker.edit(); }

private:
    FrameState& mFrame;
};

// A location of -1 means that the program has no such attribute, and passing it on would raise a
// GL error. Unit 0 becomes active again even without locations, since the drawing before may have
// left another one active.
void disableTexcoordArrays(const FrameState& frame) {
    if (const ShaderLocsShadedMinimal* locs = frame.shadedLocs()) {
        for (GLint location : locs->texcoord) {
            if (location >= 0)
                gl().DisableVertexAttribArray(static_cast<GLuint>(location));
        }
    }
    gl().ActiveTexture(GL_TEXTURE0);
}

// The uniform goes to the program in use, so the pass must have bound its program and chosen its
// locations first. Alpha is fixed at 1.
void setColourOverride(const FrameState& frame, const float* rgb) {
    if (const ShaderLocs* locs = frame.locs())
        gl().Uniform4f(locs->colorOverride, rgb[0], rgb[1], rgb[2], 1.0f);
}

} // namespace

// When both names are equal, the line passes neither bind nor unbind a program and leave out the
// line width and screen size uniforms.
bool GLRenderer::sameProgram(const FrameState& frame) const {
    return frame.context.mNativeShaderBasic == frame.context.mNativeShader;
}

bool GLRenderer::render(const std::uint64_t* handles, const std::uint32_t* renderBits, std::uint64_t count,
                        const RenderOptions& options, const RenderContext& context, int* faceCount,
                        int* selectedFaceCount) {
    // An aborted renderer leaves both output counts and the last error untouched.
    if (mAborted.load())
        return false;
    // The frame's handles, live ones only; their bits go back to 0 and no buffer stays bound on
    // every path.
    std::vector<RenderHandle*> named;
    // Declared ahead of the start-up and the drawing, so that it also runs when one of them
    // throws.
    struct FrameEnd {
        std::vector<RenderHandle*>& named;
        GLRenderer& renderer;
        ~FrameEnd() {
            unbindBuffers();
            for (RenderHandle* h : named)
                h->frameBits = 0;
            renderer.mFaces = renderer.mSelectedFaces = renderer.mSelected2Faces = 0;
        }
    } frameEnd{named, *this};

    mLastError.clear();
    initGlew(mLastError);
    // Errors left by the host are read here so that they are not taken for the frame's own. They
    // stay in mLastError, though, and so also make the result false.
    appendGLErrors("GL errors on entry: ", mLastError);
    mFaces = mSelectedFaces = mSelected2Faces = 0;
    named.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        RenderHandle* h = liveHandle(handles[i]);
        // A handle of another renderer is skipped like a dead one, because its units are in that
        // renderer's lists.
        if (!h || h->renderer != this)
            continue;
        const std::uint32_t bits = renderBits[i];
        if (bits & ENABLED)
            mFaces += h->faceCount;
        if (bits & SELECTED)
            mSelectedFaces += h->faceCount;
        if (bits & SELECTED2)
            mSelected2Faces += h->faceCount;
        // Bits are combined, so a handle named once with ENABLED and once with SELECTED is drawn
        // with both.
        h->frameBits |= bits;
        named.push_back(h);
    }
    // Runs after the bits and totals are set, so an entry added now already belongs to this frame:
    // addFaces counts it by its handle's bits.
    if (context.mProcessQueue)
        runBatch(options);

    bool ok = false;
    {
        FrameState frame(options, context);
        drawFrame(frame);
        // Unbound before the errors are read, so that an error from this step is reported with the
        // frame.
        unbindBuffers();
        if (faceCount)
            *faceCount = mFaces;
        if (selectedFaceCount)
            *selectedFaceCount = mSelectedFaces + mSelected2Faces;
        for (RenderHandle* h : named)
            h->frameBits = 0;
        appendGLErrors("GL errors on exit: ", mLastError);
        ok = mLastError.empty();
    }
    return ok;
}

void GLRenderer::drawFrame(FrameState& frame) {
    const RenderContext& c = frame.context;
    // Mode 0 draws lines alone, modes 1 and 2 shaded faces (2 with textures), and mode 3 uses
    // whatever program the host has bound. An unknown mode draws nothing. Lines come after the
    // faces they lie on.
    switch (c.mode) {
    case 0:
        wireframeOverlay(frame, c.wireframeColor);
        // Without a separate line program, mode 0 ends after the plain lines.
        if (!sameProgram(frame)) {
            selectionOutlines(frame);
            decorations(frame);
        }
        break;
    case 1:
    case 2:
        shadedPass(frame);
        if (c.wireframeOnShaded)
            wireframeOverlay(frame, nullptr);
        selectionOutlines(frame);
        decorations(frame);
        break;
    case 3:
        programPass(frame);
        break;
    default:
        break;
    }
}

// Call it with a PushedState in place: it changes the offset and culling of the working record,
// and these must end with the pass. Uniforms reach the program in use, so the program is bound and
// its locations chosen before any value is sent.
void GLRenderer::beginLinePass(FrameState& frame, float lineWidth) {
    const RenderContext& c = frame.context;
    if (!sameProgram(frame))
        useProgram(c.mNativeShaderBasic);
    frame.useShaderLocs(ShaderKind::Wireframe, static_cast<GLuint>(c.mNativeShaderBasic));
    frame.setMatrices();
    StateRecord& r = frame.tracker.edit();
    r.offsetFactor = c.mWireframeOffsetFactor;
    r.offsetUnits = c.mWireframeOffsetUnits;
    // Faces turned away from the viewer keep their lines.
    r.cullFace = false;
    if (!sameProgram(frame)) {
        if (const ShaderLocsWireframe* locs = frame.wireframeLocs()) {
            gl().Uniform1f(locs->lineWidth, lineWidth);
            // Elements 2 and 3 of a viewport are its width and height: {0, 0, 800, 600} sends 800
            // and 600.
            gl().Uniform2f(locs->screenSize, static_cast<float>(c.mViewport[2]), static_cast<float>(c.mViewport[3]));
        }
    }
}

void GLRenderer::shadedPass(FrameState& frame) {
    const RenderContext& c = frame.context;
    useProgram(c.mNativeShader);
    frame.useShaderLocs(ShaderKind::ShadedFull, static_cast<GLuint>(c.mNativeShader));
    const ShaderLocsShadedFull* locs = frame.fullLocs();
    if (locs) {
        gl().Uniform1i(locs->twoSidedLight, c.mTwoSidedLighting ? 1 : 0);
        gl().Uniform1i(locs->textured, c.mode == 2 ? 1 : 0);
        // A program keeps its uniforms between frames, so the value set for the special list last
        // time has to be reset before the other lists are drawn.
        gl().Uniform1f(locs->specialAlpha, 1.0f);
    }
    frame.setMatrices();
    if (c.mode == 2 && locs) {
        // The state tells the shader what it has: 2 without a panorama, 0 with a panorama but no
        // reflection texture, 1 with both. In the last case the map is bound to unit 10.
        int state = 2;
        GLint unit = 0;
        if (c.mPanoramaVisible) {
            state = 0;
            if (c.mReflectionTextureName != RenderContext::INVALID_GL_NAME) {
                gl().ActiveTexture(GL_TEXTURE0 + 10);
                gl().BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.mReflectionTextureName));
                unit = 10;
                state = 1;
            }
        }
        // A sampler takes the number of the texture unit, here 10 or 0, not the texture's name.
        gl().Uniform1i(locs->reflectionMap, unit);
        gl().Uniform1i(locs->reflectionMapState, state);
        gl().UniformMatrix4fv(locs->viewMatrixInverse, 1, GL_FALSE, c.mViewMatrixInverse);
    }
    // Opaque faces come first so that transparent ones can blend over them; the list with its own
    // alpha comes last.
    if (c.mRenderOpaque)
        mLists.lists[OPAQUE_LIST]->renderShaded(frame);
    if (c.mRenderTransparent) {
        mLists.lists[TRANSPARENT_LIST]->renderShaded(frame);
        if (!mLists.lists[SPECIAL_ALPHA_LIST]->groups().empty()) {
            if (locs)
                gl().Uniform1f(locs->specialAlpha, mLists.specialAlpha);
            mLists.lists[SPECIAL_ALPHA_LIST]->renderShaded(frame);
        }
    }
    if (c.mode == 2)
        disableTexcoordArrays(frame);
    useProgram(0);
}

void GLRenderer::wireframeOverlay(FrameState& frame, const float* lineColour) {
    const RenderContext& c = frame.context;
    // Lines belong to the opaque part, even those of transparent groups. A host that draws the
    // opaque and transparent parts in two calls thus gets them once.
    if (!c.mRenderOpaque)
        return;
    {
        PushedState pushed(frame);
        beginLinePass(frame, c.mLineWidth);
        // The override takes wireframeColor in either case; lineColour, which may be null, goes to
        // the lists.
        setColourOverride(frame, c.wireframeColor);
        for (std::size_t list : {OPAQUE_LIST, TRANSPARENT_LIST, SPECIAL_ALPHA_LIST})
            mLists.lists[list]->renderLines(frame, lineColour);
    }
    if (!sameProgram(frame))
        useProgram(0);
}

void GLRenderer::selectionOutlines(FrameState& frame) {
    const RenderContext& c = frame.context;
    // The frame's face totals tell whether anything is selected, which saves a walk through the
    // units.
    if (!c.mRenderOpaque || (mSelectedFaces == 0 && mSelected2Faces == 0))
        return;
    {
        PushedState pushed(frame);
        beginLinePass(frame, c.mLineWidth);
        // Walks down to the units, because the mask picks entries by their handle's bits. The
        // override is set once per selection and holds for all three lists.
        const auto outline = [&](const float* colour, std::uint32_t mask) {
            setColourOverride(frame, colour);
            for (std::size_t list : {OPAQUE_LIST, TRANSPARENT_LIST, SPECIAL_ALPHA_LIST}) {
                for (const MaterialGroup* group : mLists.lists[list]->groups()) {
                    for (const auto& unit : group->units())
                        unit->renderLinesWithBits(frame, mask);
                }
            }
        };
        if (mSelectedFaces != 0)
            outline(c.wireframeSelColor, SELECTED);
        // Drawn second, so its lines come after the first selection's where a handle has both
        // bits.
        if (mSelected2Faces != 0)
            outline(c.wireframeSel2Color, SELECTED2);
    }
    if (!sameProgram(frame))
        useProgram(0);
}

void GLRenderer::decorations(FrameState& frame) {
    const RenderContext& c = frame.context;
    const RenderOptions& o = frame.options;
    if (c.mRenderOpaque) {
        for (std::size_t list : {SCOPE_LIST, PIVOT_LIST, TRIM_PLANE_BORDER_LIST, ORIGIN_LIST, HIGHLIGHT_BORDER_LIST}) {
            const RenderUnitList& l = *mLists.lists[list];
            if (l.groups().empty())
                continue;
            // A fresh record for each list, so the depth test or polygon mode of one does not
            // carry over to the next.
            PushedState pushed(frame);
            switch (list) {
            case SCOPE_LIST:
            case PIVOT_LIST:
                // The depth test lets every fragment pass, so these lines show even behind other
                // geometry.
                pushed.record().depthFunc = GL_ALWAYS;
                beginLinePass(frame, list == SCOPE_LIST ? o.scopeLineWidth : o.pivotLineWidth);
                l.renderFlatLines(frame);
                break;
            case TRIM_PLANE_BORDER_LIST:
                // Filled whatever polygon mode the host has set.
                pushed.record().setPolygonMode(GL_FILL);
                beginLinePass(frame, 2.0f);
                l.renderFlatLines(frame);
                break;
            case ORIGIN_LIST:
                pushed.record().setPolygonMode(GL_FILL);
                pushed.record().depthFunc = GL_ALWAYS;
                useProgram(c.mNativeShader);
                frame.useShaderLocs(ShaderKind::ShadedFull, static_cast<GLuint>(c.mNativeShader));
                frame.setMatrices();
                l.renderFlat(frame);
                break;
            default: { // the local-edits highlight border
                beginLinePass(frame, c.mLineWidth + 1.0f);
                // The offsets must be set after beginLinePass, which writes its own. One less on
                // each moves the border towards the viewer: a factor of -1 becomes -2. With a line
                // one unit wider, it stands out from the ordinary wireframe.
                StateRecord& r = pushed.record();
                r.depthFunc = GL_LEQUAL;
                r.offsetFactor = c.mWireframeOffsetFactor - 1.0f;
                r.offsetUnits = c.mWireframeOffsetUnits - 1.0f;
                setColourOverride(frame, c.highlightColor);
                l.renderLines(frame, nullptr);
                break;
            }
            }
            useProgram(0);
        }
    }
    // Planes go with the transparent part, after the lines above when one call draws both.
    if (c.mRenderTransparent)
        trimPlanes(frame);
}

void GLRenderer::trimPlanes(FrameState& frame) {
    const RenderContext& c = frame.context;
    const RenderUnitList& l = *mLists.lists[TRIM_PLANE_LIST];
    if (l.groups().empty())
        return;
    PushedState pushed(frame);
    pushed.record().setPolygonMode(GL_FILL);
    useProgram(c.mNativeShader);
    frame.useShaderLocs(ShaderKind::ShadedFull, static_cast<GLuint>(c.mNativeShader));
    frame.setMatrices();
    if (const ShaderLocsShadedFull* locs = frame.fullLocs()) {
        // Every value this pass relies on is set again, since shadedPass may have left others in
        // the same program, such as the special list's alpha. White ambient and zero specular give
        // the planes an even look without highlights.
        gl().Uniform1i(locs->twoSidedLight, 1);
        gl().Uniform1i(locs->textured, 0);
        gl().Uniform1f(locs->specialAlpha, 1.0f);
        gl().Uniform3f(locs->ambientMat, 1, 1, 1);
        gl().Uniform4f(locs->specularMat, 0, 0, 0, 0);
        gl().Uniform3f(locs->backgroundColor, c.backgroundColor[0], c.backgroundColor[1], c.backgroundColor[2]);
    }
    l.renderFlat(frame);
    useProgram(0);
}

void GLRenderer::programPass(FrameState& frame) {
    GLint program = 0;
    // Asks GL for the program because the host chose it. The pass neither binds nor releases one,
    // so the host's stays current.
    gl().GetIntegerv(GL_CURRENT_PROGRAM, &program);
    frame.useShaderLocs(ShaderKind::ShadedMinimal, static_cast<GLuint>(program));
    frame.setMatrices();
    // All three lists are drawn here, whatever mRenderOpaque and mRenderTransparent say.
    for (std::size_t list : {OPAQUE_LIST, TRANSPARENT_LIST, SPECIAL_ALPHA_LIST})
        mLists.lists[list]->renderOpacityMasked(frame);
    disableTexcoordArrays(frame);
}

} // namespace renderer
