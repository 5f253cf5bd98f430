// Deriving shape trees on worker threads:
//
//   bench_derivation [benchmark options]
//
// - Scripted/<busy µs>/<W>: scripted runs (no interpreter) build a tree of branching 4 and depth 8
//   (87 381 derivations), each run spinning for 0, 10 or 100 µs.
// - Rule/<W>: an assembled rule recursing with 4 successors to depth 8, about 50 arithmetic and
//   built-in calls per shape.
// - Generate/<W>: gnr::generate over 2 000 initial shapes (quads), one encoder deriving each
//   shape's tree (an assembled rule recursing with 3 successors to depth 5: 122 shapes, about 10
//   arithmetic and report calls per shape; "tree" counts its entries). "us/shape" is the time per
//   initial shape in microseconds (printed with the unit "s"), "cpu_us/shape" the CPU time of all
//   threads per initial shape, "caller_cpu_us/shape" that of the calling thread alone,
//   "allocs/shape" the operator new calls of all threads per initial shape.
// - Occlusion/<intra>/<query>/<W>: gnr::generate over 2 000 lots of a city grid extruded, each
//   solid asking overlaps(inter) (query 1) or nothing (0) against a set of the 10 000 lots'
//   solids; intra 1: each solid made ten floors of 3 m, each floor asking overlaps(intra), so
//   the floors are derived again in the second pass. W = 0 and 8.
// For W = 0, 1, 2, 4, 8, 16 workers. "shapes/s" is the derivation rate; S(W) = rate(W) / rate(0)
// and S/W follow from the rows of one kind. "merge_us" is the caller's time per shape with 0 µs
// scripted runs and no workers (an upper bound of the merge time: it includes the runs).

#include "BenchAllocationCounter.h"
#include "BenchLot.h"
#include "cache/TypedTransientCacheEntry.h"
#include "derivation/DerivationContext.h"
#include "extension/SRBDecoderFactory.h"
#include "generate/GenerateContextImpl.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "interpreter/BuiltinSignature.h"
#include "interpreter/Processor.h"
#include "shape/Shape.h"
#include "support/ThreadedExecutor.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/NullCallbacks.h"
#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/CacheObject.h"
#include "gnr/OcclusionSet.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/SRB.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using srbasm::VT;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t DEPTH = 8;
// Must be kept in step with DEPTH and the branching of 4 in scriptedRun and ruleContext, since the
// rates and merge_us are computed from it and not from the tree.
constexpr double DERIVATIONS = 87381; // 4^0 + ... + 4^8

// Both values are written by the benchmark thread and read in scriptedRun, which may run on worker
// threads, hence the atomics.
std::atomic<bool> gScripted{false};
std::atomic<std::int64_t> gBusyNanos{0};

std::shared_ptr<core::DerivationContext> makeContext(srbasm::RuleFile& rf) {
    return benchlot::lotContext(srbasm::loadSRB(rf));
}

std::shared_ptr<core::DerivationContext> scriptedContext() {
    // The rule file and the context are made on the first call and shared by all later rows, so
    // their cost does not recur. Lot only returns, because scriptedRun creates the successors
    // itself.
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
        // x starts at 1 and each round stores 1.5 * x + 0.25, so the first reports carry 1.75 and
        // 2.875. Each round uses the result of the one before.
        c.pushFloat(1).store(x);
        for (int i = 0; i < 8; ++i) {
            c.load(x).pushFloat(1.5).mul().pushFloat(0.25).add().store(x);
            c.pushString(u"x").load(x).builtin("report", "(S,D)V");
        }
        c.pushString(u"r").builtin("rand", "()D").builtin("report", "(S,D)V");
        // Ends the recursion: the jump is taken when n > 0 does not hold, so A(0) reports its
        // values but adds no successors. Lot starts with n = DEPTH, which gives the levels A(8)
        // down to A(0).
        c.load(a.param(0)).pushFloat(0).jumpUnlessFloat(srbasm::Cmp::Gt, end);
        for (int i = 0; i < 4; ++i)
            c.successor(a, [&a](srbasm::Code& c) { c.load(a.param(0)).pushFloat(1).sub(); });
        c.bind(end).ret();
        return makeContext(rf);
    }();
    return context;
}

// Answers rand in the Rule cases. It draws from the generator held by the shape on top of the
// stack, so no generator is shared through this function.
double shapeRandom(srb::Processor& p) {
    return p.topShape()->random.uniform();
}

void derive(benchmark::State& state, const std::shared_ptr<core::DerivationContext>& context, std::size_t workers) {
    // Created outside the loop, so starting the threads is not timed. The tree, in contrast, is
    // local to the loop body, and letting go of it counts towards the iteration.
    util::ThreadedExecutor executor(workers);
    std::size_t shapes = 0;
    for (auto _ : state) {
        const auto tree = core::generateShapeTree(executor, context, false, false);
        shapes = tree->shapesById.size();
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DERIVATIONS));
    state.counters["shapes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * DERIVATIONS, benchmark::Counter::kIsRate);
    state.counters["tree"] = static_cast<double>(shapes);
}

void Scripted(benchmark::State& state) {
    // Must be set before derive starts any run and cleared afterwards, because the other
    // benchmarks in this program need scriptedRun to decline. The first argument is in
    // microseconds: 10 becomes 10 000 ns.
    gScripted = true;
    gBusyNanos = state.range(0) * 1000;
    const auto start = Clock::now();
    derive(state, scriptedContext(), static_cast<std::size_t>(state.range(1)));
    // Only the row without spinning and without workers reports this. The clock spans the whole
    // derive call, so creating the executor is included, and the total is divided by iterations
    // times 87 381.
    if (state.range(0) == 0 && state.range(1) == 0) {
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        state.counters["merge_us"] = us / (static_cast<double>(state.iterations()) * DERIVATIONS);
    }
    gScripted = false;
}

void Rule(benchmark::State& state) {
    // Kept as a local across the whole derive call, so the handler is in place while the runs call
    // rand.
    gnrtest::ScopedBuiltinHandler<srb::builtinId("rand", "()D")> rand(&shapeRandom);
    derive(state, ruleContext(), static_cast<std::size_t>(state.range(0)));
}

// --- Case C: gnr::generate over many small trees ---

constexpr std::size_t INITIAL_SHAPES = 2000;
constexpr wchar_t GENERATE_RULE_FILE_URI[] = L"file:/bench/generate.srb";

// Deleter for API objects, which are given back through destroy() and not delete. It takes a const
// pointer so that the same template also serves Owned<const gnr::AttributeMap> and the like.
template <class T> struct Release {
    void operator()(const T* object) const {
        if (object != nullptr)
            object->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Release<T>>;

// Written by DerivingEncoder::encode and read after the loop. Each tree overwrites the last value,
// so the "tree" counter shows the size of one tree and not a sum.
std::atomic<std::size_t> treeSize{0};

// CPU time of the calling thread.
double threadCpuSeconds() {
    // This clock advances only while the calling thread runs, so time spent blocked waiting for
    // workers is left out. 2 s and 500 000 000 ns give 2.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// User and system time of all threads of the process.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Asks for the shape tree of each initial shape and writes no output, so generate's time goes to
// derivation and the calls around it. A null tree throws, so a failed derivation cannot pass as a
// fast one.
class DerivingEncoder : public gnrx::Encoder {
public:
    using gnrx::Encoder::Encoder;
    gnr::ContentType getContentType() const override { return gnr::CT_UNDEFINED; }
    void init(gnrx::GenerateContext&) override {}
    void encode(gnrx::GenerateContext& context, std::size_t index) override {
        const auto tree = core::GenerateContextImpl::of(context).getShapeTree(index);
        if (!tree)
            throw std::runtime_error("no tree");
        treeSize = tree->shapesById.size();
    }
    void finish(gnrx::GenerateContext&) override {}
};

const gnr::EncoderInfo* derivingEncoderInfo() {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_UNDEFINED);
    // Generate and Occlusion request the encoder by this ID; a change here must be made in their
    // ids arrays too.
    builder.setID(L"bench.Deriving");
    builder.setName(L"Deriving encoder");
    builder.setDescription(L"derives every shape tree");
    Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
    options->setInt(L"opt", 1);
    builder.setDefaultOptions(options->createAttributeMap());
    return builder.create();
}

class DerivingEncoderFactory : public gnrx::EncoderFactory {
public:
    DerivingEncoderFactory() : gnrx::EncoderFactory(derivingEncoderInfo()) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new DerivingEncoder(getID(), options, callbacks);
    }
};

class QuietCallbacks : public gnrtest::NullCallbacks<> {
public:
    gnr::Status generateError(size_t, gnr::Status, const wchar_t* message) override {
        // errors++ yields the old count, so only the call that sees 0 stores its text. The
        // benchmarks pass that text to SkipWithError, as the status returned by generate is less
        // specific.
        if (errors++ == 0) // reported by the first error only: the loop runs on one thread
            firstError.assign(message, message + std::wcslen(message));
        return gnr::STATUS_OK;
    }
    std::atomic<int> errors{0};
    std::string firstError; // ASCII messages
};

// The runtime with the deriving encoder, a cache holding the rule file and the initial shapes.
struct GenerateSetup {
    GenerateSetup() {
        gnr::Status status = gnr::STATUS_OK;
        if (gnr::init(nullptr, 0, gnr::LOG_ERROR, &status) == nullptr) // kept until the process ends
            throw std::runtime_error("gnr::init failed");
        // Has to follow gnr::init and come before the first generate call that names
        // bench.Deriving.
        gnrx::ExtensionManager::instance()->addFactory(new DerivingEncoderFactory());
        Owned<gnr::AttributeMapBuilder> optionBuilder(gnr::AttributeMapBuilder::create());
        optionBuilder->setInt(L"opt", 1);
        encoderOptions.reset(optionBuilder->createAttributeMap());

        srbasm::RuleFile rf;
        auto& a = rf.rule("A", {{"n", {VT::Float}}});
        // Lot starts A(4), and each A(n) with n > 0 adds three A(n - 1). That makes 1 + 3 + 9 + 27
        // + 81 = 121 shapes, and 122 with Lot itself.
        rf.startRule("Lot").code().successor(a, [](srbasm::Code& c) { c.pushFloat(4); }).ret();
        auto& c = a.code();
        auto end = c.label();
        const auto x = c.local("x", {VT::Float});
        c.pushFloat(1).store(x);
        for (int i = 0; i < 2; ++i) {
            c.load(x).pushFloat(1.5).mul().pushFloat(0.25).add().store(x);
            c.pushString(u"x").load(x).builtin("report", "(S,D)V");
        }
        c.load(a.param(0)).pushFloat(0).jumpUnlessFloat(srbasm::Cmp::Gt, end);
        for (int i = 0; i < 3; ++i)
            c.successor(a, [&a](srbasm::Code& c) { c.load(a.param(0)).pushFloat(1).sub(); });
        c.bind(end).ret();
        rf.init().code().ret();
        const std::vector<std::uint8_t> bytes = rf.build();
        // The assembled bytes are decoded from memory, so no file has to exist at the URI; it
        // serves as a name and as the cache key.
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        core::SRBDecoder().decode(results, stream, nullptr, GENERATE_RULE_FILE_URI, nullptr, warnings);
        auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::SRB>>(
            std::dynamic_pointer_cast<gnrx::SRB>(results.at(0)), std::wstring());
        // The cache takes over the blob here. The unique_ptr gives up ownership only after the
        // call, so an exception thrown before that still frees the entry, while keeping ownership
        // longer would free an object the cache still holds.
        cache->insertAndGetTransientBlob(gnr::CT_SRB, GENERATE_RULE_FILE_URI, entry->asBlob());
        entry.release();
        // The insert also hands out the blob. It is not used here, so it is given back under the
        // same type and key.
        cache->releaseTransientBlob(gnr::CT_SRB, GENERATE_RULE_FILE_URI);

        Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
        // Ties the names together: shapes refer to generate.srb, the map turns that into the URI,
        // and the URI finds the decoded rule file in the cache. All three places must agree.
        maps->addEntry(L"generate.srb", GENERATE_RULE_FILE_URI);
        resolveMap.reset(maps->createResolveMap());
        Owned<gnr::AttributeMapBuilder> attributeBuilder(gnr::AttributeMapBuilder::create());
        attributes.reset(attributeBuilder->createAttributeMap());
        const std::vector<double> quad{0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
        // One face of four corners on the ground plane. Listing them as 0, 3, 2, 1 makes the
        // normal point up along +y by the right-hand rule.
        const std::vector<std::uint32_t> indices{0, 3, 2, 1};
        const std::vector<std::uint32_t> counts{4};
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        for (std::size_t i = 0; i < INITIAL_SHAPES; ++i) {
            builder->setAttributes(L"generate.srb", L"Default$Lot", static_cast<std::int32_t>(i), L"quad",
                                   attributes.get(), resolveMap.get());
            builder->setGeometry(quad.data(), quad.size(), indices.data(), indices.size(), counts.data(),
                                 counts.size());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            if (!shapes.back())
                throw std::runtime_error("no initial shape");
            // Growing shapes moves the owning pointers but not the objects, so the raw pointers
            // collected here stay valid as long as shapes keeps its elements.
            pointers.push_back(shapes.back().get());
        }
    }

    // Members are destroyed in reverse order: the shapes go before the attributes and resolve map
    // they were built with, and the cache goes last.
    Owned<gnr::CacheObject> cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    Owned<const gnr::ResolveMap> resolveMap;
    Owned<const gnr::AttributeMap> attributes;
    Owned<const gnr::AttributeMap> encoderOptions;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
};

void Generate(benchmark::State& state) {
    // Built on the first call and reused by the later rows, so the runtime, the cached rule file
    // and the 2 000 shapes are prepared once and outside the timed loop.
    static GenerateSetup setup;
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(0)));
    const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
    const wchar_t* ids[] = {L"bench.Deriving"};
    const gnr::AttributeMap* encoderOptions[] = {setup.encoderOptions.get()};
    QuietCallbacks callbacks;
    // The baselines are taken after the setup and right before the loop, so the CPU and allocation
    // counters do not include preparing the shapes or options.
    const double cpuBefore = processCpuSeconds();
    const double callerBefore = threadCpuSeconds();
    const std::uint64_t allocationsBefore = benchalloc::allocations();
    for (auto _ : state) {
        const gnr::Status status = gnr::generate(setup.pointers.data(), setup.pointers.size(), nullptr, ids, 1,
                                                 encoderOptions, &callbacks, setup.cache.get(), nullptr, options.get());
        if (status != gnr::STATUS_OK) {
            // SkipWithError only marks the row as failed; the break is needed to leave the loop.
            state.SkipWithError(callbacks.firstError.empty() ? gnr::getStatusDescription(status)
                                                             : callbacks.firstError.c_str());
            break;
        }
    }
    // Zero when no iteration is counted; the checks on shapes > 0 below keep the per-shape values
    // from dividing by it.
    const double shapes = static_cast<double>(state.iterations() * INITIAL_SHAPES);
    state.SetItemsProcessed(static_cast<std::int64_t>(shapes));
    state.counters["tree"] = static_cast<double>(treeSize.load());
    // A rate is value / time and kInvert turns it into time / value. With 6 000 shapes the value
    // is 0.006; if they took 0.3 s, the counter shows 0.3 / 0.006 = 50, the microseconds per
    // shape.
    state.counters["us/shape"] =
        benchmark::Counter(shapes * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // CPU time of every thread per initial shape: what the workers add over W = 0 is overhead.
    state.counters["cpu_us/shape"] = shapes > 0 ? (processCpuSeconds() - cpuBefore) * 1e6 / shapes : 0.0;
    state.counters["caller_cpu_us/shape"] = shapes > 0 ? (threadCpuSeconds() - callerBefore) * 1e6 / shapes : 0.0;
    state.counters["allocs/shape"] =
        shapes > 0 ? static_cast<double>(benchalloc::allocations() - allocationsBefore) / shapes : 0.0;
}

// The city grid of the occlusion cases: lots of 10 x 10 with 4 m streets, row by row.
std::vector<double> lotCorners(std::size_t i) {
    // The step of 14 is the lot's 10 plus the street's 4, with 100 lots per row. Lot 205 is in
    // column 5 of row 2, so x = 70 and z = 28.
    const double x = 14.0 * double(i % 100), z = 14.0 * double(i / 100);
    return {x, 0, z, x + 10, 0, z, x + 10, 0, z + 10, x, 0, z + 10};
}

// Initial shapes over one assembled rule file: the occluders (10 000 lots) in a set made once, and
// the queried lots (the first 2 000 of them, with their handles).
struct OcclusionSetup {
    explicit OcclusionSetup(bool intra) {
        // Static inside the constructor, so the setups for both values of intra share one runtime
        // although the constructor runs twice.
        static GenerateSetup runtime; // gnr::init and the deriving encoder
        // Builds the same rule twice: file 0 without the overlaps call and file 1 with it. The
        // difference between their rows is therefore the cost of asking.
        for (int query = 0; query < 2; ++query) {
            srbasm::RuleFile rf;
            auto& lot = rf.startRule("Lot");
            auto& c = lot.code();
            if (intra) {
                // Ten floors of 3 m, each placed and sized in the solid's scope.
                auto& floor = rf.rule("Floor", {{"i", {VT::Float}}});
                // The height must equal the number of floors times their height, 10 * 3, for the
                // floors to fill the solid.
                c.pushFloat(30).builtin("extrude", "(D)V");
                for (int i = 0; i < 10; ++i)
                    c.successor(floor, [i](srbasm::Code& k) { k.pushFloat(i); });
                c.ret();
                auto& f = floor.code();
                // Moves floor i up by 3 * i and leaves the other two axes alone: floor 4 starts at
                // 12 and, with the size set below, ends at 15. Each number is preceded by the
                // selector that says how to read it.
                f.selector("Scale", "ABS")
                    .pushFloat(0)
                    .selector("Scale", "ABS")
                    .load(floor.param(0))
                    .pushFloat(3)
                    .mul()
                    .selector("Scale", "ABS")
                    .pushFloat(0)
                    .builtin("t", "(Scale,D,Scale,D,Scale,D)V");
                // Sets an absolute height of 3 and keeps the full extent on the other axes, where
                // the factor 1 is relative. This cuts the 30 high solid down to a single floor.
                f.selector("Scale", "REL")
                    .pushFloat(1)
                    .selector("Scale", "ABS")
                    .pushFloat(3)
                    .selector("Scale", "REL")
                    .pushFloat(1)
                    .builtin("s", "(Scale,D,Scale,D,Scale,D)V");
                if (query == 1)
                    f.pushString(u"o")
                        .selector("TargetSelector", "intra")
                        .builtin("overlaps", "(TargetSelector)Z")
                        .builtin("report", "(S,Z)V");
                f.ret();
            } else {
                c.pushFloat(10).builtin("extrude", "(D)V");
                if (query == 1)
                    c.pushString(u"o")
                        .selector("TargetSelector", "inter")
                        .builtin("overlaps", "(TargetSelector)Z")
                        .builtin("report", "(S,Z)V");
                c.ret();
            }
            rf.init().code().ret();
            const std::vector<std::uint8_t> bytes = rf.build();
            std::istringstream stream(std::string(bytes.begin(), bytes.end()));
            std::vector<std::shared_ptr<gnrx::Content>> results;
            std::wstring warnings;
            // The URI depends on query but not on intra. The two setups use the same URIs for
            // different rule files, which works because each setup has its own cache.
            const std::wstring uri = L"file:/bench/occlusion" + std::to_wstring(query) + L".srb";
            core::SRBDecoder().decode(results, stream, nullptr, uri.c_str(), nullptr, warnings);
            auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::SRB>>(
                std::dynamic_pointer_cast<gnrx::SRB>(results.at(0)), std::wstring());
            cache->insertAndGetTransientBlob(gnr::CT_SRB, uri.c_str(), entry->asBlob());
            entry.release();
            cache->releaseTransientBlob(gnr::CT_SRB, uri.c_str());
            Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
            maps->addEntry(L"occlusion.srb", uri.c_str());
            // Both maps resolve the same short name, occlusion.srb, to different URIs. The map
            // given to a shape is what selects the variant with or without the overlaps call.
            resolveMaps[query].reset(maps->createResolveMap());
        }
        Owned<gnr::AttributeMapBuilder> attributeBuilder(gnr::AttributeMapBuilder::create());
        attributes.reset(attributeBuilder->createAttributeMap());
        const std::vector<std::uint32_t> indices{0, 3, 2, 1};
        const std::vector<std::uint32_t> counts{4};
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        // Makes lot i for one query variant. The builder is shared by all calls and is reset by
        // each creation, so attributes and geometry are set anew each time.
        const auto make = [&](std::size_t i, int query) {
            const std::vector<double> corners = lotCorners(i);
            builder->setAttributes(L"occlusion.srb", L"Default$Lot", static_cast<std::int32_t>(i), L"lot",
                                   attributes.get(), resolveMaps[query].get());
            builder->setGeometry(corners.data(), corners.size(), indices.data(), indices.size(), counts.data(),
                                 counts.size());
            Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset());
            if (!shape)
                throw std::runtime_error("no initial shape");
            return shape;
        };
        for (std::size_t i = 0; i < OCCLUDERS; ++i) {
            // Occluders use variant 0, so building the occlusion set asks no overlaps question
            // itself.
            occluders.push_back(make(i, 0));
            occluderPointers.push_back(occluders.back().get());
        }
        for (int query = 0; query < 2; ++query) {
            for (std::size_t i = 0; i < INITIAL_SHAPES; ++i) {
                shapes[query].push_back(make(i, query));
                pointers[query].push_back(shapes[query].back().get());
            }
        }
        // Only the inter case needs solids of other lots. With intra, set stays null and handles
        // stays empty, and Occlusion passes null for both.
        if (!intra) {
            gnr::Status status = gnr::STATUS_OK;
            set.reset(gnr::OcclusionSet::create(&status));
            // generateOccluders writes one handle per occluder through the raw pointer, so the
            // vector must have its full size before the call.
            handles.resize(OCCLUDERS);
            if (gnr::generateOccluders(occluderPointers.data(), OCCLUDERS, handles.data(), nullptr, 0, nullptr,
                                       &callbacks, cache.get(), set.get(), nullptr) != gnr::STATUS_OK)
                throw std::runtime_error("gnr::generateOccluders failed");
            // Queried shape i is the same lot as occluder i, so the first 2 000 handles match
            // pointers[query] index by index. Reordering either loop above would pair shapes with
            // the wrong solids.
            handles.resize(INITIAL_SHAPES);
        }
    }

    static constexpr std::size_t OCCLUDERS = 10000;
    // Takes a mutable pointer, unlike Release, which calls destroy() through a pointer to const.
    struct SetRelease {
        void operator()(gnr::OcclusionSet* s) const {
            if (s != nullptr)
                s->destroy();
        }
    };
    Owned<gnr::CacheObject> cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    Owned<const gnr::ResolveMap> resolveMaps[2];
    Owned<const gnr::AttributeMap> attributes;
    std::vector<Owned<const gnr::InitialShape>> occluders;
    std::vector<const gnr::InitialShape*> occluderPointers;
    std::vector<Owned<const gnr::InitialShape>> shapes[2];
    std::vector<const gnr::InitialShape*> pointers[2];
    // Declared after the cache and the occluders, so it is destroyed before them.
    std::unique_ptr<gnr::OcclusionSet, SetRelease> set;
    std::vector<gnr::OcclusionSet::Handle> handles;
    QuietCallbacks callbacks;
};

// Occlusion/<intra>/<query>/<W>: 2 000 lots extruded (intra: and made ten floors), with
// (query 1) or without (0) an overlaps question on each solid (floor), against a set of 10 000
// solids (intra: the floors of the own lot, in the second pass).
void Occlusion(benchmark::State& state) {
    const bool intra = state.range(0) != 0;
    const int query = static_cast<int>(state.range(1));
    // Both setups are built on the first call, whichever row that is. This is slow, since the
    // inter one also derives 10 000 occluders, but it happens before the timed loop.
    static OcclusionSetup interSetup(false);
    static OcclusionSetup intraSetup(true);
    OcclusionSetup& setup = intra ? intraSetup : interSetup;
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(2)));
    const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
    Owned<gnr::AttributeMapBuilder> optionBuilder(gnr::AttributeMapBuilder::create());
    optionBuilder->setInt(L"opt", 1);
    const Owned<const gnr::AttributeMap> encoderOption(optionBuilder->createAttributeMap());
    const wchar_t* ids[] = {L"bench.Deriving"};
    const gnr::AttributeMap* encoderOptions[] = {encoderOption.get()};
    QuietCallbacks callbacks;
    for (auto _ : state) {
        // The inter rows pass the handles and the set they belong to; the intra rows pass null for
        // both and leave the floors of one lot to be tested against each other.
        const gnr::Status status =
            gnr::generate(setup.pointers[query].data(), INITIAL_SHAPES, intra ? nullptr : setup.handles.data(), ids, 1,
                          encoderOptions, &callbacks, setup.cache.get(), setup.set.get(), options.get());
        if (status != gnr::STATUS_OK) {
            state.SkipWithError(callbacks.firstError.empty() ? gnr::getStatusDescription(status)
                                                             : callbacks.firstError.c_str());
            break;
        }
    }
    const double shapes = static_cast<double>(state.iterations() * INITIAL_SHAPES);
    state.counters["tree"] = static_cast<double>(treeSize.load());
    // Time per initial shape in microseconds, by the same inverted rate as in Generate.
    state.counters["us/shape"] =
        benchmark::Counter(shapes * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 3 spin times by 6 worker counts make 18 rows. Real time matters in these registrations: the
// default CPU time covers the calling thread only and would miss work done by the workers, making
// the rates look too high.
BENCHMARK(Scripted)
    ->ArgsProduct({{0, 10, 100}, {0, 1, 2, 4, 8, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(Rule)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Generate)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
// The arguments are intra, query and workers in this order, 8 rows in all; Occlusion reads them by
// position.
BENCHMARK(Occlusion)->ArgsProduct({{0, 1}, {0, 1}, {0, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Scripted runs: branching 4 to depth 8, spinning for the set time.
bool testseams::scriptedRun(srb::Processor& p, core::Shape* shape, util::ThreadedExecutor::ThreadCache*,
                            srb::RunOutput& output) {
    // With the flag clear it returns false and touches neither p nor output, so the run is left to
    // the interpreter. Rule, Generate and Occlusion depend on this.
    if (!gScripted)
        return false;
    // Clears what an earlier run left in the processor before the predecessor and stack are set
    // up.
    p.reset();
    p.predecessorShape = shape;
    // The run works on a copy, so the predecessor shape itself stays unchanged.
    p.shapeStack.push_back(srb::Processor::ShapeEntry(new core::Shape(*shape), srb::Processor::ShapeRelease{true}));
    const auto until = Clock::now() + std::chrono::nanoseconds(gBusyNanos.load());
    // Spins and does not sleep, so the thread keeps its core busy as real work would. With 0 ns
    // the deadline has passed by the first or an early check.
    while (Clock::now() < until) {
    }
    // Shapes at depths 0 to 7 get four successors and those at depth 8 get none, which ends the
    // tree with 4^8 = 65 536 leaves and gives the total in DERIVATIONS.
    if (shape->depth < DEPTH) {
        for (int i = 0; i < 4; ++i) {
            auto child = std::make_unique<core::Shape>(*p.topShape(), true);
            // The successor keeps the predecessor's rule, as the scripted rule file has only Lot
            // to run.
            child->ruleIndex = shape->ruleIndex;
            p.out().successors.push_back(std::move(child));
        }
    }
    // Hands over the successors collected in p; returning true tells the caller that output is
    // filled and the run is done.
    output = p.finishRun();
    return true;
}

BENCHMARK_MAIN();
