// The report summary of web scene objects: groups by the text before the first ".", shares in
// percent with two decimals, non-numbers counted apart.

#include "webscene/ReportStatistics.h"
#include "common/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    ReportValues reports;
    std::string text;
};

TEST(WebSceneReports, SummaryOfEachCaseByteForByte) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"a group over two keys",
         {{{"area.floor", {10.0, 30.0}}, {"area.roof", {20.0}}}, {}, {}},
         R"({"area":[3,100.0,60.0,100.0,20.0,10.0,30.0,0],)"
         R"("area.floor":[2,66.6700000000000018,40.0,66.6700000000000018,20.0,10.0,30.0,0],)"
         R"("area.roof":[1,33.3299999999999983,20.0,33.3299999999999983,20.0,20.0,20.0,0]})"},
        {"strings are not numbers; a group sum of 0 gives a share of 100",
         {{}, {{"n.x", {"a", "b", "c"}}}, {}},
         R"({"n":[3,100.0,0.0,100.0,0.0,0.0,0.0,3],"n.x":[3,100.0,0.0,100.0,0.0,0.0,0.0,3]})"},
        {"a leading full stop makes the empty group",
         {{{".x", {5.0}}}, {}, {}},
         R"({"":[1,100.0,5.0,100.0,5.0,5.0,5.0,0],".x":[1,100.0,5.0,100.0,5.0,5.0,5.0,0]})"},
        {"bools and NaN count, but not as numbers",
         {{{"f", {nan, 1.0}}}, {}, {{"b", {true, false}}}},
         R"({"b":[2,100.0,0.0,100.0,0.0,0.0,0.0,2],"f":[2,100.0,1.0,100.0,1.0,1.0,1.0,1]})"},
        {"a group that is a report key too holds both",
         {{{"area", {5.0}}, {"area.x", {5.0}}}, {}, {}},
         R"({"area":[2,100.0,10.0,100.0,5.0,5.0,5.0,0],"area.x":[1,50.0,5.0,50.0,5.0,5.0,5.0,0]})"},
        {"no reports", {}, "{}"},
    };
    for (const Case& c : cases) {
        JsonWriter writer;
        writer.StartObject();
        writeWebSceneReports(writer, c.reports);
        writer.EndObject();
        EXPECT_EQ(std::string(writer.getString()), R"({"reports":)" + c.text + "}") << c.name;
    }
}

TEST(WebSceneReports, InfinitiesCountAsNonNumbersAndLeaveMinAndMax) {
    ReportStatistics s;
    for (const double v :
         {std::numeric_limits<double>::infinity(), -2.0, 7.0, -std::numeric_limits<double>::infinity()})
        s.add(v);
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(s.numericCount, 2u);
    EXPECT_EQ(s.sum, 5.0);
    EXPECT_EQ(s.min, -2.0);
    EXPECT_EQ(s.max, 7.0);
}

} // namespace
