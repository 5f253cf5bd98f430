#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnrtest {

using Bytes = std::vector<std::uint8_t>;

// An attribute as it is written: u2 name index, u4 length, content. The length written is
// `declaredLength` when set, else the content's size; the two need not agree.
struct AttributeBytes {
    std::uint16_t nameIndex = 0;
    std::optional<std::uint32_t> declaredLength;
    Bytes content;
};

struct AnnotationSpec;

// An element value. Which fields are written depends on the tag: the constant tags
// (B C D F I J S Z s) and 'c' write `first`; 'e' writes `first` and `second`; '@' writes
// `annotation` (exactly one); '[' writes `values`; any other tag writes nothing after it.
struct ElementValueSpec {
    char tag = 0;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::vector<AnnotationSpec> annotation;
    std::vector<ElementValueSpec> values;

    static ElementValueSpec constant(char tag, std::uint16_t constValueIndex);
    static ElementValueSpec enumConstant(std::uint16_t typeNameIndex, std::uint16_t constNameIndex);
    static ElementValueSpec classInfo(std::uint16_t classInfoIndex);
    static ElementValueSpec nested(AnnotationSpec annotation);
    static ElementValueSpec array(std::vector<ElementValueSpec> values);
    // A tag followed by nothing.
    static ElementValueSpec bare(char tag);
};

struct ElementValuePair {
    std::uint16_t nameIndex = 0;
    ElementValueSpec value;
};

struct AnnotationSpec {
    std::uint16_t typeIndex = 0;
    std::vector<ElementValuePair> pairs;
};

struct ExceptionEntry {
    std::uint16_t startPc = 0, endPc = 0, handlerPc = 0, catchType = 0;
};

struct InnerClassEntry {
    std::uint16_t innerClassInfoIndex = 0, outerClassInfoIndex = 0, innerNameIndex = 0, accessFlags = 0;
};

struct LineNumberEntry {
    std::uint16_t startPc = 0, lineNumber = 0;
};

struct LocalVariableEntry {
    std::uint16_t startPc = 0, length = 0, nameIndex = 0, descriptorIndex = 0, slot = 0;
};

// A verification type: the tag, and for tags 7 and 8 the u2 operand.
struct VerificationType {
    std::uint8_t tag = 0;
    std::uint16_t operand = 0;
};

struct StackMapFrame {
    std::uint16_t offset = 0;
    std::vector<VerificationType> locals;
    std::vector<VerificationType> stack;
};

// Writes class files byte for byte as told, for tests of the rule file reader and as the
// lowest layer of a rule-file assembler. It checks nothing, so malformed files are easy to make:
// indexes may point anywhere, counts and lengths may lie, tags may be unknown.
//
// Pool entries are added with the typed functions, which return the entry's index and reuse an
// equal entry already in the pool; rawEntry() adds anything without reuse. The pool count written
// is the next free index unless setConstantPoolCount() overrides it.
class ClassFileWriter {
public:
    ClassFileWriter() = default;

    // --- header ---
    void setMagic(std::uint32_t magic) { mMagic = magic; }
    void setVersion(std::uint16_t major, std::uint16_t minor);
    void setConstantPoolCount(std::uint16_t count) { mPoolCountOverride = count; }
    void setAccessFlags(std::uint16_t flags) { mAccessFlags = flags; }
    void setThisClass(std::uint16_t index) { mThisClass = index; }
    void setSuperClass(std::uint16_t index) { mSuperClass = index; }
    void addInterface(std::uint16_t index) { mInterfaces.push_back(index); }

    // --- constant pool ---
    // The bytes of a Utf8 entry exactly as given (already modified UTF-8, or not).
    std::uint16_t utf8(std::string_view bytes);
    std::uint16_t unicode(const Bytes& bytes);
    std::uint16_t integer(std::int32_t value);
    std::uint16_t floating(float value);
    std::uint16_t longInteger(std::int64_t value);
    std::uint16_t doubleFloat(double value);
    std::uint16_t classRef(std::string_view internalName);
    std::uint16_t string(std::string_view text);
    std::uint16_t nameAndType(std::string_view name, std::string_view descriptor);
    std::uint16_t fieldRef(std::string_view owner, std::string_view name, std::string_view descriptor);
    std::uint16_t methodRef(std::string_view owner, std::string_view name, std::string_view descriptor);
    std::uint16_t interfaceMethodRef(std::string_view owner, std::string_view name, std::string_view descriptor);
    // The same kinds from indexes, which may be anything.
    std::uint16_t classAt(std::uint16_t nameIndex);
    std::uint16_t stringAt(std::uint16_t stringIndex);
    std::uint16_t nameAndTypeAt(std::uint16_t nameIndex, std::uint16_t descriptorIndex);
    // tag 9, 10 or 11 (or any other).
    std::uint16_t refAt(std::uint8_t tag, std::uint16_t classIndex, std::uint16_t nameAndTypeIndex);
    // Any tag and payload, never reused; the entry takes `slots` slots.
    std::uint16_t rawEntry(std::uint8_t tag, Bytes payload, int slots = 1);
    // The index the next new entry gets.
    std::uint16_t nextIndex() const { return mNextIndex; }

    // --- members ---
    void addField(std::uint16_t accessFlags, std::uint16_t nameIndex, std::uint16_t descriptorIndex,
                  std::vector<AttributeBytes> attributes = {});
    void addMethod(std::uint16_t accessFlags, std::uint16_t nameIndex, std::uint16_t descriptorIndex,
                   std::vector<AttributeBytes> attributes = {});
    void addAttribute(AttributeBytes attribute) { mAttributes.push_back(std::move(attribute)); }
    // Bytes written after the last class attribute.
    void appendTrailing(const Bytes& bytes);

    // --- attributes; each adds its name to the pool ---
    AttributeBytes raw(std::string_view name, Bytes content, std::optional<std::uint32_t> declaredLength = {});
    AttributeBytes code(std::uint16_t maxStack, std::uint16_t maxLocals, const Bytes& code,
                        const std::vector<ExceptionEntry>& exceptionTable = {},
                        const std::vector<AttributeBytes>& attributes = {});
    AttributeBytes constantValue(std::uint16_t valueIndex);
    AttributeBytes sourceFile(std::uint16_t fileNameIndex);
    AttributeBytes exceptions(const std::vector<std::uint16_t>& classIndexes);
    AttributeBytes innerClasses(const std::vector<InnerClassEntry>& classes);
    AttributeBytes lineNumberTable(const std::vector<LineNumberEntry>& lines);
    AttributeBytes localVariableTable(const std::vector<LocalVariableEntry>& variables);
    AttributeBytes stackMap(const std::vector<StackMapFrame>& frames);
    AttributeBytes synthetic(std::uint32_t declaredLength = 0);
    AttributeBytes deprecated(std::uint32_t declaredLength = 0);
    AttributeBytes annotations(bool visible, const std::vector<AnnotationSpec>& annotations);
    // One annotation per parameter, the count as u2.
    AttributeBytes parameterAnnotations(bool visible, const std::vector<AnnotationSpec>& perParameter);

    // --- encoders of the parts, for hand-made attributes ---
    static void put1(Bytes& out, std::uint8_t value);
    static void put2(Bytes& out, std::uint16_t value);
    static void put4(Bytes& out, std::uint32_t value);
    static void put8(Bytes& out, std::uint64_t value);
    static void putAttribute(Bytes& out, const AttributeBytes& attribute);
    static void putAnnotation(Bytes& out, const AnnotationSpec& annotation);
    static void putElementValue(Bytes& out, const ElementValueSpec& value);

    // The whole class file.
    Bytes bytes() const;
    std::string str() const;

private:
    struct Member {
        std::uint16_t accessFlags, nameIndex, descriptorIndex;
        std::vector<AttributeBytes> attributes;
    };

    std::uint16_t addEntry(std::uint8_t tag, Bytes payload, int slots, bool reuse);

    std::uint32_t mMagic = 0xCAFEBABE;
    std::uint16_t mMajor = 50;
    std::uint16_t mMinor = 0;
    std::optional<std::uint16_t> mPoolCountOverride;
    Bytes mPool;
    std::uint16_t mNextIndex = 1;
    std::map<Bytes, std::uint16_t> mReuse;
    std::uint16_t mAccessFlags = 0x0021;
    std::uint16_t mThisClass = 0;
    std::uint16_t mSuperClass = 0;
    std::vector<std::uint16_t> mInterfaces;
    std::vector<Member> mFields;
    std::vector<Member> mMethods;
    std::vector<AttributeBytes> mAttributes;
    Bytes mTrailing;
};

} // namespace gnrtest
