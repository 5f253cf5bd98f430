/*
 * Turns the attribute section of a class file into typed objects. readAttribute reads the common
 * header, resolves the name in the constant pool, maps it to a Kind and constructs the matching
 * class, whose constructor reads the content from the same stream. A Code attribute calls
 * readAttribute again for its nested attributes, with a depth that limits the recursion. All
 * constructors share one stream position, so each must read its fields in exactly the order in
 * which they are stored.
 */
#include "rulefile/Attribute.h"

#include "constants/RuleFileConstants.h"
#include "rulefile/ClassFileInput.h"
#include "rulefile/ConstantPool.h"

#include <array>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace srb {

namespace {

// The order is part of the logic: kindOf casts an index in the name table straight to a Kind, so a
// match at index 5 means SourceFile. A new kind goes at the same place in both lists, and Unknown
// stays last.
enum class Kind {
    Code,
    ConstantValue,
    Exceptions,
    InnerClasses,
    Synthetic,
    SourceFile,
    LineNumberTable,
    LocalVariableTable,
    Deprecated,
    StackMap,
    RuntimeVisibleAnnotations,
    RuntimeInvisibleAnnotations,
    RuntimeVisibleParameterAnnotations,
    RuntimeInvisibleParameterAnnotations,
    Unknown
};

// Unknown is 14, the number of kinds before it. This compares only the counts; two entries swapped
// in one of the lists would still compile and select the wrong class.
static_assert(static_cast<std::size_t>(Kind::Unknown) == constants::CLASS_FILE_ATTRIBUTE_NAMES.size(),
              "one kind per recognised attribute name, in the table's order");

// Compared in the table's order; the first equal name selects the kind.
Kind kindOf(const std::string& name) {
    const auto& names = constants::CLASS_FILE_ATTRIBUTE_NAMES;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<Kind>(i);
    }
    return Kind::Unknown;
}

// Tags 0 to 6 stand alone, while 7 and 8 are followed by a two-byte operand. Each case number must
// equal the tag that the constructed class passes to Ty, or toBytes would give back a different
// byte than was read.
std::unique_ptr<StackMapEntry::Ty> readTy(std::istream& in, ConstantPool& pool) {
    const std::uint8_t tag = readU1(in);
    switch (tag) {
    case 0:
        return std::make_unique<StackMapEntry::TyBogus>();
    case 1:
        return std::make_unique<StackMapEntry::TyInteger>();
    case 2:
        return std::make_unique<StackMapEntry::TyFloat>();
    case 3:
        return std::make_unique<StackMapEntry::TyDouble>();
    case 4:
        return std::make_unique<StackMapEntry::TyLong>();
    case 5:
        return std::make_unique<StackMapEntry::TyNull>();
    case 6:
        return std::make_unique<StackMapEntry::TyInitObject>();
    case 7:
        return std::make_unique<StackMapEntry::TyObject>(readU2(in), &pool);
    case 8:
        return std::make_unique<StackMapEntry::TyNewObject>(readU2(in));
    default:
        // The byte is shown as a signed number, so a tag of 200 is reported as -56.
        throw std::runtime_error("Reading SRB failed: readTy() : Unknown type: " +
                                 std::to_string(static_cast<int>(static_cast<std::int8_t>(tag))));
    }
}

// Reads a two-byte count and then that many types of one or three bytes. With a count of 2, the
// bytes 1, 7 and a two-byte 5 give a TyInteger and a TyObject with pool index 5. A count of 0
// gives an empty list.
std::vector<std::unique_ptr<StackMapEntry::Ty>> readTys(std::istream& in, ConstantPool& pool) {
    const std::uint16_t count = readU2(in);
    std::vector<std::unique_ptr<StackMapEntry::Ty>> types;
    for (int i = 0; i < count; ++i)
        types.push_back(readTy(in, pool));
    return types;
}

} // namespace

Attribute::~Attribute() = default;
ExceptionInfo::~ExceptionInfo() = default;
InnerClassInfo::~InnerClassInfo() = default;
LineNumberInfo::~LineNumberInfo() = default;
LocalVariableInfo::~LocalVariableInfo() = default;
StackMapEntry::Ty::~Ty() = default;
StackMapEntry::~StackMapEntry() = default;

std::unique_ptr<Attribute> readAttribute(std::istream& in, int position, ConstantPool& pool) {
    return readAttribute(in, position, pool, 0);
}

// The depth grows only through AttributeCode, and a depth equal to the limit is still read. The
// check comes before the header is read.
std::unique_ptr<Attribute> readAttribute(std::istream& in, int position, ConstantPool& pool, int depth) {
    if (depth > kMaxNestingDepth)
        failSRB("Reading SRB failed: Code attributes nested deeper than " + std::to_string(kMaxNestingDepth) + ".");
    const std::uint16_t nameIndex = readU2(in);
    const std::uint32_t length = readU4(in);
    // The name is needed before any content is read, because it alone decides which constructor
    // runs.
    std::string name = pool.utf8At(nameIndex, "attribute name_index").value;
    // Lengths from 0x80000000 up turn negative here, 0xFFFFFFFF into -1 for example.
    // AttributeUnknown is therefore given the unsigned value, which it uses as a byte count.
    const auto recorded = static_cast<std::int32_t>(length);

    std::unique_ptr<Attribute> attribute;
    // Every Kind has a case and there is no default. A new Kind without a case would leave the
    // pointer null where it is dereferenced after the switch.
    switch (kindOf(name)) {
    case Kind::Code:
        attribute = std::make_unique<AttributeCode>(in, position, recorded, pool, depth);
        break;
    case Kind::ConstantValue:
        attribute = std::make_unique<AttributeConstantValue>(in, position, pool);
        break;
    case Kind::Exceptions:
        attribute = std::make_unique<AttributeExceptions>(in, position, recorded, pool);
        break;
    case Kind::InnerClasses:
        attribute = std::make_unique<AttributeInnerClasses>(in, position, recorded, pool);
        break;
    // Synthetic and Deprecated are marked by their presence alone, so their constructors take no
    // stream.
    case Kind::Synthetic:
        attribute = std::make_unique<AttributeSynthetic>(position, pool);
        break;
    case Kind::SourceFile:
        attribute = std::make_unique<AttributeSourceFile>(in, position, pool);
        break;
    case Kind::LineNumberTable:
        attribute = std::make_unique<AttributeLineNumberTable>(in, position, recorded, pool);
        break;
    case Kind::LocalVariableTable:
        attribute = std::make_unique<AttributeLocalVariableTable>(in, position, recorded, pool);
        break;
    case Kind::Deprecated:
        attribute = std::make_unique<AttributeDeprecated>(position, pool);
        break;
    case Kind::StackMap:
        attribute = std::make_unique<AttributeStackMap>(in, position, recorded, pool);
        break;
    case Kind::RuntimeVisibleAnnotations:
        attribute = std::make_unique<AttributeRuntimeVisibleAnnotations>(in, position, pool);
        break;
    case Kind::RuntimeInvisibleAnnotations:
        attribute = std::make_unique<AttributeRuntimeInvisibleAnnotations>(in, position, pool);
        break;
    case Kind::RuntimeVisibleParameterAnnotations:
        attribute = std::make_unique<AttributeRuntimeVisibleParameterAnnotations>(in, position, pool);
        break;
    case Kind::RuntimeInvisibleParameterAnnotations:
        attribute = std::make_unique<AttributeRuntimeInvisibleParameterAnnotations>(in, position, pool);
        break;
    case Kind::Unknown:
        attribute = std::make_unique<AttributeUnknown>(in, position, length, pool);
        break;
    }
    // Set only now because the constructors do not receive them; while a constructor runs, the
    // name is still empty and nameIndex is 0.
    attribute->nameIndex = nameIndex;
    attribute->name = std::move(name);
    return attribute;
}

// --- reading the kinds ------------------------------------------------------------------------------

ExceptionInfo::ExceptionInfo(std::istream& in, ConstantPool& pool)
    : start_pc(readU2(in)), end_pc(readU2(in)), handler_pc(readU2(in)), catch_type(readU2(in)), constantPool(&pool) {}

// The nested attributes come last in the stream, after the bytecode and the exception table, and
// each list is preceded by its own count.
AttributeCode::AttributeCode(std::istream& in, int position, std::int32_t length, ConstantPool& pool, int depth)
    : Attribute(pool, position, length) {
    max_stack = readU2(in);
    max_locals = readU2(in);
    codeLength = readS4(in);
    // Must come before the cast to size_t, which would turn a length of -1 into an enormous byte
    // count.
    if (codeLength < 0)
        throw std::length_error("Reading SRB failed: negative code length " + std::to_string(codeLength));
    code = readBytes(in, static_cast<std::size_t>(codeLength));
    exceptionTableLength = readU2(in);
    for (int i = 0; i < exceptionTableLength; ++i)
        exceptionTable.push_back(std::make_unique<ExceptionInfo>(in, pool));
    attributesCount = readU2(in);
    for (int i = 0; i < attributesCount; ++i) {
        attributes.push_back(readAttribute(in, i, pool, depth + 1));
        // The raw pointer stays valid while the vector grows, because reallocation moves the
        // unique pointers and not the attributes they own.
        const Attribute* nested = attributes.back().get();
        if (const auto* map = dynamic_cast<const AttributeStackMap*>(nested))
            stackMap = map;
        else if (const auto* lines = dynamic_cast<const AttributeLineNumberTable*>(nested))
            lineNumberTable = lines;
        else if (const auto* locals = dynamic_cast<const AttributeLocalVariableTable*>(nested))
            localVariableTable = locals;
    }
}

// The base gets the fixed length 2, the size of the one index read here.
AttributeConstantValue::AttributeConstantValue(std::istream& in, int position, ConstantPool& pool)
    : Attribute(pool, position, 2), constantValueIndex(readU2(in)) {}

AttributeSourceFile::AttributeSourceFile(std::istream& in, int position, ConstantPool& pool)
    : Attribute(pool, position, 2), sourceFileIndex(readU2(in)) {}

// The count is read by the initialiser, ahead of the indexes that the body reads.
AttributeExceptions::AttributeExceptions(std::istream& in, int position, std::int32_t length, ConstantPool& pool)
    : Attribute(pool, position, length), numberOfExceptions(readU2(in)) {
    for (int i = 0; i < numberOfExceptions; ++i)
        exceptionIndexes.push_back(readU2(in));
}

// Members are initialised in the order the class declares them, not the order written here. That
// declaration order is what makes the four reads match the stream.
InnerClassInfo::InnerClassInfo(std::istream& in, int position, ConstantPool& pool)
    : position(position), inner_class_info_index(readU2(in)), outer_class_info_index(readU2(in)),
      inner_name_index(readU2(in)), inner_class_access_flags(readU2(in)), constantPool(&pool) {}

AttributeInnerClasses::AttributeInnerClasses(std::istream& in, int position, std::int32_t length, ConstantPool& pool)
    : Attribute(pool, position, length), numberOfClasses(readU2(in)) {
    for (int i = 0; i < numberOfClasses; ++i)
        classes.push_back(std::make_unique<InnerClassInfo>(in, i, pool));
}

LineNumberInfo::LineNumberInfo(std::istream& in, int position)
    : position(position), start_pc(readU2(in)), line_number(readU2(in)) {}

// Each entry takes 4 bytes, so a table of 3 entries reads 2 + 3 * 4 = 14 bytes.
AttributeLineNumberTable::AttributeLineNumberTable(std::istream& in, int position, std::int32_t length,
                                                   ConstantPool& pool)
    : Attribute(pool, position, length), tableLength(readU2(in)) {
    for (int i = 0; i < tableLength; ++i)
        entries.push_back(std::make_unique<LineNumberInfo>(in, i));
}

LocalVariableInfo::LocalVariableInfo(std::istream& in, int position, ConstantPool& pool)
    : position(position), start_pc(readU2(in)), length(readU2(in)), name_index(readU2(in)),
      descriptor_index(readU2(in)), index(readU2(in)), constantPool(&pool) {}

// The count is not kept, since the size of entries gives it.
AttributeLocalVariableTable::AttributeLocalVariableTable(std::istream& in, int position, std::int32_t length,
                                                         ConstantPool& pool)
    : Attribute(pool, position, length) {
    const std::uint16_t count = readU2(in);
    for (int i = 0; i < count; ++i)
        entries.push_back(std::make_unique<LocalVariableInfo>(in, i, pool));
}

// Compares the slot number alone; start_pc and length play no part. When two entries share a slot,
// the one stored earlier is returned. The table keeps ownership of the result.
const LocalVariableInfo* AttributeLocalVariableTable::findSlot(int slot) const {
    for (const auto& entry : entries) {
        if (entry->index == slot)
            return entry.get();
    }
    return nullptr;
}

// Writes the tag and then the index, high byte first: pool index 300 (0x012C) gives 7, 1, 44.
std::vector<std::uint8_t> StackMapEntry::TyObject::toBytes() const {
    return {tag, static_cast<std::uint8_t>(poolIndex >> 8), static_cast<std::uint8_t>(poolIndex & 0xFF)};
}

// Same layout as TyObject with the offset as operand: offset 258 gives 8, 1, 2.
std::vector<std::uint8_t> StackMapEntry::TyNewObject::toBytes() const {
    return {tag, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF)};
}

// The offset is read by the initialiser, then the locals, then the stack. Both lists have the same
// form, so swapping the two calls would go unnoticed and exchange their contents.
StackMapEntry::StackMapEntry(std::istream& in, ConstantPool& pool) : offset(readU2(in)) {
    locals = readTys(in, pool);
    stack = readTys(in, pool);
}

AttributeStackMap::AttributeStackMap(std::istream& in, int position, std::int32_t length, ConstantPool& pool)
    : Attribute(pool, position, length), numberOfEntries(readU2(in)) {
    for (int i = 0; i < numberOfEntries; ++i)
        entries.push_back(std::make_unique<StackMapEntry>(in, pool));
}

// Each annotation starts at the default depth 0, so the nesting limit applies to each one
// separately and not to the list.
AttributeRuntimeAnnotations::AttributeRuntimeAnnotations(std::istream& in, int position, ConstantPool& pool)
    : Attribute(pool, position, 0), numAnnotations(readU2(in)) {
    for (std::uint64_t i = 0; i < numAnnotations; ++i)
        annotations.push_back(std::make_unique<AnnotationInfo>(in, pool));
}

AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations(std::istream& in, int position,
                                                                           ConstantPool& pool)
    : Attribute(pool, position, 0), numParameters(readU2(in)) {
    for (int i = 0; i < numParameters; ++i)
        annotations.push_back(std::make_unique<AnnotationInfo>(in, pool));
}

AttributeUnknown::AttributeUnknown(std::istream& in, int position, std::uint32_t length, ConstantPool& pool)
    : Attribute(pool, position, static_cast<std::int32_t>(length)) {
    // The parameter hides the member, so this-> is needed to test the signed copy. A length of
    // 0x80000000 is negative there and is refused before any content is read, while the message
    // prints the unsigned 2147483648. The largest length accepted is 2147483647.
    if (this->length < 0)
        throw std::length_error("Reading SRB failed: attribute length " + std::to_string(length) + " too large");
    content = readBytes(in, length);
}

} // namespace srb
