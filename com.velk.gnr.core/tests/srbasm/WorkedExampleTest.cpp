#include "SrbasmFixtures.h"

#include "rulefile/Annotation.h"
#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace srbasm::test {
namespace {

const char* kGolden = SRBASM_TEST_DIR "/data/worked_example.listing";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entry index of a method: its self reference.
int entryIndex(const srb::ClassInfo& info, const std::string& name, const std::string& descriptor) {
    for (int i = 1; i < info.constantPool->count(); ++i) {
        const auto* ref = dynamic_cast<const srb::CPEMethodRef*>(info.constantPool->find(i));
        if (!ref || ref->classIndex != 2)
            continue;
        const auto& nat = dynamic_cast<const srb::CPENameAndType&>(*info.constantPool->find(ref->nameAndTypeIndex));
        if (poolText(info, nat.name_index) == name && poolText(info, nat.descriptor_index) == descriptor)
            return i;
    }
    return -1;
}

std::vector<std::string> annotationNames(const srb::ClassInfo& info, const std::vector<std::unique_ptr<srb::Attribute>>& attributes) {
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
    if (std::getenv("SRBASM_WRITE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << listing;
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(listing, readFile(kGolden));
}

TEST(SrbasmWorkedExample, LotExtrudesThenSplitsIntoFaces) {
    auto info = read(workedExample()->build());
    const std::vector<std::uint8_t> code = codeOf(*info, "Default$Lot");
    auto u2 = [&](std::size_t at) { return (code.at(at) << 8) | code.at(at + 1); };
    // 0 ldc2_w 10.0; 3 invokestatic extrude(D)V; 6 getstatic CompSelector.f; 9 iconst_0;
    // 10 invokestatic _$createSplitRoot(I); 13 dup.
    ASSERT_GE(code.size(), 14u);
    EXPECT_EQ(code[0], 0x14);
    EXPECT_EQ(poolText(*info, u2(1)), "10");
    EXPECT_EQ(code[3], 0xB8);
    EXPECT_NE(poolText(*info, u2(4)).find("com/velk/gc/Builtins.extrude(D)V"), std::string::npos)
        << poolText(*info, u2(4));
    EXPECT_EQ(code[6], 0xB2);
    EXPECT_NE(poolText(*info, u2(7)).find("com/velk/gc/CompSelector.f"), std::string::npos) << poolText(*info, u2(7));
    EXPECT_EQ(code[9], 0x03);
    EXPECT_EQ(code[10], 0xB8);
    EXPECT_EQ(code[13], 0x59);
    // The top case attaches the entry index of the first operation sequence.
    const int top = entryIndex(*info, "Default$_$r_Lot$0", "()V");
    ASSERT_GT(top, 5);
    ASSERT_LT(top, 128);
    const std::vector<std::uint8_t> attach = {0x59, 0x10, static_cast<std::uint8_t>(top), 0xB8};
    EXPECT_NE(std::search(code.begin(), code.end(), attach.begin(), attach.end()), code.end());
    EXPECT_EQ(code.back(), 0xB1);

    // An operation sequence: entry index of the rule, count 2, successor call.
    const std::vector<std::uint8_t> seq = codeOf(*info, "Default$_$r_Lot$0");
    const int roof = entryIndex(*info, "Default$Roof", "()V");
    ASSERT_EQ(seq.size(), 7u);
    EXPECT_EQ(seq[0], 0x10);
    EXPECT_EQ(seq[1], roof);
    EXPECT_EQ(seq[2], 0x05); // iconst_2
    EXPECT_EQ(poolText(*info, (seq[4] << 8) | seq[5]), "com/velk/gc/Builtins._$createShape(II)V");
}

TEST(SrbasmWorkedExample, ReadsBackThroughTheRuleFileReader) {
    auto file = workedExample();
    auto info = read(file->build());
    EXPECT_EQ(info->magic, 0xCAFEBABEu);
    EXPECT_EQ(info->majorVersion, 49);
    EXPECT_EQ(info->minorVersion, 0);
    EXPECT_EQ(info->accessFlags, 0x0021u);
    EXPECT_EQ(poolText(*info, 1), "rules/Test");
    EXPECT_EQ(info->thisClass, info->constantPool->find(2));
    EXPECT_EQ(poolText(*info, 3), "java/lang/Object");
    EXPECT_EQ(info->superClass, info->constantPool->find(4));

    struct Expected {
        std::string name, descriptor;
        std::vector<std::string> locals;
        std::vector<std::string> annotations;
    };
    const std::vector<Expected> methods = {
        {"_$init", "()V", {}, {}},
        {"Default$height", "()D", {}, {"_$ATTR"}},
        {"Default$count", "(D)D", {"n D 0"}, {}},
        {"Default$Lot", "()V", {}, {"_$RULE", "$StartRule"}},
        {"Default$Roof", "()V", {}, {"_$RULE"}},
        {"Default$Wall", "()V", {}, {"_$RULE"}},
        {"Default$_$r_Lot$0", "()V", {}, {}},
        {"Default$_$r_Lot$1", "()V", {}, {}},
    };
    ASSERT_EQ(info->methods.size(), methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const srb::MethodInfo& method = *info->methods[i];
        const Expected& expected = methods[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(poolText(*info, method.nameIndex), expected.name);
        EXPECT_EQ(poolText(*info, method.descriptorIndex), expected.descriptor);
        EXPECT_EQ(method.accessFlags, 0x0009);
        EXPECT_GT(entryIndex(*info, expected.name, expected.descriptor), 4);
        const srb::AttributeCode* code = method.findCode();
        ASSERT_NE(code, nullptr);
        ASSERT_NE(code->localVariableTable, nullptr);
        std::vector<std::string> locals;
        for (const auto& local : code->localVariableTable->entries) {
            EXPECT_EQ(local->start_pc, 0);
            EXPECT_EQ(local->length, code->codeLength);
            locals.push_back(poolText(*info, local->name_index) + " " + poolText(*info, local->descriptor_index) + " " +
                             std::to_string(local->index));
        }
        EXPECT_EQ(locals, expected.locals);
        EXPECT_EQ(annotationNames(*info, method.attributes), expected.annotations);
    }
    EXPECT_EQ(annotationNames(*info, info->attributes), (std::vector<std::string>{"@_VERSION"}));
    // count: dload_0 dconst_1 dadd dreturn; four slots deep.
    const srb::AttributeCode& count = *info->methods[2]->findCode();
    EXPECT_EQ(count.max_stack, 4);
    EXPECT_EQ(count.max_locals, 2);
    // _$init sets height from its method.
    const std::vector<std::uint8_t> init = codeOf(*info, "_$init");
    ASSERT_EQ(init.size(), 9u);
    EXPECT_EQ(poolText(*info, init[1]), "Default$height");
    EXPECT_EQ(poolText(*info, (init[6] << 8) | init[7]), "com/velk/gc/Builtins.set(Ljava/lang/String;D)V");
}

TEST(SrbasmWorkedExample, VersionAnnotationCarriesCompilerAndLanguageVersion) {
    auto info = read(workedExample()->build());
    const auto& annotations = dynamic_cast<const srb::AttributeRuntimeVisibleAnnotations&>(*info->attributes.at(0));
    const srb::AnnotationInfo& version = *annotations.annotations.at(0)->elementValuePairs.at(0)->values.at(0)->annotation;
    ASSERT_EQ(version.elementValuePairs.size(), 6u);
    const char* keys[] = {"name", "types", "names", "bvals", "dvals", "svals"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(poolText(*info, version.elementValuePairs[i]->element_name_index), keys[i]);
    const auto& names = version.elementValuePairs[2]->values;
    const auto& svals = version.elementValuePairs[5]->values;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(poolText(*info, names[0]->const_value_index), "srlc");
    EXPECT_EQ(poolText(*info, svals[0]->const_value_index), "1.19");
    EXPECT_EQ(poolText(*info, names[1]->const_value_index), "srl");
    EXPECT_EQ(poolText(*info, svals[1]->const_value_index), "2019.0");
    EXPECT_EQ(version.elementValuePairs[1]->values[0]->tag, 'C');
    EXPECT_EQ(poolText(*info, version.elementValuePairs[1]->values[0]->const_value_index), "115"); // 's'
}

} // namespace
} // namespace srbasm::test
