// The diagnostic text forms of the attributes.
#include "rulefile/Attribute.h"

#include "rulefile/ConstantPool.h"

#include "util/base/StringConversion.h"

#include <ostream>

namespace srb {

namespace {

// Bit i of flags selects word i, so 0x0019 (bits 0, 3 and 4) gives "public static final ". Each
// word brings its own trailing blank, bits from 12 upwards are ignored, and no flags give an empty
// string. The order of the words is therefore tied to the bit order of the class-file access
// flags.
std::string accessFlagsText(std::int32_t flags) {
    static constexpr const char* kFlagWords[] = {"public ", "private ",      "protected ", "static ",
                                                 "final ",  "synchronized ", "volatile ",  "transient ",
                                                 "native ", "interface ",    "abstract ",  "strict "};
    std::string text;
    for (int bit = 0; bit < 12; ++bit) {
        if (flags & (1 << bit))
            text += kFlagWords[bit];
    }
    return text;
}

// Shared tail of the list dumps: the caller writes the header up to the opening brace of the list,
// and this adds one numbered block per item and then the closing lines. Items are pointers that
// are dereferenced unchecked, so none may be null. An empty list yields the closing lines alone.
template <typename List, typename WriteItem>
void writeBlocks(std::ostream& out, const List& items, WriteItem writeItem) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << "\n          [" << i << "]={\n";
        writeItem(*items[i]);
        out << "          };";
    }
    out << "\n      }\n    }";
}

} // namespace

// Common prefix with no line end; the overrides that call it do so first and continue on the same
// line with their own separator.
void Attribute::dump(std::ostream& out) const {
    out << "name=" << name << "; attribute_length=" << length;
}

void AttributeConstantValue::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << ", constant_value_index=" << constantValueIndex << " ["
        << constantPool->textAt(constantValueIndex, "constant_value_index") << "]";
}

void AttributeSourceFile::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; source_file_index=" << sourceFileIndex << " ["
        << constantPool->textAt(sourceFileIndex, "source_file_index") << "]";
}

void InnerClassInfo::dump(std::ostream& out) const {
    out << "\n"
        << "              inner_class_info_index=" << inner_class_info_index << " ["
        << constantPool->textAt(inner_class_info_index, "inner_class_info_index") << "];\n"
        << "              outer_class_info_index=" << outer_class_info_index;
    // Index 0 means that the class is not a member of another one. There is no pool entry to look
    // up then, so just the number is printed.
    if (outer_class_info_index != 0)
        out << " [" << constantPool->textAt(outer_class_info_index, "outer_class_info_index") << "]";
    out << ";\n"
        << "              inner_name_index=" << inner_name_index;
    // Anonymous classes have name index 0, which likewise must not be resolved.
    if (inner_name_index != 0)
        out << " [" << constantPool->textAt(inner_name_index, "inner_name_index") << "]";
    out << ";\n"
        << "              inner_class_access_flags=" << accessFlagsText(inner_class_access_flags) << ";\n            ";
}

void AttributeInnerClasses::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; number_of_classes=" << numberOfClasses << ";\n          classes={";
    // The loop is bounded by the vector, not by the numberOfClasses value printed above it.
    for (std::size_t i = 0; i < classes.size(); ++i) {
        out << "\n            [" << i << "]={";
        classes[i]->dump(out);
        out << "}";
    }
    out << "}";
}

void AttributeLineNumberTable::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; line_number_table_length=" << tableLength << ";\n          line_number_table={";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "\n            [" << i << "]="
            << "{start_pc=" << entries[i]->start_pc << "; line_number=" << entries[i]->line_number << "}";
    }
}

// The variable lives in slot index while the pc is in the range from start_pc up to, but not
// including, start_pc + length.
void LocalVariableInfo::dump(std::ostream& out) const {
    out << "            start_pc=" << start_pc << ";\n"
        << "            length=" << length << ";\n"
        << "            name_index=" << name_index << " ["
        << constantPool->textAt(name_index, "local variable name_index") << "];\n"
        << "            descriptor_index=" << descriptor_index << " ["
        << constantPool->textAt(descriptor_index, "local variable descriptor_index") << "];\n"
        << "            index=" << index << ";\n";
}

// Label that the bytecode listing puts after a slot number, such as "Local <type> count" for a
// variable named count. parseFieldType must have added at least one type, because front() on an
// empty vector is undefined.
std::string LocalVariableInfo::getShortText() const {
    std::vector<std::string> types;
    parseFieldType(constantPool->textAt(descriptor_index, "local variable descriptor_index"), types);
    return "Local " + types.front() + " " + constantPool->textAt(name_index, "local variable name_index");
}

void AttributeLocalVariableTable::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; localVariableTableLength=" << entries.size() << "; localVariableTable={";
    writeBlocks(out, entries, [&](const LocalVariableInfo& entry) { entry.dump(out); });
}

void AttributeStackMap::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; numberOfEntries=" << numberOfEntries << "; entries={";
    // Prints the address of each entry, not its contents, so this part of the text can differ
    // between runs.
    writeBlocks(out, entries, [&](const StackMapEntry& entry) { out << static_cast<const void*>(&entry); });
}

void AttributeRuntimeAnnotations::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; num_annotations=" << numAnnotations << "; annotations={";
    writeBlocks(out, annotations, [&](const AnnotationInfo& annotation) { annotation.dump(out); });
}

void AttributeRuntimeParameterAnnotations::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; num_parametes=" << numParameters << "; parameter_annotations={";
    // The number in brackets is the position in the annotations list, not a parameter number.
    writeBlocks(out, annotations, [&](const AnnotationInfo& annotation) { annotation.dump(out); });
}

// Plain hex dump without the name and length prefix of the other attributes. A new row starts
// before bytes 0, 16, 32 and so on, and empty content writes nothing.
void AttributeUnknown::dump(std::ostream& out) const {
    const std::string& digits = util::hexDigitsUpper();
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (i % 16 == 0)
            out << "\n";
        // High nibble first: the byte 0x3F becomes "3F ".
        out << digits[content[i] >> 4] << digits[content[i] & 0x0F] << ' ';
    }
}

void AttributeCode::dump(std::ostream& out) const {
    Attribute::dump(out);
    out << "; max_stack=" << max_stack << "; max_locals=" << max_locals << "; code_length=" << codeLength
        << "; exception_table_length=" << exceptionTableLength << ";\n          exceptions={\n";
    // Handlers appear as addresses, one directly after the other, without a separator.
    for (const auto& entry : exceptionTable)
        out << static_cast<const void*>(entry.get());
    out << "          }\n          code={";
    writeListing(out);
    out << "\n          }\n"
        << "          attributes_count=" << attributesCount << ";\n"
        << "          attributes={";
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        out << "\n        [" << i << "]={";
        // Virtual call, so each nested attribute writes its own form, and a nested Code attribute
        // would come back through this method.
        attributes[i]->dump(out);
        out << "};";
    }
    out << "\n          }\n        }";
}

} // namespace srb
