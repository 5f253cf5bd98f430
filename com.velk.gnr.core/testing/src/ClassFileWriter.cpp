#include "gnrtest/ClassFileWriter.h"

#include <bit>

namespace gnrtest {

ElementValueSpec ElementValueSpec::constant(char tag, std::uint16_t constValueIndex) {
    ElementValueSpec value;
    value.tag = tag;
    value.first = constValueIndex;
    return value;
}

ElementValueSpec ElementValueSpec::enumConstant(std::uint16_t typeNameIndex, std::uint16_t constNameIndex) {
    ElementValueSpec value;
    value.tag = 'e';
    value.first = typeNameIndex;
    value.second = constNameIndex;
    return value;
}

ElementValueSpec ElementValueSpec::classInfo(std::uint16_t classInfoIndex) {
    return constant('c', classInfoIndex);
}

ElementValueSpec ElementValueSpec::nested(AnnotationSpec annotation) {
    ElementValueSpec value;
    value.tag = '@';
    value.annotation.push_back(std::move(annotation));
    return value;
}

ElementValueSpec ElementValueSpec::array(std::vector<ElementValueSpec> values) {
    ElementValueSpec value;
    value.tag = '[';
    value.values = std::move(values);
    return value;
}

ElementValueSpec ElementValueSpec::bare(char tag) {
    ElementValueSpec value;
    value.tag = tag;
    return value;
}

void ClassFileWriter::setVersion(std::uint16_t major, std::uint16_t minor) {
    mMajor = major;
    mMinor = minor;
}

// --- encoders ---

void ClassFileWriter::put1(Bytes& out, std::uint8_t value) {
    out.push_back(value);
}

void ClassFileWriter::put2(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void ClassFileWriter::put4(Bytes& out, std::uint32_t value) {
    put2(out, static_cast<std::uint16_t>(value >> 16));
    put2(out, static_cast<std::uint16_t>(value));
}

void ClassFileWriter::put8(Bytes& out, std::uint64_t value) {
    put4(out, static_cast<std::uint32_t>(value >> 32));
    put4(out, static_cast<std::uint32_t>(value));
}

void ClassFileWriter::putAttribute(Bytes& out, const AttributeBytes& attribute) {
    put2(out, attribute.nameIndex);
    put4(out, attribute.declaredLength.value_or(static_cast<std::uint32_t>(attribute.content.size())));
    out.insert(out.end(), attribute.content.begin(), attribute.content.end());
}

void ClassFileWriter::putAnnotation(Bytes& out, const AnnotationSpec& annotation) {
    put2(out, annotation.typeIndex);
    put2(out, static_cast<std::uint16_t>(annotation.pairs.size()));
    for (const ElementValuePair& pair : annotation.pairs) {
        put2(out, pair.nameIndex);
        putElementValue(out, pair.value);
    }
}

void ClassFileWriter::putElementValue(Bytes& out, const ElementValueSpec& value) {
    put1(out, static_cast<std::uint8_t>(value.tag));
    switch (value.tag) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's':
    case 'c':
        put2(out, value.first);
        break;
    case 'e':
        put2(out, value.first);
        put2(out, value.second);
        break;
    case '@':
        for (const AnnotationSpec& annotation : value.annotation)
            putAnnotation(out, annotation);
        break;
    case '[':
        put2(out, static_cast<std::uint16_t>(value.values.size()));
        for (const ElementValueSpec& element : value.values)
            putElementValue(out, element);
        break;
    default:
        break;
    }
}

// --- constant pool ---

std::uint16_t ClassFileWriter::addEntry(std::uint8_t tag, Bytes payload, int slots, bool reuse) {
    Bytes entry;
    entry.push_back(tag);
    entry.insert(entry.end(), payload.begin(), payload.end());
    if (reuse) {
        if (auto found = mReuse.find(entry); found != mReuse.end())
            return found->second;
    }
    const std::uint16_t index = mNextIndex;
    mPool.insert(mPool.end(), entry.begin(), entry.end());
    mNextIndex = static_cast<std::uint16_t>(mNextIndex + slots);
    if (reuse)
        mReuse.emplace(std::move(entry), index);
    return index;
}

std::uint16_t ClassFileWriter::utf8(std::string_view bytes) {
    Bytes payload;
    put2(payload, static_cast<std::uint16_t>(bytes.size()));
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return addEntry(1, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::unicode(const Bytes& bytes) {
    Bytes payload;
    put4(payload, static_cast<std::uint32_t>(bytes.size()));
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return addEntry(2, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::integer(std::int32_t value) {
    Bytes payload;
    put4(payload, static_cast<std::uint32_t>(value));
    return addEntry(3, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::floating(float value) {
    Bytes payload;
    put4(payload, std::bit_cast<std::uint32_t>(value));
    return addEntry(4, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::longInteger(std::int64_t value) {
    Bytes payload;
    put8(payload, static_cast<std::uint64_t>(value));
    return addEntry(5, std::move(payload), 2, true);
}

std::uint16_t ClassFileWriter::doubleFloat(double value) {
    Bytes payload;
    put8(payload, std::bit_cast<std::uint64_t>(value));
    return addEntry(6, std::move(payload), 2, true);
}

std::uint16_t ClassFileWriter::classRef(std::string_view internalName) {
    return classAt(utf8(internalName));
}

std::uint16_t ClassFileWriter::string(std::string_view text) {
    return stringAt(utf8(text));
}

std::uint16_t ClassFileWriter::nameAndType(std::string_view name, std::string_view descriptor) {
    const std::uint16_t nameIndex = utf8(name);
    return nameAndTypeAt(nameIndex, utf8(descriptor));
}

std::uint16_t ClassFileWriter::fieldRef(std::string_view owner, std::string_view name, std::string_view descriptor) {
    const std::uint16_t classIndex = classRef(owner);
    return refAt(9, classIndex, nameAndType(name, descriptor));
}

std::uint16_t ClassFileWriter::methodRef(std::string_view owner, std::string_view name, std::string_view descriptor) {
    const std::uint16_t classIndex = classRef(owner);
    return refAt(10, classIndex, nameAndType(name, descriptor));
}

std::uint16_t ClassFileWriter::interfaceMethodRef(std::string_view owner, std::string_view name,
                                                  std::string_view descriptor) {
    const std::uint16_t classIndex = classRef(owner);
    return refAt(11, classIndex, nameAndType(name, descriptor));
}

std::uint16_t ClassFileWriter::classAt(std::uint16_t nameIndex) {
    Bytes payload;
    put2(payload, nameIndex);
    return addEntry(7, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::stringAt(std::uint16_t stringIndex) {
    Bytes payload;
    put2(payload, stringIndex);
    return addEntry(8, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::nameAndTypeAt(std::uint16_t nameIndex, std::uint16_t descriptorIndex) {
    Bytes payload;
    put2(payload, nameIndex);
    put2(payload, descriptorIndex);
    return addEntry(12, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::refAt(std::uint8_t tag, std::uint16_t classIndex, std::uint16_t nameAndTypeIndex) {
    Bytes payload;
    put2(payload, classIndex);
    put2(payload, nameAndTypeIndex);
    return addEntry(tag, std::move(payload), 1, true);
}

std::uint16_t ClassFileWriter::rawEntry(std::uint8_t tag, Bytes payload, int slots) {
    return addEntry(tag, std::move(payload), slots, false);
}

// --- members and attributes ---

void ClassFileWriter::addField(std::uint16_t accessFlags, std::uint16_t nameIndex, std::uint16_t descriptorIndex,
                               std::vector<AttributeBytes> attributes) {
    mFields.push_back({accessFlags, nameIndex, descriptorIndex, std::move(attributes)});
}

void ClassFileWriter::addMethod(std::uint16_t accessFlags, std::uint16_t nameIndex, std::uint16_t descriptorIndex,
                                std::vector<AttributeBytes> attributes) {
    mMethods.push_back({accessFlags, nameIndex, descriptorIndex, std::move(attributes)});
}

void ClassFileWriter::appendTrailing(const Bytes& bytes) {
    mTrailing.insert(mTrailing.end(), bytes.begin(), bytes.end());
}

AttributeBytes ClassFileWriter::raw(std::string_view name, Bytes content, std::optional<std::uint32_t> declaredLength) {
    return {utf8(name), declaredLength, std::move(content)};
}

AttributeBytes ClassFileWriter::code(std::uint16_t maxStack, std::uint16_t maxLocals, const Bytes& code,
                                     const std::vector<ExceptionEntry>& exceptionTable,
                                     const std::vector<AttributeBytes>& attributes) {
    Bytes content;
    put2(content, maxStack);
    put2(content, maxLocals);
    put4(content, static_cast<std::uint32_t>(code.size()));
    content.insert(content.end(), code.begin(), code.end());
    put2(content, static_cast<std::uint16_t>(exceptionTable.size()));
    for (const ExceptionEntry& entry : exceptionTable) {
        put2(content, entry.startPc);
        put2(content, entry.endPc);
        put2(content, entry.handlerPc);
        put2(content, entry.catchType);
    }
    put2(content, static_cast<std::uint16_t>(attributes.size()));
    for (const AttributeBytes& attribute : attributes)
        putAttribute(content, attribute);
    return raw("Code", std::move(content));
}

AttributeBytes ClassFileWriter::constantValue(std::uint16_t valueIndex) {
    Bytes content;
    put2(content, valueIndex);
    return raw("ConstantValue", std::move(content));
}

AttributeBytes ClassFileWriter::sourceFile(std::uint16_t fileNameIndex) {
    Bytes content;
    put2(content, fileNameIndex);
    return raw("SourceFile", std::move(content));
}

AttributeBytes ClassFileWriter::exceptions(const std::vector<std::uint16_t>& classIndexes) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(classIndexes.size()));
    for (std::uint16_t index : classIndexes)
        put2(content, index);
    return raw("Exceptions", std::move(content));
}

AttributeBytes ClassFileWriter::innerClasses(const std::vector<InnerClassEntry>& classes) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(classes.size()));
    for (const InnerClassEntry& entry : classes) {
        put2(content, entry.innerClassInfoIndex);
        put2(content, entry.outerClassInfoIndex);
        put2(content, entry.innerNameIndex);
        put2(content, entry.accessFlags);
    }
    return raw("InnerClasses", std::move(content));
}

AttributeBytes ClassFileWriter::lineNumberTable(const std::vector<LineNumberEntry>& lines) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(lines.size()));
    for (const LineNumberEntry& line : lines) {
        put2(content, line.startPc);
        put2(content, line.lineNumber);
    }
    return raw("LineNumberTable", std::move(content));
}

AttributeBytes ClassFileWriter::localVariableTable(const std::vector<LocalVariableEntry>& variables) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(variables.size()));
    for (const LocalVariableEntry& variable : variables) {
        put2(content, variable.startPc);
        put2(content, variable.length);
        put2(content, variable.nameIndex);
        put2(content, variable.descriptorIndex);
        put2(content, variable.slot);
    }
    return raw("LocalVariableTable", std::move(content));
}

AttributeBytes ClassFileWriter::stackMap(const std::vector<StackMapFrame>& frames) {
    auto putTypes = [](Bytes& out, const std::vector<VerificationType>& types) {
        put2(out, static_cast<std::uint16_t>(types.size()));
        for (const VerificationType& type : types) {
            put1(out, type.tag);
            if (type.tag == 7 || type.tag == 8)
                put2(out, type.operand);
        }
    };
    Bytes content;
    put2(content, static_cast<std::uint16_t>(frames.size()));
    for (const StackMapFrame& frame : frames) {
        put2(content, frame.offset);
        putTypes(content, frame.locals);
        putTypes(content, frame.stack);
    }
    return raw("StackMap", std::move(content));
}

AttributeBytes ClassFileWriter::synthetic(std::uint32_t declaredLength) {
    return raw("Synthetic", {}, declaredLength);
}

AttributeBytes ClassFileWriter::deprecated(std::uint32_t declaredLength) {
    return raw("Deprecated", {}, declaredLength);
}

AttributeBytes ClassFileWriter::annotations(bool visible, const std::vector<AnnotationSpec>& annotations) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(annotations.size()));
    for (const AnnotationSpec& annotation : annotations)
        putAnnotation(content, annotation);
    return raw(visible ? "RuntimeVisibleAnnotations" : "RuntimeInvisibleAnnotations", std::move(content));
}

AttributeBytes ClassFileWriter::parameterAnnotations(bool visible, const std::vector<AnnotationSpec>& perParameter) {
    Bytes content;
    put2(content, static_cast<std::uint16_t>(perParameter.size()));
    for (const AnnotationSpec& annotation : perParameter)
        putAnnotation(content, annotation);
    return raw(visible ? "RuntimeVisibleParameterAnnotations" : "RuntimeInvisibleParameterAnnotations",
               std::move(content));
}

// --- the file ---

Bytes ClassFileWriter::bytes() const {
    Bytes out;
    put4(out, mMagic);
    put2(out, mMinor);
    put2(out, mMajor);
    put2(out, mPoolCountOverride.value_or(mNextIndex));
    out.insert(out.end(), mPool.begin(), mPool.end());
    put2(out, mAccessFlags);
    put2(out, mThisClass);
    put2(out, mSuperClass);
    put2(out, static_cast<std::uint16_t>(mInterfaces.size()));
    for (std::uint16_t index : mInterfaces)
        put2(out, index);
    for (const std::vector<Member>* members : {&mFields, &mMethods}) {
        put2(out, static_cast<std::uint16_t>(members->size()));
        for (const Member& member : *members) {
            put2(out, member.accessFlags);
            put2(out, member.nameIndex);
            put2(out, member.descriptorIndex);
            put2(out, static_cast<std::uint16_t>(member.attributes.size()));
            for (const AttributeBytes& attribute : member.attributes)
                putAttribute(out, attribute);
        }
    }
    put2(out, static_cast<std::uint16_t>(mAttributes.size()));
    for (const AttributeBytes& attribute : mAttributes)
        putAttribute(out, attribute);
    out.insert(out.end(), mTrailing.begin(), mTrailing.end());
    return out;
}

std::string ClassFileWriter::str() const {
    const Bytes data = bytes();
    return std::string(data.begin(), data.end());
}

} // namespace gnrtest
