// scatter and envelope through the real dispatch: assembled rules scatter on the 10 x 10 lot
// and the children's sequences report where they stand; envelope's checks reach the rule.

#include "BuiltinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace builtintest;
using srbasm::Code;
using srbasm::Method;
using srbasm::VT;

// What a run leaves behind, copied out of the processor's record: the error texts, and for each
// report name the values reported under it, one for each time the sequence ran.
struct LotRun {
    std::vector<std::wstring> messages;
    std::map<std::wstring, std::vector<double>> reports;
};

// Runs the start rule Lot; `lot` writes its code given the entry index of a sequence that
// reports the scope translation of the shape it runs on.
LotRun runLot(const std::function<void(Code&, std::int32_t)>& lot) {
    srbasm::RuleFile rf;
    Method& start = rf.startRule("Lot");
    Method& seq = rf.opSeq(start);
    // Each round pushes the report name, then the value, then calls report, which takes them in
    // that order. For "x" that is "tx", the result of scope$tx and the call, so the value ends up
    // in reports under L"tx".
    for (const char* axis : {"x", "y", "z"}) {
        const std::string name = std::string("scope$t") + axis;
        seq.code()
            .pushString(std::u16string(u"t") + static_cast<char16_t>(axis[0]))
            .builtin(name, "()D")
            .builtin("report", "(S,D)V");
    }
    seq.code().ret();
    // The street sides of the lot: no edge is on a street.
    rf.function("streetWidth", {{"i", {VT::Float}}}, {VT::Float}).code().pushFloat(0).ret();
    // The callback writes only the body of Lot. The closing ret is added after it, so a callback
    // must not end the code itself.
    lot(start.code(), rf.entryIndex(seq));
    start.code().ret();
    const interptest::Loaded l = interptest::load(rf);
    srb::Processor p(l.context, false, false);
    // Each run gets a new processor and the same run arguments, so two runs of equal rules can be
    // compared value by value.
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    LotRun r;
    for (const auto& e : out.record.srlErrors)
        r.messages.push_back(e->message);
    // The keys are pointers to the names, so they are dereferenced to group the values by text.
    for (const auto& [key, value] : out.record.floatReports)
        r.reports[*key].push_back(value);
    return r;
}

} // namespace

TEST(ZoningBuiltins, ShortGaussianScatterIsTheLongOneAroundTheCentre) {
    // Arguments are pushed in signature order: domain, number of points, distribution, and last
    // the entry index of the sequence to run at each point.
    const auto shortForm = runLot([](Code& c, std::int32_t seq) {
        c.selector("Domain", "scope").pushFloat(6).selector("DistributionType", "gaussian").pushInt(seq);
        c.builtin("scatter", "(Domain,D,DistributionType,I)V");
    });
    // Only the deviation varies between calls; mean and scale stay at center and REL. This
    // overload takes its distribution from DistributionType1, not DistributionType.
    const auto longForm = [](double deviation) {
        return runLot([deviation](Code& c, std::int32_t seq) {
            c.selector("Domain", "scope").pushFloat(6).selector("DistributionType1", "gaussian");
            c.selector("ScatterMean", "center").selector("Scale", "REL").pushFloat(deviation).pushInt(seq);
            c.builtin("scatter", "(Domain,D,DistributionType1,ScatterMean,Scale,D,I)V");
        });
    };
    // Six points run the sequence six times, and each run reports one tx.
    ASSERT_EQ(shortForm.reports.at(L"tx").size(), 6u);
    EXPECT_TRUE(shortForm.messages.empty());
    // The short form stands for center, REL and 0.16. Comparing whole maps demands the same points
    // on all three axes, which works only because both runs draw the same random numbers.
    EXPECT_EQ(shortForm.reports, longForm(0.16).reports);
    // The counter-check: another deviation has to move the points, otherwise the equality above
    // would prove nothing.
    EXPECT_NE(shortForm.reports, longForm(0.3).reports);
}

TEST(ZoningBuiltins, UniformScatterAndItsWarningsReachTheRule) {
    const auto uniform = runLot([](Code& c, std::int32_t seq) {
        // The number of points is a float and is rounded: 3.5 gives 4 points, while 0.4 in the
        // second call gives 0.
        c.selector("Domain", "surface").pushFloat(3.5).selector("DistributionType", "uniform").pushInt(seq);
        c.builtin("scatter", "(Domain,D,DistributionType,I)V");
        c.selector("Domain", "scope").pushFloat(0.4).selector("DistributionType", "uniform").pushInt(seq);
        c.builtin("scatter", "(Domain,D,DistributionType,I)V");
    });
    // All four values come from the first scatter; the second one stops before it places a point.
    ASSERT_EQ(uniform.reports.at(L"ty").size(), 4u);
    for (double y : uniform.reports.at(L"ty"))
        EXPECT_EQ(y, 0.0); // on the lot
    // The second scatter gives up with a warning, and the first adds no message of its own.
    ASSERT_EQ(uniform.messages.size(), 1u);
    EXPECT_NE(uniform.messages[0].find(L"Processor::scatter(): number of points is zero, aborting execution."),
              std::wstring::npos);
}

TEST(ZoningBuiltins, EnvelopeChecksItsArgumentsThroughTheDispatch) {
    // The sequence index goes unused, since envelope takes no sequence.
    const auto run = runLot([](Code& c, std::int32_t) {
        // -5 arrives as the front height and 120 as the front angle. They are replaced by 0 and
        // 90, and the rule carries on to the second call.
        c.pushFloat(20).pushFloat(-5).pushFloat(120).builtin("envelope", "(D,D,D)V");
        // Two heights meet three angles, so the missing third height is taken as 0.
        c.selector("Direction", "normal").pushFloat(20).floatArray({3, 6}).floatArray({45, 60, 70});
        c.builtin("envelope", "(Direction,D,FA,FA)V");
    });
    // Both envelope calls write to one list, so a text is looked for in every message and neither
    // order nor count is fixed.
    const auto has = [&run](const std::wstring& text) {
        for (const std::wstring& m : run.messages)
            if (m.find(text) != std::wstring::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(L"frontBaseHeight is -5.00, heights < 0 not supported! Using 0."));
    EXPECT_TRUE(has(L"frontAngle is 120.00 deg, angles > 90 deg not supported! Using 90 deg."));
    EXPECT_TRUE(has(L"less number of heights (2) than angles (3) provided, filling up with 0."));
    // Corrected arguments are only warnings: the operation itself must still go through.
    EXPECT_FALSE(has(L"Operation failed, keeping original geometry"));
}
