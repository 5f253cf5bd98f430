// The reporting strategies over shape trees that assembled rules derive. The tree: the root R
// (id 1) reports (a, 1) and starts A (2), which reports (b, 2) and starts L1 (3) and L2 (4); L1
// reports (c, 3), L2 nothing. A run without successors leaves a leaf below its shape, so the
// leaves are those below L1 (5) and L2 (6).
#include "GenerateContextSupport.h"

#include "../encodeprep/ReportsTestSupport.h"

#include "gnrx/ReportingStrategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace reportstest;

// Ids grow level by level: L2 has its id before the leaf below L1 gets one, so the two leaves come
// last.
constexpr std::uint32_t R = 1, A = 2, L1 = 3, L2 = 4, BELOW_L1 = 5, BELOW_L2 = 6;

// Returns the code it was given, so that further reports, successors and the final ret can be
// chained onto it.
srbasm::Code& reportFloat(srbasm::Code& c, const char16_t* key, double value) {
    return c.pushString(key).pushFloat(value).builtin("report", "(S,D)V");
}

// The tree above; with sharedKey, A reports (k, 20) and L1 (k, 10) after their own report, both
// keys the one string constant k.
struct TreeRules {
    // The rules are created first and their code is filled in afterwards, since Lot and A refer to
    // rules that follow them in the tree.
    explicit TreeRules(bool sharedKey = false) {
        auto& a = rf.rule("A");
        auto& l1 = rf.rule("L1");
        auto& l2 = rf.rule("L2");
        auto& lot = rf.startRule("Lot");
        reportFloat(lot.code(), u"a", 1).successor(a).ret();
        // The code of A and L1 is left open here, so that the optional report of k can still go in
        // after the shape's own report and before the successors or ret.
        auto& ca = reportFloat(a.code(), u"b", 2);
        auto& cl1 = reportFloat(l1.code(), u"c", 3);
        if (sharedKey) {
            reportFloat(ca, u"k", 20);
            reportFloat(cl1, u"k", 10);
        }
        ca.successor(l1).successor(l2).ret();
        cl1.ret();
        l2.code().ret();
    }
    srbasm::RuleFile rf;
};

class ReportingStrategies : public testing::Test {
protected:
    // Makes one initial shape, index 0, and a context over it. A test that needs a second tree
    // calls this again, which replaces both.
    void derive(srbasm::RuleFile& rules) {
        shapes = std::make_unique<gentest::InitialShapes>(rules, 1);
        context = gentest::makeContext(*shapes, {}, shapes->cache.get());
    }
    // Declared before the context, and so destroyed after it: the context is made from these
    // shapes and uses their cache.
    std::unique_ptr<gentest::InitialShapes> shapes;
    std::unique_ptr<core::GenerateContextImpl> context;
};

// A null pointer and empty reports both come out as an empty list here, so tests that care about
// null compare the pointer itself.
Floats floatsOf(const std::shared_ptr<gnrx::Reports>& reports) {
    return reports ? texts(*reports).floats : Floats{};
}

TEST_F(ReportingStrategies, LeafGroupsHoldTheChainFromLeafToRoot) {
    TreeRules rules;
    derive(rules.rf);
    const auto leaves =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    // The group starts at the leaf and climbs through its parents: L1 gives c, A gives b and the
    // root gives a.
    EXPECT_EQ(floatsOf(leaves->getReports(BELOW_L1)), (Floats{{L"c", 3}, {L"b", 2}, {L"a", 1}}));
    // L2 reports nothing and leaves no gap; the chain simply begins with the report of A.
    EXPECT_EQ(floatsOf(leaves->getReports(BELOW_L2)), (Floats{{L"b", 2}, {L"a", 1}}));
    // 0 and 7 lie just outside the tree's ids, and the rest are inner shapes. Neither kind has a
    // group, and asking for one gives null, not an exception.
    for (const std::uint32_t id : {0u, R, A, L1, L2, 7u})
        EXPECT_EQ(leaves->getReports(id), nullptr) << id;
    // One empty pointer for every strategy.
    const auto single =
        gnrx::SingleShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    // The addresses are compared, not the values: getReports returns a reference, and a missing
    // group refers to the same empty pointer in strategies of different classes.
    EXPECT_EQ(&leaves->getReports(R), &single->getReports(L2));
}

TEST_F(ReportingStrategies, WriteFirstKeepsTheValueNearestTheLeaf) {
    TreeRules rules(true);
    derive(rules.rf);
    const auto leaves =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::WriteFirstReportsAccumulator::create());
    // The chain meets k twice, first as 10 in L1 and then as 20 in A. The first one met stays, so
    // 10 is kept and 20 is dropped.
    EXPECT_EQ(floatsOf(leaves->getReports(BELOW_L1)), (Floats{{L"c", 3}, {L"k", 10}, {L"b", 2}, {L"a", 1}}));
    // L1 is not on this leaf's way to the root, so the 20 of A is the first k met.
    EXPECT_EQ(floatsOf(leaves->getReports(BELOW_L2)), (Floats{{L"b", 2}, {L"k", 20}, {L"a", 1}}));
    const auto appended =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    // The same chain without the write-first rule shows both values of k, in the order they are
    // met.
    EXPECT_EQ(floatsOf(appended->getReports(BELOW_L1)),
              (Floats{{L"c", 3}, {L"k", 10}, {L"b", 2}, {L"k", 20}, {L"a", 1}}));
}

TEST_F(ReportingStrategies, SingleShapeGroupsHoldEachShapesOwnReports) {
    TreeRules rules;
    derive(rules.rf);
    const auto single =
        gnrx::SingleShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    EXPECT_EQ(floatsOf(single->getReports(R)), (Floats{{L"a", 1}}));
    EXPECT_EQ(floatsOf(single->getReports(A)), (Floats{{L"b", 2}}));
    EXPECT_EQ(floatsOf(single->getReports(L1)), (Floats{{L"c", 3}}));
    // L2 was derived but reported nothing, and the leaves do not take over the reports of the
    // shapes above them; each of these ids therefore has no group.
    for (const std::uint32_t id : {0u, L2, BELOW_L1, BELOW_L2})
        EXPECT_EQ(single->getReports(id), nullptr) << id;
}

TEST_F(ReportingStrategies, AllShapesGiveTheStatisticsOfEveryReport) {
    TreeRules rules(true);
    derive(rules.rf);
    const auto all =
        gnrx::AllShapesReportingStrategy::create(*context, 0, gnrx::SummarizingReportsAccumulator::create());
    // k is the one key with two values: n = 2, sum 20 + 10 = 30, average 30 / 2 = 15, minimum 10,
    // maximum 20. The counts of all keys come first, then sum and average key by key, then the
    // extremes key by key.
    EXPECT_EQ(floatsOf(all->getReports()),
              (Floats{{L"a_n", 1},    {L"b_n", 1},    {L"c_n", 1},   {L"k_n", 2},    {L"a_sum", 1},
                      {L"a_avg", 1},  {L"b_sum", 2},  {L"b_avg", 2}, {L"c_sum", 3},  {L"c_avg", 3},
                      {L"k_sum", 30}, {L"k_avg", 15}, {L"a_min", 1}, {L"a_max", 1},  {L"b_min", 2},
                      {L"b_max", 2},  {L"c_min", 3},  {L"c_max", 3}, {L"k_min", 10}, {L"k_max", 20}}));
    const auto sum = gnrx::AllShapesReportingStrategy::create(*context, 0, gnrx::SumReportsAccumulator::create());
    // Plain summing keeps the keys as they are, without suffixes, and leaves one entry for each.
    EXPECT_EQ(floatsOf(sum->getReports()), (Floats{{L"a", 1}, {L"b", 2}, {L"c", 3}, {L"k", 30}}));
}

// A start rule that reports and starts nothing: the root and the leaf below it.
TEST_F(ReportingStrategies, ARootAloneAndATreeWithoutReports) {
    srbasm::RuleFile alone;
    reportFloat(alone.startRule("Lot").code(), u"a", 1).ret();
    derive(alone);
    const auto leaves =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    // Id 2 is the leaf below the root. Its group holds what the root reported, while the root
    // itself, not being a leaf, has none.
    EXPECT_EQ(floatsOf(leaves->getReports(2)), (Floats{{L"a", 1}}));
    EXPECT_EQ(leaves->getReports(1), nullptr);
    const auto single =
        gnrx::SingleShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    EXPECT_EQ(floatsOf(single->getReports(1)), (Floats{{L"a", 1}}));
    EXPECT_EQ(single->getReports(2), nullptr);

    srbasm::RuleFile silent;
    auto& a = silent.rule("A");
    a.code().ret();
    // Two starts of the same rule give the root 1, the shapes 2 and 3 and their leaves 4 and 5.
    silent.startRule("Lot").code().successor(a).successor(a).ret();
    derive(silent);
    const auto noLeaves =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::WriteFirstReportsAccumulator::create());
    const auto noSingles =
        gnrx::SingleShapeReportingStrategy::create(*context, 0, gnrx::SumReportsAccumulator::create());
    // The range reaches one id past either end of the tree, so that ids in use and ids out of
    // range both show null.
    for (std::uint32_t id = 0; id <= 6; ++id) {
        EXPECT_EQ(noLeaves->getReports(id), nullptr) << id;
        EXPECT_EQ(noSingles->getReports(id), nullptr) << id;
    }
    // Without reports the summary is null, not a list of zero counts; a caller has to check the
    // pointer before reading from it.
    EXPECT_EQ(gnrx::AllShapesReportingStrategy::create(*context, 0, gnrx::SummarizingReportsAccumulator::create())
                  ->getReports(),
              nullptr);
}

TEST_F(ReportingStrategies, RefusedQuestionsThrowAndTheStrategyStillAnswers) {
    TreeRules rules;
    derive(rules.rf);
    const auto leaves =
        gnrx::LeafShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    const auto all = gnrx::AllShapesReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    const auto single =
        gnrx::SingleShapeReportingStrategy::create(*context, 0, gnrx::AppendingReportsAccumulator::create());
    // Expects a std::domain_error with exactly this message. Another exception type is not caught
    // here and fails the test by leaving its body.
    const auto refused = [](const std::function<void()>& ask, const std::string& message) {
        try {
            ask();
            ADD_FAILURE() << "no exception for: " << message;
        } catch (const std::domain_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    // A strategy answers either for single shapes or for the whole tree, and the other form of the
    // question throws. The names inside the messages differ from those of the strategy classes and
    // have to match as written.
    refused([&] { leaves->getReports(); }, "LeafShapeReportsCollector does not support domain-less reports");
    refused([&] { all->getReports(R); }, "InitialShapeReportsCollector does not support individual shapes");
    refused([&] { single->getReports(); }, "SingleShapeReportsCollector does not support whole shape tree");
    // The same objects are asked again after their refusals, to show that the exception left the
    // collected groups intact.
    EXPECT_EQ(floatsOf(leaves->getReports(BELOW_L2)), (Floats{{L"b", 2}, {L"a", 1}}));
    EXPECT_EQ(floatsOf(all->getReports()), (Floats{{L"a", 1}, {L"b", 2}, {L"c", 3}}));
    EXPECT_EQ(floatsOf(single->getReports(A)), (Floats{{L"b", 2}}));
}

// An accumulator of an encoder's own, which fails when asked to finish.
class RefusingAccumulator : public gnrx::AppendingReportsAccumulator {
public:
    // Counts the calls and stores the reports, so that the test can see how far creation got
    // before finish threw.
    void add(gnrx::ReportsMap& collection, std::uint32_t key, const std::shared_ptr<gnrx::Reports>& reports) override {
        ++adds;
        collection[key] = reports;
    }
    void finish(gnrx::ReportsMap&) override { throw std::runtime_error("refused"); }
    int adds = 0;
};

TEST_F(ReportingStrategies, FailuresOfCreationPropagate) {
    TreeRules rules;
    derive(rules.rf);
    // The test keeps its own shared pointer, because create throws and returns no strategy through
    // which the accumulator could be reached.
    const auto own = std::make_shared<RefusingAccumulator>();
    EXPECT_THROW(gnrx::SingleShapeReportingStrategy::create(*context, 0, own), std::runtime_error);
    // Three adds, for R, A and L1. L2 and the two leaves have no reports and never reach the
    // accumulator, and finish is called only after the adds are done.
    EXPECT_EQ(own->adds, 3);
    EXPECT_THROW(gnrx::LeafShapeReportingStrategy::create(*context, 1, gnrx::AppendingReportsAccumulator::create()),
                 std::out_of_range); // one initial shape only
    EXPECT_THROW(gnrx::AllShapesReportingStrategy::create(*context, 0, nullptr), std::invalid_argument);
}

} // namespace
