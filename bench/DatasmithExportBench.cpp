// Datasmith export end to end: one generation of 200 lots, each inserting one OBJ asset (a cube of
// 12 triangles) 50 times (start rule AssetRow of the export test rules), exported by gnr::generate
// into a scene folder under the three instancing values; beside it the glTF encoder's GLB export of
// the same generation into file output (emptying the folder is not timed). "per_mesh_element" is
// the time per mesh element written (each crosses to the SDK worker).
//
//     build/release/bench/gnr_datasmith_export_bench
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/CacheObject.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gnrtest::Owned;

// Laid out 20 to a row, so 200 lots fill 10 rows.
constexpr int LOTS = 200;

// Everything the exports share, built once and outside the timing: the temporary folder with the
// rules and the asset, the runtime, the cache and the initial shapes. The runtime has to start
// before the other gnr objects are created and to outlive them.
struct World {
    World() {
        dir = fs::temp_directory_path() / ("gnr-datasmith-bench-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(GNR_OBJEXPORT_RULES, dir / "rules.srb");
        const std::wstring ruleFile = L"file:" + (dir / "rules.srb").wstring();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it. The six quads are the cube's 12 triangles.
        std::ofstream(dir / "cube.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
        const wchar_t* paths[] = {GNR_ADAPTORS_PLUGIN, GNR_CODECS_PLUGIN, GNR_UNREAL_PLUGIN};
        runtime.reset(gnr::init(paths, 3, gnr::LOG_ERROR));
        // The copies of the cached asset are instances of one prototype.
        cache.reset(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        // The key need not resemble the file: asset.cmodel resolves to cube.obj.
        files->addEntry(L"asset.cmodel", (L"file:" + (dir / "cube.obj").wstring()).c_str(), true);
        map.reset(files->createResolveMapAndReset());
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        noAttributes.reset(b->createAttributeMap());
        for (int s = 0; s < LOTS; ++s) {
            // The integer division picks the row. Lot 47 is column 7 of row 2, so x = 140 and z =
            // 40; lots are 10 wide and 20 apart, which leaves a gap of 10.
            const double x = (s % 20) * 20.0, z = (s / 20) * 20.0;
            const double vertices[] = {x, 0, z, x + 10, 0, z, x + 10, 0, z + 10, x, 0, z + 10};
            // This order turns the face normal towards +y; 0, 1, 2, 3 would make the lot face
            // down.
            const std::uint32_t indices[] = {0, 3, 2, 1};
            const std::uint32_t counts[] = {4};
            Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
            const std::wstring name = L"lot" + std::to_wstring(s);
            builder->setAttributes(ruleFile.c_str(), L"Default$AssetRow", 1, name.c_str(), noAttributes.get(),
                                   map.get());
            builder->setGeometry(vertices, 12, indices, 4, counts, 1);
            shapes.emplace_back(builder->createInitialShapeAndReset());
            // A borrowed pointer for the array that gnr::generate takes; `shapes` keeps the
            // ownership, so both vectors must stay in step.
            pointers.push_back(shapes.back().get());
        }
    }
    ~World() {
        // Released by hand so that the runtime goes after the objects made under it and before the
        // folder is deleted below.
        shapes.clear();
        cache.reset();
        map.reset();
        noAttributes.reset();
        runtime.reset();
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    Owned<const gnr::Object> runtime;
    Owned<gnr::CacheObject> cache;
    Owned<const gnr::ResolveMap> map;
    Owned<const gnr::AttributeMap> noAttributes;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
};

World& theWorld() {
    // Built at the first call, which the benches make before their timed loops, and destroyed at
    // program exit. Both benches therefore share one cache, and what an earlier run left in it is
    // there for later ones.
    static World world;
    return world;
}

// Lets `edit` fill a builder, then has the encoder validate the result. The caller owns the
// returned map, which is empty when there is no encoder info.
Owned<const gnr::AttributeMap> validated(const wchar_t* encoder,
                                         const std::function<void(gnr::AttributeMapBuilder&)>& edit) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoder));
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    edit(*b);
    const Owned<const gnr::AttributeMap> given(b->createAttributeMap());
    const gnr::AttributeMap* options = nullptr;
    if (info != nullptr)
        info->createValidatedOptionsAndStates(given.get(), &options);
    return Owned<const gnr::AttributeMap>(options);
}

// Files of an earlier iteration or instancing value would otherwise be counted with the new ones.
void freshFolder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// One generation into the folder (with the world's cache); false when it fails.
bool generate(World& world, const wchar_t* encoder, const gnr::AttributeMap* options, const fs::path& folder) {
    // Created anew for each generation, so its set-up is part of the measured time.
    Owned<gnr::FileOutputCallbacks> output(
        gnr::FileOutputCallbacks::create(folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr));
    const gnr::AttributeMap* optionPointers[] = {options};
    return gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, &encoder, 1, optionPointers,
                         output.get(), world.cache.get(), nullptr) == gnr::STATUS_OK;
}

// Searches subfolders too. The extension includes its dot and is compared case-sensitively.
std::size_t filesWithExtension(const fs::path& folder, const char* extension) {
    std::size_t count = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        count += e.path().extension() == extension ? 1 : 0;
    return count;
}

void DatasmithExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    // Indexed by the benchmark argument, so the order must match the 0 to 2 range registered
    // below.
    static const wchar_t* const INSTANCING[] = {L"disabled", L"useInstancing", L"instancingHISM"};
    const fs::path folder = world.dir / "datasmith";
    const auto options = validated(L"com.velk.gnr.unreal.encoder", [&](gnr::AttributeMapBuilder& b) {
        // The encoder gets its folder as an option; it must be the one that is emptied and counted
        // in the loop.
        b.setString(L"outputPath", folder.wstring().c_str());
        b.setString(L"instancing", INSTANCING[state.range(0)]);
    });
    std::size_t meshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(folder);
        state.ResumeTiming();
        if (!generate(world, L"com.velk.gnr.unreal.encoder", options.get(), folder)) {
            state.SkipWithError("the export failed");
            return;
        }
        state.PauseTiming();
        // Counted with the clock stopped. The last iteration's count stands for all of them in the
        // counters below.
        meshes = filesWithExtension(folder, ".glb");
        state.ResumeTiming();
    }
    state.counters["mesh_elements"] = double(meshes);
    // A rate inverted into seconds per element: 100 meshes over 10 iterations in 2 s give 2 /
    // 1000, or 2 ms each.
    state.counters["per_mesh_element"] = benchmark::Counter(double(meshes) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// instancing 0 disabled, 1 useInstancing, 2 instancingHISM.
BENCHMARK(DatasmithExport)->ArgName("instancing")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void GLBExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    // Nothing is set, so the encoder validates an empty map.
    const auto options = validated(L"com.velk.gnr.codecs.GLTFEncoder", [](gnr::AttributeMapBuilder&) {});
    const fs::path folder = world.dir / "glb";
    for (auto _ : state) {
        state.PauseTiming();
        freshFolder(folder);
        state.ResumeTiming();
        if (!generate(world, L"com.velk.gnr.codecs.GLTFEncoder", options.get(), folder)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
}
// Wall time, because by default the library counts the CPU time of the main thread and would miss
// work done elsewhere.
BENCHMARK(GLBExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
