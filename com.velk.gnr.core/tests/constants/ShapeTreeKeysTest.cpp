/*
 * Guards the layout of the shape tree key tables (sizes, boundary entries, group numbers, type
 * codes and sort order) and the rule that tells a regular expression from a plain pattern. The
 * tables are read directly as constants, so adding, moving or retyping an entry means updating the
 * counts and positions here.
 */
#include "constants/ShapeTreeKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ascending order of UTF-16 code units (all keys are ASCII here, so code points suffice).
bool inUtf16Order(std::wstring_view a, std::wstring_view b) {
    return a < b;
}

} // namespace

TEST(ShapeTreeKeys, TableSizesAndBoundaries) {
    EXPECT_EQ(constants::MATERIAL_KEYS.size(), 83u);
    EXPECT_EQ(constants::MATERIAL_KEYS.front().key, L"material.ambient.b");
    EXPECT_EQ(constants::MATERIAL_KEYS.back().key, L"material.specularmap");
    EXPECT_EQ(constants::SHAPE_KEYS.size(), 23u);
    EXPECT_EQ(constants::SHAPE_KEYS.front().key, L"trim.horizontal");
    EXPECT_EQ(constants::SHAPE_KEYS.back().key, L"comp.sel");
    EXPECT_EQ(constants::INTERNAL_KEYS.size(), 2u);
    EXPECT_EQ(constants::INITIAL_SHAPE_KEYS.size(), 8u);
    EXPECT_EQ(constants::SHAPE_TREE_FIELDS.size(), 6u);
    std::vector<int> groups;
    for (const auto& table : constants::KEY_TABLES)
        groups.push_back(table.group);
    // The groups jump from 3 to 5, so a table's group number is not its index in KEY_TABLES.
    EXPECT_EQ(groups, (std::vector<int>{0, 1, 2, 3, 5}));
    // Equal data pointers show that this entry views MATERIAL_KEYS itself, not a copy with the
    // same contents.
    EXPECT_EQ(constants::KEY_TABLES[2].entries.data(), constants::MATERIAL_KEYS.data());
}

TEST(ShapeTreeKeys, MaterialTableHoldsFloatsThenStringsEachSorted) {
    const auto& keys = constants::MATERIAL_KEYS;
    std::size_t floats = 0;
    while (floats < keys.size() && keys[floats].code == constants::KEY_TYPE_FLOAT)
        ++floats;
    EXPECT_EQ(floats, 69u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(keys[i].key.starts_with(L"material.")) << i;
        EXPECT_EQ(keys[i].code, i < 69 ? constants::KEY_TYPE_FLOAT : constants::KEY_TYPE_STRING) << i;
        // The pair 68 and 69 is left out because the order restarts where the strings begin.
        if (i + 1 < keys.size() && i + 1 != 69) {
            EXPECT_TRUE(inUtf16Order(keys[i].key, keys[i + 1].key)) << i;
        }
    }
    auto codeOf = [&](std::wstring_view key) {
        for (const auto& e : keys) {
            if (e.key == key)
                return e.code;
        }
        // No expected code is -100, so a key missing from the table fails its check.
        return -100;
    };
    EXPECT_EQ(codeOf(L"material.color.rgb"), 0);
    EXPECT_EQ(codeOf(L"material.color.r"), 1);
    EXPECT_EQ(codeOf(L"material.colormap.su"), 1);
    EXPECT_EQ(codeOf(L"material.opacitymap.cutoff"), 1);
    EXPECT_EQ(codeOf(L"material.opacitymap.mode"), 0);
    // Upper case sorts before lower case in code units.
    std::size_t bumpValue = 0, bumpmapRw = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].key == L"material.bumpValue")
            bumpValue = i;
        if (keys[i].key == L"material.bumpmap.rw")
            bumpmapRw = i;
    }
    // After the common "bump", V (0x56) comes before m (0x6D). A sort that ignored case would put
    // these two the other way round.
    EXPECT_LT(bumpValue, bumpmapRw);
}

TEST(ShapeTreeKeys, PatternIsARegularExpression) {
    const std::vector<std::pair<const wchar_t*, bool>> cases = {
        {L"$.", true}, {L"$a", false}, {L"$ab", true},  {L"$$", true}, {L"$\\", true}, {L"$[", true},  {L"$]", false},
        {L"$", false}, {L".*", false}, {L"a$.", false}, {L"$^", true}, {L"$+", true},  {L"$-", false},
    };
    // Each accepted pattern starts with "$". With two characters the second one decides: "$."
    // counts, "$a" and "$-" do not. The three-character "$ab" counts without any special
    // character.
    for (const auto& [pattern, regex] : cases) {
        EXPECT_EQ(constants::isRegularExpressionPattern(pattern), regex) << std::wstring(pattern).size();
    }
    EXPECT_EQ(constants::REGEX_CHARACTERS.size(), 11u);
    EXPECT_EQ(constants::MATERIAL_OPACITYMAP, L"material.opacitymap");
}
