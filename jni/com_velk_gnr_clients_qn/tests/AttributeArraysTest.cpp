/*
 * Feeds hand-built arrays to the attribute reader and compares the setter calls with an expected
 * list, then spoils one index at a time and expects an exception that names the array. The data
 * hinges on the ranges: a group has one entry more than it has attributes, and each attribute runs
 * from one entry's magnitude up to the next. A negative closing entry marks a single value instead
 * of an array.
 */
#include "qnjni/AttributeArrays.h"

#include "AttributeArraysFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qnjni::AttributeArrays;
using qntest::Arrays;

TEST(BridgeAttributeArrays, EmptyArraysSetNothing) {
    EXPECT_TRUE(Arrays().read().empty());
}

TEST(BridgeAttributeArrays, SingleValueAtIndexZero) {
    Arrays a;
    auto& g = a.groups[AttributeArrays::INT];
    g.keys = {a.string(u"height")};
    g.ints = {42};
    // Starts at 0 and ends at 1. The minus sign makes ints[0] a single value and not an array of
    // one.
    g.ranges = {0, -1};
    g.count = 1;
    EXPECT_EQ(a.read(), (std::vector<std::wstring>{L"int height=42"}));
}

TEST(BridgeAttributeArrays, MixedSingleAndArrayValuesOfAllFourTypes) {
    Arrays a;
    // The offsets become {0, 1, 2, 4, 4}: the emoji takes two UTF-16 units and the empty string
    // none.
    const std::int32_t k = a.string(u"k"), s0 = a.string(u"x"), s1 = a.string(u"\U0001F600"), empty = a.string(u"");
    auto& b = a.groups[AttributeArrays::BOOL];
    b.keys = {k, k, k};
    b.bits = {0x01, 0xC0};      // values 7, 8 and 9 are set
    b.ranges = {7, -8, 10, 10}; // single 7, array 8..9, empty array
    b.count = 3;
    auto& i = a.groups[AttributeArrays::INT];
    i.keys = {k, k};
    i.ints = {1, 2, 3};
    // The entry 2 closes the array of ints[0] and ints[1]; -3 then closes a single value that
    // starts at 2.
    i.ranges = {0, 2, -3};
    i.count = 2;
    auto& f = a.groups[AttributeArrays::FLOAT];
    f.keys = {k};
    f.doubles = {0.5, 1.5};
    f.ranges = {0, 2};
    f.count = 1;
    auto& s = a.groups[AttributeArrays::STRING];
    s.keys = {k, k};
    s.ints = {s0, s1, empty};
    // The values 0, 1 and 2 are looked up in ints and then in the string table. The last is the
    // empty string, so the expected text ends right after the comma.
    s.ranges = {0, -1, 3};
    s.count = 2;
    EXPECT_EQ(a.read(),
              (std::vector<std::wstring>{L"bool k=1", L"bool[] k=[1,1]", L"bool[] k=[]", L"int[] k=[1,2]", L"int k=3",
                                         L"float[] k=[0.5,1.5]", L"string k=x", L"string[] k=[\U0001F600,]"}));
}

TEST(BridgeAttributeArrays, BoolBitsAreReadMostSignificantFirst) {
    for (const auto& [index, mask] :
         std::vector<std::pair<std::int32_t, std::uint8_t>>{{7, 0x01}, {8, 0x80}, {9, 0x40}}) {
        Arrays a;
        auto& b = a.groups[AttributeArrays::BOOL];
        b.keys = {a.string(u"b")};
        b.bits = {0, 0};
        b.bits[static_cast<std::size_t>(index / 8)] = mask;
        b.ranges = {index, -(index + 1)};
        b.count = 1;
        EXPECT_EQ(a.read(), (std::vector<std::wstring>{L"bool b=1"})) << index;
        // Now the tested bit is the only clear one in its byte, so reading a neighbour would give
        // 1 and fail.
        b.bits[static_cast<std::size_t>(index / 8)] = static_cast<std::uint8_t>(~mask);
        EXPECT_EQ(a.read(), (std::vector<std::wstring>{L"bool b=0"})) << index;
    }
}

TEST(BridgeAttributeArrays, IndicesOutsideTheirArraysThrowNamingTheArray) {
    struct Case {
        const char* name;
        void (*spoil)(Arrays&);
        const char* array;
    };
    const Case cases[] = {
        {"key index past the table", [](Arrays& a) { a.groups[1].keys[0] = 5; }, "int keys"},
        {"negative key index", [](Arrays& a) { a.groups[1].keys[0] = -1; }, "int keys"},
        {"count above the keys", [](Arrays& a) { a.groups[1].count = 2; }, "int keys"},
        {"offset past the chars", [](Arrays& a) { a.offsets[1] = 1000; }, "string offsets"},
        {"offsets going back", [](Arrays& a) { a.offsets[1] = -1; }, "string offsets"},
        {"missing range entry", [](Arrays& a) { a.groups[1].ranges.pop_back(); }, "int ranges"},
        {"value past the ints",
         [](Arrays& a) {
             // Well formed as a single value at index 3, but there is only one int.
             a.groups[1].ranges = {3, -4};
         },
         "int values"},
        {"array end past the ints",
         [](Arrays& a) {
             a.groups[1].ranges = {0, 9};
         },
         "int values"},
        {"array end before its start",
         [](Arrays& a) {
             a.groups[1].ranges = {1, 0};
         },
         "int values"},
        {"most negative start",
         [](Arrays& a) {
             // INT32_MIN has no positive counterpart in 32 bits, so a reader that simply negated
             // it would overflow.
             a.groups[1].ranges = {INT32_MIN, -1};
         },
         "int values"},
        {"bool bit past the bytes",
         [](Arrays& a) {
             // Moves the valid int group to the bool slot and empties the old one, so the error
             // can only come from the bools.
             a.groups[0] = a.groups[1];
             a.groups[1] = {};
             a.groups[0].bits = {0xFF};
             // Bit 8 would be the first of a second byte, and only one byte exists.
             a.groups[0].ranges = {8, -9};
         },
         "bool values"},
        {"string value index past the table",
         [](Arrays& a) {
             a.groups[3] = a.groups[1];
             a.groups[1] = {};
             a.groups[3].ints = {7};
         },
         "string values"},
    };
    for (const Case& c : cases) {
        Arrays a;
        auto& g = a.groups[AttributeArrays::INT];
        g.keys = {a.string(u"key")};
        g.ints = {1};
        g.ranges = {0, -1};
        g.count = 1;
        // The arrays are valid up to here, so whatever is thrown comes from this one change.
        c.spoil(a);
        try {
            a.read();
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const std::out_of_range& e) {
            // Looks for the array's name only, which leaves the rest of the message free to
            // change.
            EXPECT_NE(std::string(e.what()).find(c.array), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

} // namespace
