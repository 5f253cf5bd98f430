#include "rulefile/SRLEnums.h"
#include "rulefile/SelectorValue.h"

#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const srb::SRLEnums& enums() {
    return srb::SRLEnums::instance();
}

// A type's value names in number order; fails the test unless the numbers run 0, 1, 2, ...
std::vector<std::string> namesInOrder(std::string_view type) {
    const srb::SRLEnums::ValueMap* entries = enums().values(type);
    if (entries == nullptr) {
        ADD_FAILURE() << "no type " << type;
        return {};
    }
    std::vector<std::string> names(entries->size());
    for (const auto& [name, number] : *entries) {
        if (number < 0 || static_cast<std::size_t>(number) >= names.size() || !names[number].empty()) {
            ADD_FAILURE() << type << ": number " << number << " out of sequence";
            continue;
        }
        names[number] = name;
    }
    return names;
}

} // namespace

TEST(SRLEnums, GetValueNumbersPerType) {
    struct Case {
        std::string_view type;
        std::string_view value;
        std::int32_t number;
    };
    const std::vector<Case> cases = {
        {"AreaSelector", "all", 0},
        {"AreaSelector", "back", 1},
        {"OrientationSelector", "back", 0},
        {"AreaSelector", "world$west", 29},
        {"OrientationSelector", "world$west", 27},
        {"AxisWorld", "world$up$flatTop", 7},
        {"Comp", "street$side", 47},
        {"Comp", "all", 12},
        {"Setback", "all", 5},
        {"Setback", "uv$vMax", 38},
        {"AlignAxesSelector", "x", 0},
        {"AxesSelector", "xy", 1},
        {"Scale", "RATIO", 3},
        {"GeoCoordSelector", "lat", 2},
        // The same name has independent numbers in each type.
        {"AreaSelector", "world$up", 28},
        {"AxisWorld", "world$up", 6},
        {"Comp", "world$up", 34},
        {"Direction", "world$up", 1},
        {"OrientationSelector", "world$up", 26},
        {"Setback", "world$up", 20},
        {"AreaSelector", "front", 3},
        {"Comp", "front", 1},
        {"OrientationSelector", "front", 2},
        {"ScatterMean", "front", 3},
        {"Setback", "front", 1},
        // Single-value types.
        {"Auto", "auto", 0},
        {"DistributionType1", "gaussian", 0},
        {"RoofTypeGable", "gable", 0},
        // Unknown values of known types: -1, compared exactly.
        {"AreaSelector", "Front", -1},
        {"AreaSelector", "", -1},
        {"AreaSelector", " front", -1},
        {"AreaSelector", "object.front", -1},
        {"Comp", "object.front", -1},
        {"Scale", "abs", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enums().getValue(c.type, c.value), c.number) << c.type << " " << c.value;
}

TEST(SRLEnums, DottedNamesAreNeverStored) {
    for (const auto& [type, entries] : enums().types()) {
        for (const auto& [name, number] : entries) {
            EXPECT_EQ(name.find('.'), std::string::npos) << type << " " << name;
            const auto dollar = name.find('$');
            if (dollar != std::string::npos) {
                std::string dotted = name;
                dotted[dollar] = '.';
                EXPECT_EQ(enums().getValue(type, dotted), -1) << type << " " << dotted;
            }
        }
    }
}

TEST(SRLEnums, UnknownTypeRaisesWithTheNameGiven) {
    for (const std::string type :
         {"com/velk/gc/AreaSelector", "Lcom/velk/gc/AreaSelector;", "areaSelector", "", "AreaSelector "}) {
        try {
            enums().getValue(type, "front");
            ADD_FAILURE() << "no error for type '" << type << "'";
        } catch (const util::RuntimeErrorST& error) {
            EXPECT_EQ(std::string(error.what()), "No enum '" + type + "' found in map!");
        }
    }
}

TEST(SRLEnums, CountsAndNumbering) {
    EXPECT_EQ(enums().types().size(), 58u);
    EXPECT_EQ(enums().valueCount(), 341u);
    std::int32_t highest = -1;
    for (const auto& [type, entries] : enums().types()) {
        EXPECT_FALSE(entries.empty()) << type;
        EXPECT_EQ(namesInOrder(type).size(), entries.size());
        for (const auto& [name, number] : entries)
            highest = std::max(highest, number);
    }
    EXPECT_EQ(highest, 47);
}

TEST(SRLEnums, ListsThatShareNamesKeepTheirRelations) {
    // OrientationSelector is AreaSelector without "all" and "surface".
    std::vector<std::string> area = namesInOrder("AreaSelector");
    std::erase(area, "all");
    std::erase(area, "surface");
    EXPECT_EQ(area.size(), 28u);
    EXPECT_EQ(namesInOrder("OrientationSelector"), area);

    EXPECT_EQ(namesInOrder("AxesSelector"), namesInOrder("AxisSelectorSize"));
    EXPECT_EQ(namesInOrder("CoordSelector"), namesInOrder("SplitAxis"));
    EXPECT_EQ(namesInOrder("InnerRectangle"), namesInOrder("ShapeLUO"));

    const auto expectPrefix = [](std::string_view shorter, std::string_view longer, std::size_t size) {
        const std::vector<std::string> head = namesInOrder(shorter);
        const std::vector<std::string> full = namesInOrder(longer);
        ASSERT_EQ(head.size(), size) << shorter;
        ASSERT_GT(full.size(), head.size()) << longer;
        EXPECT_TRUE(std::equal(head.begin(), head.end(), full.begin())) << shorter << " / " << longer;
    };
    expectPrefix("AttributeSelectorXY", "AttributeSelector", 2);
    expectPrefix("DistributionType1", "DistributionType", 1);
    expectPrefix("RoofTypeGable", "RoofType", 1);

    const std::vector<std::string> common = {"idx", "front", "back", "left", "right"};
    const std::vector<std::string> comp = namesInOrder("Comp");
    const std::vector<std::string> setback = namesInOrder("Setback");
    EXPECT_TRUE(std::equal(common.begin(), common.end(), comp.begin()));
    EXPECT_TRUE(std::equal(common.begin(), common.end(), setback.begin()));
    EXPECT_NE(comp[5], setback[5]);
}

TEST(SRLEnums, ANumberIsNamedByVisitingItsType) {
    const auto nameOf = [](std::string_view type, std::int32_t number) {
        std::string found;
        for (const auto& [name, value] : *enums().values(type)) {
            if (value == number)
                found = name;
        }
        return found;
    };
    EXPECT_EQ(nameOf("Comp", 0), "idx");
    EXPECT_EQ(nameOf("Comp", 19), "object$front");
    EXPECT_EQ(nameOf("Comp", 47), "street$side");
    EXPECT_EQ(nameOf("Comp", 48), "");
    EXPECT_EQ(enums().values("com/velk/gc/Comp"), nullptr);
}

TEST(SRLEnums, AddValueCreatesTypesAndSetsNumbers) {
    srb::SRLEnums table;
    EXPECT_TRUE(table.types().empty());
    EXPECT_THROW(table.getValue("Mode", "abs"), util::RuntimeErrorST);
    table.addValue("Mode", "abs", 0);
    table.addValue("Mode", "rel", 1);
    EXPECT_EQ(table.getValue("Mode", "abs"), 0);
    EXPECT_EQ(table.getValue("Mode", "rel"), 1);
    EXPECT_EQ(table.getValue("Mode", "ABS"), -1);
    table.addValue("Mode", "abs", 5);
    EXPECT_EQ(table.getValue("Mode", "abs"), 5);
    EXPECT_EQ(table.types().size(), 1u);
    EXPECT_EQ(table.valueCount(), 2u);
    // The process-wide table is a different object and unaffected.
    EXPECT_EQ(enums().getValue("Mode", "abs"), 0);
}

TEST(SelectorValue, KeepsValueAndNameAndIsSharedByCopies) {
    const srb::SelectorValue::Ref front = srb::SelectorValue::make(3, L"AreaSelector.front");
    EXPECT_EQ(front->value(), 3);
    EXPECT_EQ(front->name(), L"AreaSelector.front");

    const srb::SelectorValue::Ref copy = front;
    EXPECT_EQ(copy.get(), front.get());
    EXPECT_EQ(front.use_count(), 2);

    const srb::SelectorValue::Ref missing = srb::SelectorValue::make(-1, L"AreaSelector.Front");
    EXPECT_EQ(missing->value(), -1);
    EXPECT_EQ(missing->name(), L"AreaSelector.Front");
}
