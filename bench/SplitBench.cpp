// Splitting a building mass along its scope axes: a 1 000 x 20 m lot extruded by 30 m, split
// into floors of about 3 m (y) and each floor into tiles of about 2 m (x): 10 x 500 = 5 000
// leaves.
//
// - Prism: the box without texture coordinates takes the shortcut (the children share the
//   geometry). "leaves/s" is the rate on one thread; "bytes/leaf" the heap bytes allocated per
//   leaf (children, leaf lists, tracker-free run), counted by this program's operator new.
// - UV: the same box with texture coordinates is cut (the cutting path).
// - SplitGeometryOnly: util::splitGeometry alone on the same cuts (one floor split, then one tile
//   split per floor piece), the floor of the UV case.
// The children run their sequences through the test context of the operations (the split's own
// cost, without an interpreter).
// - Processor: the prism case as an assembled rule run by the interpreter on one thread, the
//   floors' split nested in the lot's run:
//       Lot --> extrude(30) split(y) { ~3: split(x) { ~2: Tile }* }*
//       Tile --> (nothing)
//   Each leaf becomes a successor shape of the run (the child copy, the tracker, the frame, the
//   child's sequence and its successor call). "bytes/leaf" as above.
// - Derivation: the same building derived as a shape tree with no workers (one thread), floors
//   and tiles as successor rules, each shape in its own run:
//       Building --> extrude(30) split(y) { ~3: Floor }*
//       Floor --> split(x) { ~2: Tile }*
//   "leaves/s" counts the 5 000 tiles, comparable per shape with bench_derivation's Rule/0; the
//   tree holds 10 012 shapes (two entries for the lot, 10 floors, 5 000 tiles and the result
//   shape each tile's run adds).

#include "builtins/SplitNodeBuiltins.h"
#include "derivation/DerivationContext.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "interpreter/Processor.h"
#include "operations/extrude/Extrude.h"
#include "operations/split/SplitXYZ.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"
#include "support/ThreadedExecutor.h"

#include "gnrtest/FakeOperationContext.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include "BenchAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using util::Mesh;
using util::Vector3f;
using NodePtr = std::shared_ptr<GC::SSplitNode>;

constexpr float LOT_X = 1000, LOT_Z = 20, HEIGHT = 30;
constexpr double FLOOR = 3, TILE = 2;
constexpr double LEAVES = 10 * 500;

// A repeat of floating parts of about `size` running operation sequence `opSeq`.
NodePtr repeatOf(double size, std::int32_t opSeq) {
    auto part = std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(GC::FLT, GC::SplitValue::constant(size), false, 0));
    part->opSeq = opSeq;
    auto repeat =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::RATIO, GC::SplitValue::constant(1), true, 1));
    GC::addSplitNode(repeat, part);
    auto root =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::ABS, GC::SplitValue::constant(0), false, 1));
    GC::addSplitNode(root, repeat);
    return root;
}

// The lot extruded by 30 m; with UVs the lot carries texture coordinates, which the sides take.
core::Shape mass(bool withUVs) {
    const std::vector<Vector3f> v{{0, 0, 0}, {0, 0, LOT_Z}, {LOT_X, 0, LOT_Z}, {LOT_X, 0, 0}};
    auto lot = std::make_unique<Mesh>("lot", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
    if (withUVs) {
        lot->uvSets[0] = {{0, 0}, {0, 1}, {50, 1}, {50, 0}};
        lot->faces[0].uvIndices[0] = {0, 1, 2, 3};
    }
    util::mesh::updateFaceNormals(*lot);
    core::Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(lot))));
    s.fitScopeToGeometry();
    if (!core::ops::extrude(s, HEIGHT, util::Matrixf::identity(), nullptr, core::ops::ExtrusionMode::WORLD_Y))
        std::abort();
    return s;
}

struct Building {
    core::Shape shape;
    gnrtest::FakeOperationContext context{shape};
    NodePtr floors = repeatOf(FLOOR, 0);
    NodePtr tiles = repeatOf(TILE, 1);
    std::uint64_t leaves = 0;

    explicit Building(bool withUVs) : shape(mass(withUVs)) {
        context.stack = {&shape};
        context.runShapePtr = &shape;
        context.opSeqs.push_back([this](gnrtest::FakeOperationContext& c) {
            core::ops::splitXYZ(c, 0, true, *tiles);
            return 0.0;
        });
        context.opSeqs.push_back([this](gnrtest::FakeOperationContext&) {
            ++leaves;
            return 0.0;
        });
    }
    void run() { core::ops::splitXYZ(context, 1, true, *floors); }
};

void splitMass(benchmark::State& state, bool withUVs) {
    Building b(withUVs);
    b.run();
    if (b.leaves != static_cast<std::uint64_t>(LEAVES))
        state.SkipWithError("unexpected leaf count");
    const std::uint64_t before = benchalloc::allocatedBytes();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        b.run();
        ++runs;
    }
    state.counters["leaves/s"] = benchmark::Counter(LEAVES, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/leaf"] = double(benchalloc::allocatedBytes() - before) / double(runs) / LEAVES;
}

void BM_SplitPrism(benchmark::State& state) {
    splitMass(state, false);
}
BENCHMARK(BM_SplitPrism)->Unit(benchmark::kMillisecond);

void BM_SplitUV(benchmark::State& state) {
    splitMass(state, true);
}
BENCHMARK(BM_SplitUV)->Unit(benchmark::kMillisecond);

// The cuts of the UV case: 10 floors of 3 m, 500 tiles of 2 m, as the leaf loop makes them.
std::vector<float> cutsOf(double size, std::size_t n, double space) {
    std::vector<float> cuts;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += size;
        cuts.push_back(i + 1 == n ? static_cast<float>(space + 1.0) : static_cast<float>(sum));
    }
    return cuts;
}

void BM_SplitGeometryOnly(benchmark::State& state) {
    const core::Shape s = mass(true);
    util::Matrixf t;
    s.getScopeSizeTrafo(t);
    const std::vector<float> floorCuts = cutsOf(FLOOR, 10, HEIGHT);
    const std::vector<float> tileCuts = cutsOf(TILE, 500, LOT_X);
    for (auto _ : state) {
        std::vector<util::GeometryPtr> floors;
        util::splitGeometry(s.geometry, t, 1, floorCuts, floors);
        for (std::size_t f = 0; f < 10; ++f) {
            // Each floor piece as its child holds it: scope fitted, unit fit box.
            core::Shape floor(s);
            floor.setGeometry(floors[f]);
            floor.fitScopeToGeometry();
            util::Matrixf ft;
            floor.getScopeSizeTrafo(ft);
            std::vector<util::GeometryPtr> tiles;
            util::splitGeometry(floor.geometry, ft, 0, tileCuts, tiles);
            benchmark::DoNotOptimize(tiles.data());
        }
    }
    state.counters["leaves/s"] = benchmark::Counter(LEAVES, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SplitGeometryOnly)->Unit(benchmark::kMillisecond);

// --- through the interpreter ---

using srbasm::Code;

Code& splitRepeat(Code& c, std::string_view axis, double size, const srbasm::Method& part) {
    c.selector("SplitAxis", axis);
    c.selector("Scale", "ABS").pushFloat(0).pushBool(true).pushInt(1).builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
    c.splitPart("FLT", size, false, &part);
    return c.builtin("split", "(SplitAxis,SN)V");
}

// The rule file of both cases and a derivation context on the 1 000 x 20 m lot per start rule.
struct BuildingRules {
    srbasm::RuleFile rf;
    std::shared_ptr<srb::SRB> srb;

    BuildingRules() {
        auto& tile = rf.rule("Tile");
        tile.code().ret();
        {
            auto& lot = rf.startRule("Lot");
            auto& tileSeq = rf.opSeq(lot);
            tileSeq.code().successor(tile).ret();
            auto& floorSeq = rf.opSeq(lot);
            splitRepeat(floorSeq.code(), "x", TILE, tileSeq).ret();
            auto& c = lot.code();
            c.pushFloat(HEIGHT).builtin("extrude", "(D)V");
            splitRepeat(c, "y", FLOOR, floorSeq).ret();
        }
        {
            auto& floor = rf.rule("Floor");
            auto& tileSeq = rf.opSeq(floor);
            tileSeq.code().successor(tile).ret();
            splitRepeat(floor.code(), "x", TILE, tileSeq).ret();
            auto& building = rf.startRule("Building");
            auto& floorSeq = rf.opSeq(building);
            floorSeq.code().successor(floor).ret();
            auto& c = building.code();
            c.pushFloat(HEIGHT).builtin("extrude", "(D)V");
            splitRepeat(c, "y", FLOOR, floorSeq).ret();
        }
        srb = srbasm::loadSRB(rf);
    }

    std::shared_ptr<core::DerivationContext> context(const wchar_t* startRule) const {
        core::InitialShapeData d;
        d.ruleFile = L"bench.srb";
        d.srb = srb;
        d.startRule = startRule;
        d.convertGeometry = [](bool, std::wstring&) {
            // Facing up, its first edge (the scope's x) the long side.
            const std::vector<Vector3f> v{{0, 0, LOT_Z}, {LOT_X, 0, LOT_Z}, {LOT_X, 0, 0}, {0, 0, 0}};
            auto m = std::make_unique<Mesh>("lot", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
            util::mesh::updateFaceNormals(*m);
            core::ConvertedGeometry g;
            g.geometry = util::GeometryPtr(new util::Geometry("lot", std::move(m)));
            return g;
        };
        return std::make_shared<core::DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{},
                                                         0, 0);
    }
};

BuildingRules& buildingRules() {
    static BuildingRules r;
    return r;
}

void BM_SplitProcessor(benchmark::State& state) {
    const auto context = buildingRules().context(L"Default.Lot");
    const srb::SRB::MethodRecord* lot = buildingRules().srb->findMethod(L"Default$Lot", L"()V");
    if (lot == nullptr) {
        state.SkipWithError("no start rule");
        return;
    }
    srb::Processor p(context, false, false);
    core::Shape shape(*context->initialShape);
    std::int32_t error = 0;
    const auto runOnce = [&] {
        const srb::RunOutput out = p.run(&shape, lot, nullptr, 1);
        error = out.error;
        return out.error == 0 ? out.successors.size() : 0;
    };
    if (const std::size_t n = runOnce(); n != static_cast<std::size_t>(LEAVES)) {
        const std::string message =
            "unexpected leaf count " + std::to_string(n) + " (error " + std::to_string(error) + ")";
        state.SkipWithError(message.c_str());
        return;
    }
    const std::uint64_t before = benchalloc::allocatedBytes();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runOnce());
        ++runs;
    }
    state.counters["leaves/s"] = benchmark::Counter(LEAVES, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/leaf"] = double(benchalloc::allocatedBytes() - before) / double(runs) / LEAVES;
}
BENCHMARK(BM_SplitProcessor)->Unit(benchmark::kMillisecond);

void BM_SplitDerivation(benchmark::State& state) {
    const auto context = buildingRules().context(L"Default.Building");
    util::ThreadedExecutor executor(0);
    const auto deriveOnce = [&] {
        const auto tree = core::generateShapeTree(executor, context, false, false);
        return tree->shapesById.size();
    };
    const std::size_t shapes = deriveOnce();
    if (shapes != static_cast<std::size_t>(2 + 10 + 2 * LEAVES)) {
        state.SkipWithError(("unexpected tree size " + std::to_string(shapes)).c_str());
        return;
    }
    const std::uint64_t before = benchalloc::allocatedBytes();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveOnce());
        ++runs;
    }
    state.counters["leaves/s"] = benchmark::Counter(LEAVES, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/leaf"] = double(benchalloc::allocatedBytes() - before) / double(runs) / LEAVES;
    state.counters["tree"] = static_cast<double>(shapes);
}
BENCHMARK(BM_SplitDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
