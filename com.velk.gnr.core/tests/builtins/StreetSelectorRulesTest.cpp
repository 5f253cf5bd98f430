// Street selectors of running rules: the classification made once per rule prefix by the rule's
// street width function, its fallbacks, and many processors asking at once.
#include "BuiltinTestSupport.h"

#include "derivation/DerivationContext.h"
#include "operations/component/StreetSelectors.h"

#include "gnrtest/BuiltinHandlerSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using srbasm::Code;
using srbasm::VT;
namespace ops = core::ops;

std::atomic<int> gWidthCalls{0};
std::atomic<int> gStreetHits{0};
std::atomic<int> gNestedHits{0};
bool gNested = false;
bool gThrow = false;

// The street width function's built-in: edge 1 is a street.
double countedWidth(srb::Processor& p, double k) {
    ++gWidthCalls;
    if (gThrow)
        throw std::runtime_error("width failed");
    if (gNested) {
        for (const util::Vector3f d : {util::Vector3f{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}})
            gNestedHits += ops::testStreetSelector(p, 41, d) ? 1 : 0;
    }
    return k == 1.0 ? 5.0 : 0.0;
}

// The rule's query: streetSide on the four horizontal axis directions, one of which faces the
// street edge (the fallback says no to all).
double streetQuery(srb::Processor& p, double) {
    for (const util::Vector3f d : {util::Vector3f{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}) {
        if (ops::testStreetSelector(p, 41, d))
            ++gStreetHits;
    }
    return 0.0;
}

struct StreetRules {
    srbasm::RuleFile rf;
    interptest::Loaded loaded;

    explicit StreetRules(bool withFunction, bool isPublic = true) {
        rf.startRule("Lot").code().pushFloat(0).builtin("cos", "(D)D").pop().ret();
        if (withFunction) {
            auto& width = rf.function("streetWidth", {{"i", {VT::Float}}}, {VT::Float});
            width.code().load(width.param(0)).builtin("sin", "(D)D").ret();
            if (!isPublic)
                width.flags(0x0008);
        }
        loaded = interptest::load(rf);
        gWidthCalls = 0;
        gStreetHits = 0;
        gNestedHits = 0;
        gNested = false;
        gThrow = false;
    }
    // Runs Lot on a processor of its own; the error code.
    std::int32_t run(std::wstring* errorText = nullptr) {
        srb::Processor p(loaded.context, false, false);
        const srb::RunOutput out = p.run(loaded.shape(), loaded.method("Default$Lot", "()V"), nullptr, 1);
        if (errorText != nullptr)
            *errorText = interptest::errorText(out);
        return out.error;
    }
};

struct StreetSelectorRulesTest : ::testing::Test {
    gnrtest::ScopedBuiltinHandler<srb::builtinId("sin", "(D)D")> width{&countedWidth};
    gnrtest::ScopedBuiltinHandler<srb::builtinId("cos", "(D)D")> query{&streetQuery};
};

TEST_F(StreetSelectorRulesTest, PublicFunctionClassifiesOncePerPrefix) {
    StreetRules rules(true);
    ASSERT_EQ(rules.run(), 0);
    EXPECT_EQ(gStreetHits, 1);
    EXPECT_EQ(gWidthCalls, 4);
    ASSERT_EQ(rules.run(), 0);
    EXPECT_EQ(gStreetHits, 2);
    EXPECT_EQ(gWidthCalls, 4);
    ASSERT_EQ(rules.loaded.context->selectors.size(), 1u);
    EXPECT_NE(rules.loaded.context->selectors.at(L"Default"), nullptr);
}

TEST_F(StreetSelectorRulesTest, NonPublicFunctionWithoutWidthsGivesTheFallback) {
    StreetRules rules(true, false);
    ASSERT_EQ(rules.run(), 0);
    EXPECT_EQ(gStreetHits, 0);
    EXPECT_EQ(gWidthCalls, 0);
    ASSERT_EQ(rules.loaded.context->selectors.count(L"Default"), 1u);
    EXPECT_EQ(rules.loaded.context->selectors.at(L"Default"), nullptr);
}

TEST_F(StreetSelectorRulesTest, MissingFunctionEndsTheRun) {
    StreetRules rules(false);
    std::wstring text;
    EXPECT_NE(rules.run(&text), 0);
    EXPECT_NE(text.find(L"No method 'Default$streetWidth' found in srb!"), std::wstring::npos)
        << builtintest::narrow(text);
}

// A street selector reached from inside the street width function gets the fallback instead of
// waiting for itself; the outer classification is stored.
TEST_F(StreetSelectorRulesTest, NestedRequestDuringTheBuildGetsTheFallback) {
    StreetRules rules(true);
    gNested = true;
    ASSERT_EQ(rules.run(), 0);
    EXPECT_EQ(gNestedHits, 0);
    EXPECT_EQ(gStreetHits, 1);
    EXPECT_EQ(gWidthCalls, 4);
    EXPECT_NE(rules.loaded.context->selectors.at(L"Default"), nullptr);
}

TEST_F(StreetSelectorRulesTest, ThrowingFunctionReleasesTheLockAndStoresNothing) {
    StreetRules rules(true);
    gThrow = true;
    EXPECT_NE(rules.run(), 0);
    EXPECT_TRUE(rules.loaded.context->selectors.empty());
    gThrow = false;
    gWidthCalls = 0;
    ASSERT_EQ(rules.run(), 0);
    EXPECT_EQ(gStreetHits, 1);
    EXPECT_EQ(gWidthCalls, 4);
}

TEST_F(StreetSelectorRulesTest, ConcurrencyEightProcessorsShareOneClassification) {
    StreetRules rules(true);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (rules.run() != 0)
                ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(gStreetHits, 8);
    EXPECT_EQ(gWidthCalls, 4);
}

} // namespace
