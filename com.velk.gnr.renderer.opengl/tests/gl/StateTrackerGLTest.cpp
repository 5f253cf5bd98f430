// The application's GL state kept and given back by a frame state, what the tracker sends, and
// the GL error text.
#include "GLFixture.h"
#include "gl/GLErrors.h"
#include "glstate/FrameState.h"
#include "glstate/StateTracker.h"

#include <GL/glew.h>

#include <array>

namespace {

using gltest::glCallLog;
using gltest::StateCall;
using renderer::GLCallId;

// Puts GL into a state such as a host application might leave, then checks that FrameState
// restores it, that StateTracker sends only differences, and how appendGLErrors words the errors
// it collects. A tracker is filled by captureCurrent(), given a working record by push(), changed
// through edit() and brought to GL by apply(). The restore is judged by querying GL, the tracker
// by the calls in glCallLog(), and the error text mostly by scripted glGetError results.
class StateTrackerGL : public gltest::GLFixture {};

// A snapshot for comparing before, during and after a pass. The defaulted comparison is exact,
// floats included, which works because the values set here, such as 1.5 and -3, have exact
// representations.
struct HostState {
    GLboolean blend, cullFace;
    GLint src, dst, srcAlpha, dstAlpha;
    // GL answers GL_POLYGON_MODE with two values, front and back, so a single GLint would be
    // written past its end.
    std::array<GLint, 2> polygonMode;
    GLint depthFunc, pack, unpack;
    GLfloat offsetFactor, offsetUnits;
    bool operator==(const HostState&) const = default;
};

HostState queryHostState() {
    // Zeroed first, so that a query GL refuses leaves a fixed value and not an indeterminate one.
    HostState s{};
    glGetBooleanv(GL_BLEND, &s.blend);
    glGetBooleanv(GL_CULL_FACE, &s.cullFace);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.dstAlpha);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode.data());
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpack);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.offsetUnits);
    return s;
}

// The host's settings, none of which the renderer's own working values use.
void setHostState() {
    // These values also differ from GL's defaults (blending and culling off, GL_LESS, alignments
    // of 4), so a restore to the defaults would not pass for a restore of the host's state.
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_GREATER);
    glBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPolygonOffset(1.5f, -3.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
}

TEST_F(StateTrackerGL, AFrameStateGivesTheHostItsStateBack) {
    setHostState();
    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    ASSERT_GE(maxAttribs, 4);
    for (GLint i = 0; i < maxAttribs; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    // Arrays 0 and 3 leave a gap, so restoring a whole range, or just the first arrays, would
    // fail. Index 3 is why at least four attributes are asserted above.
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(3);
    const HostState host = queryHostState();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto enabledArrays = [maxAttribs] {
        std::vector<GLint> on;
        for (GLint i = 0; i < maxAttribs; ++i) {
            GLint enabled = 0;
            glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled)
                on.push_back(i);
        }
        return on;
    };

    {
        // The inner block exists for its end: the frame state's destructor gives the state back
        // there. The options and the context are declared before it, so they are destroyed after
        // it.
        const RenderOptions options = gltest::defaultRenderOptions();
        const RenderContext rc = gltest::identityRenderContext(64, 64);
        renderer::FrameState frame(options, rc);
        EXPECT_EQ(frame.savedAttribArrays().size(), static_cast<std::size_t>(maxAttribs));
        EXPECT_EQ(enabledArrays(), std::vector<GLint>{}) << "arrays are off during the pass";
        EXPECT_EQ(queryHostState(), host) << "nothing is applied at construction";

        // The renderer's own working state, as a pass sets it.
        renderer::StateRecord& working = frame.tracker.edit();
        working.blend = false;
        working.cullFace = false;
        working.srcRGB = working.srcAlpha = GL_SRC_ALPHA;
        working.dstRGB = working.dstAlpha = GL_ONE_MINUS_SRC_ALPHA;
        working.setPolygonMode(GL_FILL);
        working.depthFunc = GL_LEQUAL;
        working.offsetFactor = 1.0f;
        working.offsetUnits = 1.0f;
        working.packAlignment = working.unpackAlignment = 1;
        frame.tracker.apply();
        // Confirms that the pass really changed GL. Without this, an apply() that sent nothing
        // would make the restore check below succeed trivially.
        const HostState during = queryHostState();
        EXPECT_EQ(during.depthFunc, GL_LEQUAL);
        EXPECT_EQ(during.polygonMode, (std::array<GLint, 2>{GL_FILL, GL_FILL}));
        EXPECT_EQ(during.src, GL_SRC_ALPHA);
        EXPECT_EQ(during.unpack, 1);
        EXPECT_EQ(during.blend, GL_FALSE);
    }

    EXPECT_EQ(queryHostState(), host);
    EXPECT_EQ(enabledArrays(), (std::vector<GLint>{0, 3}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StateTrackerGL, TheTrackerSendsOnlyWhatChanged) {
    setHostState();
    renderer::StateTracker tracker;
    // The capture must come before the push, so that the working record starts from the host's
    // values; the first apply below then sends exactly those.
    tracker.captureCurrent();
    tracker.push();

    // The first apply sends every item, in order, even those equal to GL's.
    glCallLog().reset();
    tracker.apply();
    const std::vector<StateCall> first = {
        {GLCallId::Enable, {GL_BLEND}},
        {GLCallId::Enable, {GL_CULL_FACE}},
        {GLCallId::BlendFuncSeparate,
         {GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA}},
        {GLCallId::PolygonMode, {GL_FRONT_AND_BACK, GL_LINE}},
        {GLCallId::PolygonOffset, {1.5, -3.0}},
        {GLCallId::DepthFunc, {GL_GREATER}},
        {GLCallId::PixelStorei, {GL_PACK_ALIGNMENT, 2}},
        {GLCallId::PixelStorei, {GL_UNPACK_ALIGNMENT, 8}},
    };
    EXPECT_EQ(glCallLog().stateCalls, first);

    // A null change skips edit() altogether, which covers apply() without any edit. The changes
    // are plain function pointers, so their lambdas can capture nothing.
    struct Case {
        const char* name;
        void (*change)(renderer::StateRecord&);
        std::vector<StateCall> sent;
    };
    // The cases share one tracker and build on each other, so their order matters. Writing
    // offsetUnits = -3 sends nothing only because it runs before the case that sets 4. Values that
    // share a GL call or a group go together: a new unpack alignment also resends the pack
    // alignment of 2, and new offset units resend the factor 1.5.
    const Case cases[] = {
        {"nothing changed", nullptr, {}},
        {"the same values written", [](renderer::StateRecord& r) { r.offsetUnits = -3.0f; }, {}},
        {"offsetUnits only",
         [](renderer::StateRecord& r) { r.offsetUnits = 4.0f; },
         {{GLCallId::PolygonOffset, {1.5, 4.0}}}},
        {"unpackAlignment only",
         [](renderer::StateRecord& r) { r.unpackAlignment = 1; },
         {{GLCallId::PixelStorei, {GL_PACK_ALIGNMENT, 2}}, {GLCallId::PixelStorei, {GL_UNPACK_ALIGNMENT, 1}}}},
        {"one blend factor",
         [](renderer::StateRecord& r) { r.dstAlpha = GL_ONE; },
         {{GLCallId::BlendFuncSeparate, {GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_COLOR, GL_ONE}}}},
        {"blend and depth",
         [](renderer::StateRecord& r) {
             r.blend = false;
             r.depthFunc = GL_ALWAYS;
         },
         {{GLCallId::Disable, {GL_BLEND}}, {GLCallId::DepthFunc, {GL_ALWAYS}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change)
            c.change(tracker.edit());
        glCallLog().reset();
        tracker.apply();
        EXPECT_EQ(glCallLog().stateCalls, c.sent);
        // Applying again without a change sends nothing.
        glCallLog().reset();
        tracker.apply();
        EXPECT_EQ(glCallLog().total(), 0u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The prefix appears once, before the first error, and not at all when there is none.
TEST_F(StateTrackerGL, ErrorTextListsEveryErrorAfterThePrefix) {
    struct Case {
        const char* name;
        std::deque<unsigned> script;
        std::string appended;
    };
    const Case cases[] = {
        {"two errors",
         {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_NO_ERROR},
         "GL errors on exit: glError: invalid enumerant\nglError: invalid value\n"},
        {"none", {GL_NO_ERROR}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glCallLog().reset();
        glCallLog().scriptedErrors = c.script;
        // Text already in the string must survive, since the function appends.
        std::string out = "kept|";
        renderer::appendGLErrors("GL errors on exit: ", out);
        EXPECT_EQ(out, "kept|" + c.appended);
        // The closing GL_NO_ERROR is read too: two errors take three calls, and no error takes
        // one.
        EXPECT_EQ(glCallLog().count(GLCallId::GetError), c.script.size());
    }
    // A real error of the driver: Mesa keeps the first of a burst.
    glCallLog().reset();
    // 0xFFFF names no capability, so the driver itself raises GL_INVALID_ENUM.
    glEnable(0xFFFF);
    std::string out;
    renderer::appendGLErrors("GL errors on exit: ", out);
    EXPECT_EQ(out, "GL errors on exit: glError: invalid enumerant\n");
}

} // namespace
