// Typed lookups of the attribute store by index and by name, with the name alternatives.
#include "shapeattributes/AttributeStore.h"

#include "values/GCArray.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using core::AttributeStore;
using SetPtr = AttributeStore::SetPtr;

const util::Version V1_1{1, 1};
const util::Version V1_2{1, 2};

std::optional<double> floatOf(const AttributeStore& store, const SetPtr& set, const std::wstring& name,
                              const util::Version& version) {
    double value = 0.0;
    if (!store.getFloatByName(set, name, version, value))
        return std::nullopt;
    return value;
}

TEST(AttributeStoreLookupTest, NamesAndTheirAlternatives) {
    AttributeStore store;
    SetPtr set = std::make_shared<const AttributeStore::AttrIndexSet>();
    set = store.setFloat(set, L"style$height", 5.0);
    set = store.setFloat(set, L"height", 7.0);
    set = store.setFloat(set, L"width", 2.0);
    set = store.setFloat(set, L"c", 3.0);

    struct Case {
        std::wstring name;
        util::Version version;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {L"style$height", V1_2, 5.0},     // its own value: no alternative is tried
        {L"other$width", V1_2, 2.0},      // the style prefix dropped
        {L"a$b.c", V1_1, 3.0},            // then, before 1.2, the import prefix dropped
        {L"a$b.c", V1_2, std::nullopt},   // not from 1.2 on
        {L"b.c", V1_1, std::nullopt},     // no "$": the first alternative ends the search
        {L"height$", V1_1, std::nullopt}, // a "$" that ends the name offers no alternative
        {L"missing", V1_1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floatOf(store, set, c.name, c.version), c.expected) << std::string(c.name.begin(), c.name.end());

    // By index: the index of the name itself, or none for a name the store does not know.
    double value = 0.0;
    EXPECT_TRUE(store.getFloat(set, store.getIndex(L"height"), L"height", V1_2, value));
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(store.getIndex(L"unknown$height"), -1);
    EXPECT_TRUE(store.getFloat(set, -1, L"unknown$height", V1_2, value));
    EXPECT_EQ(value, 7.0);
    // A value of another type under the name is not found.
    bool flag = false;
    EXPECT_FALSE(store.getBoolByName(set, L"height", V1_2, flag));
}

TEST(AttributeStoreLookupTest, SetsShorterThanTheSlotFindNothing) {
    AttributeStore store;
    const SetPtr empty = std::make_shared<const AttributeStore::AttrIndexSet>();
    const SetPtr first = store.setFloat(empty, L"x", 1.0);
    const SetPtr second = store.setFloat(store.setFloat(empty, L"y", 2.0), L"x", 3.0);
    double value = 0.0;
    EXPECT_FALSE(store.getFloatByName(first, L"y", V1_2, value)); // slot 1 of a list of 1
    EXPECT_TRUE(store.getFloatByName(second, L"y", V1_2, value));
    EXPECT_EQ(value, 2.0);
    EXPECT_FALSE(store.getFloatByName(nullptr, L"x", V1_2, value));
    EXPECT_FALSE(store.getFloatByName(empty, L"x", V1_2, value));
}

TEST(AttributeStoreLookupTest, EveryTypeNamesAndTableTypes) {
    AttributeStore store;
    SetPtr set = std::make_shared<const AttributeStore::AttrIndexSet>();
    set = store.setString(set, L"s", std::make_shared<const std::wstring>(L"text"));
    set = store.setBool(set, L"b", true);
    set = store.setFloatArray(set, L"fa", GC::makeArray<double>({1, 2, 3, 4}, 2));
    set = store.setBoolArray(set, L"ba", GC::makeArray<unsigned char>({1, 0}));
    set = store.setStringArray(set, L"sa", GC::makeArray<GC::RuleString>({std::make_shared<const std::wstring>(L"q")}));
    set = store.setFloat(set, L"f", 1.5);
    // A second type under a known name keeps the name's first registration.
    set = store.setFloat(set, L"s", 9.0);

    EXPECT_EQ(store.getNames(), (std::vector<std::wstring>{L"s", L"b", L"fa", L"ba", L"sa", L"f"}));
    EXPECT_EQ(store.getTableType(L"s"), AttributeStore::STRING);
    EXPECT_EQ(store.getTableType(L"fa"), AttributeStore::FLOATARRAY);
    EXPECT_EQ(store.getTableType(L"none"), AttributeStore::NONE);

    AttributeStore::StringPtr s;
    ASSERT_TRUE(store.getStringByName(set, L"s", V1_2, s));
    EXPECT_EQ(*s, L"text");
    bool b = false;
    ASSERT_TRUE(store.getBoolByName(set, L"b", V1_2, b));
    EXPECT_TRUE(b);
    AttributeStore::FloatArrayPtr fa;
    ASSERT_TRUE(store.getFloatArrayByName(set, L"fa", V1_2, fa));
    EXPECT_EQ(fa->getRows(), 2u);
    AttributeStore::BoolArrayPtr ba;
    ASSERT_TRUE(store.getBoolArrayByName(set, L"ba", V1_2, ba));
    EXPECT_EQ(ba->elements(), (std::vector<unsigned char>{1, 0}));
    AttributeStore::StringArrayPtr sa;
    ASSERT_TRUE(store.getStringArrayByName(set, L"sa", V1_2, sa));
    EXPECT_EQ(*sa->elements().at(0), L"q");
    double f = 0.0;
    ASSERT_TRUE(store.getFloatByName(set, L"s", V1_2, f));
    EXPECT_EQ(f, 9.0);
    EXPECT_FALSE(store.getFloatArrayByName(set, L"ba", V1_2, fa));
}

} // namespace
