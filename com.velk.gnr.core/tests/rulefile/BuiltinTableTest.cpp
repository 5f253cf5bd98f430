/*
 * Pins the contents and the layout of the built-in table, where an id is a row's position, so
 * inserting or moving a row changes the ids after it. Two tests compare chosen rows with literal
 * names and descriptors, written in full or in a short notation that is expanded before comparing.
 * The others walk the table and check rules that hold across rows: unique signatures, neighbouring
 * overloads, well-formed descriptors, known selector types and one float-check setting per name.
 */
#include "rulefile/BuiltinTable.h"
#include "rulefile/SRLEnums.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Expands the short descriptor notation (D, Z, I, V, S, FA, BA, SA, SN, selector type names,
// [X for class-file arrays, arguments separated by commas) into a class-file descriptor.
std::string piece(std::string_view code) {
    // Recursion handles array marks one at a time: "[SA" becomes "[" followed by the expansion of
    // "SA", giving "[Lcom/velk/gc/StringArray;".
    if (code.starts_with('['))
        return "[" + piece(code.substr(1));
    if (code == "D" || code == "Z" || code == "I" || code == "V")
        return std::string(code);
    if (code == "S")
        return "Ljava/lang/String;";
    if (code == "FA")
        return "Lcom/velk/gc/FloatArray;";
    if (code == "BA")
        return "Lcom/velk/gc/BoolArray;";
    if (code == "SA")
        return "Lcom/velk/gc/StringArray;";
    if (code == "SN")
        return "Lcom/velk/gc/SplitNode;";
    // Whatever matched no code above is taken as a class name, so a mistyped code is not rejected
    // here but shows up as a descriptor mismatch in expectRows.
    return "Lcom/velk/gc/" + std::string(code) + ";";
}

// Example: for "(S,BA)V" the closing parenthesis is at 5, so the arguments are the 4 characters
// "S,BA" and the result is "(Ljava/lang/String;Lcom/velk/gc/BoolArray;)V". For "()FA" the argument
// text is empty and the loop does not run.
std::string descriptor(std::string_view shortForm) {
    const auto close = shortForm.find(')');
    std::string result = "(";
    std::string_view args = shortForm.substr(1, close - 1);
    while (!args.empty()) {
        const auto comma = args.find(',');
        result += piece(args.substr(0, comma));
        // After the last argument there is no comma, and npos + 1 would wrap to 0 and repeat the
        // same text forever; the empty view ends the loop instead.
        args = comma == std::string_view::npos ? std::string_view() : args.substr(comma + 1);
    }
    return result + ")" + piece(shortForm.substr(close + 1));
}

struct Row {
    srb::BuiltinId id;
    std::string_view name;
    std::string_view descriptor; // short notation
};

// The flag says how the rows' descriptors are written: true expands the short notation, false
// compares them as they stand.
void expectRows(const std::vector<Row>& rows, bool shortNotation) {
    for (const Row& row : rows) {
        // Adds the id to each failure message, since the expectations below do not print it.
        SCOPED_TRACE(row.id);
        // at() checks the range, so an id past the end throws and fails the test instead of
        // reading outside the table.
        const srb::BuiltinEntry& entry = srb::BuiltinTable.at(static_cast<std::size_t>(row.id));
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.descriptor, shortNotation ? descriptor(row.descriptor) : std::string(row.descriptor));
    }
}

// Parses the argument and result pieces of a class-file descriptor; false when malformed.
bool splitDescriptor(std::string_view text, std::vector<std::string>& pieces) {
    // The pieces come out in order with the result last: "([DI)Lcom/velk/gc/FloatArray;" gives
    // "[D", "I" and the FloatArray class. After a false return the vector may hold the pieces read
    // so far.
    if (!text.starts_with('('))
        return false;
    std::size_t pos = 1;
    bool inArgs = true;
    while (pos < text.size()) {
        // The closing parenthesis counts only once. A second one, as in "(D))", is read as the
        // start of the result type and rejected by the letter check.
        if (inArgs && text[pos] == ')') {
            inArgs = false;
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] == '[')
            ++end;
        // Array marks with no type after them, as in "([". Without this test the next line would
        // read past the end of the text.
        if (end == text.size())
            return false;
        if (text[end] == 'L') {
            end = text.find(';', end);
            if (end == std::string_view::npos)
                return false;
        } else if (std::string_view("DZIV").find(text[end]) == std::string_view::npos) {
            return false;
        }
        // Taken from pos and not from the type letter, so the array marks stay part of the piece.
        pieces.emplace_back(text.substr(pos, end + 1 - pos));
        pos = end + 1;
        // Exactly one result type may follow, and it must end the text: in "(D)DD" the result ends
        // at 4 of 5 characters, so the descriptor is malformed.
        if (!inArgs)
            return pos == text.size();
    }
    // Reached when the text runs out before a result type, as in "(D" or "(D)".
    return false;
}

} // namespace

TEST(BuiltinTable, RowsQuotedElsewhereHaveTheirIds) {
    // Ids that other parts of the runtime name, in full class-file form.
    expectRows(
        {
            {14, "assetsSortRatio", "(Ljava/lang/String;Lcom/velk/gc/AxisSelectorRatio;)Ljava/lang/String;"},
            {16, "assetsSortSize", "(Ljava/lang/String;Lcom/velk/gc/AxisSelectorSize;D)Ljava/lang/String;"},
            {18, "assetNamingInfo", "(Ljava/lang/String;Lcom/velk/gc/NamingAttributeSelector;)Ljava/lang/String;"},
            {117, "imagesSortRatio", "(Ljava/lang/String;Lcom/velk/gc/AxisSelector;)Ljava/lang/String;"},
            {28, "boolArray", "(Lcom/velk/gc/FloatArray;)Lcom/velk/gc/BoolArray;"},
            {29, "boolArray", "(Lcom/velk/gc/StringArray;)Lcom/velk/gc/BoolArray;"},
            {75, "floatArray", "(Lcom/velk/gc/BoolArray;)Lcom/velk/gc/FloatArray;"},
            {77, "floatArray", "(Lcom/velk/gc/StringArray;)Lcom/velk/gc/FloatArray;"},
            {467, "stringArray", "(Lcom/velk/gc/BoolArray;)Lcom/velk/gc/StringArray;"},
            {468, "stringArray", "(Lcom/velk/gc/FloatArray;)Lcom/velk/gc/StringArray;"},
            {515, "_$createSplitNode", "(Lcom/velk/gc/Comp;DZI)Lcom/velk/gc/SplitNode;"},
            {516, "_$createSplitNode", "(Lcom/velk/gc/Comp;IZI)Lcom/velk/gc/SplitNode;"},
            {517, "_$createSplitNode", "(Lcom/velk/gc/InnerRectangle;DZI)Lcom/velk/gc/SplitNode;"},
            {518, "_$createSplitNode", "(Lcom/velk/gc/InnerRectangle;IZI)Lcom/velk/gc/SplitNode;"},
            {519, "_$createSplitNode", "(Lcom/velk/gc/Scale;DZI)Lcom/velk/gc/SplitNode;"},
            {520, "_$createSplitNode", "(Lcom/velk/gc/Scale;DDZI)Lcom/velk/gc/SplitNode;"},
            {521, "_$createSplitNode", "(Lcom/velk/gc/Scale;DIZI)Lcom/velk/gc/SplitNode;"},
            {522, "_$createSplitNode", "(Lcom/velk/gc/Scale;IZI)Lcom/velk/gc/SplitNode;"},
            {523, "_$createSplitNode", "(Lcom/velk/gc/Scale;IDZI)Lcom/velk/gc/SplitNode;"},
            {524, "_$createSplitNode", "(Lcom/velk/gc/Scale;IIZI)Lcom/velk/gc/SplitNode;"},
            {525, "_$createSplitNode", "(Lcom/velk/gc/Setback;DZI)Lcom/velk/gc/SplitNode;"},
            {526, "_$createSplitNode", "(Lcom/velk/gc/Setback;IZI)Lcom/velk/gc/SplitNode;"},
            {527, "_$createSplitNode", "(Lcom/velk/gc/ShapeLUO;DZI)Lcom/velk/gc/SplitNode;"},
            {528, "_$createSplitNode", "(Lcom/velk/gc/ShapeLUO;IZI)Lcom/velk/gc/SplitNode;"},
            {529, "_$createSplitRoot", "(I)Lcom/velk/gc/SplitNode;"},
        },
        false);
}

// The samples include both ends of the table, 0 and 682, and the two rows around the start of the
// operators, 490 and 491. Runs of overloads such as 276 to 281 fix the order within one name,
// which a check of names alone would miss.
TEST(BuiltinTable, SpotRowsAcrossTheTable) {
    expectRows(
        {
            {0, "abs", "(D)D"},
            {1, "abs", "(FA)FA"},
            {23, "bool", "(Z)Z"},
            {24, "bool", "(S)Z"},
            {25, "bool", "(D)Z"},
            {37, "comp", "(CompSelector,SN)V"},
            {65, "extrude", "(AxisWorld,D)V"},
            {66, "extrude", "(D)V"},
            {74, "floatArray", "()FA"},
            {76, "floatArray", "(FA)FA"},
            {151, "material$ambient$b", "()D"},
            {154, "material$bumpmap", "()S"},
            {234, "material$specular$r", "()D"},
            {238, "NIL", "()V"},
            {276, "print", "(SA)SA"},
            {277, "print", "(S)S"},
            {278, "print", "(Z)Z"},
            {279, "print", "(D)D"},
            {280, "print", "(BA)BA"},
            {281, "print", "(FA)FA"},
            {345, "sel", "(S)S"},
            {346, "set", "(S,S)V"},
            {347, "set", "(S,D)V"},
            {348, "set", "(S,Z)V"},
            {349, "set", "(S,BA)V"},
            {350, "set", "(S,FA)V"},
            {351, "set", "(S,SA)V"},
            {368, "setElems", "(FA,FA,FA,D)FA"},
            {433, "setElems", "(FA,FA,FA,FA)FA"},
            {434, "setMaterial", "(SA)V"},
            {458, "splitString", "(S,S)SA"},
            {460, "str", "(S)S"},
            {461, "str", "(D)S"},
            {462, "str", "(Z)S"},
            {463, "str", "(BA)S"},
            {464, "str", "(FA)S"},
            {465, "str", "(SA)S"},
            {466, "stringArray", "()SA"},
            {469, "stringArray", "(SA)SA"},
            {490, "uid", "()D"},
            {491, "_$add", "(Z,S)S"},
            {501, "_$add", "(D,S)S"},
            {502, "_$addOpSeq", "(SN,I)V"},
            {503, "_$addSplitNode", "(SN,SN)V"},
            {504, "_$compBool", "(CompSelector,SN)BA"},
            {505, "_$compFloat", "(CompSelector,SN)FA"},
            {506, "_$compStr", "(CompSelector,SN)SA"},
            {507, "_$createArray", "([S,[SA,[Z,[I)SA"},
            {512, "_$createArray", "([D,I)FA"},
            {614, "_$float", "(Z)D"},
            {615, "_$float", "(S)D"},
            {616, "_$float", "(D)D"},
            {620, "_$getHandle", "(S)D"},
            {621, "_$getHandle", "(D,Z)D"},
            {622, "_$getHandle", "(D,S)D"},
            {623, "_$getHandle", "(D,D)D"},
            {628, "_$item", "(BA,D)Z"},
            {630, "_$item", "(FA,D)D"},
            {662, "_$item", "(SA,D)S"},
            {663, "_$item", "(SA,D,D)S"},
            {682, "_$setStyleSelector", "(I,I)V"},
        },
        true);
}

TEST(BuiltinTable, HasOneRowPerIdAndNoneMeansPastTheEnd) {
    // Valid ids run from 0 to 682. kNoBuiltin equals the row count, so it cannot be mistaken for a
    // row, and the two numbers have to change together when a row is added.
    EXPECT_EQ(srb::BuiltinTable.size(), 683u);
    EXPECT_EQ(srb::kNoBuiltin, 683);
}

TEST(BuiltinTable, SignaturesAreUniqueAndOverloadsAdjacent) {
    std::set<std::string> signatures;
    std::set<std::string_view> finishedNames;
    std::set<std::string_view> operatorNames;
    for (std::size_t id = 0; id < srb::BuiltinTable.size(); ++id) {
        const srb::BuiltinEntry& entry = srb::BuiltinTable[id];
        // Name and descriptor are joined because the signature index looks up just that text; two
        // rows with the same joined text could not be told apart.
        EXPECT_TRUE(signatures.insert(std::string(entry.name) + std::string(entry.descriptor)).second) << id;
        // When the name changes, the previous one is closed, and meeting a closed name again means
        // that its overloads are split up. The id > 0 test keeps the first row from looking at a
        // row before it.
        if (id > 0 && srb::BuiltinTable[id - 1].name != entry.name) {
            finishedNames.insert(srb::BuiltinTable[id - 1].name);
            EXPECT_FALSE(finishedNames.contains(entry.name)) << "overloads of " << entry.name << " apart";
        }
        // The compiler's operators sort last.
        EXPECT_EQ(entry.name.starts_with("_$"), id >= 491) << id;
        if (entry.name.starts_with("_$"))
            operatorNames.insert(entry.name);
    }
    // Counts distinct names, not rows: the overloads of "_$add" or "_$item" count once each.
    EXPECT_EQ(operatorNames.size(), 43u);
}

TEST(BuiltinTable, DescriptorsAreWellFormedAndUseEverySelectorType) {
    // These classes carry values and are not looked up in SRLEnums. Any other class in a
    // descriptor has to be a selector type that SRLEnums knows.
    const std::set<std::string> valueClasses = {"Ljava/lang/String;", "Lcom/velk/gc/FloatArray;",
                                                "Lcom/velk/gc/BoolArray;", "Lcom/velk/gc/StringArray;",
                                                "Lcom/velk/gc/SplitNode;"};
    const std::string selectorPrefix = "Lcom/velk/gc/";
    const srb::SRLEnums& enums = srb::SRLEnums::instance();
    std::set<std::string> selectorTypesUsed;
    for (std::size_t id = 0; id < srb::BuiltinTable.size(); ++id) {
        std::vector<std::string> pieces;
        // Stops the test at a malformed descriptor, because its pieces would be incomplete.
        ASSERT_TRUE(splitDescriptor(srb::BuiltinTable[id].descriptor, pieces)) << id;
        for (const std::string& p : pieces) {
            // Drops the array marks, so that "[D" is judged as "D". One remaining character means
            // a primitive type or V, which needs no lookup.
            const std::string element = p.substr(p.find_first_not_of('['));
            if (element.size() == 1 || valueClasses.contains(element))
                continue;
            ASSERT_TRUE(element.starts_with(selectorPrefix)) << id << " " << p;
            // Cuts off the prefix and the final ";": "Lcom/velk/gc/CompSelector;" has 26
            // characters, less 13 for the prefix and 1 for the ";", which leaves the 12 of
            // "CompSelector".
            const std::string type = element.substr(selectorPrefix.size(), element.size() - selectorPrefix.size() - 1);
            EXPECT_NE(enums.values(type), nullptr) << id << " uses unknown selector type " << type;
            selectorTypesUsed.insert(type);
        }
    }
    // Each type collected was checked against SRLEnums above, so equal counts mean that no enum
    // type there goes unused by the table.
    EXPECT_EQ(selectorTypesUsed.size(), enums.types().size());
}

TEST(BuiltinTable, FloatCheckIsAPropertyOfTheName) {
    const std::vector<std::pair<std::string_view, bool>> cases = {
        {"abs", true},
        {"atan2", true},
        {"sqrt", true},
        {"extrude", true},
        {"setback", true},
        {"substring", true},
        {"index", true},
        {"findFirst", true},
        {"alignScopeToGeometry", true},
        {"_$createSequenceFloatArray", true},
        {"bool", false},
        {"set", false},
        {"isnan", false},
        {"print", false},
        {"setElems", false},
        {"_$float", false},
        {"_$item", false},
        {"_$dot_sub", false},
        {"_$createSplitNode", false},
        {"_$peekStrArray", false},
        {"size", false},
        {"report", false},
    };
    // The whole table is searched for each name, so the setting must agree across its overloads:
    // "extrude" is checked on rows 65 and 66, and "print" on 276 to 281.
    for (const auto& [name, checked] : cases) {
        int rows = 0;
        for (const srb::BuiltinEntry& entry : srb::BuiltinTable) {
            if (entry.name == name) {
                ++rows;
                EXPECT_EQ(entry.floatCheck, checked) << name << entry.descriptor;
            }
        }
        // Without this count, a name that is misspelt here or gone from the table would match no
        // row and pass unnoticed.
        EXPECT_GT(rows, 0) << name;
    }
}
