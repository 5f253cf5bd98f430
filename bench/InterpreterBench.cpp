// The rule interpreter on two float computations, each beside the same computation in C++:
//
//   gnr_interpreter_bench [benchmark options]
//
// - FloatLoop: a loop of multiply, add, compare and branch over float locals, 1 000 000 rounds.
// - RecursiveFloat: a float function that calls itself twice per level, 20 levels deep
//   (2^21 - 1 calls).
// - HandlerLoop: FloatLoop with a built-in call per round, `rint` (D)D with a trivial handler
//   installed in its slot (the argument check and the dispatch around one indirect call).
// - InlineBuiltinLoop: FloatLoop with `_$float` (D)D per round, which the dispatch does itself.
// The counter "instr/s" counts the instructions the interpreter performs, derived from the
// assembled code (the loop body and the call paths are decoded once; nothing counts while it
// runs). "ratio" is the interpreter's time over the C++ time of the same computation, measured
// in the same iteration outside the timed part.

#include "BenchLot.h"
#include "constants/Mnemonics.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"

#include "srbasm/LoadSRB.h"
#include "srbasm/RuleFile.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using srbasm::Cmp;
using srbasm::VT;
using Clock = std::chrono::steady_clock;

constexpr double LOOP_ROUNDS = 1000000;
constexpr double DEPTH = 20;

using constants::Op;

// One instruction: its offset, opcode and, for branches, its target.
struct Insn {
    std::size_t at;
    Op op;
    std::int64_t target = -1;
};

bool isShortBranch(Op op) {
    return op >= Op::ifeq && op <= Op::goto_;
}

std::vector<Insn> decode(const std::vector<std::uint8_t>& code) {
    std::vector<Insn> out;
    for (std::size_t pc = 0; pc < code.size();) {
        const auto op = static_cast<Op>(code[pc]);
        Insn insn{pc, op};
        if (op == Op::tableswitch)
            throw std::runtime_error("tableswitch is not expected here");
        const std::optional<std::size_t> length = constants::instructionLength(code, pc);
        if (!length)
            throw std::runtime_error("truncated instruction");
        if (isShortBranch(op))
            insn.target = static_cast<std::int64_t>(pc) + ((code[pc + 1] << 8) | code[pc + 2]);
        if (op == Op::goto_w)
            insn.target =
                static_cast<std::int64_t>(pc) +
                static_cast<std::int32_t>((std::uint32_t{code[pc + 1]} << 24) | (std::uint32_t{code[pc + 2]} << 16) |
                                          (std::uint32_t{code[pc + 3]} << 8) | code[pc + 4]);
        out.push_back(insn);
        pc += *length;
    }
    return out;
}

struct Rules {
    srbasm::RuleFile rf;
    std::shared_ptr<srb::SRB> srb;
    std::shared_ptr<core::DerivationContext> context;

    Rules() {
        rf.startRule("Lot").code().ret();
        auto& loop = rf.function("loop", {{"n", {VT::Float}}}, {VT::Float});
        {
            auto& c = loop.code();
            const auto x = c.local("x", {VT::Float});
            const auto i = c.local("i", {VT::Float});
            auto top = c.label(), done = c.label();
            c.pushFloat(1).store(x).pushFloat(0).store(i);
            c.bind(top).load(i).load(loop.param(0)).jumpIfFloat(Cmp::Ge, done);
            c.load(x).pushFloat(0.9999999).mul().pushFloat(0.5).add().store(x);
            c.load(i).pushFloat(1).add().store(i).jump(top);
            c.bind(done).load(x).ret();
        }
        // The loop with a built-in call per round.
        for (const auto& [name, builtin] : {std::pair{"handlerLoop", "rint"}, std::pair{"inlineLoop", "_$float"}}) {
            auto& f = rf.function(name, {{"n", {VT::Float}}}, {VT::Float});
            auto& c = f.code();
            const auto x = c.local("x", {VT::Float});
            const auto i = c.local("i", {VT::Float});
            auto top = c.label(), done = c.label();
            c.pushFloat(1).store(x).pushFloat(0).store(i);
            c.bind(top).load(i).load(f.param(0)).jumpIfFloat(Cmp::Ge, done);
            c.load(x).pushFloat(0.9999999).mul().pushFloat(0.5).add().builtin(builtin, "(D)D").store(x);
            c.load(i).pushFloat(1).add().store(i).jump(top);
            c.bind(done).load(x).ret();
        }
        auto& rec = rf.function("rec", {{"d", {VT::Float}}}, {VT::Float});
        {
            auto& c = rec.code();
            auto leaf = c.label();
            c.load(rec.param(0)).pushFloat(0).jumpIfFloat(Cmp::Le, leaf);
            c.load(rec.param(0)).pushFloat(1).sub().call(rec).pushFloat(0.5).mul();
            c.load(rec.param(0)).pushFloat(1).sub().call(rec).pushFloat(0.5).mul().add().ret();
            c.bind(leaf).pushFloat(1).ret();
        }
        srb = srbasm::loadSRB(rf);
        // The lot's face keeps no normal here.
        context = benchlot::lotContext(srb, false);
    }

    const srb::SRB::MethodRecord& method(const wchar_t* name) const {
        const auto* m = srb->findMethod(name, L"(D)D");
        if (m == nullptr)
            throw std::runtime_error("method missing");
        return *m;
    }
};

Rules& rules() {
    static Rules r;
    return r;
}

// Instructions of one run of loop(rounds): the body (from the backward jump's target to the
// jump) per round, the rest once.
double loopInstructions(const srb::SRB::MethodRecord& m, double rounds) {
    const auto insns = decode(m.code);
    std::size_t body = 0;
    for (const Insn& back : insns) {
        if (back.op == Op::goto_w && back.target < static_cast<std::int64_t>(back.at)) {
            for (const Insn& i : insns)
                body += (static_cast<std::int64_t>(i.at) >= back.target && i.at <= back.at) ? 1 : 0;
        }
    }
    return rounds * static_cast<double>(body) + static_cast<double>(insns.size() - body);
}

// Instructions of rec(depth): the first conditional branch splits the code into the test, the
// recursive path and the leaf path (from the branch target on).
double recInstructions(const srb::SRB::MethodRecord& m, int depth) {
    const auto insns = decode(m.code);
    std::size_t test = 0, inner = 0, leaf = 0;
    std::int64_t leafAt = -1;
    for (const Insn& i : insns) {
        if (leafAt < 0) {
            ++test;
            if (i.op >= Op::ifeq && i.op <= Op::if_icmple)
                leafAt = i.target;
        } else if (static_cast<std::int64_t>(i.at) < leafAt) {
            ++inner;
        } else {
            ++leaf;
        }
    }
    const double leaves = static_cast<double>(1u << depth);
    const double innerCalls = leaves - 1;
    return innerCalls * static_cast<double>(test + inner) + leaves * static_cast<double>(test + leaf);
}

double runInterpreter(srb::Processor& p, core::Shape& shape, const srb::SRB::MethodRecord& m, double arg) {
    shape.pendingArgs.clear();
    shape.pendingArgs.pushFloat(arg);
    if (p.run(&shape, &m, nullptr, 1).failed() || p.operandStack.floats.empty())
        throw std::runtime_error("interpreter run failed");
    return p.operandStack.floats.back();
}

double cppLoop(double n) {
    double x = 1, i = 0;
    while (i < n) {
        x = x * 0.9999999 + 0.5;
        i += 1;
    }
    return x;
}

__attribute__((noipa)) double identity(double x) {
    return x;
}

double cppCallLoop(double n) {
    double x = 1, i = 0;
    while (i < n) {
        x = identity(x * 0.9999999 + 0.5);
        i += 1;
    }
    return x;
}

double trivialHandler(srb::Processor&, double x) {
    return x;
}

__attribute__((noipa)) double cppRec(double d) {
    if (d <= 0)
        return 1;
    return cppRec(d - 1) * 0.5 + cppRec(d - 1) * 0.5;
}

template <class Cpp>
void measure(benchmark::State& state, const srb::SRB::MethodRecord& m, double arg, double instructions, Cpp cpp) {
    Rules& r = rules();
    srb::Processor p(r.context, false, false);
    core::Shape shape(*r.context->initialShape);
    double interpSeconds = 0, cppSeconds = 0;
    volatile double opaqueArg = arg;
    [[maybe_unused]] volatile double sink = 0; // written only
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(runInterpreter(p, shape, m, arg));
        const auto t1 = Clock::now();
        state.PauseTiming();
        // The C++ function has no side effects: a volatile read of its input after c0 and a
        // volatile store of its result before c1 keep it between the clock reads. (GCC 12 kept
        // a DoNotOptimize'd input in a stack slot it reused across iterations, so the function
        // ran on garbage.)
        const auto c0 = Clock::now();
        const double input = opaqueArg;
        sink = cpp(input);
        const auto c1 = Clock::now();
        interpSeconds += std::chrono::duration<double>(t1 - t0).count();
        cppSeconds += std::chrono::duration<double>(c1 - c0).count();
        state.ResumeTiming();
    }
    state.counters["instr/s"] =
        benchmark::Counter(instructions * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = cppSeconds > 0 ? interpSeconds / cppSeconds : 0;
}

void FloatLoop(benchmark::State& state) {
    const auto& m = rules().method(L"Default$loop");
    measure(state, m, LOOP_ROUNDS, loopInstructions(m, LOOP_ROUNDS), cppLoop);
}

void RecursiveFloat(benchmark::State& state) {
    const auto& m = rules().method(L"Default$rec");
    measure(state, m, DEPTH, recInstructions(m, static_cast<int>(DEPTH)), cppRec);
}

void HandlerLoop(benchmark::State& state) {
    constexpr srb::BuiltinId rint = srb::builtinId("rint", "(D)D");
    const srb::BuiltinFn<rint> handler = &trivialHandler;
    const srb::BuiltinSlot previous = srb::exchangeBuiltinSlot(rint, reinterpret_cast<srb::BuiltinSlot>(handler));
    const auto& m = rules().method(L"Default$handlerLoop");
    measure(state, m, LOOP_ROUNDS, loopInstructions(m, LOOP_ROUNDS), cppCallLoop);
    srb::exchangeBuiltinSlot(rint, previous);
}

void InlineBuiltinLoop(benchmark::State& state) {
    const auto& m = rules().method(L"Default$inlineLoop");
    measure(state, m, LOOP_ROUNDS, loopInstructions(m, LOOP_ROUNDS), cppLoop);
}

} // namespace

BENCHMARK(HandlerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(InlineBuiltinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(RecursiveFloat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
