// Exporting and importing a 1-million-triangle scene through the scene model (memory stream):
// one mesh of a 708 x 708 grid (502,681 control points), 1,000,000 triangles, normals by polygon
// vertex (direct), one UV set by polygon vertex through an index array, one Phong material.
// Export and import, binary 7.5 and text.
#include "fbxrec/PluginRegistry.h"
#include "fbxrec/SceneIO.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using namespace fbxrec;

// Times writing a large grid scene to bytes in memory and reading it back, with the binary and the
// text writer. The scene is built on first use, lives until the program ends and is shared by the
// runs, while exporters and importers live in managers of their own. exportGrid turns it into a
// byte buffer: one benchmark times that call, the other uses it to make its input before the timed
// loop.
struct GridScene {
    Manager manager;
    // Must stay below manager: members are initialised in declaration order, and this one is
    // created by it.
    Scene* scene = manager.create<Scene>("grid");
};

GridScene& gridScene() {
    static const std::unique_ptr<GridScene> s = [] {
        auto g = std::make_unique<GridScene>();
        constexpr int n = 708;
        constexpr int triangles = 1000000;
        Manager& m = g->manager;
        auto* mesh = m.create<Mesh>("grid");
        mesh->initControlPoints(static_cast<std::size_t>(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                mesh->controlPoints()[static_cast<std::size_t>(y * n + x)] = {
                    x * 0.1, std::sin(x * 0.01) * std::cos(y * 0.01), y * 0.1, 1.0};
        mesh->createLayer();
        auto* normals = mesh->createElement<LayerElementNormal>("");
        normals->setMappingMode(MappingMode::ByPolygonVertex);
        auto* uv = mesh->createElement<LayerElementUV>("uvSet0");
        uv->setMappingMode(MappingMode::ByPolygonVertex);
        uv->setReferenceMode(ReferenceMode::IndexToDirect);
        // One UV per control point, in the same row order as the points, so a control point index
        // also serves as the UV index. Dividing by n - 1 makes the last row and column exactly 1.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                uv->directArray().add({x / double(n - 1), y / double(n - 1)});
        int made = 0;
        auto triangle = [&](int a, int b, int c) {
            mesh->beginPolygon();
            for (int v : {a, b, c}) {
                mesh->addPolygon(v);
                // The count is read before this corner's index is added, so corner 0 gets t = 0,
                // corner 1 gets 0.001 and corner 977 starts again at 0. Sine and cosine of one t
                // keep the normal at unit length.
                const double t = static_cast<double>(uv->indexArray().count() % 977) * 0.001;
                normals->directArray().add({std::sin(t), std::cos(t), 0.0, 1.0});
                uv->indexArray().add(v);
            }
            mesh->endPolygon();
            ++made;
        };
        for (int y = 0; y + 1 < n && made < triangles; ++y)
            for (int x = 0; x + 1 < n && made < triangles; ++x) {
                // For x = y = 0 the corners are 0, 1, 708 and 709, giving triangles (0, 1, 709)
                // and (0, 709, 708), which share a diagonal and wind the same way.
                const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
                triangle(a, b, d);
                if (made < triangles)
                    triangle(a, d, c);
            }
        mesh->layer(0)->setNormals(normals);
        mesh->layer(0)->setUVs(uv);
        auto* material = mesh->createElement<LayerElementMaterial>("");
        material->setMappingMode(MappingMode::AllSame);
        material->setReferenceMode(ReferenceMode::IndexToDirect);
        // With AllSame one entry covers the whole mesh; its 0 refers to the first material of the
        // node, added below.
        material->indexArray().add(0);
        mesh->layer(0)->setMaterials(material);
        Node* node = m.create<Node>("grid");
        node->addNodeAttribute(mesh);
        node->addMaterial(m.create<SurfacePhong>("grid_mat"));
        g->scene->rootNode()->addChild(node);
        return g;
    }();
    return *s;
}

std::vector<std::uint8_t> exportGrid(int writerId) {
    GridScene& g = gridScene();
    // A fresh manager per run for the exporter, so runs do not pile up objects.
    Manager local;
    auto* exporter = local.create<Exporter>("");
    MemoryStream out;
    if (!exporter->initialize(&out, nullptr, writerId, nullptr) || !exporter->exportScene(g.scene))
        throw std::runtime_error(exporter->errorText());
    return std::move(out.bytes());
}

void BM_Export(benchmark::State& state) {
    const int writer = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto file = exportGrid(writer);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Import(benchmark::State& state) {
    const auto file = exportGrid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each pass imports into an empty manager, so no objects carry over; destroying it is part
        // of the timed work.
        Manager m;
        auto* importer = m.create<Importer>("");
        MemoryStream in(file);
        if (!importer->initialize(&in))
            throw std::runtime_error(importer->statusText());
        Scene* scene = m.create<Scene>("");
        importer->importScene(scene);
        benchmark::DoNotOptimize(scene->rootNode()->childCount());
    }
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_Export)->Arg(kBinaryWriterId)->Arg(kAsciiWriterId)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Import)->Arg(kBinaryWriterId)->Arg(kAsciiWriterId)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
