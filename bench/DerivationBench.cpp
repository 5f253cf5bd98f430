// Deriving shape trees on worker threads:
//
//   bench_derivation [benchmark options]
//
// - Scripted/<busy µs>/<W>: scripted runs (no interpreter) build a tree of branching 4 and depth 8
//   (87 381 derivations), each run spinning for 0, 10 or 100 µs.
// - Rule/<W>: an assembled rule recursing with 4 successors to depth 8, about 50 arithmetic and
//   built-in calls per shape.
// For W = 0, 1, 2, 4, 8, 16 workers. "shapes/s" is the derivation rate; S(W) = rate(W) / rate(0)
// and S/W follow from the rows of one kind. "merge_us" is the caller's time per shape with 0 µs
// scripted runs and no workers (an upper bound of the merge time: it includes the runs).

#include "derivation/DerivationContext.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "generate/ThreadedExecutor.h"
#include "interpreter/BuiltinSignature.h"
#include "interpreter/Processor.h"
#include "shape/Shape.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using srbasm::VT;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t DEPTH = 8;
constexpr double DERIVATIONS = 87381; // 4^0 + ... + 4^8

std::atomic<bool> gScripted{false};
std::atomic<std::int64_t> gBusyNanos{0};

util::GeometryPtr lot() {
    const std::vector<util::Vector3f> square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    auto m = std::make_unique<util::Mesh>("lot", square,
                                          std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 3, 2, 1})});
    m->updateFaceNormals();
    return util::GeometryPtr(new util::Geometry("lot", std::move(m)));
}

std::shared_ptr<core::DerivationContext> makeContext(srbasm::RuleFile& rf) {
    core::InitialShapeData d;
    d.ruleFile = L"bench.srb";
    d.srb = srbasm::loadSRB(rf);
    d.startRule = L"Default.Lot";
    d.convertGeometry = [](bool, std::wstring&) {
        core::ConvertedGeometry g;
        g.geometry = lot();
        return g;
    };
    return std::make_shared<core::DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{}, 0,
                                                     0);
}

std::shared_ptr<core::DerivationContext> scriptedContext() {
    static srbasm::RuleFile rf;
    static const auto context = [] {
        rf.startRule("Lot").code().ret();
        return makeContext(rf);
    }();
    return context;
}

// A(n): about 50 arithmetic operations and built-in calls, then 4 x A(n - 1) while n > 0.
std::shared_ptr<core::DerivationContext> ruleContext() {
    static srbasm::RuleFile rf;
    static const auto context = [] {
        auto& a = rf.rule("A", {{"n", {VT::Float}}});
        rf.startRule("Lot").code().successor(a, [](srbasm::Code& c) { c.pushFloat(DEPTH); }).ret();
        auto& c = a.code();
        auto end = c.label();
        const auto x = c.local("x", {VT::Float});
        c.pushFloat(1).store(x);
        for (int i = 0; i < 8; ++i) {
            c.load(x).pushFloat(1.5).mul().pushFloat(0.25).add().store(x);
            c.pushString(u"x").load(x).builtin("report", "(S,D)V");
        }
        c.pushString(u"r").builtin("rand", "()D").builtin("report", "(S,D)V");
        c.load(a.param(0)).pushFloat(0).jumpUnlessFloat(srbasm::Cmp::Gt, end);
        for (int i = 0; i < 4; ++i)
            c.successor(a, [&a](srbasm::Code& c) { c.load(a.param(0)).pushFloat(1).sub(); });
        c.bind(end).ret();
        return makeContext(rf);
    }();
    return context;
}

double shapeRandom(srb::Processor& p) {
    return p.topShape()->random.uniform();
}

void derive(benchmark::State& state, const std::shared_ptr<core::DerivationContext>& context, std::size_t workers) {
    util::ThreadedExecutor executor(workers);
    std::size_t shapes = 0;
    for (auto _ : state) {
        const auto tree = core::generateShapeTree(executor, context, false, false);
        shapes = tree->shapesById.size();
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DERIVATIONS));
    state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * DERIVATIONS,
                                                    benchmark::Counter::kIsRate);
    state.counters["tree"] = static_cast<double>(shapes);
}

void Scripted(benchmark::State& state) {
    gScripted = true;
    gBusyNanos = state.range(0) * 1000;
    const auto start = Clock::now();
    derive(state, scriptedContext(), static_cast<std::size_t>(state.range(1)));
    if (state.range(0) == 0 && state.range(1) == 0) {
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        state.counters["merge_us"] = us / (static_cast<double>(state.iterations()) * DERIVATIONS);
    }
    gScripted = false;
}

void Rule(benchmark::State& state) {
    gnrtest::ScopedBuiltinHandler<srb::builtinId("rand", "()D")> rand(&shapeRandom);
    derive(state, ruleContext(), static_cast<std::size_t>(state.range(0)));
}

BENCHMARK(Scripted)
    ->ArgsProduct({{0, 10, 100}, {0, 1, 2, 4, 8, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(Rule)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Scripted runs: branching 4 to depth 8, spinning for the set time.
bool testseams::scriptedRun(srb::Processor& p, core::Shape* shape, util::ThreadedExecutor::ThreadCache*) {
    if (!gScripted)
        return false;
    p.reset();
    p.predecessorShape = shape;
    p.shapeStack.push_back(srb::Processor::ShapeEntry(new core::Shape(*shape), srb::Processor::ShapeRelease{true}));
    const auto until = Clock::now() + std::chrono::nanoseconds(gBusyNanos.load());
    while (Clock::now() < until) {
    }
    if (shape->depth < DEPTH) {
        for (int i = 0; i < 4; ++i) {
            auto child = std::make_unique<core::Shape>(*p.topShape(), true);
            child->ruleIndex = shape->ruleIndex;
            p.successorShapes.push_back(std::move(child));
        }
    }
    return true;
}

BENCHMARK_MAIN();
