// Material edits of rules and a material getter, on one processor over a square lot:
//
//   gnr_material_edit_bench [benchmark options]
//
// - ColorEditHit: the colour built-ins' edit of the same colour on the same material (one lookup
//   in the edit cache and one handle assignment).
// - ColorEditMiss: a new colour per call (the cache is passed by: copy, rehash, intern, put).
// - ApplyTenPairs: setting ten (name, value) pairs in one write, without the edit cache.
// - ColorGetter: "material$color$g" (element set on the shape or taken from the geometry).

#include "BenchLot.h"
#include "builtins/MaterialEdits.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/BuiltinSignature.h"
#include "interpreter/Processor.h"
#include "material/MaterialAttributes.h"
#include "operations/material/MaterialAttributeEdits.h"
#include "shape/Shape.h"

#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Fixture {
    srbasm::RuleFile rf;
    std::shared_ptr<core::DerivationContext> context;
    std::unique_ptr<srb::Processor> processor;

    Fixture() {
        core::defineBuiltinShader();
        rf.startRule("Lot").code().ret();
        context = benchlot::lotContext(srbasm::loadSRB(rf));
        processor = std::make_unique<srb::Processor>(context, false, false);
        processor->pushShape(context->initialShape.get());
    }
    util::Material& material() { return processor->topShape()->material; }
};

void ColorEditHit(benchmark::State& state) {
    Fixture f;
    const util::Material base = f.material();
    const std::vector<double> colour{0.2, 0.4, 0.6};
    for (auto _ : state) {
        f.material() = base;
        f.processor->setMaterialColor(colour);
        benchmark::DoNotOptimize(f.material());
    }
}
BENCHMARK(ColorEditHit);

void ColorEditMiss(benchmark::State& state) {
    Fixture f;
    const util::Material base = f.material();
    std::vector<double> colour{0.2, 0.4, 0.6};
    for (auto _ : state) {
        colour[0] += 1.0 / 1024;
        f.material() = base;
        f.processor->setMaterialColor(colour);
        benchmark::DoNotOptimize(f.material());
    }
}
BENCHMARK(ColorEditMiss);

void ApplyTenPairs(benchmark::State& state) {
    Fixture f;
    const util::Material base = f.material();
    const auto s = [](const wchar_t* t) { return std::make_shared<const std::wstring>(t); };
    const std::vector<GC::RuleString> names{s(L"color.r"),     s(L"color.g"),   s(L"color.b"), s(L"opacity"),
                                            s(L"metallic"),    s(L"roughness"), s(L"name"),    s(L"colormap.su"),
                                            s(L"colormap.sv"), s(L"shininess")};
    const std::vector<GC::RuleString> values{s(L"0.1"), s(L"0.2"),   s(L"0.3"), s(L"0.9"), s(L"0.5"),
                                             s(L"0.4"), s(L"brick"), s(L"2"),   s(L"3"),   s(L"12")};
    for (auto _ : state) {
        f.material() = base;
        core::applyMaterialAttributes(*f.processor, names, values);
        benchmark::DoNotOptimize(f.material());
    }
}
BENCHMARK(ApplyTenPairs);

void ColorGetter(benchmark::State& state) {
    Fixture f;
    f.processor->setMaterialColor({0.2, 0.4, 0.6});
    constexpr srb::BuiltinId id = srb::builtinId("material$color$g", "()D");
    const auto getter = reinterpret_cast<srb::BuiltinFn<id>>(srb::builtin_detail::gHandlerSlots[id]);
    for (auto _ : state)
        benchmark::DoNotOptimize(getter(*f.processor));
}
BENCHMARK(ColorGetter);

} // namespace

BENCHMARK_MAIN();
