#pragma once

#include "rulefile/AnnotationImpl.h"

#include "gnr/RuleFileInfo.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace core {

// What a compiled rule file declares. The rule-file reader fills one per rule file and keeps it;
// callers get deep copies made by clone(). Read-only once filled.
class RuleFileInfoImpl final : public gnr::RuleFileInfo {
public:
    class ParameterImpl final : public gnr::RuleFileInfo::Parameter {
    public:
        ParameterImpl() = default;
        ParameterImpl(const ParameterImpl&) = default;
        ParameterImpl& operator=(const ParameterImpl&) = default;
        ~ParameterImpl() override;

        gnr::AnnotationArgumentType getType() const override { return mType; }
        const wchar_t* getName() const override { return mName.c_str(); }
        std::size_t getAnnotationCount() const override { return mAnnotations.size(); }
        std::size_t getNumAnnotations() const { return getAnnotationCount(); }
        // Null at or beyond the count.
        const gnr::Annotation* getAnnotation(std::size_t index) const override;

        void setType(gnr::AnnotationArgumentType type) { mType = type; }
        void setName(const std::wstring& name) { mName = name; }
        std::vector<AnnotationImpl>& annotations() { return mAnnotations; }

    private:
        gnr::AnnotationArgumentType mType = gnr::AAT_UNKNOWN; // until the reader sets one
        std::wstring mName;
        std::vector<AnnotationImpl> mAnnotations;
    };

    class EntryImpl final : public gnr::RuleFileInfo::Entry {
    public:
        EntryImpl() = default;
        // Copies what the interface shows; the reader's working fields start afresh.
        EntryImpl(const EntryImpl& other);
        EntryImpl& operator=(const EntryImpl& other);
        ~EntryImpl() override;

        gnr::AnnotationArgumentType getReturnType() const override { return mReturnType; }
        const wchar_t* getName() const override { return mName.c_str(); }
        std::size_t getParameterCount() const override { return mParameters.size(); }
        std::size_t getNumParameters() const { return getParameterCount(); }
        // Null at or beyond the count.
        const gnr::RuleFileInfo::Parameter* getParameter(std::size_t index) const override;
        std::size_t getAnnotationCount() const override { return mAnnotations.size(); }
        std::size_t getNumAnnotations() const { return getAnnotationCount(); }
        // Null at or beyond the count.
        const gnr::Annotation* getAnnotation(std::size_t index) const override;

        void setReturnType(gnr::AnnotationArgumentType type) { mReturnType = type; }
        void setName(const std::wstring& name) { mName = name; }
        std::vector<ParameterImpl>& parameters() { return mParameters; }
        std::vector<AnnotationImpl>& annotations() { return mAnnotations; }

        // Working fields of the rule-file reader, which sorts entries by them while it builds
        // the info; not part of the interface.
        double order = std::numeric_limits<double>::max();
        double groupOrder = std::numeric_limits<double>::max();
        std::wstring groupName;

    private:
        gnr::AnnotationArgumentType mReturnType = gnr::AAT_UNKNOWN; // until the reader sets one
        std::wstring mName;
        std::vector<ParameterImpl> mParameters;
        std::vector<AnnotationImpl> mAnnotations;
    };

    RuleFileInfoImpl() = default;
    RuleFileInfoImpl(const RuleFileInfoImpl&) = default;
    RuleFileInfoImpl& operator=(const RuleFileInfoImpl&) = default;
    ~RuleFileInfoImpl() override;

    // A deep copy; the caller owns it and releases it with destroy().
    RuleFileInfoImpl* clone() const;

    // <rulefileinfo><attributes>...</attributes><rules>...</rules>annotations</rulefileinfo>
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

    std::size_t getAttributeCount() const override { return mAttributes.size(); }
    std::size_t getNumAttributes() const { return getAttributeCount(); }
    const gnr::RuleFileInfo::Entry* getAttribute(std::size_t index) const override;
    std::size_t getRuleCount() const override { return mRules.size(); }
    std::size_t getNumRules() const { return getRuleCount(); }
    const gnr::RuleFileInfo::Entry* getRule(std::size_t index) const override;
    std::size_t getAnnotationCount() const override { return mAnnotations.size(); }
    std::size_t getNumAnnotations() const { return getAnnotationCount(); }
    const gnr::Annotation* getAnnotation(std::size_t index) const override;

    std::vector<EntryImpl>& attributes() { return mAttributes; }
    std::vector<EntryImpl>& rules() { return mRules; }
    std::vector<AnnotationImpl>& annotations() { return mAnnotations; }

private:
    std::vector<EntryImpl> mAttributes;
    std::vector<EntryImpl> mRules;
    std::vector<AnnotationImpl> mAnnotations;
};

} // namespace core
