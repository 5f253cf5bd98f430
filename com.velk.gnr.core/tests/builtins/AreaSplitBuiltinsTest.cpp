// splitArea through the real dispatch: assembled rules divide the 10 x 10 lot by area and the
// children's sequences report what they see.

#include "BuiltinTestSupport.h"
#include "SplitBuiltinsSupport.h"

#include "localedits/SRTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace builtintest;
using srbasm::Code;
using srbasm::Method;
using srbasm::VT;

// The lot is 10 deep, so an area of 20 along x takes a width of 20 / 10 = 2. The areas 20, 30 and
// 50 thus give the widths 2, 3 and 5, starting at 0, 2 and 5. They fill the 100 of the lot
// exactly, so noAdjust and the default must agree.
TEST(AreaSplitBuiltinsTest, BothOverloadsDivideTheLotByArea) {
    struct Case {
        const char* name;
        std::function<void(Code&, const Method&)> lot;
    };
    const std::vector<Case> cases = {
        {"splitArea(x) { 20 | 30 | 50 }",
         [](Code& c, const Method& seq) {
             // The signature string picks the overload and has to match the selectors placed
             // before the split tree.
             splitTree(c.selector("SplitAxis", "x"), {20, 30, 50}, seq).builtin("splitArea", "(SplitAxis,SN)V");
         }},
        {"splitArea(x, noAdjust) { 20 | 30 | 50 }",
         [](Code& c, const Method& seq) {
             splitTree(c.selector("SplitAxis", "x").selector("AdjustSelector", "noAdjust"), {20, 30, 50}, seq)
                 .builtin("splitArea", "(SplitAxis,AdjustSelector,SN)V");
         }},
    };
    // Repeated with a tracker because tracking must not change the split; trackerRestored is
    // expected just in those runs.
    for (const bool tracker : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tracker ? ", tracked" : ""));
            const SplitRun r = runLot(c.lot, tracker);
            ASSERT_EQ(r.error, 0) << narrow(r.errorText);
            EXPECT_TRUE(r.messages.empty());
            const std::vector<double> sx{2, 3, 5}, tx{0, 2, 5};
            // Asserted before the loop, which indexes three elements.
            ASSERT_EQ(r.reports.at(L"sx").size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(r.reports.at(L"sx")[i], sx[i], 1e-5);
                EXPECT_NEAR(r.reports.at(L"tx")[i], tx[i], 1e-5);
            }
            EXPECT_EQ(r.reports.at(L"index"), (std::vector<double>{0, 1, 2}));
            EXPECT_EQ(r.reports.at(L"total"), (std::vector<double>{3, 3, 3}));
            EXPECT_EQ(r.trackerRestored, tracker);
        }
    }
}

// The lot lies flat, so y points along its surface normal and cannot divide it. That is a warning
// and not an error: the run ends with error 0, but no child sequence runs and nothing is reported.
TEST(AreaSplitBuiltinsTest, WarningsCarryTheMethodAndTheBuiltin) {
    const SplitRun r = runLot([](Code& c, const Method& seq) {
        splitTree(c.selector("SplitAxis", "y"), {20, 80}, seq).builtin("splitArea", "(SplitAxis,SN)V");
    });
    ASSERT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.messages, (std::vector<std::wstring>{L"[Method: 'Default$Lot'] splitArea(): splitArea operation "
                                                     L"failed: split direction too close to surface normal."}));
    EXPECT_TRUE(r.reports.empty());
}

TEST(AreaSplitBuiltinsTest, BothIdsAreBuilt) {
    // The list of built ids is searched for each overload separately, since one could be present
    // without the other.
    const std::vector<srb::BuiltinId> built = srb::builtBuiltinIds();
    for (const srb::BuiltinId id : {srb::builtinId("splitArea", "(SplitAxis,AdjustSelector,SN)V"),
                                    srb::builtinId("splitArea", "(SplitAxis,SN)V")})
        EXPECT_NE(std::find(built.begin(), built.end(), id), built.end()) << id;
}

} // namespace
