#pragma once

#include "gnr/Annotation.h"

#include <cstddef>
#include <string>
#include <vector>

namespace core {

// One typed argument of an annotation. Only the value that matches the type is meaningful;
// the others hold false, 0.0 and the empty text.
class AnnotationArgumentImpl final : public gnr::AnnotationArgument {
public:
    AnnotationArgumentImpl(gnr::AnnotationArgumentType type, std::wstring key, bool boolValue, double floatValue,
                           std::wstring stringValue);
    AnnotationArgumentImpl(const AnnotationArgumentImpl&) = default;
    AnnotationArgumentImpl& operator=(const AnnotationArgumentImpl&) = default;
    ~AnnotationArgumentImpl() override;

    static AnnotationArgumentImpl makeString(const std::wstring& key, const std::wstring& value);
    static AnnotationArgumentImpl makeFloat(const std::wstring& key, double value);
    static AnnotationArgumentImpl makeBool(const std::wstring& key, bool value);
    // A copy of any argument through its getters.
    static AnnotationArgumentImpl copyOf(const gnr::AnnotationArgument& argument);

    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;
    gnr::AnnotationArgumentType getType() const override { return mType; }
    const wchar_t* getKey() const override { return mKey.c_str(); }
    bool getBool() const override { return mBool; }
    double getFloat() const override { return mFloat; }
    const wchar_t* getStr() const override { return mString.c_str(); }

private:
    gnr::AnnotationArgumentType mType;
    std::wstring mKey;
    bool mBool;
    double mFloat;
    std::wstring mString;
};

// A named list of typed arguments; immutable once made.
class AnnotationImpl final : public gnr::Annotation {
public:
    explicit AnnotationImpl(std::wstring name, std::vector<AnnotationArgumentImpl> arguments = {});
    AnnotationImpl(const AnnotationImpl&) = default;
    AnnotationImpl& operator=(const AnnotationImpl&) = default;
    ~AnnotationImpl() override;

    // A deep copy of any annotation through its getters.
    static AnnotationImpl copyOf(const gnr::Annotation& annotation);

    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;
    const wchar_t* getName() const override { return mName.c_str(); }
    std::size_t getArgumentCount() const override { return mArguments.size(); }
    std::size_t getNumArguments() const { return getArgumentCount(); }
    // Null for an index at or beyond the count.
    const gnr::AnnotationArgument* getArgument(std::size_t index) const override;

private:
    std::wstring mName;
    std::vector<AnnotationArgumentImpl> mArguments;
};

} // namespace core
