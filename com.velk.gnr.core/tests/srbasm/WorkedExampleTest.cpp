/*
 * Pins the output of the worked example at several levels: the listing against a stored file, pool
 * entries and method code against hand-encoded values, and the structure as seen by the class file
 * reader. Most tests build the example, parse the bytes with read and resolve pool indexes through
 * poolText. Pool numbers recur inside the expected code bytes, so a change in the order in which
 * entries are created shows up in both places.
 */
#include "SrbasmFixtures.h"

#include "rulefile/Annotation.h"
#include "rulefile/Attribute.h"
#include "rulefile/BuiltinSignatureIndex.h"
#include "rulefile/ConstantPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace srbasm::test {
namespace {

// ListingMatchesTheGoldenFile both reads this file and, on request, rewrites it.
const char* kGolden = SRBASM_TEST_DIR "/data/worked_example.listing";

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string,
    // so the comparison with the listing fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entry index of a method: its self reference.
int entryIndex(const srb::ClassInfo& info, const std::string& name, const std::string& descriptor) {
    // Pool indexes start at 1. A double takes two indexes, such as 43 and 44, and slots or entries
    // that are not method references are skipped by the null result of the cast.
    for (int i = 1; i < info.constantPool->count(); ++i) {
        const auto* ref = dynamic_cast<const srb::CPEMethodRef*>(info.constantPool->find(i));
        // Entry 2 is the class itself, so references to built-ins, which belong to another class,
        // are passed over.
        if (!ref || ref->classIndex != 2)
            continue;
        const auto& nat = dynamic_cast<const srb::CPENameAndType&>(*info.constantPool->find(ref->nameAndTypeIndex));
        if (poolText(info, nat.name_index) == name && poolText(info, nat.descriptor_index) == descriptor)
            return i;
    }
    // The caller expects an index above 4, so -1 makes its check fail.
    return -1;
}

// Collects names in file order from a nested layout: a container annotation has a "value" array of
// annotations, and the first pair of each of those holds its name. The layout is checked on the
// way, so a wrong type or element name fails the calling test. Attributes of other kinds are
// skipped, and without annotations the result is empty.
std::vector<std::string> annotationNames(const srb::ClassInfo& info,
                                         const std::vector<std::unique_ptr<srb::Attribute>>& attributes) {
    std::vector<std::string> names;
    for (const auto& attribute : attributes) {
        const auto* annotations = dynamic_cast<const srb::AttributeRuntimeVisibleAnnotations*>(attribute.get());
        if (!annotations)
            continue;
        for (const auto& container : annotations->annotations) {
            EXPECT_EQ(poolText(info, container->type_index), "Lcom/velk/gc/SRLAnnotations;");
            for (const auto& pair : container->elementValuePairs) {
                EXPECT_EQ(poolText(info, pair->element_name_index), "value");
                for (const auto& nested : pair->values) {
                    EXPECT_EQ(poolText(info, nested->annotation->type_index), "Lcom/velk/gc/SRLAnnotation;");
                    names.push_back(poolText(info, nested->annotation->elementValuePairs.at(0)->const_value_index));
                }
            }
        }
    }
    return names;
}

TEST(SrbasmWorkedExample, ListingMatchesTheGoldenFile) {
    const std::string listing = workedExample()->listing();
    // With this variable set, the current listing replaces the stored one. The test is then
    // reported as skipped, because nothing was compared.
    if (std::getenv("SRBASM_WRITE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << listing;
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(listing, readFile(kGolden));
}

// The pinned part of the example: pool entries up to #90 and every method's code, sizes and
// local table, encoded by hand from the listing of the design.
TEST(SrbasmWorkedExample, PoolAndCodeAgreeWithThePinnedListing) {
    auto file = workedExample();
    auto info = read(file->build());
    struct Entry {
        int index;
        std::string text;
    };
    // The gaps are the parts of the entries shown. A method reference comes after its name,
    // descriptor and name-and-type, so _$init at 8 uses 5 to 7. Later methods that share the
    // descriptor ()V add only three entries, hence the steps 19, 22, 25, 28 and 31. The double at
    // 43 occupies 44 too, so print's parts are 45 and 46 and its reference is 47.
    const std::vector<Entry> pool = {
        {1, "rules/Lot"},
        {2, "rules/Lot"},
        {3, "java/lang/Object"},
        {4, "java/lang/Object"},
        {8, "rules/Lot._$init()V"},
        {12, "rules/Lot.Default$height()D"},
        {16, "rules/Lot.Default$count(D)D"},
        {19, "rules/Lot.Default$Lot()V"},
        {22, "rules/Lot.Default$_$r_Lot$0()V"},
        {25, "rules/Lot.Default$_$r_Lot$1()V"},
        {28, "rules/Lot.Default$Roof()V"},
        {31, "rules/Lot.Default$Wall()V"},
        {32, "Default$height"},
        {34, "com/velk/gc/Builtins"},
        {38, "com/velk/gc/Builtins._$getHandle(Ljava/lang/String;)D"},
        {42, "com/velk/gc/Builtins.set(Ljava/lang/String;D)V"},
        {43, "10"},
        {47, "com/velk/gc/Builtins.print(D)D"},
        {51, "com/velk/gc/Builtins.extrude(D)V"},
        {57, "com/velk/gc/CompSelector.fLcom/velk/gc/CompSelector;"},
        {61, "com/velk/gc/Builtins._$createSplitRoot(I)Lcom/velk/gc/SplitNode;"},
        {67, "com/velk/gc/Comp.topLcom/velk/gc/Comp;"},
        {71, "com/velk/gc/Builtins._$createSplitNode(Lcom/velk/gc/Comp;DZI)Lcom/velk/gc/SplitNode;"},
        {75, "com/velk/gc/Builtins._$addOpSeq(Lcom/velk/gc/SplitNode;I)V"},
        {79, "com/velk/gc/Builtins._$addSplitNode(Lcom/velk/gc/SplitNode;Lcom/velk/gc/SplitNode;)V"},
        {82, "com/velk/gc/Comp.sideLcom/velk/gc/Comp;"},
        {86, "com/velk/gc/Builtins.comp(Lcom/velk/gc/CompSelector;Lcom/velk/gc/SplitNode;)V"},
        {90, "com/velk/gc/Builtins._$createShape(II)V"},
    };
    for (const Entry& e : pool)
        EXPECT_EQ(poolText(*info, e.index), e.text) << "#" << e.index;
    // Text alone does not tell kinds apart: entries 1 and 2 both read "rules/Lot", but only the
    // second is checked to be a class. The casts below settle the kind.
    EXPECT_NE(dynamic_cast<const srb::CPEClass*>(info->constantPool->find(2)), nullptr);
    EXPECT_NE(dynamic_cast<const srb::CPEString*>(info->constantPool->find(32)), nullptr);
    EXPECT_NE(dynamic_cast<const srb::CPEDouble*>(info->constantPool->find(43)), nullptr);
    for (int index : {57, 67, 82})
        EXPECT_NE(dynamic_cast<const srb::CPEFieldRef*>(info->constantPool->find(index)), nullptr) << index;
    for (int index : {8, 12, 16, 19, 22, 25, 28, 31, 38, 42, 47, 51, 61, 71, 75, 79, 86, 90})
        EXPECT_NE(dynamic_cast<const srb::CPEMethodRef*>(info->constantPool->find(index)), nullptr) << index;
    // A method's entry index is the pool index of its own method reference. The code pushes that
    // number as an int, as in 0x11, 0, 28 for Roof in the first sequence.
    for (const Method* m :
         {file->find("Default$Lot", "()V"), file->find("Default$Roof", "()V"), file->find("Default$_$r_Lot$1", "()V")})
        EXPECT_EQ(file->entryIndex(*m), m->name() == "Default$Lot" ? 19 : m->name() == "Default$Roof" ? 28 : 25);

    // The built-ins link to these ids.
    const std::vector<std::pair<int, int>> builtins = {{38, 620}, {42, 347}, {47, 279}, {51, 66}, {61, 529},
                                                       {71, 515}, {75, 502}, {79, 503}, {86, 37}};
    for (const auto& [index, id] : builtins) {
        const std::string text = poolText(*info, index);
        // Class names in the pool use slashes, so the first dot separates class and member:
        // "com/velk/gc/Builtins.print(D)D" becomes "print(D)D".
        const std::string signature = text.substr(text.find('.') + 1);
        EXPECT_EQ(srb::BuiltinSignatures::instance().findId(signature, ""), id) << signature;
    }

    struct Body {
        std::string name;
        // Branch offsets count from the branch instruction itself. In Default$count the ifge at 5
        // adds 17 and lands on 22, the final load of i; the goto_w at 17 adds 0xFFFFFFF1, which is
        // -15, and returns to 2, the top of the loop.
        std::vector<std::uint8_t> code;
        // Counted in slots, and a double takes two. n and i thus need 4 locals. Default$Lot
        // reaches a stack of 8: selector, root, copied root and Comp are 4, 0.0 makes 6, and the
        // two ints make 8.
        int maxStack, maxLocals;
        // Each entry is name, descriptor and slot; i is at 2 because n fills 0 and 1.
        std::vector<std::string> locals;
    };
    // _$init loads "Default$height", gets its handle and compares it with 0.0. If they differ, the
    // ifne at 7 adds 11 and jumps to the return at 18. Otherwise it calls Default$height and
    // passes name and result to set. In Default$Lot, each case starts with a dup of the root (0x59
    // at 13 and 33), since _$addSplitNode consumes one reference; the last copy goes to comp.
    const std::vector<Body> bodies = {
        {"_$init",
         {0x12, 32, 0xB8, 0, 38, 0x0E, 0x97, 0x9A, 0, 11, 0x12, 32, 0xB8, 0, 12, 0xB8, 0, 42, 0xB1},
         4,
         0,
         {}},
        {"Default$height", {0x14, 0, 43, 0xAF}, 2, 0, {}},
        {"Default$count",
         {0x0E, 0x49, 0x28, 0x26, 0x98, 0x9C, 0,    17,   0x28, 0xB8, 0,    47,
          0x58, 0x28, 0x0F, 0x63, 0x49, 0xC8, 0xFF, 0xFF, 0xFF, 0xF1, 0x28, 0xAF},
         4,
         4,
         {"n D 0", "i D 2"}},
        {"Default$Lot",
         {0x14, 0,    43, 0xB8, 0,    51,   0xB2, 0,    57, 0x03, 0xB8, 0,    61, // 0..12
          0x59, 0xB2, 0,  67,   0x0E, 0x04, 0x03, 0xB8, 0,  71,   0x59, 0x11, 0,
          22,   0xB8, 0,  75,   0xB8, 0,    79, // 13..32
          0x59, 0xB2, 0,  82,   0x0E, 0x04, 0x03, 0xB8, 0,  71,   0x59, 0x11, 0,
          25,   0xB8, 0,  75,   0xB8, 0,    79, // 33..52
          0xB8, 0,    86, 0xB1},
         8,
         0,
         {}},
        {"Default$_$r_Lot$0", {0x11, 0, 28, 0x05, 0xB8, 0, 90, 0xB1}, 2, 0, {}},
        {"Default$_$r_Lot$1", {0x11, 0, 31, 0x05, 0xB8, 0, 90, 0xB1}, 2, 0, {}},
        {"Default$Roof", {0xB1}, 0, 0, {}},
        {"Default$Wall", {0xB1}, 0, 0, {}},
    };
    // Fatal on a mismatch, because the loop uses one index for both lists. Methods are compared by
    // position, so their order is pinned too.
    ASSERT_EQ(info->methods.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Body& b = bodies[i];
        SCOPED_TRACE(b.name);
        const srb::MethodInfo& method = *info->methods[i];
        EXPECT_EQ(poolText(*info, method.nameIndex), b.name);
        const srb::AttributeCode& code = *method.findCode();
        EXPECT_EQ(code.code, b.code);
        EXPECT_EQ(code.max_stack, b.maxStack);
        EXPECT_EQ(code.max_locals, b.maxLocals);
        std::vector<std::string> locals;
        for (const auto& local : code.localVariableTable->entries)
            locals.push_back(poolText(*info, local->name_index) + " " + poolText(*info, local->descriptor_index) + " " +
                             std::to_string(local->index));
        EXPECT_EQ(locals, b.locals);
    }
}

TEST(SrbasmWorkedExample, ReadsBackThroughTheRuleFileReader) {
    auto file = workedExample();
    auto info = read(file->build());
    EXPECT_EQ(info->magic, 0xCAFEBABEu);
    EXPECT_EQ(info->majorVersion, 49);
    EXPECT_EQ(info->minorVersion, 0);
    // 0x0021 is public plus ACC_SUPER; the 0x0009 expected of the methods below is public static.
    EXPECT_EQ(info->accessFlags, 0x0021u);
    EXPECT_EQ(poolText(*info, 1), "rules/Lot");
    // Compares pointers: the reader must hand out the pool's own entry, not a copy.
    EXPECT_EQ(info->thisClass, info->constantPool->find(2));
    EXPECT_EQ(poolText(*info, 3), "java/lang/Object");
    EXPECT_EQ(info->superClass, info->constantPool->find(4));

    struct Expected {
        std::string name, descriptor;
        std::vector<std::string> locals;
        std::vector<std::string> annotations;
    };
    // Annotation order counts: the marker of the method's kind comes first, then the declared
    // annotations. _$init, the function and the two sequences carry none.
    const std::vector<Expected> methods = {
        {"_$init", "()V", {}, {}},
        {"Default$height", "()D", {}, {"_$ATTR", "@Range", "$Order"}},
        {"Default$count", "(D)D", {"n D 0", "i D 2"}, {}},
        {"Default$Lot", "()V", {}, {"_$RULE", "$StartRule"}},
        {"Default$_$r_Lot$0", "()V", {}, {}},
        {"Default$_$r_Lot$1", "()V", {}, {}},
        {"Default$Roof", "()V", {}, {"_$RULE"}},
        {"Default$Wall", "()V", {}, {"_$RULE"}},
    };
    ASSERT_EQ(info->methods.size(), methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const srb::MethodInfo& method = *info->methods[i];
        const Expected& expected = methods[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(poolText(*info, method.nameIndex), expected.name);
        EXPECT_EQ(poolText(*info, method.descriptorIndex), expected.descriptor);
        EXPECT_EQ(method.accessFlags, 0x0009);
        // Entries 1 to 4 describe the class and its superclass, so a method's reference has to
        // come later.
        EXPECT_GT(entryIndex(*info, expected.name, expected.descriptor), 4);
        const srb::AttributeCode* code = method.findCode();
        ASSERT_NE(code, nullptr);
        ASSERT_NE(code->localVariableTable, nullptr);
        std::vector<std::string> locals;
        for (const auto& local : code->localVariableTable->entries) {
            // Locals are declared for the whole method, even i, whose first store is at offset 1.
            EXPECT_EQ(local->start_pc, 0);
            EXPECT_EQ(local->length, code->codeLength);
            locals.push_back(poolText(*info, local->name_index) + " " + poolText(*info, local->descriptor_index) + " " +
                             std::to_string(local->index));
        }
        EXPECT_EQ(locals, expected.locals);
        EXPECT_EQ(annotationNames(*info, method.attributes), expected.annotations);
    }
    // The class itself carries just the version annotation.
    EXPECT_EQ(annotationNames(*info, info->attributes), (std::vector<std::string>{"@_VERSION"}));
    EXPECT_EQ(info->fields.size(), 0u);
}

TEST(SrbasmWorkedExample, VersionAnnotationCarriesCompilerAndLanguageVersion) {
    auto info = read(workedExample()->build());
    // The cast is to a reference, so it throws std::bad_cast if the first class attribute is of
    // another kind.
    const auto& annotations = dynamic_cast<const srb::AttributeRuntimeVisibleAnnotations&>(*info->attributes.at(0));
    const srb::AnnotationInfo& version =
        *annotations.annotations.at(0)->elementValuePairs.at(0)->values.at(0)->annotation;
    ASSERT_EQ(version.elementValuePairs.size(), 6u);
    // The order is checked here because the lines below pick arrays by position: 2 is names and 5
    // is svals.
    const char* keys[] = {"name", "types", "names", "bvals", "dvals", "svals"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(poolText(*info, version.elementValuePairs[i]->element_name_index), keys[i]);
    // The arrays run in parallel: names[0] "srlc" belongs to svals[0] "1.19", and names[1] "srl"
    // to svals[1] "2019.0".
    const auto& names = version.elementValuePairs[2]->values;
    const auto& svals = version.elementValuePairs[5]->values;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(poolText(*info, names[0]->const_value_index), "srlc");
    EXPECT_EQ(poolText(*info, svals[0]->const_value_index), "1.19");
    EXPECT_EQ(poolText(*info, names[1]->const_value_index), "srl");
    EXPECT_EQ(poolText(*info, svals[1]->const_value_index), "2019.0");
    // Class files keep a char element as an integer constant, so its pool text is the number 115
    // and not the letter.
    EXPECT_EQ(version.elementValuePairs[1]->values[0]->tag, 'C');
    EXPECT_EQ(poolText(*info, version.elementValuePairs[1]->values[0]->const_value_index), "115"); // 's'
}

} // namespace
} // namespace srbasm::test
