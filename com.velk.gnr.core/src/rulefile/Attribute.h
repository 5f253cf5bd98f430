/*
 * Declares the object model for class-file attributes: a common base with the header data, one
 * derived class per recognised kind, and small record classes for table rows. Callers obtain
 * objects from readAttribute and tell the kinds apart by dynamic type. Constructors read directly
 * from the stream, and several do so in their member initialisers, so the declaration order of
 * those members fixes the order of reading. Containers own their rows and nested attributes
 * through unique pointers, whereas the constant pool is only pointed to and has to outlive them.
 */
#pragma once

#include "rulefile/Annotation.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace srb {

class ConstantPool;

// One attribute of a class, field, method or Code attribute. The kind is the dynamic type.
class Attribute {
public:
    // Leaves nameIndex and name at their defaults; readAttribute fills them in once the object
    // exists.
    Attribute(ConstantPool& pool, int position, std::int32_t length)
        : constantPool(&pool), position(position), length(length) {}
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    virtual ~Attribute();

    // Diagnostic text form; the base writes the name and the recorded length.
    virtual void dump(std::ostream& out) const;

    // Not owned.
    ConstantPool* constantPool;
    std::int32_t nameIndex = 0;
    // The index in the enclosing list; nested attributes of a Code attribute count from 0.
    std::int32_t position;
    // Holds what the derived class passes on: 2 for ConstantValue and SourceFile, 0 for Synthetic,
    // Deprecated and the annotation kinds, and the length from the header for the others.
    std::int32_t length;
    std::string name;
};

// Reads one attribute (u2 name index, u4 length, content) at `position` in its list.
std::unique_ptr<Attribute> readAttribute(std::istream& in, int position, ConstantPool& pool);
// As above, for an attribute nested `depth` Code attributes deep.
std::unique_ptr<Attribute> readAttribute(std::istream& in, int position, ConstantPool& pool, int depth);

class ExceptionInfo {
public:
    ExceptionInfo(std::istream& in, ConstantPool& pool);
    virtual ~ExceptionInfo();

    // Read from the stream in this order by the initialisers, so reordering the names would assign
    // the values to the wrong fields.
    std::int32_t start_pc, end_pc, handler_pc, catch_type;
    ConstantPool* constantPool;
};

// Declared ahead because AttributeCode keeps pointers to these classes before they are defined.
class AttributeStackMap;
class AttributeLineNumberTable;
class AttributeLocalVariableTable;

// The one attribute that contains other attributes. It owns them, and keeps direct pointers to the
// three kinds of table that describe its bytecode.
class AttributeCode : public Attribute {
public:
    // The depth is that of this attribute; its nested attributes are read at depth + 1.
    AttributeCode(std::istream& in, int position, std::int32_t length, ConstantPool& pool, int depth);
    void dump(std::ostream& out) const override;
    // The bytecode listing, one instruction a line.
    void writeListing(std::ostream& out) const;

    std::int32_t max_stack = 0;
    std::int32_t max_locals = 0;
    // Never negative in a constructed object, since the constructor throws on a negative value.
    std::int32_t codeLength = 0;
    std::vector<std::uint8_t> code;
    std::int32_t exceptionTableLength = 0;
    std::vector<std::unique_ptr<ExceptionInfo>> exceptionTable;
    std::int32_t attributesCount = 0;
    std::vector<std::unique_ptr<Attribute>> attributes;
    // The last nested attribute of each kind, pointing into `attributes`; null when there is none.
    const AttributeStackMap* stackMap = nullptr;
    // Not owned, like its two neighbours: removing the attribute from the list would leave the
    // pointer dangling.
    const AttributeLineNumberTable* lineNumberTable = nullptr;
    const AttributeLocalVariableTable* localVariableTable = nullptr;
};

class AttributeConstantValue : public Attribute {
public:
    AttributeConstantValue(std::istream& in, int position, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t constantValueIndex;
};

class AttributeSourceFile : public Attribute {
public:
    AttributeSourceFile(std::istream& in, int position, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t sourceFileIndex;
};

// Has no dump of its own, so the base form is written, without the indexes.
class AttributeExceptions : public Attribute {
public:
    AttributeExceptions(std::istream& in, int position, std::int32_t length, ConstantPool& pool);

    std::int32_t numberOfExceptions;
    std::vector<std::int32_t> exceptionIndexes;
};

class InnerClassInfo {
public:
    InnerClassInfo(std::istream& in, int position, ConstantPool& pool);
    virtual ~InnerClassInfo();
    void dump(std::ostream& out) const;

    std::int32_t position;
    // The declaration order is the stream order of these four values.
    std::int32_t inner_class_info_index, outer_class_info_index, inner_name_index, inner_class_access_flags;
    ConstantPool* constantPool;
};

class AttributeInnerClasses : public Attribute {
public:
    AttributeInnerClasses(std::istream& in, int position, std::int32_t length, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t numberOfClasses;
    std::vector<std::unique_ptr<InnerClassInfo>> classes;
};

// Needs no constant pool, as both values are plain numbers and not indexes into it.
class LineNumberInfo {
public:
    LineNumberInfo(std::istream& in, int position);
    virtual ~LineNumberInfo();

    std::int32_t position;
    // start_pc is stored first, so it has to stay declared before line_number.
    std::int32_t start_pc, line_number;
};

class AttributeLineNumberTable : public Attribute {
public:
    AttributeLineNumberTable(std::istream& in, int position, std::int32_t length, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t tableLength;
    std::vector<std::unique_ptr<LineNumberInfo>> entries;
};

class LocalVariableInfo {
public:
    LocalVariableInfo(std::istream& in, int position, ConstantPool& pool);
    virtual ~LocalVariableInfo();
    void dump(std::ostream& out) const;
    // "Local int name", as the bytecode listing shows a variable.
    std::string getShortText() const;

    std::int32_t position;
    // Five two-byte values, 10 bytes per row, read in this order. The length here belongs to the
    // variable and is unrelated to Attribute::length.
    std::int32_t start_pc, length, name_index, descriptor_index, index;
    ConstantPool* constantPool;
};

class AttributeLocalVariableTable : public Attribute {
public:
    AttributeLocalVariableTable(std::istream& in, int position, std::int32_t length, ConstantPool& pool);
    void dump(std::ostream& out) const override;
    // The first entry for local variable `slot`, or null.
    const LocalVariableInfo* findSlot(int slot) const;

    std::vector<std::unique_ptr<LocalVariableInfo>> entries;
};

// One row of the stack map: an offset with the types of the locals and of the operand stack. The
// types are held by pointer to Ty because TyObject and TyNewObject carry extra data.
class StackMapEntry {
public:
    // A verification type.
    class Ty {
    public:
        explicit Ty(std::uint8_t tag) : tag(tag) {}
        virtual ~Ty();
        // Gives the stored form of the type. The tag alone is enough for tags 0 to 6; the two
        // types with an operand override this and return three bytes.
        virtual std::vector<std::uint8_t> toBytes() const { return {tag}; }

        std::uint8_t tag;
    };
    class TyBogus : public Ty {
    public:
        TyBogus() : Ty(0) {}
    };
    class TyInteger : public Ty {
    public:
        TyInteger() : Ty(1) {}
    };
    class TyFloat : public Ty {
    public:
        TyFloat() : Ty(2) {}
    };
    class TyDouble : public Ty {
    public:
        TyDouble() : Ty(3) {}
    };
    class TyLong : public Ty {
    public:
        TyLong() : Ty(4) {}
    };
    class TyNull : public Ty {
    public:
        TyNull() : Ty(5) {}
    };
    class TyInitObject : public Ty {
    public:
        TyInitObject() : Ty(6) {}
    };
    // The only type that refers to the constant pool, through the index that follows its tag.
    class TyObject : public Ty {
    public:
        TyObject(std::uint16_t poolIndex, ConstantPool* pool) : Ty(7), poolIndex(poolIndex), constantPool(pool) {}
        std::vector<std::uint8_t> toBytes() const override;

        // Comes from an unsigned 16-bit value, so it lies between 0 and 65535 and the two bytes
        // written by toBytes lose nothing.
        std::int32_t poolIndex;
        ConstantPool* constantPool;
    };
    class TyNewObject : public Ty {
    public:
        explicit TyNewObject(std::uint16_t offset) : Ty(8), offset(offset) {}
        std::vector<std::uint8_t> toBytes() const override;

        // Has the same 16-bit range as TyObject's index, but is an offset and is not looked up in
        // the pool.
        std::int32_t offset;
    };

    StackMapEntry(std::istream& in, ConstantPool& pool);
    virtual ~StackMapEntry();

    std::int32_t offset;
    std::vector<std::unique_ptr<Ty>> locals;
    std::vector<std::unique_ptr<Ty>> stack;
};

class AttributeStackMap : public Attribute {
public:
    AttributeStackMap(std::istream& in, int position, std::int32_t length, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t numberOfEntries;
    std::vector<std::unique_ptr<StackMapEntry>> entries;
};

class AttributeSynthetic : public Attribute {
public:
    AttributeSynthetic(int position, ConstantPool& pool) : Attribute(pool, position, 0) {}
};

class AttributeDeprecated : public Attribute {
public:
    AttributeDeprecated(int position, ConstantPool& pool) : Attribute(pool, position, 0) {}
};

// Shared reading and dumping for the visible and invisible kinds, which add no members and differ
// only in their dynamic type and recorded name.
class AttributeRuntimeAnnotations : public Attribute {
public:
    AttributeRuntimeAnnotations(std::istream& in, int position, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    // Set by the constructor's initialiser before its loop uses it as the bound.
    std::uint64_t numAnnotations;
    std::vector<std::unique_ptr<AnnotationInfo>> annotations;
};

class AttributeRuntimeVisibleAnnotations : public AttributeRuntimeAnnotations {
public:
    using AttributeRuntimeAnnotations::AttributeRuntimeAnnotations;
};

class AttributeRuntimeInvisibleAnnotations : public AttributeRuntimeAnnotations {
public:
    using AttributeRuntimeAnnotations::AttributeRuntimeAnnotations;
};

// One annotation per parameter (there is no per-parameter count).
class AttributeRuntimeParameterAnnotations : public Attribute {
public:
    AttributeRuntimeParameterAnnotations(std::istream& in, int position, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::int32_t numParameters;
    std::vector<std::unique_ptr<AnnotationInfo>> annotations;
};

class AttributeRuntimeVisibleParameterAnnotations : public AttributeRuntimeParameterAnnotations {
public:
    using AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations;
};

class AttributeRuntimeInvisibleParameterAnnotations : public AttributeRuntimeParameterAnnotations {
public:
    using AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations;
};

// An attribute whose name is not recognised: its content is kept as read.
class AttributeUnknown : public Attribute {
public:
    // Takes the length unsigned, unlike the other kinds, so that it can refuse a value that does
    // not fit the signed member.
    AttributeUnknown(std::istream& in, int position, std::uint32_t length, ConstantPool& pool);
    void dump(std::ostream& out) const override;

    std::vector<std::uint8_t> content;
};

} // namespace srb
