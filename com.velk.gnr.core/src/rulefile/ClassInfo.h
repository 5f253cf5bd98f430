#pragma once

#include "rulefile/Attribute.h"
#include "rulefile/ConstantPool.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace srb {

class ClassInfo;

class FieldInfo {
public:
    FieldInfo(ClassInfo& owner, std::istream& in, int position);
    FieldInfo(const FieldInfo&) = delete;
    FieldInfo& operator=(const FieldInfo&) = delete;
    virtual ~FieldInfo();

    std::int32_t position;
    ClassInfo* owner;
    std::int32_t accessFlags = 0;
    std::int32_t nameIndex = 0;
    std::int32_t descriptorIndex = 0;
    std::int32_t attributeCount = 0;
    std::vector<std::unique_ptr<Attribute>> attributes;
    bool hasConstantValue = false;
    bool synthetic = false;
    bool deprecated = false;
};

class MethodInfo {
public:
    MethodInfo(ClassInfo& owner, std::istream& in, int position);
    MethodInfo(const MethodInfo&) = delete;
    MethodInfo& operator=(const MethodInfo&) = delete;
    virtual ~MethodInfo();

    // The first Code attribute, or null.
    const AttributeCode* findCode() const;

    std::int32_t position;
    std::int32_t accessFlags = 0;
    std::int32_t nameIndex = 0;
    std::int32_t descriptorIndex = 0;
    std::int64_t attributeCount = 0;
    std::vector<std::unique_ptr<Attribute>> attributes;
    ClassInfo* owner;
    bool deprecated = false;
    bool synthetic = false;
};

// The in-memory class file of one compiled rule file. Constructing it reads the whole class
// from the stream's position and leaves the stream just after the last class attribute;
// failures leave by exception, releasing what was read.
class ClassInfo {
public:
    explicit ClassInfo(std::istream& in);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;
    virtual ~ClassInfo();

    std::uint32_t magic = 0;
    std::uint16_t minorVersion = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t constantPoolCount = 0;
    std::unique_ptr<ConstantPool> constantPool;
    std::uint32_t accessFlags = 0;
    const ConstantPoolEntry* thisClass = nullptr;
    const ConstantPoolEntry* superClass = nullptr;
    std::vector<const ConstantPoolEntry*> interfaces;
    std::vector<std::unique_ptr<FieldInfo>> fields;
    std::vector<std::unique_ptr<MethodInfo>> methods;
    std::vector<std::unique_ptr<Attribute>> attributes;
    bool synthetic = false;
    bool deprecated = false;
};

} // namespace srb
