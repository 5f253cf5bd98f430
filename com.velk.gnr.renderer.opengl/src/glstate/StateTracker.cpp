/*
 * Keeps a stack of wanted GL settings and a separate copy of the last record sent, so that apply
 * can skip what has not changed. captureCurrent must come first, because push, top, edit and apply
 * all read the last element of the stack, which starts empty. Changes to these settings made
 * directly through GL go unnoticed: the comparison is with the last record sent, not with the
 * context.
 */
#include "glstate/StateTracker.h"

#include "gl/GLCalls.h"

namespace renderer {

namespace {

void sendEnabled(GLenum cap, bool on) {
    if (on)
        gl().Enable(cap);
    else
        gl().Disable(cap);
}

void sendPolygonMode(const std::array<GLint, 2>& mode) {
    // A core profile context accepts only GL_FRONT_AND_BACK, so equal modes have to go out as one
    // call.
    if (mode[0] == mode[1]) {
        gl().PolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(mode[0]));
        return;
    }
    gl().PolygonMode(GL_FRONT, static_cast<GLenum>(mode[0]));
    gl().PolygonMode(GL_BACK, static_cast<GLenum>(mode[1]));
}

// One GL call sets all four factors, so a difference in any of them resends the group.
bool sameFactors(const StateRecord& a, const StateRecord& b) {
    return a.srcRGB == b.srcRGB && a.dstRGB == b.dstRGB && a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha;
}

} // namespace

StateTracker::StateTracker() {
    // Up to 32 records, a push does not reallocate, so references from top and edit stay valid;
    // beyond that they may dangle.
    mStack.reserve(32);
}

StateTracker::~StateTracker() = default;

void StateTracker::captureCurrent() {
    StateRecord r;
    GLboolean flag = GL_FALSE;
    gl().GetBooleanv(GL_BLEND, &flag);
    r.blend = flag == GL_TRUE;
    flag = GL_FALSE;
    gl().GetBooleanv(GL_CULL_FACE, &flag);
    r.cullFace = flag == GL_TRUE;
    gl().GetIntegerv(GL_BLEND_SRC_RGB, &r.srcRGB);
    gl().GetIntegerv(GL_BLEND_DST_RGB, &r.dstRGB);
    gl().GetIntegerv(GL_BLEND_SRC_ALPHA, &r.srcAlpha);
    gl().GetIntegerv(GL_BLEND_DST_ALPHA, &r.dstAlpha);
    // Front and back; a context that answers one value leaves the second at its marker.
    GLint mode[2] = {GL_FILL, -1};
    gl().GetIntegerv(GL_POLYGON_MODE, mode);
    r.polygonMode = {mode[0], mode[1] == -1 ? mode[0] : mode[1]};
    gl().GetIntegerv(GL_DEPTH_FUNC, &r.depthFunc);
    gl().GetIntegerv(GL_PACK_ALIGNMENT, &r.packAlignment);
    gl().GetIntegerv(GL_UNPACK_ALIGNMENT, &r.unpackAlignment);
    gl().GetFloatv(GL_POLYGON_OFFSET_FACTOR, &r.offsetFactor);
    gl().GetFloatv(GL_POLYGON_OFFSET_UNITS, &r.offsetUnits);
    mStack.assign(1, r);
}

void StateTracker::push() {
    // Leaves mApplied alone, since the copy has the same values as the record it covers.
    mStack.push_back(mStack.back());
}

void StateTracker::pop() {
    if (mStack.size() > 1)
        mStack.pop_back();
    // Set even when the bottom record stays; the next apply then compares again and sends only
    // real differences.
    mApplied = false;
}

void StateTracker::apply() {
    if (mApplied)
        return;
    const StateRecord& t = mStack.back();
    // Null until the first apply, which makes every test below send. Later, if only blend went
    // from false to true, glEnable is the single call made.
    const StateRecord* last = mLastApplied.get();
    if (!last || t.blend != last->blend)
        sendEnabled(GL_BLEND, t.blend);
    if (!last || t.cullFace != last->cullFace)
        sendEnabled(GL_CULL_FACE, t.cullFace);
    if (!last || !sameFactors(t, *last))
        gl().BlendFuncSeparate(static_cast<GLenum>(t.srcRGB), static_cast<GLenum>(t.dstRGB),
                               static_cast<GLenum>(t.srcAlpha), static_cast<GLenum>(t.dstAlpha));
    if (!last || t.polygonMode != last->polygonMode)
        sendPolygonMode(t.polygonMode);
    // A NaN on either side counts as a change.
    if (!last || !(t.offsetFactor == last->offsetFactor) || !(t.offsetUnits == last->offsetUnits))
        gl().PolygonOffset(t.offsetFactor, t.offsetUnits);
    if (!last || t.depthFunc != last->depthFunc)
        gl().DepthFunc(static_cast<GLenum>(t.depthFunc));
    if (!last || t.packAlignment != last->packAlignment || t.unpackAlignment != last->unpackAlignment) {
        gl().PixelStorei(GL_PACK_ALIGNMENT, t.packAlignment);
        gl().PixelStorei(GL_UNPACK_ALIGNMENT, t.unpackAlignment);
    }
    // A copy rather than a pointer into the stack, so it survives pops and edits of the record
    // that was sent.
    if (last)
        *mLastApplied = t;
    else
        mLastApplied = std::make_unique<StateRecord>(t);
    mApplied = true;
}

} // namespace renderer
