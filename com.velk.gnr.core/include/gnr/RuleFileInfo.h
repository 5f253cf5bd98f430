#pragma once

#include "gnr/Annotation.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

// What a compiled rule file declares: its attributes, rules and annotations. Entries and
// parameters belong to the info that hands them out.
class GNR_API RuleFileInfo : public Object {
public:
    class GNR_API Parameter {
    public:
        virtual AnnotationArgumentType getType() const = 0;
        virtual const wchar_t* getName() const = 0;
        virtual size_t getAnnotationCount() const = 0;
        virtual const Annotation* getAnnotation(size_t index) const = 0;

    protected:
        Parameter() = default;
        Parameter(const Parameter&) = default;
        Parameter& operator=(const Parameter&) = default;
        virtual ~Parameter();
    };

    class GNR_API Entry {
    public:
        virtual AnnotationArgumentType getReturnType() const = 0;
        virtual const wchar_t* getName() const = 0;
        virtual size_t getParameterCount() const = 0;
        virtual const Parameter* getParameter(size_t index) const = 0;
        virtual size_t getAnnotationCount() const = 0;
        virtual const Annotation* getAnnotation(size_t index) const = 0;

    protected:
        Entry() = default;
        Entry(const Entry&) = default;
        Entry& operator=(const Entry&) = default;
        virtual ~Entry();
    };

    virtual size_t getAttributeCount() const = 0;
    virtual const Entry* getAttribute(size_t index) const = 0;
    virtual size_t getRuleCount() const = 0;
    virtual const Entry* getRule(size_t index) const = 0;
    virtual size_t getAnnotationCount() const = 0;
    virtual const Annotation* getAnnotation(size_t index) const = 0;

protected:
    RuleFileInfo() = default;
    RuleFileInfo(const RuleFileInfo&) = default;
    RuleFileInfo& operator=(const RuleFileInfo&) = default;
    ~RuleFileInfo() override;
};

class Cache;

// The description of the compiled rule file at `ruleFileURI`, loaded through `cache` (may be
// null), as a copy the caller owns (release with destroy()). Needs a running runtime (34 "Not
// initialized."); null with the failure's status when the file cannot be read or decoded.
GNR_API const RuleFileInfo* createRuleFileInfo(const wchar_t* ruleFileURI, Cache* cache = nullptr,
                                               Status* status = nullptr);

} // namespace gnr
