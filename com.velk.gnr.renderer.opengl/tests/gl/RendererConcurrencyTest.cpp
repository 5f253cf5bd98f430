// Producers on eight threads add, relocate and dispose while the GL thread renders and runs the
// queue (label concurrency; LP_NUM_THREADS=0 keeps llvmpipe on the calling thread).
#include "GLFixture.h"
#include "glrenderer/GLRenderer.h"
#include "gltest/TestPrograms.h"
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// One four-cornered polygon, counterclockwise around its normal +z. It counts as a single face,
// although it is drawn as two triangles.
util::Mesh square(float x, float y, float size) {
    const std::vector<util::Vector3f> v = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    return util::Mesh("square", v, {util::Mesh::Polygon({0, 1, 2, 3}, util::Vector3f{0, 0, 1})});
}

class RendererConcurrencyGL : public gltest::GLFixture {};

// Producers and the drawing loop overlap until the last producer has finished. After that a single
// thread checks that the kept handles are drawn in full and that disposing them empties the
// renderer.
TEST_F(RendererConcurrencyGL, ProducersAndTheGLThreadTogether) {
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    // The cast is unchecked and relies on createRenderer returning a GLRenderer; it is needed for
    // meshCacheSize.
    auto& gl = static_cast<renderer::GLRenderer&>(*renderer);
    RenderOptions options = gltest::defaultRenderOptions();
    RenderContext rc = gltest::identityRenderContext(64, 64);
    rc.mNativeShader = static_cast<int>(gltest::buildShadedProgram());
    rc.mNativeShaderBasic = static_cast<int>(gltest::buildLineProgram());
    // Makes each render call work through queued changes too, so additions and removals take
    // effect while producers are still adding more.
    rc.mProcessQueue = true;

    const util::Mesh shared = square(-1, -1, 0.5f); // 4 vertices: shared with threshold 3
    util::Material base(util::detail::builtinShader());
    constexpr int PRODUCERS = 8, HANDLES = 20;
    std::vector<util::Material> materials(PRODUCERS, base);
    // Each producer appends to its own element, and the outer vector keeps its size, so no lock is
    // needed; the lists are read after the joins.
    std::vector<std::vector<std::uint64_t>> kept(PRODUCERS);
    // Set to the full number before any thread starts, or the drawing loop could end at once.
    std::atomic<int> running{PRODUCERS};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        // p is captured by value because the loop goes on changing it; the other locals are
        // captured by reference and outlive the threads, which are joined below.
        producers.emplace_back([&, p] {
            util::Triangulator triangulator;
            const util::Mesh own = square(0.1f * p - 1, 0, 0.05f);
            for (int i = 0; i < HANDLES; ++i) {
                const std::uint64_t h = renderer->createHandle();
                // With 4 vertices, this square stays under the threshold of 48 and is not shared,
                // so each handle covers both kinds of mesh.
                renderer->addEntry(h, own, materials[p], identity, 48, triangulator);
                renderer->addEntry(h, shared, materials[p], identity, 3, triangulator);
                renderer->relocateGroupEntries(h, 0.01f, 0, 0);
                // Even rounds dispose at once, so 10 of 20 handles remain per producer, 80 in all.
                if (i % 2 == 0)
                    renderer->disposeGroupEntries(h);
                else
                    kept[p].push_back(h);
            }
            --running;
        });
    }
    // The GL thread draws whatever handles exist while the producers run.
    while (running.load() > 0) {
        int faces = 0, selected = 0;
        renderer->render(nullptr, nullptr, 0, options, rc, &faces, &selected);
    }
    for (std::thread& t : producers)
        t.join();
    // Carries out what was queued after the last render in the loop.
    renderer->processQueue(options);

    std::vector<std::uint64_t> handles;
    for (const auto& k : kept)
        handles.insert(handles.end(), k.begin(), k.end());
    const std::vector<std::uint32_t> bits(handles.size(), Renderer::ENABLED);
    int faces = 0, selected = 0;
    EXPECT_TRUE(renderer->render(handles.data(), bits.data(), handles.size(), options, rc, &faces, &selected))
        << renderer->getLastError();
    // Two squares per handle at one face each: 80 handles give 160.
    EXPECT_EQ(faces, static_cast<int>(handles.size()) * 2) << "every kept addition is drawn";
    for (std::uint64_t h : handles)
        renderer->disposeGroupEntries(h);
    renderer->processQueue(options);
    // The shared mesh must leave the cache with its last user.
    EXPECT_EQ(gl.meshCacheSize(), 0u);
    std::vector<std::size_t> counts;
    renderer->getMaterialGroupCounts(counts);
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0}));
    for (std::uint64_t h : handles)
        EXPECT_EQ(Renderer::getAssociatedRenderer(h), nullptr);
}

} // namespace
