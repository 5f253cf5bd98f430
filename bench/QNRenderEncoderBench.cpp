// The application codecs' render encoder through gnr::generate: 10,000 leaves queued into the real
// renderer and intersector (no GL context: the commands are queued, never applied), with 1, 4 and
// 16 worker threads. Two scenes: "small", 5,000 lots split into two boxes each (10,000 distinct
// small meshes), and "shared", 2,500 lots each holding three copies of one inserted asset of 2,000
// triangles beside a box (10,000 leaves, 7,500 of them the one shared mesh). Beside them the OBJ
// encoder on the same generation into memory output at 1 worker; "vs_obj" is the ratio of the run's
// time to that peer's.
//
//     build/release/bench/gnr_qn_render_encoder_bench
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/NullQNCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "renderer/Renderer.h"
#include "toolbox/Toolbox.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gnrtest::Owned;

constexpr int SMALL_LOTS = 5000;  // two leaves each
constexpr int SHARED_LOTS = 2500; // four leaves each, three of them the asset
// 32 points a side make 1,024 vertices and 31 x 31 = 961 quads, which are 1,922 triangles.
constexpr int ASSET_SIDE = 32;    // the asset: a 31 x 31 ... grid of quads, about 2,000 triangles
const wchar_t* const RENDER_ID = L"com.velk.gnr.codecs.qn.RenderEncoder";
const wchar_t* const OBJ_ID = L"com.velk.gnr.codecs.OBJEncoder";

// Counts the models and hands out the renderer and intersector of the run.
class BenchCallbacks : public gnrtest::NullQNCallbacks {
public:
    gnr::Status addModel(std::size_t, std::uint64_t, std::uint64_t, const float*) override {
        // Several workers may report models at once, hence the atomic. Relaxed order is enough, as
        // the count is read only after generate has returned.
        models.fetch_add(1, std::memory_order_relaxed);
        return gnr::STATUS_OK;
    }
    Renderer* getRenderer() override { return renderer; }
    Intersector* getIntersector() override { return intersector; }
    Picker* getPicker() override { return nullptr; }

    std::atomic<std::size_t> models{0};
    // Borrowed pointers: renderEncoder owns both objects and must keep them alive until generate
    // has returned.
    Renderer* renderer = nullptr;
    Intersector* intersector = nullptr;
};

// Holds what all benchmarks share: the runtime, the initial shapes of both scenes and the peer
// times. It is built once, on the first call of get, and torn down at program exit, so its setup
// is not repeated for each worker count.
class World {
public:
    static World& get() {
        static World world;
        return world;
    }

    Owned<const gnr::Object> runtime;
    // The pointers are borrowed; mShapes owns the shapes for both scenes.
    std::map<std::string, std::vector<const gnr::InitialShape*>> scenes;
    std::map<std::string, double> objSeconds; // the peer's best of three, per scene

private:
    World() {
        // The process id keeps runs at the same time apart; the remove_all below clears what an
        // earlier process with the same id may have left.
        mDir = fs::temp_directory_path() / ("gnr-qn-render-bench-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        fs::copy_file(GNR_OBJEXPORT_RULES, mDir / "rules.srb");
        const std::wstring ruleFile = L"file:" + (mDir / "rules.srb").wstring();
        const std::wstring plugins = fs::path(GNR_PLUGIN_DIR).wstring();
        // Points into `plugins`, which therefore has to stay alive until init returns.
        const wchar_t* paths[] = {plugins.c_str()};
        runtime.reset(gnr::init(paths, 1, gnr::LOG_ERROR));
        // Leaves the scenes empty; renderEncoder tests `runtime` before it touches them and skips
        // the benchmark.
        if (!runtime)
            return;
        // The asset map and the empty attribute map have to exist before the scenes are added,
        // since each shape is given pointers to them.
        writeAsset();
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        mNoAttributes.reset(b->createAttributeMap());
        addScene("small", ruleFile, L"Default$PartsX", SMALL_LOTS, nullptr);
        addScene("shared", ruleFile, L"Default$AssetCopies", SHARED_LOTS, mAssetMap.get());
    }
    ~World() {
        // Goes from users to what they use: first the borrowed pointers, then the shapes, then the
        // maps given to them, and the runtime after all its objects. The directory goes last, with
        // an error code so that a failed removal does not throw from the destructor.
        scenes.clear();
        mShapes.clear();
        mAssetMap.reset();
        mNoAttributes.reset();
        runtime.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    void writeAsset() {
        const fs::path file = mDir / "asset.obj";
        std::ofstream out(file);
        // Writes a unit square of points with heights from 0 to 0.12; point (1, 1) gets 8 % 7 = 1,
        // so 0.02. The uneven heights keep the surface from being flat.
        for (int j = 0; j < ASSET_SIDE; ++j)
            for (int i = 0; i < ASSET_SIDE; ++i)
                out << "v " << i / double(ASSET_SIDE - 1) << ' ' << 0.02 * ((i * 5 + j * 3) % 7) << ' '
                    << j / double(ASSET_SIDE - 1) << '\n';
        for (int j = 0; j + 1 < ASSET_SIDE; ++j)
            for (int i = 0; i + 1 < ASSET_SIDE; ++i) {
                // OBJ counts vertices from 1. The first quad is 1, 33, 34, 2, which goes along z
                // before x and so faces up.
                const int v = j * ASSET_SIDE + i + 1;
                out << "f " << v << ' ' << v + ASSET_SIDE << ' ' << v + ASSET_SIDE + 1 << ' ' << v + 1 << '\n';
            }
        // Closing flushes the file before the resolve map that names it is handed out.
        out.close();
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        files->addEntry(L"asset.cmodel", (L"file:" + file.wstring()).c_str(), true);
        mAssetMap.reset(files->createResolveMapAndReset());
    }

    void addScene(const std::string& name, const std::wstring& ruleFile, const wchar_t* startRule, int lots,
                  const gnr::ResolveMap* map) {
        std::vector<const gnr::InitialShape*>& pointers = scenes[name];
        for (int s = 0; s < lots; ++s) {
            // Lots are 10 x 10 on a 12 grid, 100 to a row, so they keep a gap of 2. Lot 250 starts
            // at x = 600, z = 24.
            const double x = (s % 100) * 12.0, z = (s / 100) * 12.0;
            const std::vector<double> vertices = {x, 0, z, x + 10, 0, z, x + 10, 0, z + 10, x, 0, z + 10};
            // The corners are listed along x first; taking them as 0, 3, 2, 1 makes the lot face
            // up.
            const std::vector<std::uint32_t> indices = {0, 3, 2, 1};
            const std::vector<std::uint32_t> counts = {4};
            Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
            builder->setAttributes(ruleFile.c_str(), startRule, s, L"lot", mNoAttributes.get(), map);
            builder->setGeometry(vertices.data(), vertices.size(), indices.data(), indices.size(), counts.data(),
                                 counts.size());
            mShapes.emplace_back(builder->createInitialShapeAndReset());
            // Points at the shape itself, not at its slot in mShapes, so it stays good when that
            // vector grows.
            pointers.push_back(mShapes.back().get());
        }
    }

    fs::path mDir;
    Owned<const gnr::AttributeMap> mNoAttributes;
    Owned<const gnr::ResolveMap> mAssetMap;
    std::vector<Owned<const gnr::InitialShape>> mShapes;
};

Owned<const gnr::AttributeMap> defaultOptions(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    // Stays null if there is no info for the id; the caller then passes null options on to
    // generate.
    const gnr::AttributeMap* validated = nullptr;
    if (info != nullptr)
        info->createValidatedOptionsAndStates(nullptr, &validated);
    return Owned<const gnr::AttributeMap>(validated);
}

Owned<const gnr::AttributeMap> workerOptions(std::int64_t workers) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(workers));
    return Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

// Wraps the one encoder and its options in arrays of one element, which live just for the call.
// Both the render encoder and its peer run through here, so they differ only in id, options,
// callbacks and workers.
gnr::Status generate(const std::vector<const gnr::InitialShape*>& shapes, const wchar_t* id,
                     const gnr::AttributeMap* options, gnr::Callbacks* callbacks, const gnr::AttributeMap* workers) {
    const gnr::AttributeMap* optionPointers[] = {options};
    const wchar_t* encoders[] = {id};
    return gnr::generate(shapes.data(), shapes.size(), nullptr, encoders, 1, optionPointers, callbacks, nullptr,
                         nullptr, workers);
}

// The OBJ encoder on the scene into memory at 1 worker, best of three.
double objPeerSeconds(World& world, const std::string& scene) {
    // The benchmark functions run once per worker count and may be called again while the library
    // settles on an iteration count; the stored time spares them the three peer runs and gives all
    // of them the same divisor.
    if (const auto found = world.objSeconds.find(scene); found != world.objSeconds.end())
        return found->second;
    const auto options = defaultOptions(OBJ_ID);
    const auto workers = workerOptions(1);
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        // Each run gets its own empty output, created before the clock starts.
        Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
        const auto start = std::chrono::steady_clock::now();
        generate(world.scenes[scene], OBJ_ID, options.get(), output.get(), workers.get());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    world.objSeconds[scene] = best;
    return best;
}

void renderEncoder(benchmark::State& state, const std::string& scene) {
    World& world = World::get();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    // The name must be one that World's constructor added, as operator[] would quietly make an
    // empty scene for another.
    const std::vector<const gnr::InitialShape*>& shapes = world.scenes[scene];
    const auto options = defaultOptions(RENDER_ID);
    const auto workers = workerOptions(state.range(0));
    // Measured before the loop, so the peer's runs stay out of the benchmark's own time.
    const double peer = objPeerSeconds(world, scene);
    double seconds = 0;
    std::size_t models = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new renderer and intersector per iteration, so that no run adds to queues filled by
        // the one before; making them is not timed.
        std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
        std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
        BenchCallbacks callbacks;
        callbacks.renderer = renderer.get();
        callbacks.intersector = intersector.get();
        state.ResumeTiming();
        // A second clock beside the benchmark's, so that the ratio to the peer is taken over the
        // generate call alone, just as objPeerSeconds measures it.
        const auto start = std::chrono::steady_clock::now();
        const gnr::Status status = generate(shapes, RENDER_ID, options.get(), &callbacks, workers.get());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (status != gnr::STATUS_OK)
            state.SkipWithError(gnr::getStatusDescription(status));
        // Overwritten each time: the counter shows the models of the last iteration, not a sum.
        models = callbacks.models.load();
        // The queued commands are dropped before the objects that hold them are destroyed, as
        // there is no GL context to apply them in. It happens with the timer paused.
        renderer->clearQueue();
        intersector->clearQueue();
        intersector.reset();
        renderer.reset();
        // The timer has to be running again when the loop body ends, because the library stops it
        // after the last iteration.
        state.ResumeTiming();
    }
    // If 10 iterations took 0.5 s in all, a run took 0.05 s; against a peer of 0.2 s vs_obj is
    // 0.25. Values below 1 mean faster than the OBJ encoder at one worker.
    const double perRun = seconds / double(state.iterations());
    state.counters["models"] = double(models);
    state.counters["vs_obj"] = perRun / peer;
    state.counters["obj_ms"] = peer * 1e3;
}

void SmallMeshes(benchmark::State& state) {
    renderEncoder(state, "small");
}
void SharedMesh(benchmark::State& state) {
    renderEncoder(state, "shared");
}

// Wall time is needed here: the CPU time of the calling thread would leave out the work done on
// the worker threads.
BENCHMARK(SmallMeshes)->ArgName("workers")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SharedMesh)->ArgName("workers")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
