// The viewport renderer on Mesa's llvmpipe (run by hand: xvfb-run -a bench/gnr_renderer_bench):
// a frame of 10,000 handles of one box with one material (time and draw calls), one queue run,
// and addEntry from 1 and 16 producers on distinct small meshes and on one shared large mesh.
#include "gl/GLCalls.h"
#include "gl/GLStartup.h"
#include "glrenderer/GLRenderer.h"
#include "gltest/GLContext.h"
#include "gltest/TestPrograms.h"
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counted up by the DrawElements wrapper at the end of the file and never reset; a frame's draw
// calls are the difference between two reads.
std::atomic<std::uint64_t> drawCalls{0};
renderer::GLCalls original;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A box of 24 vertices: four of its own for each of the six faces.
util::Mesh box(float x, float y, float size) {
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    const float s = size;
    // Each face lists its corners counter-clockwise as seen from outside, so the winding agrees
    // with the normal at the same index: the first face's edges (0, s, 0) and (s, 0, 0) have a
    // cross product along -z. Reordering one table means reordering the other.
    const float corners[6][4][3] = {
        {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}, {{0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}},
        {{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}}, {{0, s, 0}, {0, s, s}, {s, s, s}, {s, s, 0}},
        {{0, 0, 0}, {0, 0, s}, {0, s, s}, {0, s, 0}}, {{s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}},
    };
    const util::Vector3f normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        // Taken before the four corners are pushed, so face f refers to vertices 4f to 4f + 3;
        // face 2 gets 8 to 11.
        const auto first = static_cast<std::uint32_t>(v.size());
        for (const auto& c : corners[f])
            v.push_back({x + c[0], y + c[1], c[2]});
        faces.emplace_back(std::vector<std::uint32_t>{first, first + 1, first + 2, first + 3}, normals[f]);
    }
    return util::Mesh("box", v, faces);
}

// A grid of n x n quads (more vertices than the pre-transform threshold).
util::Mesh grid(int n) {
    std::vector<util::Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back({float(i), float(j), 0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds n + 1 vertices, so the vertex above a is a + n + 1. With n = 40, j = 1
            // and i = 0 the quad is 41, 42, 83, 82.
            const auto a = static_cast<std::uint32_t>(j * (n + 1) + i);
            faces.emplace_back(std::vector<std::uint32_t>{a, a + 1, a + static_cast<std::uint32_t>(n) + 2,
                                                          a + static_cast<std::uint32_t>(n) + 1},
                               util::Vector3f{0, 0, 1});
        }
    return util::Mesh("grid", v, faces);
}

RenderOptions defaultOptions() {
    RenderOptions o{};
    o.minVboSize = 128;
    o.maxVboSize = 32768;
    // The addEntry calls pass 48 as a literal, so a change here does not reach them. A box with
    // its 24 vertices lies below this number, the 40 x 40 grid with 41 * 41 = 1681 above it.
    o.maxNumberVerticesPreTransform = 48;
    o.texMaxWidth = o.texMaxHeight = 2048;
    o.pivotLineWidth = 2;
    o.scopeLineWidth = 1;
    return o;
}

struct World {
    // As the first member, context exists before the body loads the GL functions and builds the
    // programs, and it is destroyed last.
    World() : context(256, 256) {
        std::string errors;
        renderer::initGlew(errors);
        rc.mode = 1;
        rc.mViewport[2] = rc.mViewport[3] = 256;
        rc.mRenderOpaque = rc.mRenderTransparent = true;
        rc.mNativeShader = static_cast<int>(gltest::buildShadedProgram());
        rc.mNativeShaderBasic = static_cast<int>(gltest::buildLineProgram());
        rc.mReflectionTextureName = RenderContext::INVALID_GL_NAME;
        // Indices 0, 5, 10 and 15 are the diagonal. The loop also writes 0.01 to element 15, so
        // the assignment of 1 has to follow it.
        for (int i = 0; i < 16; i += 5)
            rc.mModelViewMatrix[i] = rc.mProjectionMatrix[i] = 0.01;
        rc.mModelViewMatrix[15] = rc.mProjectionMatrix[15] = 1;
    }
    gltest::GLContext context;
    RenderContext rc{};
    RenderOptions options = defaultOptions();
};

World& world() {
    // Built on the first call and then shared by the frame and queue benchmarks; AddEntry does not
    // use it.
    static World w;
    return w;
}

void FrameOfBoxHandles(benchmark::State& state) {
    World& w = world();
    std::unique_ptr<Renderer> r(Renderer::createRenderer());
    util::Triangulator triangulator;
    const util::Material material(util::detail::builtinShader());
    std::vector<std::uint64_t> handles(10000);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        handles[i] = r->createHandle();
        // Lays the boxes out 100 to a row, one unit apart and half a unit wide, so they do not
        // overlap: i = 257 lands at x = 7, y = -48.
        const util::Mesh b = box(float(i % 100) - 50, float(i / 100) - 50, 0.5f);
        r->addEntry(handles[i], b, material, IDENTITY, 48, triangulator);
    }
    r->processQueue(w.options);
    const std::vector<std::uint32_t> bits(handles.size(), Renderer::ENABLED);
    std::uint64_t calls = 0, frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = drawCalls.load();
        int faces = 0, selected = 0;
        r->render(handles.data(), bits.data(), handles.size(), w.options, w.rc, &faces, &selected);
        calls += drawCalls.load() - before;
        ++frames;
    }
    state.counters["drawCallsPerFrame"] = double(calls) / double(frames ? frames : 1);
    for (std::uint64_t h : handles)
        r->disposeGroupEntries(h);
    r->processQueue(w.options);
}
BENCHMARK(FrameOfBoxHandles)->Unit(benchmark::kMillisecond);

void QueueRun(benchmark::State& state) {
    World& w = world();
    std::unique_ptr<Renderer> r(Renderer::createRenderer());
    // runBatch is called on the concrete type; the unchecked cast holds only while createRenderer
    // returns a GLRenderer.
    auto& gl = static_cast<renderer::GLRenderer&>(*r);
    util::Triangulator triangulator;
    const util::Material material(util::detail::builtinShader());
    const util::Mesh b = box(0, 0, 0.5f);
    std::vector<std::uint64_t> handles;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20000; ++i) {
            handles.push_back(r->createHandle());
            r->addEntry(handles.back(), b, material, IDENTITY, 48, triangulator);
        }
        state.ResumeTiming();
        const std::size_t applied = gl.runBatch(w.options);
        state.counters["appliedPerRun"] = double(applied);
        state.PauseTiming();
        // Clears the queue before disposing, so that the untimed run below is not left with
        // additions the timed batch did not take. The handle list is emptied afterwards, or the
        // next iteration would dispose the same handles again.
        r->clearQueue();
        for (std::uint64_t h : handles)
            r->disposeGroupEntries(h);
        r->processQueue(w.options);
        handles.clear();
        state.ResumeTiming();
    }
}
// The count is fixed because the library otherwise picks it from the timed part alone, and the
// untimed 20,000 additions would be repeated just as often.
BENCHMARK(QueueRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// Additions per second from state.range(0) producers; range(1) 0: distinct boxes, 1: one large grid.
void AddEntry(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const bool sharedMesh = state.range(1) != 0;
    const util::Mesh large = grid(40);
    const util::Material material(util::detail::builtinShader());
    constexpr int PER_PRODUCER = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Renderer> r(Renderer::createRenderer());
        const std::uint64_t h = r->createHandle();
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            // p is captured by value since the loop goes on changing it while the thread runs.
            // Each producer has its own triangulator; the renderer, handle and material are
            // shared.
            threads.emplace_back([&, p] {
                util::Triangulator triangulator;
                const util::Mesh own = box(float(p), 0, 0.5f);
                for (int i = 0; i < PER_PRODUCER; ++i)
                    r->addEntry(h, sharedMesh ? large : own, material, IDENTITY, 48, triangulator);
            });
        }
        for (std::thread& t : threads)
            t.join();
        state.PauseTiming();
        r->abort();
        r.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * producers * PER_PRODUCER);
}
// Wall time is needed here: the additions run on spawned threads, and the main thread's CPU time
// would miss them while it waits in join.
BENCHMARK(AddEntry)
    ->Args({1, 0})
    ->Args({16, 0})
    ->Args({1, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

namespace testseams {

void wrapGLCalls(renderer::GLCalls& calls) {
    // The copy must precede the replacement, and the table must not hold the wrapper already;
    // otherwise original would point at the wrapper, which would call itself without end. Draws
    // made through other entries are not counted.
    original = calls;
    calls.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
        drawCalls.fetch_add(1, std::memory_order_relaxed);
        original.DrawElements(mode, count, type, indices);
    };
}

} // namespace testseams

BENCHMARK_MAIN();
