// A shape's rule arguments: entries taken off the operand stack and pushed back in order, kept
// in place when few and plain, in a stack of their own otherwise.
#include "values/RuleArguments.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using srb::OperandStack;
using srb::RuleArguments;

// One entry of a test stack.
struct Entry {
    Entry(std::int32_t tag, double number, std::wstring text = {}) : tag(tag), number(number), text(std::move(text)) {}
    std::int32_t tag;
    double number;     // an integer or a float
    std::wstring text; // a reference's string
};

OperandStack stackOf(const std::vector<Entry>& entries) {
    OperandStack s;
    for (const Entry& e : entries) {
        if (e.tag == OperandStack::INT)
            s.pushInt(static_cast<std::int32_t>(e.number));
        else if (e.tag == OperandStack::FLOAT)
            s.pushFloat(e.number);
        else
            s.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(e.text));
    }
    return s;
}

// The entries of a stack, compared kind for kind and value for value (float bits included).
void expectEntries(const OperandStack& s, const std::vector<Entry>& expected) {
    ASSERT_EQ(s.size(), expected.size());
    EXPECT_EQ(s.tags.size(), s.ints.size() + s.floats.size() + s.references.size());
    std::size_t i = 0, f = 0, r = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(s.tags[k], expected[k].tag) << "entry " << k;
        if (expected[k].tag == OperandStack::INT)
            EXPECT_EQ(s.ints[i++], static_cast<std::int32_t>(expected[k].number));
        else if (expected[k].tag == OperandStack::FLOAT)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.floats[f++]), std::bit_cast<std::uint64_t>(expected[k].number));
        else
            EXPECT_EQ(*static_cast<const std::wstring*>(s.references[r++].ptr.get()), expected[k].text);
    }
}

constexpr std::int32_t I = OperandStack::INT, F = OperandStack::FLOAT, R = OperandStack::REFERENCE;

TEST(RuleArguments, TakenEntriesComeBackInOrderAndLeaveTheRestOfTheStack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<Entry>> cases = {
        {},
        {{F, 1.5}},
        {{I, -7}, {F, -0.0}, {I, 2147483647}, {F, nan}},                // four plain: in place
        {{F, 1}, {F, 2}, {F, 3}, {F, 4}, {I, 5}},                       // five: a stack of their own
        {{F, 2.5}, {R, 0, L"s"}},                                       // a reference
        {{R, 0, L"a"}, {I, -2147483647 - 1}, {R, 0, L"b"}, {F, 1e300}}, // mixed
    };
    const std::vector<Entry> below = {{I, 3}, {F, 0.25}, {R, 0, L"below"}, {I, 9}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.size());
        std::vector<Entry> all = below;
        all.insert(all.end(), arguments.begin(), arguments.end());
        OperandStack stack = stackOf(all);

        RuleArguments taken;
        taken.pushFloat(99); // replaced
        taken.takeTop(stack, arguments.size());
        expectEntries(stack, below);
        EXPECT_EQ(taken.size(), arguments.size());
        EXPECT_EQ(taken.empty(), arguments.empty());
        expectEntries(taken.entries(), arguments);

        // Pushed back above other entries; a copy is its own, and so is a stack assigned.
        OperandStack target = stackOf(below);
        taken.appendTo(target);
        expectEntries(target, all);
        RuleArguments copy = taken;
        taken.clear();
        EXPECT_TRUE(taken.empty());
        expectEntries(copy.entries(), arguments);
        RuleArguments assigned;
        assigned = stackOf(arguments);
        expectEntries(assigned.entries(), arguments);
    }
}

TEST(RuleArguments, PushesGoPastTheInlineEntriesInOrder) {
    RuleArguments args;
    std::vector<Entry> expected;
    for (int k = 0; k < 7; ++k) {
        if (k % 2 == 0) {
            args.pushInt(k);
            expected.push_back({I, double(k)});
        } else {
            args.pushFloat(k + 0.5);
            expected.push_back({F, k + 0.5});
        }
        expectEntries(args.entries(), expected);
    }
    RuleArguments withReference;
    withReference.pushFloat(1);
    withReference.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"r"));
    withReference.pushInt(2);
    expectEntries(withReference.entries(), {{F, 1}, {R, 0, L"r"}, {I, 2}});
}

TEST(RuleArguments, TakingMoreThanTheStackHoldsIsBadCodeAndChangesNothing) {
    OperandStack stack = stackOf({{F, 1}, {I, 2}});
    RuleArguments args;
    args.pushInt(5);
    EXPECT_THROW(args.takeTop(stack, 3), srb::BadCode);
    expectEntries(stack, {{F, 1}, {I, 2}});
    expectEntries(args.entries(), {{I, 5}});
}

} // namespace
