// Per-mesh finalization of the encode preparator on a mesh of about 100 000 faces: a grid of
// 316 x 316 quads with one shared normal and one UV set, triangulated and with every index list
// shared (index sharing 7), the way the scene exporters ask for it. Adding 10 000 leaf shapes:
// all inserting one cached asset, or each with generated geometry of its own.
#include "cache/TypedTransientCacheEntry.h"
#include "derivation/DerivationContext.h"
#include "encodeprep/EncodePreparatorImpl.h"
#include "generate/ShapeTree.h"
#include "material/MaterialAttributes.h"
#include "shapeview/ShapeImpl.h"

#include "gnr/CacheObject.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t N = 316;

util::Mesh makeGrid() {
    core::defineBuiltinShader();
    util::Mesh mesh("grid");
    for (std::uint32_t i = 0; i <= N; ++i)
        for (std::uint32_t j = 0; j <= N; ++j) {
            mesh.vertices.push_back(util::Vector3f{float(i), 0.0f, float(j)});
            mesh.uvSets[0].push_back(util::Vector2f{float(i) / N, float(j) / N});
        }
    mesh.normals.push_back(util::Vector3f{0, 1, 0});
    for (std::uint32_t i = 0; i < N; ++i)
        for (std::uint32_t j = 0; j < N; ++j) {
            const std::uint32_t a = i * (N + 1) + j;
            util::Mesh::Polygon quad(std::vector<std::uint32_t>{a, a + 1, a + N + 2, a + N + 1},
                                     util::Vector3f{0, 1, 0});
            quad.normalIndices.assign(4, 0);
            quad.uvIndices[0] = quad.indices;
            mesh.faces.push_back(std::move(quad));
        }
    return mesh;
}

const util::Mesh& grid() {
    static const util::Mesh mesh = makeGrid();
    return mesh;
}

void finalize(benchmark::State& state, const gnrx::EncodePreparator::PreparationFlags& flags) {
    gnrx::DefaultNamePreparator names;
    core::EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
    const double origin[3] = {0.0, 0.0, 0.0};
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = std::make_unique<util::Mesh>(grid());
        std::vector<std::shared_ptr<gnrx::Geometry>> results;
        state.ResumeTiming();
        preparator.addMeshToResults(std::move(mesh), {}, origin, results, flags, nullptr);
        faces = results.at(0)->getMeshes().at(0)->getFaceCount();
        state.PauseTiming();
        results.clear(); // the geometry is released outside the timing
        state.ResumeTiming();
    }
    state.counters["source faces"] = static_cast<double>(grid().faces.size());
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_AddMeshToResultsTriangulateShareAll(benchmark::State& state) {
    finalize(state, gnrx::EncodePreparator::PreparationFlags().triangulate(true).indexSharing(
                        gnrx::EncodePreparator::PreparationFlags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES));
}
BENCHMARK(BM_AddMeshToResultsTriangulateShareAll)->Unit(benchmark::kMillisecond);

void BM_AddMeshToResultsDefaults(benchmark::State& state) {
    finalize(state, gnrx::EncodePreparator::PreparationFlags());
}
BENCHMARK(BM_AddMeshToResultsDefaults)->Unit(benchmark::kMillisecond);

constexpr std::size_t LEAVES = 10000;

util::GeometryPtr box(float x) {
    std::vector<util::Vector3f> v{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0},
                                  {x, 0, 1}, {x + 1, 0, 1}, {x + 1, 1, 1}, {x, 1, 1}};
    std::vector<util::Mesh::Polygon> faces{util::Mesh::Polygon({0, 3, 2, 1}), util::Mesh::Polygon({4, 5, 6, 7}),
                                           util::Mesh::Polygon({0, 1, 5, 4}), util::Mesh::Polygon({1, 2, 6, 5}),
                                           util::Mesh::Polygon({2, 3, 7, 6}), util::Mesh::Polygon({3, 0, 4, 7})};
    return util::GeometryPtr(new util::Geometry("box", std::make_unique<util::Mesh>("box", v, faces)));
}

struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};

// A derivation context on a one-rule file with LEAVES leaf shapes under the root, their views,
// and a cache.
struct Leaves {
    explicit Leaves(bool oneAsset) {
        core::defineBuiltinShader();
        srbasm::RuleFile rf;
        rf.startRule("Lot").code().ret();
        core::InitialShapeData d;
        d.ruleFile = L"rules/bench.srb";
        d.srb = srbasm::loadSRB(rf);
        d.startRule = L"Default.Lot";
        d.name = L"lot";
        d.convertGeometry = [](bool, std::wstring&) {
            core::ConvertedGeometry c;
            c.geometry = box(0);
            return c;
        };
        context = std::make_shared<core::DerivationContext>(d, nullptr, nullptr,
                                                            std::vector<const gnr::OcclusionSet*>{}, 0, 0);
        tree = std::make_shared<core::ShapeTree>(context);

        util::GeometryPtr asset;
        if (oneAsset) {
            const gnrx::URIPtr uri = gnrx::URI::create(L"bench:/asset.obj");
            asset = box(0);
            const auto geometry = std::make_shared<core::GeometryImpl>(uri, asset);
            context->geometryConverter.registerGeometry(geometry);
            auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::Geometry>>(geometry, std::wstring());
            cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, uri->getText().c_str(), entry->asBlob());
            entry.release();
            cache->releaseTransientBlob(gnr::CT_GEOMETRY, uri->getText().c_str());
        }
        for (std::size_t i = 0; i < LEAVES; ++i) {
            core::Shape* shape = tree->addShape(tree->root, std::make_unique<core::Shape>(*tree->root, true));
            shape->geometry = oneAsset ? asset : box(float(i));
            views.push_back(std::make_shared<core::ShapeImpl>(*shape, context, tree));
        }
    }

    std::unique_ptr<gnr::CacheObject, CacheDeleter> cache{
        gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    std::shared_ptr<core::DerivationContext> context;
    std::shared_ptr<core::ShapeTree> tree;
    std::vector<std::shared_ptr<gnrx::Shape>> views;
};

void addLeaves(benchmark::State& state, bool oneAsset) {
    Leaves leaves(oneAsset);
    gnrx::DefaultNamePreparator names;
    std::uint64_t prototypeBytes = 0;
    for (auto _ : state) {
        core::EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
        for (const auto& view : leaves.views)
            preparator.addShape(leaves.cache.get(), view, nullptr, nullptr);
        prototypeBytes = preparator.getTotal(false);
        state.PauseTiming();
        preparator.clear(); // instances and prototypes are released outside the timing
        state.ResumeTiming();
    }
    state.counters["shapes"] = static_cast<double>(LEAVES);
    state.counters["prototype bytes"] = static_cast<double>(prototypeBytes);
}

void BM_AddShapeOneCachedAsset(benchmark::State& state) {
    addLeaves(state, true);
}
BENCHMARK(BM_AddShapeOneCachedAsset)->Unit(benchmark::kMillisecond);

void BM_AddShapeGenerated(benchmark::State& state) {
    addLeaves(state, false);
}
BENCHMARK(BM_AddShapeGenerated)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
