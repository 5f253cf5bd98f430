/*
 * Pins the rewriting of legacy signatures, in which JVM array descriptors become class
 * descriptors: [Z turns into the BoolArray form, [D into FloatArray and [Ljava/lang/String; into
 * StringArray. One test walks the whole legacy table, the other feeds hand-made strings to the
 * same function.
 */
#include "constants/RuleFileConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RuleFileConstants, EveryLegacySignatureRewritesToItsCurrentForm) {
    const std::vector<std::string> expected = {
        "_$compBool(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)Lcom/velk/gc/BoolArray;",
        "_$compFloat(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)Lcom/velk/gc/FloatArray;",
        "_$compStr(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)Lcom/velk/gc/StringArray;",
        "index(Lcom/velk/gc/BoolArray;Z)D",
        "index(Lcom/velk/gc/FloatArray;D)D",
        "index(Lcom/velk/gc/FloatArray;DD)D",
        "index(Lcom/velk/gc/StringArray;Ljava/lang/String;)D",
        "print(Lcom/velk/gc/StringArray;)Lcom/velk/gc/StringArray;",
        "print(Lcom/velk/gc/BoolArray;)Lcom/velk/gc/BoolArray;",
        "print(Lcom/velk/gc/FloatArray;)Lcom/velk/gc/FloatArray;",
        "setback(Lcom/velk/gc/FloatArray;Lcom/velk/gc/SplitNode;)V",
        "setback(Lcom/velk/gc/FloatArray;DLcom/velk/gc/SplitNode;)V",
        "setbackToArea(DLcom/velk/gc/FloatArray;DLcom/velk/gc/SplitNode;)V",
        "setbackToArea(DLcom/velk/gc/FloatArray;Lcom/velk/gc/SplitNode;)V",
        "setbackToArea(DLcom/velk/gc/FloatArray;Lcom/velk/gc/FloatArray;Lcom/velk/gc/SplitNode;)V",
        "setbackToArea(DLcom/velk/gc/FloatArray;Lcom/velk/gc/FloatArray;DLcom/velk/gc/SplitNode;)V",
        "size(Lcom/velk/gc/BoolArray;)D",
        "size(Lcom/velk/gc/FloatArray;)D",
        "size(Lcom/velk/gc/StringArray;)D",
        "splitString(Ljava/lang/String;Ljava/lang/String;)Lcom/velk/gc/StringArray;",
        "_$item(Lcom/velk/gc/BoolArray;D)Z",
        "_$item(Lcom/velk/gc/FloatArray;D)D",
        "_$item(Lcom/velk/gc/StringArray;D)Ljava/lang/String;",
    };
    // Entries are paired by index, so the list above must keep the order of
    // LEGACY_BUILTIN_SIGNATURES. The assertion stops the test on a length mismatch, since the loop
    // would otherwise read past the end of a shorter table.
    ASSERT_EQ(constants::LEGACY_BUILTIN_SIGNATURES.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(constants::rewriteLegacySignature(constants::LEGACY_BUILTIN_SIGNATURES[i]), expected[i])
            << "entry " << i + 1;
    }
}

TEST(RuleFileConstants, RewriteReplacesEveryOccurrenceInPassOrder) {
    // The two adjacent [D show that a pass does not stop at its first match.
    EXPECT_EQ(constants::rewriteLegacySignature("f([D[D[Z)[Ljava/lang/String;"),
              "f(Lcom/velk/gc/FloatArray;Lcom/velk/gc/FloatArray;Lcom/velk/gc/BoolArray;)Lcom/velk/gc/StringArray;");
    // A signature already in its current form holds no array descriptor, so rewriting it again
    // changes nothing.
    EXPECT_EQ(constants::rewriteLegacySignature("size(Lcom/velk/gc/FloatArray;)D"), "size(Lcom/velk/gc/FloatArray;)D");
    EXPECT_EQ(constants::rewriteLegacySignature(""), "");
}
