#include "constants/Mnemonics.h"
#include "rulefile/BuiltinTable.h"
#include "rulefile/SRLEnums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Plain-text dumps of the built-in table, the selector table and the opcode table, compared line
// by line with the listings in tests/rulefile/tables (made from the tables before they were
// generated from their .def files). Set GNR_TABLE_DUMP_DIR to write them to files.

namespace {

// "id name descriptor floatCheck", one built-in per line, in id order.
std::string dumpBuiltins() {
    std::ostringstream out;
    for (std::size_t id = 0; id < srb::BuiltinTable.size(); ++id) {
        const srb::BuiltinEntry& entry = srb::BuiltinTable[id];
        out << id << ' ' << entry.name << ' ' << entry.descriptor << ' ' << (entry.floatCheck ? 1 : 0) << '\n';
    }
    return out.str();
}

// "type value number", types in byte order, values in number order.
std::string dumpSelectors() {
    std::ostringstream out;
    for (const auto& [type, entries] : srb::SRLEnums::instance().types()) {
        std::vector<std::pair<std::int32_t, std::string>> ordered;
        for (const auto& [name, number] : entries)
            ordered.emplace_back(number, name);
        std::sort(ordered.begin(), ordered.end());
        for (const auto& [number, name] : ordered)
            out << type << ' ' << name << ' ' << number << '\n';
    }
    return out.str();
}

// "opcode mnemonic operand-kind", one opcode per line, in byte order.
std::string dumpMnemonics() {
    std::ostringstream out;
    for (std::size_t op = 0; op < constants::MNEMONICS.size(); ++op)
        out << op << ' ' << constants::MNEMONICS[op].name << ' ' << static_cast<int>(constants::MNEMONICS[op].kind)
            << '\n';
    return out.str();
}

std::string listing(const std::string& name) {
    std::ifstream in(std::string(GNR_RULE_TABLES_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(RuleTablesDump, WritesOneLinePerRow) {
    const std::string builtins = dumpBuiltins();
    const std::string selectors = dumpSelectors();
    EXPECT_EQ(lineCount(builtins), 683u);
    EXPECT_EQ(lineCount(selectors), 341u);
    EXPECT_TRUE(builtins.starts_with("0 abs (D)D 1\n"));
    EXPECT_TRUE(selectors.starts_with("AdjustSelector adjust 0\nAdjustSelector noAdjust 1\n"));

    if (const char* dir = std::getenv("GNR_TABLE_DUMP_DIR")) {
        std::ofstream(std::string(dir) + "/builtins.txt") << builtins;
        std::ofstream(std::string(dir) + "/selectors.txt") << selectors;
    }
}

TEST(RuleTablesDump, TablesEqualTheirListings) {
    EXPECT_EQ(dumpBuiltins(), listing("builtins.txt"));
    EXPECT_EQ(dumpSelectors(), listing("selectors.txt"));
    EXPECT_EQ(dumpMnemonics(), listing("mnemonics.txt"));
}
