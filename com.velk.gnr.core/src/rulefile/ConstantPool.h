#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace srb {

class ClassInfo;
class ConstantPool;
class CPEUtf8;

// One slot of the constant pool of a compiled rule file. The kind is the dynamic type.
class ConstantPoolEntry {
public:
    ConstantPoolEntry(int index, ConstantPool& pool) : index(index), pool(&pool) {}
    ConstantPoolEntry(const ConstantPoolEntry&) = delete;
    ConstantPoolEntry& operator=(const ConstantPoolEntry&) = delete;
    virtual ~ConstantPoolEntry();

    // The entry's value as text: names, descriptors and string constants are read through this.
    virtual std::string getText() const = 0;
    // Called once per entry after the whole file has been read.
    virtual void validate() const {}
    // Diagnostic text form.
    virtual void dump(std::ostream& out) const = 0;
    // Short human-readable description, used by the bytecode listing.
    virtual std::string getDescription() const { return {}; }

    std::int32_t index;
    ConstantPool* pool;
};

class CPEUtf8 : public ConstantPoolEntry {
public:
    CPEUtf8(int index, ConstantPool& pool, std::string value)
        : ConstantPoolEntry(index, pool), value(std::move(value)) {}
    std::string getText() const override { return value; }
    void dump(std::ostream& out) const override;

    std::string value;
};

// Tag 2: raw bytes kept unchanged, both as text and as bytes.
class CPEUnicode : public ConstantPoolEntry {
public:
    CPEUnicode(int index, ConstantPool& pool, std::vector<std::uint8_t> bytes)
        : ConstantPoolEntry(index, pool), value(bytes.begin(), bytes.end()), bytes(std::move(bytes)) {}
    std::string getText() const override { return value; }
    void dump(std::ostream& out) const override;

    std::string value;
    std::vector<std::uint8_t> bytes;
};

class CPEInteger : public ConstantPoolEntry {
public:
    CPEInteger(int index, ConstantPool& pool, std::int32_t value) : ConstantPoolEntry(index, pool), value(value) {}
    std::string getText() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    std::int32_t value;
};

class CPEFloat : public ConstantPoolEntry {
public:
    CPEFloat(int index, ConstantPool& pool, float value) : ConstantPoolEntry(index, pool), value(value) {}
    std::string getText() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    float value;
};

class CPELong : public ConstantPoolEntry {
public:
    CPELong(int index, ConstantPool& pool, std::int64_t value) : ConstantPoolEntry(index, pool), value(value) {}
    std::string getText() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    std::int64_t value;
};

class CPEDouble : public ConstantPoolEntry {
public:
    CPEDouble(int index, ConstantPool& pool, double value) : ConstantPoolEntry(index, pool), value(value) {}
    std::string getText() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    double value;
};

class CPEClass : public ConstantPoolEntry {
public:
    CPEClass(int index, ConstantPool& pool, std::uint16_t nameIndex)
        : ConstantPoolEntry(index, pool), name_index(nameIndex) {}
    std::string getText() const override;
    void validate() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    std::int32_t name_index;
};

class CPEString : public ConstantPoolEntry {
public:
    CPEString(int index, ConstantPool& pool, std::uint16_t stringIndex)
        : ConstantPoolEntry(index, pool), string_index(stringIndex) {}
    std::string getText() const override;
    void validate() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    std::int32_t string_index;
};

class CPENameAndType;

// Field, method and interface method references: a class and a name-and-type entry.
class CPERef : public ConstantPoolEntry {
public:
    CPERef(int index, ConstantPool& pool, std::uint16_t classIndex, std::uint16_t nameAndTypeIndex)
        : ConstantPoolEntry(index, pool), classIndex(classIndex), nameAndTypeIndex(nameAndTypeIndex) {}
    std::string getText() const override;
    // Writes the reference body shared by the three kinds.
    void dump(std::ostream& out) const override;

    std::int32_t classIndex;
    std::int32_t nameAndTypeIndex;

protected:
    // The referenced entries; the kinds are checked here, when they are followed, since
    // entries may point forward while the pool is read.
    const CPEClass& referencedClass() const;
    const CPENameAndType& referencedNameAndType() const;
};

class CPEFieldRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& out) const override;
};

class CPEMethodRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;
};

class CPEInterfaceMethodRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& out) const override;
};

class CPENameAndType : public ConstantPoolEntry {
public:
    CPENameAndType(int index, ConstantPool& pool, std::uint16_t nameIndex, std::uint16_t descriptorIndex)
        : ConstantPoolEntry(index, pool), name_index(nameIndex), descriptor_index(descriptorIndex) {}
    std::string getText() const override;
    void validate() const override;
    void dump(std::ostream& out) const override;
    std::string getDescription() const override;

    // "int name" for a field, "void name(int, a.B)" for a method; `classText` heads constructors.
    std::string getSignatureText(const std::string& classText) const;

    std::int32_t name_index;
    std::int32_t descriptor_index;
};

// The constant pool: slot 0, and the slot after every Long and Double, stay empty.
class ConstantPool {
public:
    // Reads the entries of a pool with `count` slots.
    ConstantPool(ClassInfo& owner, std::istream& in, int count);
    ConstantPool(const ConstantPool&) = delete;
    ConstantPool& operator=(const ConstantPool&) = delete;
    virtual ~ConstantPool();

    int count() const { return static_cast<int>(entries.size()); }

    // The entry in slot `index`, or null when the index is outside the pool or the slot is empty.
    const ConstantPoolEntry* find(std::int64_t index) const;
    // The entry in slot `index`; fails with status 33 naming the index and `referrer` when there is none.
    const ConstantPoolEntry& at(std::int64_t index, const std::string& referrer) const;
    // As at(), and the entry must be a Utf8 entry.
    const CPEUtf8& utf8At(std::int64_t index, const std::string& referrer) const;
    // The text of the entry in slot `index`, checked as at().
    std::string textAt(std::int64_t index, const std::string& referrer) const;

    ClassInfo* owner;
    std::vector<std::unique_ptr<ConstantPoolEntry>> entries;
    std::int32_t thisClassIndex = 0;
};

// Reads a Utf8 entry's text: a u2 length, then modified UTF-8 bytes.
std::string readModifiedUtf8(std::istream& in);
// The decoding of readModifiedUtf8 for bytes already read.
std::string decodeModifiedUtf8(const std::vector<std::uint8_t>& bytes);

// Names the field type at the front of `descriptor`, appends the name to `names` and returns
// the rest of the descriptor.
std::string parseFieldType(const std::string& descriptor, std::vector<std::string>& names);

// "[[La/B$C;" style names in source form: leading "[" become trailing "[]", "$" and "/" become ".".
std::string dottedName(const std::string& name);

} // namespace srb
