/*
 * Reads annotations and their element values from a class-file stream and writes them out as
 * diagnostic text. The two constructors recurse into each other: an annotation reads its named
 * element values, while a value tagged '@' reads a whole annotation and one tagged '[' reads
 * further values without names. Each level passes on a depth one higher, which is checked before
 * that level reads anything. Indexes are stored as read and looked up in the constant pool only by
 * dump, so the pool has to outlive these objects.
 */
#include "rulefile/Annotation.h"

#include "rulefile/ClassFileInput.h"
#include "rulefile/ConstantPool.h"

#include <ostream>
#include <string>

namespace srb {

namespace {

// A depth equal to the limit still passes. Both constructors add to the count, so an annotation at
// depth 0 has its values at 1, and an annotation inside one of those is at 2. The bound keeps
// nested input from using up the call stack.
void checkDepth(int depth) {
    if (depth > kMaxNestingDepth)
        failSRB("Reading SRB failed: annotation element values nested deeper than " + std::to_string(kMaxNestingDepth) +
                ".");
}

// These tags share one layout, a single index, so the constructor and dump both branch on this
// test and stay in step.
bool isConstantTag(char tag) {
    switch (tag) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's':
        return true;
    default:
        return false;
    }
}

} // namespace

AnnotationInfo::AnnotationInfo(std::istream& in, ConstantPool& pool, int depth)
    : owner(pool.owner), type_index(0), numElementValuePairs(0), mPool(&pool) {
    checkDepth(depth);
    type_index = readU2(in);
    numElementValuePairs = readU2(in);
    for (std::uint64_t i = 0; i < numElementValuePairs; ++i)
        elementValuePairs.push_back(std::make_unique<ElementValue>(owner, in, true, pool, depth + 1));
}

AnnotationInfo::~AnnotationInfo() = default;

void AnnotationInfo::dump(std::ostream& out) const {
    out << "type_index=" << type_index << " [" << mPool->textAt(type_index, "annotation type_index")
        << "]; num_element_value_pairs=" << numElementValuePairs << "; element_value_pairs=";
    for (std::size_t i = 0; i < elementValuePairs.size(); ++i) {
        out << " [" << i << "]={";
        elementValuePairs[i]->dump(out);
        out << "};";
    }
}

ElementValue::ElementValue(ClassInfo* owner, std::istream& in, bool named, ConstantPool& pool, int depth)
    : owner(owner), named(named), mPool(&pool) {
    checkDepth(depth);
    if (named)
        element_name_index = readU2(in);
    tag = static_cast<char>(readU1(in));
    if (isConstantTag(tag)) {
        const_value_index = readU2(in);
    } else if (tag == 'e') {
        enum_type_name_index = readU2(in);
        enum_const_name_index = readU2(in);
    } else if (tag == 'c') {
        class_info_index = readU2(in);
    } else if (tag == '@') {
        annotation = std::make_unique<AnnotationInfo>(in, pool, depth + 1);
    } else if (tag == '[') {
        // An array of two 'I' values takes 9 bytes from its tag on: the tag, a two-byte count,
        // then twice a tag and a two-byte index.
        numValues = readU2(in);
        for (std::uint64_t i = 0; i < numValues; ++i)
            values.push_back(std::make_unique<ElementValue>(owner, in, false, pool, depth + 1));
    }
}

ElementValue::~ElementValue() = default;

void ElementValue::dump(std::ostream& out) const {
    if (named)
        out << "name=" << mPool->textAt(element_name_index, "element_name_index") << "; ";
    out << "tag='" << tag << "'";
    if (tag == '@') {
        out << " [";
        annotation->dump(out);
        out << "]";
    } else if (isConstantTag(tag)) {
        out << " [" << mPool->textAt(const_value_index, "const_value_index") << "]";
    } else if (tag == 'c') {
        out << " [" << mPool->textAt(class_info_index, "class_info_index") << "]";
    } else if (tag == 'e') {
        out << " [" << mPool->textAt(enum_type_name_index, "enum type_name_index") << " "
            << mPool->textAt(enum_const_name_index, "enum const_name_index") << "]";
    } else if (tag == '[') {
        out << "; num_values=" << numValues << "; values=";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out << " [" << i << "]={";
            values[i]->dump(out);
            out << "};";
        }
    }
}

} // namespace srb
