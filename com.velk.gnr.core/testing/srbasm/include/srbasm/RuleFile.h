#pragma once

#include "srbasm/Method.h"
#include "srbasm/Types.h"

#include "gnrtest/ClassFileWriter.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace srbasm {

using gnrtest::ClassFileWriter;

// A compiled rule file written by a test: rules, functions, attributes and operation sequences
// with the names, annotations and calling conventions the runtime relies on. build() lays out
// the class file (own class at pool slot 2, version 49.0, a self method reference for every
// method, a local variable table in every Code, computed stack and local sizes) or throws
// AsmError for a mistake of the test writer. Building is deterministic.
class RuleFile {
public:
    explicit RuleFile(std::string className = "rules/Test", std::string style = "Default");
    RuleFile(const RuleFile&) = delete;
    RuleFile& operator=(const RuleFile&) = delete;
    ~RuleFile();

    // @_VERSION with the compiler and language versions; without either it is left out.
    RuleFile& versions(std::optional<std::string> srlc = "1.19", std::optional<std::string> srl = "2019.0");
    // A pair of _$IMPORTS.
    RuleFile& import(std::string fullPrefix, std::string path);
    // A further annotation of the class.
    RuleFile& fileAnnotation(SrlAnnotation annotation);

    // Style$name (params)V, annotated _$RULE.
    Method& rule(std::string name, std::vector<Param> params = {});
    // ()V, annotated _$RULE and $StartRule. Parameters are refused at build time.
    Method& startRule(std::string name, std::vector<Param> params = {});
    // Style$prefix$name; the prefix ("imp", "a.b") must be declared with import().
    Method& importedRule(std::string prefix, std::string name, std::vector<Param> params = {});
    Method& importedAttr(std::string prefix, std::string name, Type type);
    // Style$name (params)X, without annotation.
    Method& function(std::string name, std::vector<Param> params, Type ret);
    // Style$name ()X, annotated _$ATTR; the generated _$init sets it unless the shape has it.
    Method& attr(std::string name, Type type);
    // The next operation sequence of `owner` (Style$_$r_<R>$<n>), with the owner's parameters;
    // Void for operations, Float for a value.
    Method& opSeq(const Method& owner, Type ret = {VT::Void});
    // A hand-written _$init instead of the generated one.
    Method& init();
    // Any name and descriptor, without naming checks or annotations.
    Method& rawMethod(std::string fullName, std::string jvmDesc, std::uint16_t flags = 0x0009);
    StaticField& staticField(std::string name, Type type);

    // Pool index of the method's self reference: the rule index a successor pushes, the index of
    // an operation sequence.
    std::uint16_t entryIndex(const Method& method) const;
    // After build() (building first if needed): the pool index of a string constant, of the
    // reference to a static field, of a built-in reference (by class-file descriptor), for raw
    // bytes that refer to them. Throws AsmError when the file has no such entry.
    std::uint16_t stringIndex(const std::string& text);
    std::uint16_t fieldIndex(const StaticField& field);
    std::uint16_t builtinIndex(const std::string& name, const std::string& jvmDesc);
    // The class file. Throws AsmError naming the method and, for code, the offset.
    std::vector<std::uint8_t> build();
    // A readable listing of what build() writes. Throws AsmError as build() does.
    std::string listing() const;
    // The writer of the last build, for deliberate damage (builds first if needed).
    ClassFileWriter& writer();

    const std::string& className() const { return mClassName; }
    const std::string& style() const { return mStyle; }
    // The method named `name` with `descriptor`, or null.
    const Method* find(const std::string& name, const std::string& descriptor) const;

    // The naming of operation sequences, in one place: `owner` is the owner's name after the
    // style ("Lot", "imp$Roof").
    static std::string opSeqName(const std::string& style, const std::string& owner, int index);
    // The import prefix the runtime derives from a method name ("" when there is none).
    static std::string importPrefixOf(const std::string& methodName);

private:
    friend class Code;
    friend struct CodeBuilder;

    struct Assembled;
    Assembled assemble() const;
    std::unique_ptr<Method> makeInit() const;
    std::vector<Method*> methodOrder(Method* generatedInit) const;
    Method& add(Method::Kind kind, std::string name, std::vector<Param> params, Type returnType);

    std::string mClassName;
    std::string mStyle;
    std::deque<std::unique_ptr<Method>> mMethods;
    Method* mInit = nullptr;
    std::vector<const Method*> mAttributes;
    std::map<const Method*, int> mOpSeqCount;
    std::deque<std::unique_ptr<StaticField>> mFields;
    std::vector<std::pair<std::string, std::string>> mImports;
    std::optional<std::string> mSrlc = "1.19";
    std::optional<std::string> mSrl = "2019.0";
    std::vector<SrlAnnotation> mAnnotations;
    std::unique_ptr<ClassFileWriter> mWriter;
};

} // namespace srbasm
