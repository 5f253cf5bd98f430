#include "GenerateTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "interpreter/BuiltinSignature.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace interptest;
using srbasm::VT;

TEST(ReportBuiltinsTest, AppendsInOrderKeepingTheHandles) {
    for (const srb::BuiltinId id : {294, 295, 296})
        EXPECT_TRUE(srb::hasBuiltinHandler(id)) << id;
    static_assert(srb::builtinId("report", "(S,Z)V") == 294);
    static_assert(srb::builtinId("report", "(S,S)V") == 295);
    static_assert(srb::builtinId("report", "(S,D)V") == 296);

    srbasm::RuleFile rf;
    auto& lot = rf.startRule("Lot");
    {
        auto& c = lot.code();
        c.pushString(u"area").pushFloat(12.5).builtin("report", "(S,D)V");
        c.pushString(u"flag").pushBool(true).builtin("report", "(S,Z)V");
        c.pushString(u"area").pushFloat(0).pushFloat(0).div().builtin("report", "(S,D)V"); // NaN, unchecked
        c.pushString(u"name").pushString(u"value").builtin("report", "(S,S)V");
        c.pushString(u"flag").pushBool(false).builtin("report", "(S,Z)V");
        c.pushString(u"name").pushString(u"value").builtin("report", "(S,S)V");
        c.ret();
    }
    // The float check would abort on NaN; report does not check.
    const MapPtr map = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/floatCheck", 1); });
    const Loaded l = load(rf, map.get());
    srb::Processor p(l.context, false, false);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << std::string(out.errorMessage.begin(), out.errorMessage.end());
    EXPECT_TRUE(out.record.srlErrors.empty());

    ASSERT_EQ(out.record.floatReports.size(), 2u);
    EXPECT_EQ(*out.record.floatReports[0].first, L"area");
    EXPECT_EQ(out.record.floatReports[0].second, 12.5);
    EXPECT_TRUE(std::isnan(out.record.floatReports[1].second));
    // One constant, one shared key object.
    EXPECT_EQ(out.record.floatReports[0].first.get(), out.record.floatReports[1].first.get());
    ASSERT_EQ(out.record.boolReports.size(), 2u);
    EXPECT_EQ(*out.record.boolReports[0].first, L"flag");
    EXPECT_TRUE(out.record.boolReports[0].second);
    EXPECT_FALSE(out.record.boolReports[1].second);
    ASSERT_EQ(out.record.stringReports.size(), 2u);
    EXPECT_EQ(*out.record.stringReports[1].second, L"value");
    EXPECT_EQ(out.record.stringReports[0].second.get(), out.record.stringReports[1].second.get());
    EXPECT_EQ(out.record.stringReports[0].first.get(), out.record.stringReports[1].first.get());

    // The next run starts with empty lists.
    EXPECT_EQ(p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1).record.floatReports.size(), 2u);
}
