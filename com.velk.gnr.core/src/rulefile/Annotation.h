#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace srb {

class ClassInfo;
class ConstantPool;
class ElementValue;

// One annotation: its type descriptor and its named element values.
class AnnotationInfo {
public:
    // Reads an annotation nested `depth` element values deep.
    AnnotationInfo(std::istream& in, ConstantPool& pool, int depth = 0);
    AnnotationInfo(const AnnotationInfo&) = delete;
    AnnotationInfo& operator=(const AnnotationInfo&) = delete;
    virtual ~AnnotationInfo();

    void dump(std::ostream& out) const;

    ClassInfo* owner;
    std::int32_t type_index;
    std::uint64_t numElementValuePairs;
    std::vector<std::unique_ptr<ElementValue>> elementValuePairs;

private:
    ConstantPool* mPool;
};

// An element value; only the fields of its tag are set.
class ElementValue {
public:
    ElementValue(ClassInfo* owner, std::istream& in, bool named, ConstantPool& pool, int depth = 0);
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;
    virtual ~ElementValue();

    void dump(std::ostream& out) const;

    ClassInfo* owner;
    bool named;
    std::int32_t element_name_index = 0;
    char tag = 0;
    std::int32_t const_value_index = 0;
    std::int32_t enum_type_name_index = 0;
    std::int32_t enum_const_name_index = 0;
    std::int32_t class_info_index = 0;
    std::unique_ptr<AnnotationInfo> annotation;
    std::uint64_t numValues = 0;
    std::vector<std::unique_ptr<ElementValue>> values;

private:
    ConstantPool* mPool;
};

} // namespace srb
