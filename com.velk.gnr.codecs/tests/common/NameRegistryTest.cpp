// The name uniquifier of the codecs: trailing numbers cut, counters per name, taken names skipped.

#include "common/NameRegistry.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Case {
    const wchar_t* delimiter;
    std::vector<const wchar_t*> names;
    std::vector<const wchar_t*> unique;
};

TEST(NameRegistry, NamesInTurnGetTheseUniqueForms) {
    const std::vector<Case> cases = {
        {L"", {L"Lot", L"Lot", L"Lot"}, {L"Lot", L"Lot1", L"Lot2"}},
        {L"", {L"", L"", L"unnamed"}, {L"unnamed", L"unnamed1", L"unnamed2"}},
        // Trailing digits are cut before the name is looked up; a name of digits alone stays.
        {L"", {L"Lot12", L"Lot7", L"123", L"123"}, {L"Lot", L"Lot1", L"123", L"1231"}},
        {L"", {L"a", L"a1x", L"a"}, {L"a", L"a1x", L"a1"}},
        // A counter whose name is already taken is skipped; the next request goes on after it.
        {L"_", {L"b_1_2", L"b", L"b", L"b"}, {L"b_1", L"b", L"b_2", L"b_3"}},
        {L"_",
         {L"tex_wall", L"tex_wall", L"tex_brick_01", L"tex_brick_01"},
         {L"tex_wall", L"tex_wall_1", L"tex_brick", L"tex_brick_1"}},
        // With a delimiter only the delimiter and its digits are cut, and only after something.
        {L"_", {L"wall3", L"_3", L"wall_", L"a_b_2"}, {L"wall3", L"_3", L"wall_", L"a_b"}},
        {L"_", {L"x", L"x_1", L"x"}, {L"x", L"x_1", L"x_2"}},
        {L"--", {L"n--4", L"n--", L"n"}, {L"n", L"n--", L"n--1"}},
    };
    for (const Case& c : cases) {
        NameRegistry registry;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            std::wstring out = L"stale";
            makeUniqueName(out, registry, c.names[i], c.delimiter);
            EXPECT_EQ(out, c.unique[i]) << "name " << i << " with delimiter '"
                                        << std::string(c.delimiter, c.delimiter + std::wcslen(c.delimiter)) << "'";
        }
    }
}

TEST(NameRegistry, ManyRequestsOfOneNameStayUnique) {
    NameRegistry registry;
    std::wstring out;
    for (int i = 0; i < 1000; ++i) {
        makeUniqueName(out, registry, i % 2 == 0 ? L"box" : L"box_" + std::to_wstring(i), L"_");
        EXPECT_EQ(out, i == 0 ? std::wstring(L"box") : L"box_" + std::to_wstring(i));
    }
    EXPECT_EQ(registry.size(), 1000u);
}

} // namespace
