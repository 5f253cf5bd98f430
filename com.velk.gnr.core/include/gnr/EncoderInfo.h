#pragma once

#include "gnr/Annotation.h"
#include "gnr/Attributable.h"
#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/Status.h"

#include <cstddef>

namespace gnr {

class AttributeMap;

// Description of an installed encoder: identity, options and their annotations.
class GNR_API EncoderInfo : public Object {
public:
    // 30 "Illegal value." when the text is empty.
    virtual const wchar_t* getID(Status* status = nullptr) const = 0;
    virtual const wchar_t* getName(Status* status = nullptr) const = 0;
    virtual const wchar_t* getDescription(Status* status = nullptr) const = 0;
    // Looked up among the required initial-shape attributes for keys beginning with "/enc/",
    // else among the default options.
    virtual Attributable::PrimitiveType getOptionType(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual ContentType getType(Status* status = nullptr) const = 0;
    virtual const wchar_t* getExtensions(Status* status = nullptr) const = 0;
    virtual double getMerit(Status* status = nullptr) const = 0;
    // Count 0 and null without icon lines; 30 and null for a null count pointer.
    virtual const char* const* getIconLines(size_t* count, Status* status = nullptr) const = 0;
    virtual Status createValidatedOptionsAndStates(const AttributeMap* options, const AttributeMap** validatedOptions,
                                                   const AttributeMap** optionStates = nullptr) const = 0;
    virtual const wchar_t* const* getDefaultOptionKeys(size_t* count, Status* status = nullptr) const = 0;
    virtual const wchar_t* const* getInitialShapeAttributeKeys(size_t* count, Status* status = nullptr) const = 0;
    // 0 and 23 "Key not found." for an option without annotations.
    virtual size_t getAnnotationCount(const wchar_t* key, Status* status = nullptr) const = 0;
    // Null with 23 for an option without annotations, null with 30 for an index out of range.
    virtual const Annotation* getAnnotation(const wchar_t* key, size_t index, Status* status = nullptr) const = 0;

protected:
    EncoderInfo() = default;
    EncoderInfo(const EncoderInfo&) = default;
    EncoderInfo& operator=(const EncoderInfo&) = default;
    ~EncoderInfo() override;
};

} // namespace gnr
