#include "rulefile/Selector.h"
#include "rulefile/SRLEnums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace sel = srb::sel;

// The numbers the compiler computes are those the runtime look-up finds.
TEST(Selector, CompileTimeNumbersAreTheRuntimeTablesNumbers) {
    struct Case {
        std::string_view type;
        std::string_view value;
        std::int32_t number;
    };
    constexpr Case cases[] = {
        {"AdjustSelector", "adjust", sel::value("AdjustSelector", "adjust")},
        {"AreaSelector", "world$west", sel::value("AreaSelector", "world$west")},
        {"AxisWorld", "world$up", sel::value("AxisWorld", "world$up")},
        {"AxisWorld", "world$up$flatTop", sel::value("AxisWorld", "world$up$flatTop")},
        {"Comp", "street$side", sel::value("Comp", "street$side")},
        {"Setback", "uv$vMax", sel::value("Setback", "uv$vMax")},
        {"UpAxisSelector", "zUp", sel::value("UpAxisSelector", "zUp")},
        {"UvNormalizeType", "separatePerFace", sel::value("UvNormalizeType", "separatePerFace")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(srb::SRLEnums::instance().getValue(c.type, c.value), c.number) << c.type << " " << c.value;
}

TEST(Selector, ComparesWithTheValuesOfItsType) {
    const sel::Selector<"Comp"> front(srb::SRLEnums::instance().getValue("Comp", "front"));
    EXPECT_EQ(front, sel::Selector<"Comp">::of("front"));
    EXPECT_EQ(front, sel::value("Comp", "front"));
    EXPECT_NE(front, sel::Selector<"Comp">::of("back"));
    EXPECT_EQ(front.value(), 1);
    EXPECT_EQ(sel::Selector<"Comp">::typeName, "Comp");
}
