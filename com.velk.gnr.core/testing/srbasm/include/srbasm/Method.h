#pragma once

#include "srbasm/Code.h"
#include "srbasm/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace srbasm {

class RuleFile;

// A static field of a rule file (private static, a reference type). Made by RuleFile, which owns
// it.
class StaticField {
public:
    StaticField(const StaticField&) = delete;
    StaticField& operator=(const StaticField&) = delete;

    const std::string& name() const { return mName; }
    const Type& type() const { return mType; }

private:
    friend class RuleFile;
    StaticField(const RuleFile& file, std::string name, Type type)
        : mFile(&file), mName(std::move(name)), mType(std::move(type)) {}

    friend class Code;
    const RuleFile* mFile;
    std::string mName;
    Type mType;
};

// One static method of a rule file. Made by RuleFile, which owns it; references stay valid for
// the file's lifetime.
class Method {
public:
    enum class Kind { Rule, StartRule, Function, Attribute, OpSequence, Init, Raw };

    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    // Appended after the kind's own annotation (_$ATTR, _$RULE).
    Method& annotate(SrlAnnotation annotation);
    // $Order with its float argument.
    Method& order(double value);
    // $Group: the group names, then the order float.
    Method& group(std::vector<std::string> strings, double order);
    Method& flags(std::uint16_t accessFlags);
    // Writes the Code without its LocalVariableTable (the runtime then sees no parameters and no
    // locals).
    Method& withoutLocalTable() {
        mNoLocalTable = true;
        return *this;
    }
    Code& code() { return *mCode; }
    // Parameter i as a local of this method's code.
    Local param(std::size_t i) const;

    const std::string& name() const { return mName; }
    const std::string& descriptor() const { return mDescriptor; }
    const std::vector<Param>& params() const { return mParams; }
    const Type& returnType() const { return mReturnType; }
    Kind kind() const { return mKind; }

private:
    friend class RuleFile;
    friend class Code;
    friend struct CodeBuilder;

    Method(RuleFile& file, Kind kind, std::string name, std::vector<Param> params, Type returnType,
           std::string descriptor = {});

    RuleFile* mFile;
    Kind mKind;
    std::string mName;
    std::vector<Param> mParams;
    Type mReturnType;
    std::string mDescriptor;
    std::uint16_t mAccessFlags = 0x0009;
    bool mNoLocalTable = false;
    std::vector<SrlAnnotation> mAnnotations;
    std::unique_ptr<Code> mCode;
};

} // namespace srbasm
