// The renderer end to end: handles and the queue, batches against a test clock, frames drawn into
// the test framebuffer, counts, errors, and the host's state after every call.
#include "GLFixture.h"
#include "glrenderer/GLRenderer.h"
#include "gltest/TestPrograms.h"
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Mesh.h"
#include "util/SimpleTexture.h"
#include "util/Triangulator.h"

#include <GL/glew.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

namespace {

using gltest::glCallLog;
using gltest::Pixel;
using renderer::GLCallId;
using Keys = util::BuiltinMaterialKeys;

// The batch clock: real time, or 1/128 s per applied command (each command reads it twice).
std::atomic<bool> fakeClock{false};
// Each test that turns the fake clock on sets this and clockReads back to 0 itself, since TearDown
// resets just the flag. Steps of 1/128 are exact in binary, so the sums carry no rounding error.
double fakeSeconds = 0.0;
// Its parity decides whether a read moves the clock on, so counting must start from an even value
// for the pairs of reads to line up with commands.
int clockReads = 0;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Pixel BLUE{0, 0, 255, 255}, BLACK{0, 0, 0, 255};

// The rectangle (x0, y0) to (x1, y1) at z = 0 as one face.
util::Mesh rectangle(float x0, float y0, float x1, float y1) {
    // The corners run counter-clockwise seen from +z, which agrees with the face normal (0, 0, 1).
    // The mesh has four vertices and one face; the sharing thresholds and the face counts in the
    // tests below build on these two numbers.
    const std::vector<util::Vector3f> v = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    return util::Mesh("rectangle", v, {util::Mesh::Polygon({0, 1, 2, 3}, util::Vector3f{0, 0, 1})});
}

// Materials made with equal arguments are equal, which is what lets entries of different handles
// end up in one group. A null name leaves the NAME value unset, so the entry is routed by its
// opacity and not as a decoration.
util::Material blueMaterial(const wchar_t* name = nullptr, double opacity = 1.0) {
    util::Material m(util::detail::builtinShader());
    const Keys& k = Keys::get(m.getOwnValues());
    m.setFloatArray(k[Keys::DIFFUSE_COLOR], {0, 0, 1});
    m.setFloat(k[Keys::OPACITY], opacity);
    if (name)
        m.setString(k[Keys::NAME], name);
    return m;
}

// Each test gets a fresh renderer, two programs and a 64 by 64 render context with identity
// matrices. World x and y from -1 to 1 therefore map straight to pixels 0 to 64: x = 0 is the
// boundary at pixel 32, and a rectangle from -1 to 0 covers pixels 0 to 31.
class GLRendererGL : public gltest::GLFixture {
protected:
    // The base class goes first, because building the programs, creating the renderer and clearing
    // all work with the context it sets up.
    void SetUp() override {
        GLFixture::SetUp();
        shaded = gltest::buildShadedProgram();
        line = gltest::buildLineProgram();
        rc.mNativeShader = static_cast<int>(shaded);
        rc.mNativeShaderBasic = static_cast<int>(line);
        rc.wireframeColor[0] = 1; // red lines, should any be drawn
        renderer.reset(Renderer::createRenderer());
        context->clear(0, 0, 0, 1);
    }

    // The renderer is destroyed before the base class tears down, so its destructor still has the
    // context for releasing GL objects. The clock flag is reset here so that a test that fails
    // halfway can't leave the next one on fake time.
    void TearDown() override {
        renderer.reset();
        fakeClock = false;
        GLFixture::TearDown();
    }

    // The cast holds because createRenderer made the object; the tests need the concrete type for
    // runBatch and meshCacheSize.
    renderer::GLRenderer& gl() { return static_cast<renderer::GLRenderer&>(*renderer); }

    // Queues an addition without applying it; a later processQueue or a frame with mProcessQueue
    // set does that. With the default threshold of 48 both the 4-vertex rectangles and the
    // 36-vertex mesh of CountsAndPasses stay in combined units. Pass a threshold below the vertex
    // count to get a shared mesh instead.
    void add(std::uint64_t handle, const util::Mesh& mesh, const util::Material& material,
             const float* matrix = IDENTITY, std::uint64_t threshold = 48) {
        renderer->addEntry(handle, mesh, material, matrix, threshold, triangulator);
    }

    // Draws the handles with the bits in mode 1; the counts.
    std::pair<int, int> frame(std::vector<std::uint64_t> handles, std::vector<std::uint32_t> bits, bool* ok = nullptr) {
        // Starting at -1 makes a frame that never writes its counts differ from one that counted
        // nothing.
        int faces = -1, selected = -1;
        // Clearing to opaque black first means that the pixels read afterwards come from this
        // frame alone. The mode, the passes and the queue flag are taken from rc, and what a test
        // sets there stays for its later frames. handles and bits must have the same length, since
        // one size is passed for both.
        context->clear(0, 0, 0, 1);
        const bool result =
            renderer->render(handles.data(), bits.data(), handles.size(), options, rc, &faces, &selected);
        if (ok)
            *ok = result;
        return {faces, selected};
    }

    GLuint shaded = 0, line = 0;
    RenderOptions options = gltest::defaultRenderOptions();
    RenderContext rc = gltest::identityRenderContext(64, 64);
    util::Triangulator triangulator;
    std::unique_ptr<Renderer> renderer;
};

// Follows a handle from creation to disposal, and the queue through its three ways of getting
// empty: cleared, processed, or dropped with the renderer.
TEST_F(GLRendererGL, HandlesAndTheQueue) {
    const std::uint64_t h = renderer->createHandle();
    EXPECT_EQ(Renderer::getAssociatedRenderer(h), renderer.get());
    EXPECT_EQ(Renderer::getAssociatedRenderer(0), nullptr);
    // The address of a local variable is a plausible pointer that no renderer handed out, so the
    // lookup has to reject it by knowing its own handles and not by testing for zero.
    int forged = 0;
    EXPECT_EQ(Renderer::getAssociatedRenderer(reinterpret_cast<std::uintptr_t>(&forged)), nullptr);

    add(h, rectangle(0, 0, 1, 1), blueMaterial());
    renderer->relocateGroupEntries(h, 1, 0, 0);
    renderer->setSpecialAlpha(0.25f);
    // One addition, one relocation and one alpha change: each call queues one command, and none is
    // merged with another or applied at once.
    EXPECT_EQ(renderer->getQueueSize(), 3u);
    renderer->clearQueue();
    EXPECT_EQ(renderer->getQueueSize(), 0u);
    add(h, rectangle(0, 0, 1, 1), blueMaterial());
    renderer->processQueue(options);
    EXPECT_EQ(renderer->getQueueSize(), 0u);
    // The vector starts with three sevens to show that the call replaces the old contents and sets
    // the size to two, where appending would leave the sevens in front.
    std::vector<std::size_t> counts = {7, 7, 7};
    renderer->getMaterialGroupCounts(counts);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0}));

    // A disposed handle is no handle any more.
    renderer->disposeGroupEntries(h);
    // Disposing handle 0 must be harmless: the processing below runs through and the counts still
    // drop to zero.
    renderer->disposeGroupEntries(0);
    renderer->processQueue(options);
    EXPECT_EQ(Renderer::getAssociatedRenderer(h), nullptr);
    renderer->getMaterialGroupCounts(counts);
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0}));

    // Deleting with queued commands warns and drops them.
    const std::uint64_t kept = renderer->createHandle();
    // The five commands stay unprocessed on purpose, as their number appears in the destructor's
    // message.
    for (int i = 0; i < 5; ++i)
        renderer->relocateGroupEntries(kept, 1, 0, 0);
    // The capture has to start before the reset, because the warning is written while the
    // destructor runs.
    testing::internal::CaptureStderr();
    renderer.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GLRenderer::~GLRenderer: mQueue has size 5, going to delete entries - might leak internal resources.\n");
    EXPECT_EQ(Renderer::getAssociatedRenderer(kept), nullptr) << "the renderer took its handles along";
}

// After abort the queue is emptied and stays so: additions, relocations, disposals and alpha
// changes are dropped on entry, and a frame returns false.
TEST_F(GLRendererGL, AnAbortedRendererDoesNothing) {
    const std::uint64_t h = renderer->createHandle();
    add(h, rectangle(0, 0, 1, 1), blueMaterial());
    renderer->abort();
    EXPECT_EQ(renderer->getQueueSize(), 0u);
    add(h, rectangle(0, 0, 1, 1), blueMaterial());
    renderer->setSpecialAlpha(0.1f);
    renderer->relocateGroupEntries(h, 1, 0, 0);
    renderer->disposeGroupEntries(h);
    EXPECT_EQ(renderer->getQueueSize(), 0u);
    renderer->processQueue(options);
    // The odd start value shows that a refused frame leaves the caller's counts untouched and
    // doesn't set them to 0.
    int faces = -7, selected = -7;
    const std::uint32_t bits = Renderer::ENABLED;
    EXPECT_FALSE(renderer->render(&h, &bits, 1, options, rc, &faces, &selected));
    EXPECT_EQ(faces, -7);
    EXPECT_EQ(selected, -7);
    // With nothing left in the queue the destructor has no reason to warn, so the captured text
    // must be empty.
    testing::internal::CaptureStderr();
    renderer.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Pits the two ways of working through the queue against each other: runBatch gives up when its
// time is spent and returns how many commands it applied, while processQueue goes on until the
// queue is empty.
TEST_F(GLRendererGL, ABatchStopsOnceItsBudgetIsSpent) {
    const std::uint64_t h = renderer->createHandle();
    const util::Mesh mesh = rectangle(0, 0, 0.01f, 0.01f);
    const util::Material material = blueMaterial();
    for (int i = 0; i < 1000; ++i)
        add(h, mesh, material);
    // The fake clock makes the count exact, where real time would let it vary with the machine.
    // 25/128 is about 0.195 and 26/128 about 0.203, so the limit of 0.2 falls within the 26th
    // command.
    fakeClock = true;
    fakeSeconds = 0;
    clockReads = 0;
    // 25 commands take 25/128 s, below 0.2; the 26th crosses it and completes.
    EXPECT_EQ(gl().runBatch(options), 26u);
    EXPECT_EQ(renderer->getQueueSize(), 1000u - 26u);
    // The fake clock is still on here, so draining the other 974 commands also shows that
    // processQueue isn't held to the 0.2 s budget.
    renderer->processQueue(options);
    EXPECT_EQ(renderer->getQueueSize(), 0u);
    int faces = 0, selected = 0;
    const std::uint32_t bits = Renderer::ENABLED;
    EXPECT_TRUE(renderer->render(&h, &bits, 1, options, rc, &faces, &selected));
    // Every addition brought one face to the same handle, so 1000 means that no command was lost
    // or applied twice between the batch and the drain.
    EXPECT_EQ(faces, 1000);
}

// Two handles with equal materials go into one set of buffers. The number of draw calls then
// depends on whether their bits agree, not on the number of handles.
TEST_F(GLRendererGL, SmallMeshesOfOneMaterialShareOneUnitAndOneDrawCall) {
    const std::uint64_t left = renderer->createHandle(), right = renderer->createHandle();
    add(left, rectangle(-1, -1, 0, 1), blueMaterial());
    add(right, rectangle(0, -1, 1, 1), blueMaterial());
    renderer->processQueue(options);
    std::vector<std::int32_t> buffers;
    renderer->getBufferNames(buffers);
    // A combined unit owns three buffers, so three names stand for one unit. The names are kept to
    // check at the end that the buffers were deleted.
    EXPECT_EQ(buffers.size(), 3u) << "one combined unit";

    const std::uint32_t on = Renderer::ENABLED;
    // Resetting the log after processQueue keeps the calls of the upload out of the count.
    glCallLog().reset();
    bool ok = false;
    frame({left, right}, {on, on}, &ok);
    EXPECT_TRUE(ok) << renderer->getLastError();
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 1u);
    EXPECT_EQ(context->pixel(16, 32), BLUE);
    EXPECT_EQ(context->pixel(48, 32), BLUE);

    glCallLog().reset();
    // The low 24 bits carry the override colour, with green in bits 16 to 23, so 0x00FF0000 turns
    // the right half green. The two handles now need different colours and can't share a call any
    // more, hence two draws from the same unit.
    frame({left, right}, {on, on | Renderer::COLOROVERRIDE | 0x00FF0000u});
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 2u);
    EXPECT_EQ(context->pixel(16, 32), BLUE);
    EXPECT_EQ(context->pixel(48, 32), (Pixel{0, 255, 0, 255}));

    // Clearing ENABLED hides a handle; relocating shifts it.
    frame({left, right}, {0, on});
    EXPECT_EQ(context->pixel(16, 32), BLACK);
    // Relocations are queued like additions, so the shift shows after the next processQueue.
    // Together they move the right rectangle from 0..1 to -1..0. Left is switched off in the next
    // frame, so blue at pixel 16 can only come from right.
    renderer->relocateGroupEntries(right, -0.5f, 0, 0);
    renderer->relocateGroupEntries(right, -0.5f, 0, 0);
    renderer->processQueue(options);
    frame({left, right}, {0, on});
    EXPECT_EQ(context->pixel(16, 32), BLUE);
    EXPECT_EQ(context->pixel(48, 32), BLACK);

    // Disposed: its pixels and, with the last handle, its buffers are gone.
    renderer->disposeGroupEntries(right);
    renderer->disposeGroupEntries(left);
    renderer->processQueue(options);
    frame({}, {});
    EXPECT_EQ(context->pixel(16, 32), BLACK);
    // The unit held entries of both handles, so its buffers may go only after both disposals have
    // been applied; glIsBuffer then no longer knows the names.
    for (std::int32_t name : buffers)
        EXPECT_EQ(glIsBuffer(static_cast<GLuint>(name)), GL_FALSE);
}

// A mesh with more vertices than the threshold is kept once in a cache and drawn with a matrix per
// placement, instead of being copied into a combined unit. The cache entry lives as long as
// something uses it.
TEST_F(GLRendererGL, ALargeMeshIsUploadedOnceAndDrawnPerPlacement) {
    const util::Mesh mesh = rectangle(0, 0, 0.5f, 0.5f);
    const util::Material material = blueMaterial();
    const std::uint64_t a = renderer->createHandle(), b = renderer->createHandle();
    // The matrices are column-major, with the translation in elements 12 to 14. The half-unit
    // square lands on pixels 0 to 15 or 32 to 47 of each axis: at (-1, -1), (0, -1) and (-1, 0).
    // The fourth spot, around pixel (40, 40), stays black.
    const float at[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1}};
    add(a, mesh, material, at[0], 3); // 4 vertices > 3: shared
    add(a, mesh, material, at[1], 3);
    add(b, mesh, material, at[2], 3);
    // The cache is filled while the addition is queued, before any processing, and the three
    // additions find the same entry.
    EXPECT_EQ(gl().meshCacheSize(), 1u);
    renderer->processQueue(options);
    std::vector<std::int32_t> buffers;
    renderer->getBufferNames(buffers);
    EXPECT_TRUE(buffers.empty()) << "uploaded when first drawn";
    const std::uint32_t on = Renderer::ENABLED;
    glCallLog().reset();
    frame({a, b}, {on, on});
    // One call per placement, although all three share material, mesh and bits: each has its own
    // matrix, so they can't be joined as in a combined unit.
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 3u);
    renderer->getBufferNames(buffers);
    EXPECT_EQ(context->pixel(8, 8), BLUE);
    EXPECT_EQ(context->pixel(40, 8), BLUE);
    EXPECT_EQ(context->pixel(8, 40), BLUE);
    EXPECT_EQ(context->pixel(40, 40), BLACK);
    EXPECT_EQ(buffers.size(), 3u) << "one unique unit, one mesh";

    // As many vertices as the threshold: not shared.
    add(a, mesh, material, IDENTITY, 4);
    EXPECT_EQ(gl().meshCacheSize(), 1u);
    renderer->disposeGroupEntries(a);
    renderer->disposeGroupEntries(b);
    renderer->processQueue(options);
    // Commands run in order, so the addition just queued is applied and then disposed of with the
    // rest of its handle. Nothing refers to the shared mesh afterwards.
    EXPECT_EQ(gl().meshCacheSize(), 0u);
}

// Runs one mesh through several bit patterns and modes, then through a frame that applies its own
// queue, a mode that leaves the program alone, and an error the caller left behind.
TEST_F(GLRendererGL, CountsAndPasses) {
    // A mesh of 12 faces.
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    // Each step adds a separate triangle with three vertices of its own, so triangle i uses
    // indices 3i to 3i + 2. The last one starts at x = -1 + 11/6, about 0.83, and ends at 0.93,
    // still in view.
    for (std::uint32_t i = 0; i < 12; ++i) {
        const float x = -1 + i / 6.0f;
        v.insert(v.end(), {{x, -1, 0}, {x + 0.1f, -1, 0}, {x, -0.9f, 0}});
        faces.emplace_back(std::vector<std::uint32_t>{3 * i, 3 * i + 1, 3 * i + 2}, util::Vector3f{0, 0, 1});
    }
    const util::Mesh twelve("twelve", v, faces);
    const std::uint64_t h = renderer->createHandle();
    add(h, twelve, blueMaterial());
    renderer->processQueue(options);
    const std::uint32_t E = Renderer::ENABLED, S = Renderer::SELECTED, S2 = Renderer::SELECTED2;
    // counts is the pair that render writes: faces of enabled entries, then faces of selected
    // ones.
    struct Case {
        const char* name;
        std::vector<std::uint64_t> handles;
        std::vector<std::uint32_t> bits;
        int mode;
        std::pair<int, int> counts;
    };
    // The counts follow the request and not the drawing: a handle named twice counts twice (12 +
    // 12), two selection bits count 12 each even without ENABLED, and a mode without output counts
    // as usual.
    const Case cases[] = {
        {"enabled and selected", {h}, {E | S}, 1, {12, 12}},
        {"both selections, not enabled", {h}, {S | S2}, 1, {0, 24}},
        {"named twice", {h, h}, {E, E}, 1, {24, 0}},
        {"no handles", {}, {}, 1, {0, 0}},
        {"mode 5 draws nothing and counts", {h}, {E}, 5, {12, 0}},
        {"mode 0", {h}, {E | S}, 0, {12, 12}},
        {"mode 2", {h}, {E}, 2, {12, 0}},

        {"a forged handle is skipped", {h + 8, 0}, {E, E}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rc.mode = c.mode;
        bool ok = false;
        EXPECT_EQ(frame(c.handles, c.bits, &ok), c.counts);
        EXPECT_TRUE(ok) << renderer->getLastError();
        EXPECT_EQ(renderer->getLastError(), nullptr);
        // Between frames: no buffer bound, frame bits back at 0.
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        // frameBits holds the bits of a handle while a frame runs. Left set, they would leak into
        // the next frame, also into one that doesn't name the handle.
        EXPECT_EQ(renderer::liveHandle(h)->frameBits, 0u);
    }

    // An addition applied by the frame's own batch is counted.
    add(h, twelve, blueMaterial());
    rc.mode = 1;
    // The frame first applies the queued addition and then counts, so 12 old and 12 new faces give
    // 24. The flag stays set for the frames that follow.
    rc.mProcessQueue = true;
    EXPECT_EQ(frame({h}, {E}), (std::pair<int, int>{24, 0}));

    // Mode 3 binds no program: the caller's stays current.
    rc.mode = 3;
    // A program is made current beforehand, so that a frame that binds another one or resets to 0
    // would show in the query.
    glUseProgram(shaded);
    frame({h}, {E});
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(shaded));
    glUseProgram(0);

    // A GL error left by the caller fails the frame.
    glEnable(0xFFFF);
    bool ok = true;
    rc.mode = 1;
    frame({h}, {E}, &ok);
    EXPECT_FALSE(ok);
    // ASSERT stops the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(renderer->getLastError(), nullptr);
    EXPECT_EQ(std::string(renderer->getLastError()), "GL errors on entry: glError: invalid enumerant\n");
}

TEST_F(GLRendererGL, DecorationsAndReflectionStates) {
    const std::uint64_t h = renderer->createHandle();
    add(h, rectangle(-1, -1, 1, 1), blueMaterial());
    // A scope decoration behind the model still draws over it (depth function ALWAYS).
    util::Material scope = blueMaterial(L"/qn/decoration/scope");
    scope.setFloatArray(Keys::get(scope.getOwnValues())[Keys::DIFFUSE_COLOR], {1, 1, 0});
    // Its edges run through pixel centres 16.5 and 47.5.
    const float edge = 15.5f / 32.0f;
    add(h, rectangle(-edge, -edge, edge, edge), scope);
    renderer->processQueue(options);
    // The depth function has no effect while the depth test is off, so the test has to be on for
    // the scope lines to say anything about it.
    glEnable(GL_DEPTH_TEST);
    const std::uint32_t E = Renderer::ENABLED;
    frame({h}, {E});
    glDisable(GL_DEPTH_TEST);
    GLboolean depth = GL_FALSE;
    glGetBooleanv(GL_DEPTH_TEST, &depth);
    EXPECT_EQ(context->pixel(32, 32), BLUE) << "the scope is lines; the model fills the middle";
    EXPECT_EQ(context->pixel(16, 32), (Pixel{255, 255, 0, 255})) << "the scope's left edge";
    EXPECT_EQ(context->pixel(47, 32), (Pixel{255, 255, 0, 255})) << "the scope's right edge";

    struct Case {
        bool panorama;
        int texture;
        GLint state;
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Without a panorama the state is 2. With one it depends on the texture name: -1 means no
    // texture and gives 0, a real name gives 1.
    for (const Case& c : {Case{false, -1, 2}, Case{true, -1, 0}, Case{true, static_cast<int>(texture), 1}}) {
        SCOPED_TRACE(c.state);
        rc.mode = 2;
        rc.mPanoramaVisible = c.panorama;
        rc.mReflectionTextureName = c.texture;
        bool ok = false;
        frame({h}, {E}, &ok);
        EXPECT_TRUE(ok) << renderer->getLastError();
        GLint state = -1;
        const GLint location = glGetUniformLocation(shaded, "reflectionMapState");
        // A uniform keeps its value in the program object after the frame, so it can be read back
        // without the program being current.
        glGetUniformiv(shaded, location, &state);
        EXPECT_EQ(state, c.state);
    }
    glDeleteTextures(1, &texture);
}

// Compares the size of the process-wide table before and after, since other tests may have left
// entries in it; an absolute number would depend on the order of the tests.
TEST_F(GLRendererGL, DisposedMaterialsLeaveTheInternTable) {
    util::detail::builtinShader(); // its pinned entries stay for the process
    const std::size_t before = util::detail::materialTableSize();
    const std::uint64_t h = renderer->createHandle();
    add(h, rectangle(0, 0, 1, 1), blueMaterial(nullptr, 0.5));
    EXPECT_GT(util::detail::materialTableSize(), before) << "the queued addition holds its material";
    renderer->processQueue(options);
    renderer->disposeGroupEntries(h);
    renderer->processQueue(options);
    EXPECT_EQ(util::detail::materialTableSize(), before);
    // The temporary material dies at the end of this statement, so the queued command is its last
    // holder. clearQueue must release what the commands hold, not just forget them.
    add(renderer->createHandle(), rectangle(0, 0, 1, 1), blueMaterial(nullptr, 0.25));
    EXPECT_GT(util::detail::materialTableSize(), before);
    renderer->clearQueue();
    EXPECT_EQ(util::detail::materialTableSize(), before);
}

// What a batch and a frame must give back whatever happens inside them.
struct HostState {
    GLint depthFunc, src, dst, pack, unpack, arrayBuffer, elementBuffer;
    // The defaulted comparison goes through every field, so a state added to the struct is
    // compared at once; hostState has to read it too.
    bool operator==(const HostState&) const = default;
};

HostState hostState() {
    HostState s{};
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.dst);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpack);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer);
    return s;
}

TEST_F(GLRendererGL, OutOfMemoryInARunOrAFrameLeavesTheHostsStateAndTheRestOfTheQueue) {
    // None of these four settings is GL's initial value (LESS, ONE and ZERO, 4, 4). A renderer
    // that reset to the defaults instead of restoring what it found would fail the comparison.
    glDepthFunc(GL_GREATER);
    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const HostState host = hostState();
    ASSERT_EQ(host.arrayBuffer, 0);

    const std::uint64_t h = renderer->createHandle();
    // Three opacities make three different materials, so each addition needs a group and a unit of
    // its own and must allocate buffers.
    for (double opacity : {1.0, 0.5, 0.25})
        add(h, rectangle(0, 0, 1, 1), blueMaterial(nullptr, opacity));
    // The second addition's first buffer allocation runs out of memory.
    glCallLog().bufferDataUntilOutOfMemory = 4;
    EXPECT_THROW(renderer->processQueue(options), std::bad_alloc);
    EXPECT_EQ(hostState(), host);
    EXPECT_EQ(renderer->getQueueSize(), 1u) << "the command that threw is gone, the rest stays";
    std::vector<std::size_t> counts;
    renderer->getMaterialGroupCounts(counts);
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0})) << "no group is left without a unit";

    // In a frame's own batch: the same, and the frame bits are back at 0.
    rc.mProcessQueue = true;
    // The one command left is the third addition; this time its very first allocation fails, in
    // the middle of a frame.
    glCallLog().bufferDataUntilOutOfMemory = 1;
    const std::uint32_t bits = Renderer::ENABLED | Renderer::SELECTED;
    int faces = -1, selected = -1;
    EXPECT_THROW(renderer->render(&h, &bits, 1, options, rc, &faces, &selected), std::bad_alloc);
    EXPECT_EQ(hostState(), host);
    EXPECT_EQ(renderer::liveHandle(h)->frameBits, 0u);
    glCallLog().reset();

    // Afterwards the renderer works on.
    add(h, rectangle(-1, -1, 0, 0), blueMaterial());
    rc.mProcessQueue = false;
    renderer->processQueue(options);
    bool ok = false;
    frame({h}, {Renderer::ENABLED}, &ok);
    EXPECT_TRUE(ok) << renderer->getLastError();
    EXPECT_EQ(context->pixel(16, 16), BLUE);
    EXPECT_EQ(hostState(), host);
}

TEST_F(GLRendererGL, AThousandHandlesOfOneMaterialDrawInOneCallPerCombinedUnit) {
    const util::Mesh box = rectangle(0, 0, 0.01f, 0.01f);
    const util::Material material = blueMaterial();
    std::vector<std::uint64_t> handles(1000);
    for (std::uint64_t& h : handles) {
        h = renderer->createHandle();
        add(h, box, material);
    }
    renderer->processQueue(options);
    std::vector<std::int32_t> buffers;
    renderer->getBufferNames(buffers);
    // Three buffers make one combined unit, so the expected number of draw calls is derived from
    // what the renderer built, not fixed here.
    const std::size_t units = buffers.size() / 3;
    const std::vector<std::uint32_t> bits(handles.size(), Renderer::ENABLED);
    glCallLog().reset();
    frame(handles, bits);
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), units);
    // The equality above would also hold with a unit for each handle and 1000 calls; this bound
    // rules that out.
    EXPECT_LT(units, 10u);
}

// Five entries of one handle land in five different lists, so the number of draw calls tells which
// passes ran and the four quadrants tell which entries were filled.
TEST_F(GLRendererGL, WhichPassesRun) {
    const std::uint64_t h = renderer->createHandle();
    add(h, rectangle(-1, -1, 0, 0), blueMaterial());                          // list 0
    add(h, rectangle(0, -1, 1, 0), blueMaterial(nullptr, 0.5));               // list 1
    add(h, rectangle(-1, 0, 0, 1), blueMaterial(L"/qn/specialAlpha", 0.5));   // list 8
    add(h, rectangle(0, 0, 1, 1), blueMaterial(L"/qn/decoration/trimPlane")); // list 5
    add(h, rectangle(-0.5f, -0.5f, 0.5f, 0.5f), blueMaterial(L"/qn/decoration/scope"));
    renderer->processQueue(options);
    const std::uint32_t E = Renderer::ENABLED;

    // Only the transparent part: lists 1 and 8 and the trim planes, no lines.
    rc.mode = 1;
    rc.mRenderOpaque = false;
    glCallLog().reset();
    frame({h}, {E});
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 3u);
    EXPECT_EQ(context->pixel(16, 16), BLACK) << "list 0 is opaque";
    const Pixel halfBlue{0, 0, 255, 128}; // opacity 0.5, written without blending
    EXPECT_EQ(context->pixel(48, 16), halfBlue);
    EXPECT_EQ(context->pixel(16, 48), halfBlue);
    EXPECT_EQ(context->pixel(56, 56), BLUE);

    // Mode 0 with one program for both: the overlay only, and no program is bound.
    rc.mode = 0;
    rc.mRenderOpaque = true;
    rc.mRenderTransparent = true;
    // With both programs the same, the frame has no reason to switch and binds none. The caller
    // must have made the program current, which the next line does before the log is reset, so
    // that its own call isn't counted.
    rc.mNativeShaderBasic = rc.mNativeShader;
    glUseProgram(shaded);
    glCallLog().reset();
    frame({h}, {E});
    EXPECT_EQ(glCallLog().count(GLCallId::UseProgram), 0u);
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 3u) << "the lines of lists 0, 1 and 8";
    glUseProgram(0);

    // With two programs mode 0 also draws the decorations: the scope's lines and the trim plane.
    rc.mNativeShaderBasic = static_cast<int>(line);
    glCallLog().reset();
    frame({h}, {E});
    // The three line calls from before plus one for the scope and one for the trim plane.
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 5u);
}

// The same mesh is cached once per set of texture channels its materials need: two plain blue
// additions share an entry, and the one with a diffuse map gets a second.
TEST_F(GLRendererGL, LargeMeshesAreSharedPerTextureChannels) {
    const util::Mesh mesh = rectangle(0, 0, 0.5f, 0.5f);
    util::Material textured = blueMaterial();
    textured.setValue(Keys::get(textured.getOwnValues())[Keys::DIFFUSE_MAP], 0,
                      std::make_shared<util::SimpleTexture>(L"t.png", 1, 1, 3, std::make_unique<std::uint8_t[]>(3)),
                      L"t.png");
    const std::uint64_t h = renderer->createHandle();
    add(h, mesh, blueMaterial(), IDENTITY, 3);
    add(h, mesh, blueMaterial(), IDENTITY, 3);
    EXPECT_EQ(gl().meshCacheSize(), 1u);
    add(h, mesh, textured, IDENTITY, 3);
    EXPECT_EQ(gl().meshCacheSize(), 2u);
    renderer->processQueue(options);
    renderer->disposeGroupEntries(h);
    renderer->processQueue(options);
    EXPECT_EQ(gl().meshCacheSize(), 0u);

    // A disposed handle passed to a frame is skipped, not read.
    int faces = -1, selected = -1;
    // The handle was disposed of above, yet the frame succeeds. The counts change from -1 to 0, so
    // they are written even if every handle is skipped.
    const std::uint32_t bits = Renderer::ENABLED | Renderer::SELECTED;
    EXPECT_TRUE(renderer->render(&h, &bits, 1, options, rc, &faces, &selected));
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Renderer::getAssociatedRenderer(h), nullptr);
}

} // namespace

namespace testseams {

// The clock behind the batch budget. In normal mode it is the steady clock, which never runs
// backwards when the system time is changed.
double rendererClockSeconds() {
    if (!fakeClock)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The old value of the counter is tested, so the first read returns 0, the second 1/128, the
    // third again 1/128 and the fourth 2/128. The two reads of a command are thus 1/128 s apart,
    // and no time passes between commands.
    if (clockReads++ % 2 == 1)
        fakeSeconds += 1.0 / 128.0;
    return fakeSeconds;
}

} // namespace testseams
