#pragma once

#include "srbasm/Method.h"
#include "srbasm/Types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace srbasm {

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

    const std::string& className() const { return mClassName; }
    const std::string& style() const { return mStyle; }

    // Style$Name (params)V, annotated _$RULE.
    Method& rule(const std::string& name, std::vector<Param> params = {});
    // A rule the derivation may start with: ()V, annotated _$RULE and $StartRule. Parameters are
    // refused at build time.
    Method& startRule(const std::string& name, std::vector<Param> params = {});
    // A rule of an imported file: Style$prefix$Name; the prefix must be declared with import().
    Method& importedRule(const std::string& prefix, const std::string& name, std::vector<Param> params = {});
    // Style$name (params)X, without annotation.
    Method& function(const std::string& name, std::vector<Param> params, const std::string& returnType);
    // Style$name ()X, annotated _$ATTR; _$init sets it from this method.
    Method& attribute(const std::string& name, const std::string& type);
    Method& importedAttribute(const std::string& prefix, const std::string& name, const std::string& type);
    // The next operation sequence of `owner` (Style$_$r_<R>$<n>), with the owner's parameters;
    // returnType V for operations, D for a value.
    Method& opSequence(Method& owner, const std::string& returnType = type::Void);
    // Any name and descriptor, without naming checks or annotations.
    Method& rawMethod(const std::string& name, const std::string& descriptor, std::uint16_t accessFlags = 0x0009);

    // A static field of this class; code reaches it with getStatic/putStatic.
    void staticField(const std::string& name, const std::string& type);
    // An entry of _$IMPORTS.
    void import(const std::string& fullPrefix, const std::string& path);
    // @_VERSION; srlc "1.19" and srl "2019.0" unless changed or omitted.
    void setVersion(const std::string& srlc, const std::string& srl);
    void omitVersion();
    // A further annotation of the class.
    void annotate(Annotation annotation);

    // The class file. Throws AsmError.
    std::vector<std::uint8_t> build() const;
    std::string buildString() const;
    // A readable listing of the class file build() writes: pool, annotations, fields, and per
    // method its code, sizes and local table. Throws AsmError as build() does.
    std::string listing() const;

    // The method named `name` with `descriptor`, or null.
    const Method* find(const std::string& name, const std::string& descriptor) const;

    // The naming of operation sequences, in one place: `owner` is the owner's name after the
    // style ("Lot", "imp$Roof").
    static std::string opSequenceName(const std::string& style, const std::string& owner, int index);
    // The import prefix the runtime derives from a method name ("" when there is none).
    static std::string importPrefixOf(const std::string& methodName);

private:
    friend class Code;
    friend struct CodeBuilder;

    std::unique_ptr<Method> makeInit() const;
    Method& add(Method::Kind kind, std::string name, std::vector<Param> params, std::string returnType);
    std::string localName(const Method& method) const;

    std::string mClassName;
    std::string mStyle;
    std::deque<std::unique_ptr<Method>> mMethods;
    std::unique_ptr<Method> mInit;
    std::vector<const Method*> mAttributes;
    std::vector<Param> mFields;
    std::vector<std::pair<std::string, std::string>> mImports;
    std::optional<std::pair<std::string, std::string>> mVersion;
    std::vector<Annotation> mAnnotations;
};

} // namespace srbasm
