// splitArea on a seeded lot of 1,000 corners (a star of 960 corners with 5 holes of 8, in the x-z
// plane) into 100 children of equal area along x, through the operation on the test context of the
// operations (the children's sequences do nothing), timed per stage:
// - Conversion: the faces to split-space records (splitAreaToPolygons) and their validation.
// - Sweep: AreaSplit on those records with the 100 cuts.
// - Operation: the whole operation; rebuild and child creation are what it takes beyond the two.
// - Split: split(x) of the same lot into 100 slabs of equal width, for comparison.
#include "Poly2dShapes.h"

#include "builtins/SplitNodeBuiltins.h"
#include "gnrtest/FakeOperationContext.h"
#include "operations/areasplit/SplitArea.h"
#include "operations/areasplit/SplitSpace.h"
#include "operations/split/SplitXYZ.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/poly2d/AreaSplit.h"
#include "util/poly2d/AreaSplitValidation.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace poly2dtest;
constexpr int childCount = 100;

// The lot's rings as one face with its holes, (x, y) of a ring at (x, 0, y).
util::GeometryPtr lotGeometry() {
    Rng rng(1000);
    std::vector<Ring> rings{starRing(rng, {0, 0}, 960, 5, 10, false)};
    const P centres[] = {{-2, -2}, {2, -2}, {0, 0}, {-2, 2}, {2, 2}};
    for (const P& c : centres)
        rings.push_back(starRing(rng, c, 8, 0.3, 0.8, true));
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> holes;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<std::uint32_t> indices;
        for (const P& p : rings[r]) {
            indices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back({float(p.x), 0.0f, float(p.y)});
        }
        holes.push_back(static_cast<std::uint32_t>(r));
        faces.emplace_back(indices);
    }
    holes.push_back(util::HOLE_GROUP_END);
    auto mesh = std::make_unique<util::Mesh>("lot", vertices, faces, holes);
    util::mesh::updateFaceNormals(*mesh);
    return util::GeometryPtr(new util::Geometry("lot", std::move(mesh)));
}

std::shared_ptr<GC::SSplitNode> equalParts(double each) {
    auto root =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::ABS, GC::SplitValue::constant(0), false, 1));
    for (int i = 0; i < childCount; ++i) {
        auto part = std::static_pointer_cast<GC::SSplitNode>(
            GC::createSplitNode(GC::ABS, GC::SplitValue::constant(each), false, 0));
        part->opSeq = 0;
        GC::addSplitNode(root, part);
    }
    return root;
}

struct Lot {
    core::Shape shape;
    gnrtest::FakeOperationContext context{shape};
    std::size_t children = 0;
    Lot() {
        shape.setGeometry(lotGeometry());
        shape.fitScopeToGeometry();
        context.opSeqs.push_back([this](gnrtest::FakeOperationContext&) {
            ++children;
            return 0.0;
        });
    }
};

struct Records {
    util::poly2d::MultiPolygonList list;
    ~Records() {
        for (auto* r : list)
            delete r;
    }
};

double netArea(const util::poly2d::MultiPolygonList& records) {
    double total = 0;
    for (const auto* r : records)
        for (std::uint32_t k = 0; k < r->rings.size(); ++k)
            total += r->getRingArea(k);
    return total;
}

void BM_SplitAreaConversion(benchmark::State& state) {
    Lot lot;
    for (auto _ : state) {
        Records records;
        util::Vector2<double> direction;
        util::Matrixf m;
        std::wstring message;
        bool ok = core::ops::splitAreaToPolygons(lot.shape, 0, records.list, direction, m, message, 0.0f);
        ok = ok && util::poly2d::validateAreaSplitInput(records.list, &message);
        if (!ok)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(records.list.data());
    }
}
BENCHMARK(BM_SplitAreaConversion)->Unit(benchmark::kMillisecond);

void BM_SplitAreaSweep(benchmark::State& state) {
    Lot lot;
    Records records;
    util::Vector2<double> direction;
    util::Matrixf m;
    std::wstring message;
    core::ops::splitAreaToPolygons(lot.shape, 0, records.list, direction, m, message, 0.0f);
    const double total = netArea(records.list);
    std::vector<util::poly2d::AreaCut> cuts(childCount - 1, util::poly2d::AreaCut{total / childCount, false});
    cuts.push_back({std::numeric_limits<double>::max(), false});
    for (auto _ : state) {
        std::vector<util::poly2d::MultiPolygonList*> parts;
        if (!util::poly2d::AreaSplit(records.list, direction, cuts, parts))
            state.SkipWithError("split failed");
        for (auto* part : parts)
            util::poly2d::deleteMultiPolygonList(part);
    }
}
BENCHMARK(BM_SplitAreaSweep)->Unit(benchmark::kMillisecond);

void BM_SplitAreaOperation(benchmark::State& state) {
    Lot lot;
    Records records;
    util::Vector2<double> direction;
    util::Matrixf m;
    std::wstring message;
    core::ops::splitAreaToPolygons(lot.shape, 0, records.list, direction, m, message, 0.0f);
    const auto tree = equalParts(netArea(records.list) / childCount);
    for (auto _ : state) {
        lot.children = 0;
        core::ops::executeSplitArea(lot.context, 0, true, *tree);
        if (lot.children != childCount || !lot.context.warnings.empty())
            state.SkipWithError("unexpected children or warnings");
    }
}
BENCHMARK(BM_SplitAreaOperation)->Unit(benchmark::kMillisecond);

void BM_SplitSlabs(benchmark::State& state) {
    Lot lot;
    const auto tree = equalParts(lot.shape.scopeSize.x / childCount);
    for (auto _ : state) {
        lot.children = 0;
        core::ops::splitXYZ(lot.context, 0, true, *tree);
        if (lot.children == 0)
            state.SkipWithError("no children");
    }
}
BENCHMARK(BM_SplitSlabs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
