// A processor reused after any kind of run gives the same result as a fresh one: nothing of the
// previous run (stacks, frames, failure, successors, records, tracker, reads, running built-in)
// reaches the next.

#include "GenerateTestSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"
#include "localedits/AccessLocations.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace interptest;
using srbasm::Code;
using srbasm::VT;

namespace {

std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Everything a run gives, and the processor's state after it, as comparable text.
std::wstring describe(const srb::Processor& p, const srb::RunOutput& out) {
    std::wostringstream s;
    s << L"error " << out.error << L" '" << out.errorMessage << L"' unknown " << out.unknownRule << L"\n";
    const core::AttributeStore& store = p.derivationContext->attributeStore;
    auto shapeText = [&](const core::Shape& shape) {
        s << L" rule " << shape.ruleIndex << L" random " << shape.random.state << L"/" << shape.random.seed << L" h "
          << store.getFloatValue(store.lookup(shape.attrIndexSet, L"Default$h"));
    };
    for (const auto& successor : out.successors) {
        s << L"successor";
        shapeText(*successor);
        s << L"\n";
    }
    s << L"result";
    if (out.result)
        shapeText(*out.result);
    s << L" left " << out.shapesLeft << L"\n";
    std::size_t occluders = 0;
    for (const auto& [label, shapes] : out.occluders)
        occluders += shapes.size();
    s << L"occluders " << occluders << L" query " << out.intraOcclusionQuery << L"\n";
    for (const auto& e : out.record.srlErrors)
        s << L"srl " << e->level << L"," << e->methodId << L"," << e->pc << L"," << e->message << L"\n";
    s << L"print '" << out.record.print << L"'\n";
    for (const auto& [k, v] : out.record.boolReports)
        s << L"bool " << *k << L"=" << v << L"\n";
    for (const auto& [k, v] : out.record.floatReports)
        s << L"float " << *k << L"=" << v << L"\n";
    for (const auto& [k, v] : out.record.stringReports)
        s << L"string " << *k << L"=" << *v << L"\n";
    if (const core::SRData* data = out.record.accessRecord.get()) {
        for (const auto& node : data->nodes) {
            s << L"node";
            for (const std::int32_t i : node.path)
                s << L" " << i;
            s << L" reads " << node.readNames.size() << L" sets " << node.setNames.size() << L"\n";
        }
        s << L"successor paths " << data->successorPaths.size() << L"\n";
    } else {
        s << L"no access record\n";
    }
    s << L"reads";
    for (const std::int32_t i : out.readAttributes)
        s << L" " << i;
    s << L"\n";
    s << L"after: operands " << p.operandStack.size() << L" frames " << p.frameStack.size() << L" shapes "
      << p.shapeStack.size() << L" builtin " << p.builtinOperation << L" textures " << p.substitutedTextures
      << L" tracker " << (p.trackerPtr && p.trackerPtr->root ? p.trackerPtr->root->children.size() : 0) << L" pending "
      << p.out().successors.size() << L"\n";
    return s.str();
}

// Rules for predecessors of every kind and one probe that emits something of everything.
struct ReuseRules {
    ReuseRules() {
        addLot(rf);
        rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
        next = &rf.rule("Next");
        next->code().ret();
        down = &rf.rule("Down");
        down->code().successor(*down).ret();
        {
            Code& c = rf.function("probe", {}, {VT::Void}).code();
            c.readAttr("h", {VT::Float}).pop();
            c.setAttr("h", {VT::Float}, [](Code& k) { k.pushFloat(3); });
            c.builtin("rand", "()D").pop();
            c.pushString(u"probe").builtin("print", "(S)S").pop();
            c.pushString(u"f").pushFloat(1.5).builtin("report", "(S,D)V");
            c.pushFloat(std::numeric_limits<double>::quiet_NaN()).pushFloat(1).builtin("atan2", "(D,D)D").pop();
            c.successor(*next).successor(*next).ret();
        }
        {
            // Ends the run leaving nothing behind but a result: no successors.
            Code& c = rf.function("probeLeaf", {}, {VT::Void}).code();
            c.readAttr("h", {VT::Float}).pop().pushString(u"leaf").builtin("print", "(S)S").pop().ret();
        }
        emits = &rf.rule("Emits");
        {
            Code& c = emits->code();
            c.readAttr("h", {VT::Float}).pop();
            c.setAttr("h", {VT::Float}, [](Code& k) { k.pushFloat(7); });
            c.pushString(u"before").builtin("print", "(S)S").pop();
            c.pushString(u"b").pushBool(true).builtin("report", "(S,Z)V");
            c.pushString(u"s").pushString(u"v").builtin("report", "(S,S)V");
            c.pushString(u"g").pushFloat(2).builtin("report", "(S,D)V");
            c.pushFloat(std::numeric_limits<double>::quiet_NaN()).pushFloat(1).builtin("atan2", "(D,D)D").pop();
            c.successor(*next).successor(*down).successor(*next).ret();
        }
        // Fails inside a built-in: its argument taken, a rule error recorded, the frame left.
        rf.function("fails", {}, {VT::Void})
            .code()
            .pushString(u"x")
            .builtin("print", "(S)S")
            .pop()
            .pushFloat(1)
            .pushFloat(1)
            .pushFloat(1)
            .builtin("envelope", "(D,D,D)V")
            .ret();
        // Recursion to the frame limit: 1024 frames left.
        auto& r = rf.function("recurse", {}, {VT::Void});
        r.code().call(r).ret();
        // Pushes a shape it never pops.
        rf.function("pushes", {}, {VT::Void}).code().builtin("_$push", "()V").ret();
    }

    srbasm::RuleFile rf;
    srbasm::Method* next = nullptr;
    srbasm::Method* down = nullptr;
    srbasm::Method* emits = nullptr;
};

// What one predecessor does to the processor before the probe run.
struct Predecessor {
    const char* name;
    std::function<void(srb::Processor&, const Loaded&)> run;
};

srb::RunOutput runMethod(srb::Processor& p, const Loaded& l, const char* name) {
    return p.run(l.shape(), l.method(std::string("Default$") + name, "()V"), nullptr, 1);
}

class ProcessorReuseTest : public ::testing::Test {
protected:
    ReuseRules rules;
    gnrtest::ScopedLogRecorder log; // the failing predecessors log
    // "fails" calls envelope(D,D,D)V without its handler: a built-in that stops the run.
    gnrtest::ScopedBuiltinRemoval unbuilt{srb::builtinId("envelope", "(D,D,D)V")};
};

TEST_F(ProcessorReuseTest, ReusedProcessorRunsLikeAFreshOne) {
    const MapPtr attributes = buildMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"Default$h", 1); });
    const Loaded l = load(rules.rf, attributes.get());
    srb::SRB::MethodRecord placeholder; // an unknown rule
    placeholder.code = {0x00};
    const std::vector<Predecessor> predecessors{
        {"nothing", [](srb::Processor&, const Loaded&) {}},
        {"prints, reports, errors, tracker records and successors",
         [](srb::Processor& p, const Loaded& l) {
             const srb::RunOutput out = runMethod(p, l, "Emits");
             ASSERT_EQ(out.error, 0) << narrow(out.errorMessage);
             ASSERT_EQ(out.successors.size(), 3u);
             ASSERT_FALSE(out.record.srlErrors.empty());
             ASSERT_NE(out.record.accessRecord, nullptr);
         }},
        {"failure inside a built-in",
         [](srb::Processor& p, const Loaded& l) {
             const srb::RunOutput out = runMethod(p, l, "fails");
             ASSERT_EQ(out.error, -1);
             ASSERT_EQ(p.frameStack.size(), 1u);
             ASSERT_NE(p.builtinOperation, static_cast<std::uint32_t>(srb::kNoBuiltin));
         }},
        {"frame limit",
         [](srb::Processor& p, const Loaded& l) {
             const srb::RunOutput out = runMethod(p, l, "recurse");
             ASSERT_EQ(out.error, -1);
             ASSERT_EQ(p.frameStack.size(), 1024u);
         }},
        {"shape pushed and never popped",
         [](srb::Processor& p, const Loaded& l) {
             const srb::RunOutput out = runMethod(p, l, "pushes");
             ASSERT_EQ(out.error, 0);
             ASSERT_EQ(out.shapesLeft, 1u);
         }},
        {"unknown rule", [&](srb::Processor& p,
                             const Loaded& l) { ASSERT_TRUE(p.run(l.shape(), &placeholder, nullptr, 1).unknownRule); }},
        {"invalid method",
         [](srb::Processor& p, const Loaded& l) { ASSERT_EQ(p.run(l.shape(), nullptr, nullptr, 1).error, -1); }},
        {"output left unfinished by a direct call",
         [](srb::Processor& p, const Loaded& l) {
             p.pushShape(l.shape());
             p.pushFrame(l.method("Default$Emits", "()V"));
             p.addSRLError(L"stray");
             p.out().record.print = L"stray";
             p.out().successors.push_back(std::make_unique<core::Shape>(*l.shape()));
             p.out().intraOcclusionQuery = true;
             p.out().occluders[nullptr].push_back(std::make_unique<core::Shape>(*l.shape()));
             p.countSubstitutedTexture();
         }},
    };
    for (const char* probe : {"probe", "probeLeaf"}) {
        srb::Processor fresh(l.context, true, true);
        const srb::RunOutput expectedOut = runMethod(fresh, l, probe);
        ASSERT_EQ(expectedOut.error, 0) << narrow(expectedOut.errorMessage);
        const std::wstring expected = describe(fresh, expectedOut);
        for (const Predecessor& predecessor : predecessors) {
            SCOPED_TRACE(std::string(probe) + " after " + predecessor.name);
            srb::Processor reused(l.context, true, true);
            predecessor.run(reused, l);
            const srb::RunOutput out = runMethod(reused, l, probe);
            EXPECT_EQ(describe(reused, out), expected);
            // And once more: a second reuse is no different.
            const srb::RunOutput again = runMethod(reused, l, probe);
            EXPECT_EQ(describe(reused, again), expected);
        }
    }
}

// The processors of a derivation stopped by its depth or width limit, reused for another
// initial shape, derive it as freshly made processors do.
TEST_F(ProcessorReuseTest, ProcessorsOfADerivationStoppedByItsLimitDeriveLikeFreshOnes) {
    struct Limit {
        const char* name;
        const wchar_t* key;
        std::int32_t value;
    };
    for (const Limit& limit :
         {Limit{"depth", L"/srlenv/maxDerivationDepth", 3}, Limit{"width", L"/srlenv/maxDerivationWidth", 2}}) {
        SCOPED_TRACE(limit.name);
        const MapPtr attributes = buildMap([&](gnr::AttributeMapBuilder& b) {
            b.setFloat(L"Default$h", 1);
            b.setInt(limit.key, limit.value);
        });
        const Loaded l = load(rules.rf, attributes.get());
        // The start shape runs "emits": successors Next, Down (which recurses) and Next.
        l.shape()->ruleIndex = rules.rf.entryIndex(*rules.emits);
        util::ThreadedExecutor executor(2);
        gentest::WorkSet work(executor, l.context);
        core::ShapeTree stopped(l.context);
        EXPECT_FALSE(work.generate(stopped));
        stopped.finalize();
        EXPECT_NE(gentest::describe(stopped).find(L"Maximum derivation"), std::wstring::npos);

        for (const char* probe : {"probe", "probeLeaf"}) {
            srb::Processor fresh(l.context, false, false);
            const srb::RunOutput expectedOut = runMethod(fresh, l, probe);
            const std::wstring expected = describe(fresh, expectedOut);
            for (const auto& command : work.commands) {
                const srb::RunOutput out = runMethod(*command->processor, l, probe);
                EXPECT_EQ(describe(*command->processor, out), expected) << probe;
            }
        }
    }
}

} // namespace
