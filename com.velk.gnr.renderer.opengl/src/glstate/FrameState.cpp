/*
 * Brackets one render pass: the constructor saves the application's GL state and the destructor
 * sends it back. In between, callers change settings through the public tracker and report the
 * bound program to useShaderLocs, which finds or builds its location record. The typed accessors
 * and setMatrices then work from that record. The options and context are held by reference, so
 * both must outlive the object.
 */
#include "glstate/FrameState.h"

#include "gl/GLCalls.h"

namespace renderer {

namespace {

util::Matrixf toFloat(const double* m) {
    util::Matrixf r;
    for (std::size_t i = 0; i < 16; ++i)
        r.m[i] = static_cast<float>(m[i]);
    return r;
}

std::unique_ptr<ShaderLocs> makeLocs(ShaderKind kind, GLuint program) {
    switch (kind) {
    case ShaderKind::Wireframe:
        return std::make_unique<ShaderLocsWireframe>(program);
    case ShaderKind::ShadedMinimal:
        return std::make_unique<ShaderLocsShadedMinimal>(program);
    case ShaderKind::ShadedFull:
        break;
    }
    return std::make_unique<ShaderLocsShadedFull>(program);
}

void enableArrays(const ShaderLocs& locs, bool on) {
    for (GLint location : {locs.position, locs.normal}) {
        if (location < 0)
            continue;
        if (on)
            gl().EnableVertexAttribArray(static_cast<GLuint>(location));
        else
            gl().DisableVertexAttribArray(static_cast<GLuint>(location));
    }
}

} // namespace

FrameState::FrameState(const RenderOptions& o, const RenderContext& c) : options(o), context(c) {
    mShaderLocs.reserve(64);
    tracker.captureCurrent();
    tracker.push();
    modelViewStack.push_back(toFloat(context.mModelViewMatrix));
    projectionStack.push_back(toFloat(context.mProjectionMatrix));
    GLint count = 0;
    gl().GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    mSavedAttribArrays.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0);
    // The enable flags belong to the vertex array object bound now, so the destructor restores
    // them correctly only with the same one bound.
    for (std::size_t i = 0; i < mSavedAttribArrays.size(); ++i) {
        gl().GetVertexAttribIiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &mSavedAttribArrays[i]);
        gl().DisableVertexAttribArray(static_cast<GLuint>(i));
    }
}

FrameState::~FrameState() {
    // Popping sends nothing; the apply below compares the bottom record with the last one sent, or
    // sends every item if nothing was sent during the pass.
    while (tracker.depth() > 1)
        tracker.pop();
    tracker.markNotApplied();
    tracker.apply();
    mCurrentLocs = nullptr;
    mShaderLocs.clear();
    mLargeNameLocs.clear();
    // Covers every index because GLTexture::bind also enables texture coordinate arrays, which
    // useShaderLocs does not switch off.
    for (std::size_t i = 0; i < mSavedAttribArrays.size(); ++i) {
        if (mSavedAttribArrays[i] != 0)
            gl().EnableVertexAttribArray(static_cast<GLuint>(i));
        else
            gl().DisableVertexAttribArray(static_cast<GLuint>(i));
    }
}

void FrameState::useShaderLocs(ShaderKind kind, GLuint program) {
    const auto name = static_cast<GLint>(program);
    // The null test matters for the name 0xFFFFFFFF, which casts to -1 and so equals the initial
    // mCurrentProgram.
    if (name == mCurrentProgram && mCurrentLocs)
        return;
    std::unique_ptr<ShaderLocs>* entry = nullptr;
    if (program < DIRECT_PROGRAM_NAMES) {
        if (mShaderLocs.size() <= program)
            mShaderLocs.resize(static_cast<std::size_t>(program) + 1);
        // Taken after the resize, which would invalidate it. Growth moves only the unique_ptrs, so
        // the record behind mCurrentLocs stays where it is.
        entry = &mShaderLocs[program];
    } else {
        entry = &mLargeNameLocs[program];
    }
    // The kind counts only here: a later call with another kind for the same program gets the
    // existing record.
    if (!*entry)
        *entry = makeLocs(kind, program);
    // Must precede the enabling below: if both programs have their position at 0, the reverse
    // order would leave array 0 off.
    if (mCurrentProgram > 0 && mCurrentLocs)
        enableArrays(*mCurrentLocs, false);
    mCurrentProgram = name;
    mCurrentLocs = entry->get();
    enableArrays(*mCurrentLocs, true);
}

const ShaderLocs* FrameState::locs() const {
    return mCurrentLocs;
}

const ShaderLocsShadedMinimal* FrameState::shadedLocs() const {
    const ShaderLocs* l = locs();
    if (!l || l->kind == ShaderKind::Wireframe)
        return nullptr;
    // Valid for both shaded kinds, since the full record derives from the minimal one.
    return static_cast<const ShaderLocsShadedMinimal*>(l);
}

const ShaderLocsShadedFull* FrameState::fullLocs() const {
    const ShaderLocs* l = locs();
    if (!l || l->kind != ShaderKind::ShadedFull)
        return nullptr;
    return static_cast<const ShaderLocsShadedFull*>(l);
}

const ShaderLocsWireframe* FrameState::wireframeLocs() const {
    const ShaderLocs* l = locs();
    if (!l || l->kind != ShaderKind::Wireframe)
        return nullptr;
    return static_cast<const ShaderLocsWireframe*>(l);
}

void FrameState::setMatrices() const {
    if (const ShaderLocs* l = locs())
        l->setMatrices(modelViewStack.back(), projectionStack.back());
}

} // namespace renderer
