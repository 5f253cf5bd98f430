#pragma once

#include "srbasm/Code.h"
#include "srbasm/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace srbasm {

class RuleFile;

// One static method of a rule file. Made by RuleFile, which owns it; references stay valid for
// the file's lifetime.
class Method {
public:
    enum class Kind { Rule, StartRule, Function, Attribute, OpSequence, Init, Raw };

    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    const std::string& name() const { return mName; }
    const std::string& descriptor() const { return mDescriptor; }
    const std::string& returnType() const { return mReturnType; }
    const std::vector<Param>& params() const { return mParams; }
    Kind kind() const { return mKind; }

    Code& code() { return *mCode; }

    Method& annotate(Annotation annotation);
    // $Order with its float argument.
    Method& order(double value);
    // $Group: the group names, then the order float.
    Method& group(const std::vector<std::string>& names, double order);
    Method& setAccessFlags(std::uint16_t flags);

private:
    friend class RuleFile;
    friend class Code;
    friend struct CodeBuilder;

    Method(RuleFile& file, Kind kind, std::string name, std::vector<Param> params, std::string returnType);

    RuleFile* mFile;
    Kind mKind;
    std::string mName;
    std::vector<Param> mParams;
    std::string mReturnType;
    std::string mDescriptor;
    std::uint16_t mAccessFlags = 0x0009;
    std::vector<Annotation> mAnnotations; // written after the kind's own annotations
    std::unique_ptr<Code> mCode;
    int mOpSequenceCount = 0; // sequences made for this method as their owner
};

} // namespace srbasm
