#include "constants/Mnemonics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using constants::MNEMONICS;

TEST(Mnemonics, EntriesToNote) {
    struct Case {
        int opcode;
        const char* name;
        int kind;
    };
    const std::vector<Case> cases = {
        {0, "nop", 1},
        {16, "bipush", 14},
        {17, "sipush", 7},
        {18, "ldc", 4},
        {26, "iload_0", 18},
        {45, "aload_3", 21},
        {132, "iinc", 12},
        {169, "ret", 3},
        {170, "tableswitch", 15},
        {171, "lookupswitch", 16},
        {185, "invokeinterface", 11},
        {186, "xxxunusedxxx", 1},
        {188, "newarray", 10},
        {189, "anewarray class", 2},
        {196, "wide", 17},
        {197, "multianewarray", 5},
        {201, "jsr_w", 9},
        {202, "breakpoint", 1},
        {203, "rserved203", 1},
        {230, "rserved230", 1},
        {253, "rserved253", 1},
        {254, "impdep1", 1},
        {255, "impdep2", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MNEMONICS[c.opcode].name, c.name) << c.opcode;
        EXPECT_EQ(MNEMONICS[c.opcode].kind, c.kind) << c.opcode;
    }
    for (int opcode = 0; opcode < 256; ++opcode) {
        EXPECT_FALSE(MNEMONICS[opcode].name.empty()) << opcode;
        EXPECT_NE(MNEMONICS[opcode].kind, 6);
        EXPECT_NE(MNEMONICS[opcode].kind, 13);
    }
}

namespace {

std::optional<std::size_t> lengthAt(const std::vector<std::uint8_t>& code, std::size_t offset) {
    return constants::instructionLength(code, offset);
}

void appendInt(std::vector<std::uint8_t>& code, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    code.insert(code.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// `prefix` nop bytes, then a tableswitch over low..high, then one return.
std::vector<std::uint8_t> tableSwitchAt(std::size_t prefix, std::int32_t low, std::int32_t high) {
    std::vector<std::uint8_t> code(prefix, 0);
    code.push_back(170);
    while (code.size() % 4 != 0)
        code.push_back(0);
    appendInt(code, 20);
    appendInt(code, low);
    appendInt(code, high);
    for (std::int64_t i = low; i <= high; ++i)
        appendInt(code, 20);
    code.push_back(177);
    return code;
}

std::vector<std::uint8_t> lookupSwitchAt(std::size_t prefix, std::int32_t pairs) {
    std::vector<std::uint8_t> code(prefix, 0);
    code.push_back(171);
    while (code.size() % 4 != 0)
        code.push_back(0);
    appendInt(code, 20);
    appendInt(code, pairs);
    for (std::int32_t i = 0; i < pairs; ++i) {
        appendInt(code, i);
        appendInt(code, 20);
    }
    code.push_back(177);
    return code;
}

} // namespace

TEST(Mnemonics, SwitchLengthsFollowTheirPaddingAndTables) {
    // At offset 0: 3 padding bytes, default, low, high, 3 offsets -> 1 + 3 + 12 + 12.
    EXPECT_EQ(lengthAt(tableSwitchAt(0, 1, 3), 0), 28u);
    // At offset 3: no padding -> 1 + 12 + 12.
    EXPECT_EQ(lengthAt(tableSwitchAt(3, 1, 3), 3), 25u);
    // A single case, negative bounds.
    EXPECT_EQ(lengthAt(tableSwitchAt(2, -5, -5), 2), 1u + 1u + 12u + 4u);
    // At offset 1: 2 padding bytes, default, count, 2 pairs -> 1 + 2 + 8 + 16.
    EXPECT_EQ(lengthAt(lookupSwitchAt(1, 2), 1), 27u);
    // At offset 4: 3 padding bytes -> 1 + 3 + 8 + 16.
    EXPECT_EQ(lengthAt(lookupSwitchAt(4, 2), 4), 28u);
    // No pairs at all.
    EXPECT_EQ(lengthAt(lookupSwitchAt(0, 0), 0), 12u);
    // The next instruction starts right after the table.
    const auto code = tableSwitchAt(0, 1, 3);
    EXPECT_EQ(MNEMONICS[code[28]].name, "return");
}

TEST(Mnemonics, FixedLengthsAndWideForms) {
    struct Case {
        std::vector<std::uint8_t> code;
        std::optional<std::size_t> length;
    };
    const std::vector<Case> cases = {
        {{196, 132, 0, 1, 0, 5}, 6}, // wide iinc
        {{196, 21, 0, 1}, 4},        // wide iload
        {{196, 25, 1, 0, 177}, 4},   // wide aload, then more code
        {{0}, 1},                    // nop
        {{42}, 1},                   // aload_0
        {{16, 0xFF}, 2},             // bipush
        {{17, 0x7F, 0xFF}, 3},       // sipush
        {{132, 1, 0xFF}, 3},         // iinc
        {{197, 0, 1, 2}, 4},         // multianewarray
        {{185, 0, 1, 2, 0}, 5},      // invokeinterface
        {{200, 0, 0, 0, 8}, 5},      // goto_w
        // truncated instructions: never read past the code
        {{196}, std::nullopt},
        {{196, 132, 0, 1, 0}, std::nullopt},
        {{196, 21, 0}, std::nullopt},
        {{17, 0}, std::nullopt},
        {{185, 0, 1, 2}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lengthAt(c.code, 0), c.length) << "opcode " << (c.code.empty() ? -1 : c.code[0]);
    }
}

TEST(Mnemonics, MalformedOrTruncatedSwitchesHaveNoLength) {
    auto table = tableSwitchAt(0, 1, 3);
    table.resize(table.size() - 2); // last offset cut short
    EXPECT_EQ(lengthAt(table, 0), std::nullopt);
    EXPECT_EQ(lengthAt(tableSwitchAt(0, 3, 1), 0), std::nullopt); // high below low
    EXPECT_EQ(lengthAt(lookupSwitchAt(0, -1), 0), std::nullopt);  // negative pair count
    // Huge bounds must not be trusted: the table would run far past the code.
    std::vector<std::uint8_t> huge = {170, 0, 0, 0};
    appendInt(huge, 0);
    appendInt(huge, -2147483647 - 1);
    appendInt(huge, 2147483647);
    EXPECT_EQ(lengthAt(huge, 0), std::nullopt);
    EXPECT_EQ(lengthAt(std::vector<std::uint8_t>{170, 0}, 0), std::nullopt); // padding past the end
    EXPECT_EQ(lengthAt(std::vector<std::uint8_t>{0}, 1), std::nullopt);      // offset past the end
}
