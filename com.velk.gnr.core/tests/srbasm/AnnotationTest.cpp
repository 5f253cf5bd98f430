#include "SrbasmFixtures.h"

#include "rulefile/Annotation.h"
#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace srbasm::test {
namespace {

// One rule-language annotation as read back: name, then per argument type, key and value text.
struct ReadAnnotation {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const ReadAnnotation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadAnnotation& a) {
    out << a.name << "(";
    for (const std::string& arg : a.args)
        out << arg << ";";
    return out << ")";
}

std::vector<ReadAnnotation> readAnnotations(const srb::ClassInfo& info,
                                            const std::vector<std::unique_ptr<srb::Attribute>>& attributes) {
    std::vector<ReadAnnotation> result;
    for (const auto& attribute : attributes) {
        const auto* list = dynamic_cast<const srb::AttributeRuntimeVisibleAnnotations*>(attribute.get());
        if (!list)
            continue;
        for (const auto& nested : list->annotations.at(0)->elementValuePairs.at(0)->values) {
            const srb::AnnotationInfo& a = *nested->annotation;
            ReadAnnotation read{poolText(info, a.elementValuePairs.at(0)->const_value_index), {}};
            if (a.elementValuePairs.size() == 6) {
                const auto& types = a.elementValuePairs[1]->values;
                for (std::size_t i = 0; i < types.size(); ++i) {
                    const char kind = static_cast<char>(std::stoi(poolText(info, types[i]->const_value_index)));
                    const std::string key = poolText(info, a.elementValuePairs[2]->values.at(i)->const_value_index);
                    const std::size_t pair = kind == 'b' ? 3 : kind == 'f' ? 4 : 5;
                    read.args.push_back(std::string(1, kind) + " " + key + "=" +
                                        poolText(info, a.elementValuePairs[pair]->values.at(i)->const_value_index));
                    // Every array holds one element per argument.
                    for (std::size_t p = 1; p < 6; ++p)
                        EXPECT_EQ(a.elementValuePairs[p]->values.size(), types.size());
                }
            } else {
                EXPECT_EQ(a.elementValuePairs.size(), 1u);
            }
            result.push_back(std::move(read));
        }
    }
    return result;
}

const srb::MethodInfo& method(const srb::ClassInfo& info, const std::string& name) {
    for (const auto& m : info.methods)
        if (poolText(info, m->nameIndex) == name)
            return *m;
    throw std::invalid_argument(name);
}

TEST(SrbasmAnnotations, FileAndMethodAnnotationsReadBack) {
    auto info = read(fixture("every_kind")->build());
    EXPECT_EQ(
        readAnnotations(*info, info->attributes),
        (std::vector<ReadAnnotation>{
            {"@_VERSION", {"s srlc=1.19", "s srl=2019.0"}},
            {"_$IMPORTS",
             {"s fullPrefix=imp", "s path=/proj/rules/imp.srl", "s fullPrefix=a.b", "s path=/other/rules/ab.srl"}},
            {"@Hint", {"s k=x", "b =1", "f =2.5"}},
        }));
    EXPECT_EQ(readAnnotations(*info, method(*info, "Style$label").attributes), (std::vector<ReadAnnotation>{
                                                                                   {"_$ATTR", {}},
                                                                                   {"$Order", {"f =1"}},
                                                                                   {"$Group", {"s =G", "s =H", "f =2"}},
                                                                               }));
    EXPECT_EQ(readAnnotations(*info, method(*info, "Style$on").attributes),
              (std::vector<ReadAnnotation>{{"_$ATTR", {}}, {"@Range", {"f min=0"}}}));
    EXPECT_EQ(readAnnotations(*info, method(*info, "Style$imp$Roof").attributes),
              (std::vector<ReadAnnotation>{{"_$RULE", {}}}));
    EXPECT_TRUE(readAnnotations(*info, method(*info, "Style$_$r_imp$Roof$0").attributes).empty());
    EXPECT_TRUE(readAnnotations(*info, method(*info, "Style$pick").attributes).empty());
    EXPECT_TRUE(readAnnotations(*info, method(*info, "_$init").attributes).empty());
}

TEST(SrbasmAnnotations, WorkedExampleAttributeCarriesRangeAndOrder) {
    auto info = read(workedExample()->build());
    EXPECT_EQ(readAnnotations(*info, method(*info, "Default$height").attributes),
              (std::vector<ReadAnnotation>{{"_$ATTR", {}}, {"@Range", {"f min=0", "f max=20"}}, {"$Order", {"f =1"}}}));
    EXPECT_EQ(readAnnotations(*info, method(*info, "Default$Lot").attributes),
              (std::vector<ReadAnnotation>{{"_$RULE", {}}, {"$StartRule", {}}}));
}

TEST(SrbasmAnnotations, StaticFieldsArePrivateStaticReferences) {
    auto info = read(fixture("every_kind")->build());
    ASSERT_EQ(info->fields.size(), 1u);
    EXPECT_EQ(info->fields[0]->accessFlags, 0x000A);
    EXPECT_EQ(poolText(*info, info->fields[0]->descriptorIndex), "Lcom/velk/gc/FloatArray;");
}

TEST(SrbasmAnnotations, VersionCanBeChangedOrLeftOut) {
    RuleFile file;
    file.rule("A").code().ret();
    file.versions("1.3", "2013.1");
    auto info = read(file.build());
    EXPECT_EQ(readAnnotations(*info, info->attributes),
              (std::vector<ReadAnnotation>{{"@_VERSION", {"s srlc=1.3", "s srl=2013.1"}}}));
    auto none = read(fixture("no_version")->build());
    EXPECT_TRUE(none->attributes.empty());
    RuleFile languageOnly;
    languageOnly.versions(std::nullopt, "2019.0").rule("A").code().ret();
    auto partial = read(languageOnly.build());
    EXPECT_EQ(readAnnotations(*partial, partial->attributes),
              (std::vector<ReadAnnotation>{{"@_VERSION", {"s srl=2019.0"}}}));
}

TEST(SrbasmAnnotations, LocalsAreParametersFirstInSlotOrder) {
    auto info = read(fixture("every_kind")->build());
    const srb::AttributeCode& code = *method(*info, "Style$Facade").findCode();
    std::vector<std::string> locals;
    for (const auto& local : code.localVariableTable->entries)
        locals.push_back(poolText(*info, local->name_index) + ":" + poolText(*info, local->descriptor_index) + "@" +
                         std::to_string(local->index));
    EXPECT_EQ(locals, (std::vector<std::string>{"w:D@0", "name:Ljava/lang/String;@2", "flag:Z@3", "n:I@4",
                                                "key:Ljava/lang/String;@5"}));
    EXPECT_EQ(code.max_locals, 6);
    // The operation sequences of a rule take the rule's parameters.
    EXPECT_EQ(poolText(*info, method(*info, "Style$_$r_Facade$0").descriptorIndex), "(DLjava/lang/String;Z)D");
    EXPECT_EQ(poolText(*info, method(*info, "Style$_$r_Facade$1").descriptorIndex), "(DLjava/lang/String;Z)V");
}

} // namespace
} // namespace srbasm::test
