/*
 * Checks the lookup that turns a built-in's name and descriptor into its id. The tests share one
 * index instance and go from chosen hits and misses, through the way name and descriptor are
 * joined, to the array spellings accepted besides the table's own. A last pass sends each table
 * row through the lookup, which ties the index to BuiltinTable.
 */
#include "rulefile/BuiltinSignatureIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const srb::BuiltinSignatures& index() {
    return srb::BuiltinSignatures::instance();
}

} // namespace

TEST(BuiltinSignatures, FindsTableSignaturesAndRejectsOthers) {
    struct Case {
        std::string_view name;
        std::string_view descriptor;
        srb::BuiltinId id;
    };
    // A miss is -1, which is not srb::kNoBuiltin. The two "size" rows show one built-in reached by
    // two spellings: "[D" and FloatArray both lead to 442.
    const std::vector<Case> cases = {
        {"abs", "(D)D", 0},
        {"abs", "(Lcom/velk/gc/FloatArray;)Lcom/velk/gc/FloatArray;", 1},
        {"size", "([D)D", 442},
        {"size", "(Lcom/velk/gc/FloatArray;)D", 442},
        {"print", "([Z)[Z", 280},
        {"_$setStyleSelector", "(II)V", 682},
        // Only the listed older signatures are accepted in class-file array form.
        {"abs", "([D)[D", -1},
        {"str", "([D)Ljava/lang/String;", -1},
        // Not a built-in: linking turns it into a successor shape.
        {"_$createShape", "()V", -1},
        {"_$createShape", "(Ljava/lang/String;)V", -1},
        {"_$createShape", "", -1},
        // Exact text only.
        {"Abs", "(D)D", -1},
        {"abs", "(D)D ", -1},
        {"abs", "(F)F", -1},
        {"abs", "", -1},
        {"", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index().findId(c.name, c.descriptor), c.id) << c.name << c.descriptor;
}

TEST(BuiltinSignatures, OnlyTheJoinedTextCounts) {
    const std::string signature = "assetsSortSize(Ljava/lang/String;Lcom/velk/gc/AxisSelectorSize;D)Ljava/lang/String;";
    // Both ends are included: split 0 passes an empty name and the last split an empty descriptor.
    // Each still finds 16, as only the concatenation is looked up.
    for (std::size_t split = 0; split <= signature.size(); ++split) {
        const std::string_view text(signature);
        EXPECT_EQ(index().findId(text.substr(0, split), text.substr(split)), 16) << split;
    }
    EXPECT_EQ(index().findId("print([Z)", "[Z"), 280);
}

TEST(BuiltinSignatures, PlainArraySignaturesMapToTheirBuiltins) {
    const std::vector<std::pair<std::string_view, srb::BuiltinId>> expected = {
        {"_$compBool(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[Z", 504},
        {"_$compFloat(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[D", 505},
        {"_$compStr(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)[Ljava/lang/String;", 506},
        {"index([ZZ)D", 119},
        {"index([DD)D", 120},
        {"index([DDD)D", 121},
        {"index([Ljava/lang/String;Ljava/lang/String;)D", 122},
        {"print([Ljava/lang/String;)[Ljava/lang/String;", 276},
        {"print([Z)[Z", 280},
        {"print([D)[D", 281},
        {"setback([DLcom/velk/gc/SplitNode;)V", 352},
        {"setback([DDLcom/velk/gc/SplitNode;)V", 353},
        {"setbackToArea(D[DDLcom/velk/gc/SplitNode;)V", 361},
        {"setbackToArea(D[DLcom/velk/gc/SplitNode;)V", 360},
        {"setbackToArea(D[D[DLcom/velk/gc/SplitNode;)V", 358},
        {"setbackToArea(D[D[DDLcom/velk/gc/SplitNode;)V", 359},
        {"size([Z)D", 441},
        {"size([D)D", 442},
        {"size([Ljava/lang/String;)D", 443},
        {"splitString(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;", 458},
        {"_$item([ZD)Z", 628},
        {"_$item([DD)D", 630},
        {"_$item([Ljava/lang/String;D)Ljava/lang/String;", 662},
    };
    // The loop below indexes both lists by position, so unequal sizes must stop the test here. The
    // order is checked as well, and it is not the order of ids: 361 comes before 358.
    ASSERT_EQ(srb::BuiltinSignatures::plainArraySignatures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [signature, id] = expected[i];
        EXPECT_EQ(srb::BuiltinSignatures::plainArraySignatures[i], signature) << i;
        // The parenthesis stays with the descriptor: "index([ZZ)D" splits into "index" and
        // "([ZZ)D".
        const auto open = signature.find('(');
        EXPECT_EQ(index().findId(signature.substr(0, open), signature.substr(open)), id) << signature;
    }
}

TEST(BuiltinSignatures, EveryTableRowFindsItsOwnId) {
    // The 683 table rows plus the 23 plain array signatures. The latter reuse ids of existing
    // rows, so they add signatures but no ids.
    EXPECT_EQ(index().size(), 706u);
    for (srb::BuiltinId id = 0; id < srb::kBuiltinCount; ++id) {
        // An id is the row's position in the table. A signature that led to another row's id would
        // fail here.
        const srb::BuiltinEntry& entry = srb::BuiltinTable[static_cast<std::size_t>(id)];
        EXPECT_EQ(index().findId(entry.name, entry.descriptor), id);
    }
}
