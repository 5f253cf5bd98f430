#pragma once

#include "gnr/Export.h"
#include "gnr/Object.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Type of an annotation argument, and of the return values and parameters of rule file entries.
enum AnnotationArgumentType : std::int32_t {
    AAT_VOID = 0,
    AAT_BOOL = 1,
    AAT_FLOAT = 2,
    AAT_STR = 3,
    AAT_INT = 4,
    AAT_UNKNOWN = 5,
    AAT_BOOL_ARRAY = 6,
    AAT_FLOAT_ARRAY = 7,
    AAT_STR_ARRAY = 8
};

class GNR_API AnnotationArgument : public Object {
public:
    virtual AnnotationArgumentType getType() const = 0;
    // Empty for unnamed arguments.
    virtual const wchar_t* getKey() const = 0;
    virtual bool getBool() const = 0;
    virtual double getFloat() const = 0;
    virtual const wchar_t* getStr() const = 0;

protected:
    AnnotationArgument() = default;
    AnnotationArgument(const AnnotationArgument&) = default;
    AnnotationArgument& operator=(const AnnotationArgument&) = default;
    ~AnnotationArgument() override;
};

class GNR_API Annotation : public Object {
public:
    virtual const wchar_t* getName() const = 0;
    virtual size_t getArgumentCount() const = 0;
    // Owned by the annotation.
    virtual const AnnotationArgument* getArgument(size_t index) const = 0;

protected:
    Annotation() = default;
    Annotation(const Annotation&) = default;
    Annotation& operator=(const Annotation&) = default;
    ~Annotation() override;
};

} // namespace gnr
