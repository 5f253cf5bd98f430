/*
 * Reads the constant pool of a compiled rule file into typed entries and renders them as text,
 * dumps and readable signatures. The ConstantPool constructor stores one entry after another by
 * slot number; links between entries stay plain indices, since an entry may name a later slot.
 * Entries follow those indices through the pool pointer they hold, so the text and validation of
 * linked kinds work only after the slots they name are filled. find() answers null for a missing
 * entry, while at() and the lookups built on it fail with the referrer in the message. Signatures
 * are built by parseFieldType, which takes one type off a descriptor per call.
 */
#include "rulefile/ConstantPool.h"

#include "constants/RuleFileConstants.h"
#include "rulefile/ClassFileInput.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/RuntimeErrorST.h"

#include <bit>
#include <charconv>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace srb {

namespace {

// Text of a value as a stream with default settings writes it, independent of the global locale.
template <typename T> std::string streamText(T value) {
    std::ostringstream out;
    // A global locale with digit grouping could otherwise turn 1234567 into "1,234,567".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// printf "%.*g" at `precision`, independent of the locale; NaN and infinities as "nan" and "inf",
// with a "-" when the sign bit is set.
template <typename T> std::string generalText(T value, int precision) {
    // The result code of to_chars is not looked at, so the buffer must exceed the longest output.
    // At 17 digits a double such as -1.2345678901234567e-308 takes 24 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

std::string slotName(int index) {
    return "pool[" + std::to_string(index) + "]";
}

} // namespace

ConstantPoolEntry::~ConstantPoolEntry() = default;

// --- text, dump and description of the entry kinds -------------------------------------------------

void CPEUtf8::dump(std::ostream& out) const {
    out << "{tag=Utf8; value=\"" << value << "\"}";
}

void CPEUnicode::dump(std::ostream& out) const {
    out << value << "[Unicode]";
}

std::string CPEInteger::getText() const {
    return std::to_string(value);
}
void CPEInteger::dump(std::ostream& out) const {
    out << "{tag=Integer; value=" << value << "}";
}
std::string CPEInteger::getDescription() const {
    return "Integer " + streamText(value);
}

// Nine significant digits are enough to get the same float back from the text. 0.1f gives
// "0.100000001" here, but "0.1" in getDescription(), which uses the stream default of six digits.
std::string CPEFloat::getText() const {
    return generalText(value, 9);
}
// Writes the number straight to the caller's stream, so that stream's precision and locale apply,
// unlike in getText().
void CPEFloat::dump(std::ostream& out) const {
    out << "{tag=Float; value=" << value << "}";
}
std::string CPEFloat::getDescription() const {
    return "Float " + streamText(value);
}

std::string CPELong::getText() const {
    return std::to_string(value);
}
void CPELong::dump(std::ostream& out) const {
    out << "{tag=Long; value=" << value << "}";
}
std::string CPELong::getDescription() const {
    return "Long " + streamText(value);
}

// A double needs 17 significant digits to survive the way to text and back, so 0.1 becomes
// "0.10000000000000001".
std::string CPEDouble::getText() const {
    return generalText(value, 17);
}
void CPEDouble::dump(std::ostream& out) const {
    out << "{tag=Double; value=" << value << "}";
}
std::string CPEDouble::getDescription() const {
    return "Double " + streamText(value);
}

// The referrer text only serves the failure message, for example "name_index of Class pool[7]".
std::string CPEClass::getText() const {
    return pool->utf8At(name_index, "name_index of Class " + slotName(index)).value;
}

void CPEClass::validate() const {
    // The index was read as an unsigned 16-bit value and cannot be negative, so the upper bound is
    // enough. In a pool of 10 slots, 9 passes this test and 10 is refused.
    if (name_index >= pool->count()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "SRB file contains illegal name index).");
        throw gnrx::StatusException(gnr::STATUS_SRB_ERROR);
    }
    // Index 0 stays allowed here (the dump shows such a class without a name); its text fails.
    if (name_index != 0)
        pool->utf8At(name_index, "name_index of Class " + slotName(index));
}

void CPEClass::dump(std::ostream& out) const {
    out << "{tag=Class; name_index=" << name_index;
    if (name_index != 0)
        out << " [" << getText() << "]";
    out << "}";
}

// The stored name "a/B$C" is shown as "Class a.B.C".
std::string CPEClass::getDescription() const {
    return "Class " + dottedName(getText());
}

std::string CPEString::getText() const {
    return pool->utf8At(string_index, "string_index of String " + slotName(index)).value;
}

void CPEString::validate() const {
    // The text is dropped; the call is made for its failure when string_index does not lead to a
    // Utf8 entry.
    getText();
}

void CPEString::dump(std::ostream& out) const {
    out << "{tag=String; string_index=" << string_index << " [" << getText() << "]}";
}

std::string CPEString::getDescription() const {
    return "\"" + getText() + "\"";
}

const CPEClass& CPERef::referencedClass() const {
    // The cast of a null pointer is null again, so an index outside the pool, an empty slot and an
    // entry of another kind all end in the same error.
    const auto* entry = dynamic_cast<const CPEClass*>(pool->find(classIndex));
    if (entry == nullptr) {
        std::cerr << "CPERef : pool[" << classIndex << "] != CPEClass " << std::endl;
        throw std::runtime_error("Reading SRB error:  pool[" + std::to_string(classIndex) + "] != CPEClass");
    }
    return *entry;
}

const CPENameAndType& CPERef::referencedNameAndType() const {
    const auto* entry = dynamic_cast<const CPENameAndType*>(pool->find(nameAndTypeIndex));
    if (entry == nullptr) {
        std::cerr << "CPERef : pool[" << nameAndTypeIndex << "] != CPENameAndType " << std::endl;
        throw std::runtime_error("Reading SRB error:  pool[" + std::to_string(nameAndTypeIndex) +
                                 "] !=  CPENameAndType");
    }
    return *entry;
}

// For class "a/B" and member "run" with descriptor "(I)V" the text is "a/B.run(I)V". Names stay in
// their stored form here, without dottedName.
std::string CPERef::getText() const {
    const CPEClass& owner = referencedClass();
    const CPENameAndType& member = referencedNameAndType();
    return owner.getText() + "." + member.getText();
}

// Ends with a brace it does not open: the derived dumps write "{tag=..." first and then call this,
// so the two halves must be changed together. Only the raw indices are written, so a dangling
// reference can still be dumped.
void CPERef::dump(std::ostream& out) const {
    out << "; classIndex=" << classIndex << "; nameAndTypeIndex=" << nameAndTypeIndex << "}";
}

void CPEFieldRef::dump(std::ostream& out) const {
    out << "{tag=Field";
    CPERef::dump(out);
}

void CPEMethodRef::dump(std::ostream& out) const {
    out << "{tag=Method";
    CPERef::dump(out);
}

// The class text reaches the output only for a constructor; other methods are shown with their
// return type and name.
std::string CPEMethodRef::getDescription() const {
    const CPEClass& owner = referencedClass();
    const CPENameAndType& member = referencedNameAndType();
    return "Method " + member.getSignatureText(dottedName(owner.getText()));
}

void CPEInterfaceMethodRef::dump(std::ostream& out) const {
    out << "{tag=InterfaceMethodRef";
    CPERef::dump(out);
}

// Name and descriptor are joined without a separator, "run" and "(I)V" giving "run(I)V".
std::string CPENameAndType::getText() const {
    const std::string referrer = " of NameAndType " + slotName(index);
    return pool->utf8At(name_index, "name_index" + referrer).value +
           pool->utf8At(descriptor_index, "descriptor_index" + referrer).value;
}

void CPENameAndType::validate() const {
    // Proves only that both indices lead to Utf8 entries. A malformed descriptor passes and fails
    // later, when getSignatureText parses it.
    getText();
}

void CPENameAndType::dump(std::ostream& out) const {
    out << "{tag=NameAndType; name_index=" << name_index << "; descriptor_index=" << descriptor_index << "}";
}

std::string CPENameAndType::getDescription() const {
    // The reader admits only a Class entry or the empty slot 0 as this class, so this cannot recurse.
    std::string classText;
    // With thisClassIndex 0 the lookup hits the empty slot 0, and classText stays empty.
    if (const ConstantPoolEntry* thisClass = pool->find(pool->thisClassIndex))
        classText = thisClass->getDescription();
    return getSignatureText(classText);
}

std::string CPENameAndType::getSignatureText(const std::string& classText) const {
    const std::string referrer = " of NameAndType " + slotName(index);
    const std::string& name = pool->utf8At(name_index, "name_index" + referrer).value;
    const std::string& descriptor = pool->utf8At(descriptor_index, "descriptor_index" + referrer).value;
    // No leading "(" means a field: name "n" with descriptor "I" gives "int n". An empty
    // descriptor also comes here and makes parseFieldType throw, so type.front() is not reached on
    // an empty vector.
    if (descriptor.empty() || descriptor.front() != '(') {
        std::vector<std::string> type;
        parseFieldType(descriptor, type);
        return type.front() + " " + name;
    }
    std::vector<std::string> parameters;
    std::string rest = descriptor.substr(1);
    // For "(I[La/B;)V" the rest shrinks from "I[La/B;)V" to "[La/B;)V" to ")V", where the loop
    // stops. The test for an empty rest matters: a descriptor without ")" runs into
    // parseFieldType's exception instead of reading front() of an empty string.
    while (rest.empty() || rest.front() != ')')
        rest = parseFieldType(rest, parameters);
    std::vector<std::string> result;
    // A type must follow the ")", for constructors too, although theirs is parsed and then not
    // shown.
    parseFieldType(rest.substr(1), result);
    std::string text = name == constants::CONSTRUCTOR_NAME ? classText : result.front() + " " + name;
    text += "(";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            text += ", ";
        // parseFieldType leaves "[I" as "[int"; dottedName turns that into "int[]".
        text += dottedName(parameters[i]);
    }
    return text + ")";
}

// --- the pool ---------------------------------------------------------------------------------------

ConstantPool::ConstantPool(ClassInfo& owner, std::istream& in, int count) : owner(&owner) {
    if (count <= 0)
        failSRB("Reading SRB failed (constant pool count 0: the pool has no slot).");
    // All slots exist as null from the start, so count() is right while reading, and a slot that
    // gets no entry is simply null.
    entries.resize(static_cast<std::size_t>(count));
    // Numbering starts at 1: a count of 10 means slots 1 to 9 can hold entries.
    for (int i = 1; i < count; ++i) {
        const std::uint8_t tag = readU1(in);
        std::unique_ptr<ConstantPoolEntry> entry;
        bool twoSlots = false;
        switch (tag) {
        case 1:
            entry = std::make_unique<CPEUtf8>(i, *this, readModifiedUtf8(in));
            break;
        case 2: {
            const std::int32_t length = readS4(in);
            // Checked before the cast, since -1 as size_t would ask for an enormous read.
            if (length < 0)
                throw std::length_error("Reading SRB failed: negative Unicode length " + std::to_string(length));
            entry = std::make_unique<CPEUnicode>(i, *this, readBytes(in, static_cast<std::size_t>(length)));
            break;
        }
        case 3:
            entry = std::make_unique<CPEInteger>(i, *this, readS4(in));
            break;
        case 4:
            // Keeps the bit pattern: 0x3F800000 becomes 1.0f, where a numeric conversion would
            // give 1065353216.
            entry = std::make_unique<CPEFloat>(i, *this, std::bit_cast<float>(readU4(in)));
            break;
        case 5:
            entry = std::make_unique<CPELong>(i, *this, static_cast<std::int64_t>(readU8(in)));
            twoSlots = true;
            break;
        case 6:
            entry = std::make_unique<CPEDouble>(i, *this, std::bit_cast<double>(readU8(in)));
            twoSlots = true;
            break;
        case 7:
            entry = std::make_unique<CPEClass>(i, *this, readU2(in));
            break;
        case 8:
            entry = std::make_unique<CPEString>(i, *this, readU2(in));
            break;
        case 9:
        case 10:
        case 11: {
            // The two indices are read in separate statements because C++ does not fix the order
            // in which the arguments of one call are evaluated; two reads inside the make_unique
            // call could swap them.
            const std::uint16_t classIndex = readU2(in);
            const std::uint16_t nameAndTypeIndex = readU2(in);
            if (tag == 9)
                entry = std::make_unique<CPEFieldRef>(i, *this, classIndex, nameAndTypeIndex);
            else if (tag == 10)
                entry = std::make_unique<CPEMethodRef>(i, *this, classIndex, nameAndTypeIndex);
            else
                entry = std::make_unique<CPEInterfaceMethodRef>(i, *this, classIndex, nameAndTypeIndex);
            break;
        }
        case 12: {
            // Read ahead of the call for the same reason: only one read may remain among its
            // arguments.
            const std::uint16_t nameIndex = readU2(in);
            entry = std::make_unique<CPENameAndType>(i, *this, nameIndex, readU2(in));
            break;
        }
        default:
            // An unknown tag gives no length to skip by, so the entries behind it cannot be
            // located and reading has to stop.
            std::cerr << "Unknown tag @ " << i << ":" << int{tag} << ":" << std::endl;
            throw util::RuntimeErrorST("Unknown tag");
        }
        entries[static_cast<std::size_t>(i)] = std::move(entry);
        // A Long in slot 5 leaves slot 6 null and the next entry goes to slot 7. When the Long
        // sits in the last slot, the extra step just ends the loop.
        if (twoSlots)
            ++i;
    }
}

ConstantPool::~ConstantPool() = default;

// The range is tested on the 64-bit index before the cast, so negative and very large values give
// null rather than a wrapped position.
const ConstantPoolEntry* ConstantPool::find(std::int64_t index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return entries[static_cast<std::size_t>(index)].get();
}

// Tells the two ways of having no entry apart in the message: an index outside the pool, and one
// that hits an empty slot such as 0 or the second half of a Long.
const ConstantPoolEntry& ConstantPool::at(std::int64_t index, const std::string& referrer) const {
    if (index < 0 || index >= count())
        failSRB("Reading SRB failed (" + referrer + ": index " + std::to_string(index) + " not in pool (count " +
                std::to_string(count()) + ")).");
    const ConstantPoolEntry* entry = entries[static_cast<std::size_t>(index)].get();
    if (entry == nullptr)
        failSRB("Reading SRB failed (" + referrer + ": index " + std::to_string(index) + " names an empty slot).");
    return *entry;
}

const CPEUtf8& ConstantPool::utf8At(std::int64_t index, const std::string& referrer) const {
    const auto* entry = dynamic_cast<const CPEUtf8*>(&at(index, referrer));
    if (entry == nullptr)
        failSRB("Reading SRB failed (" + referrer + ": pool[" + std::to_string(index) + "] is not a Utf8 entry).");
    return *entry;
}

// Accepts an entry of any kind, not just Utf8: an Integer yields its digits and a Class its stored
// name.
std::string ConstantPool::textAt(std::int64_t index, const std::string& referrer) const {
    return at(index, referrer).getText();
}

// --- descriptors ------------------------------------------------------------------------------------

std::string parseFieldType(const std::string& descriptor, std::vector<std::string>& names) {
    // Arrays are counted rather than parsed recursively, so a long run of "[" cannot exhaust the stack.
    std::size_t dimensions = 0;
    while (dimensions < descriptor.size() && descriptor[dimensions] == '[')
        ++dimensions;
    if (dimensions > static_cast<std::size_t>(kMaxArrayDimensions))
        failSRB("Reading SRB failed: field type with more than " + std::to_string(kMaxArrayDimensions) +
                " array dimensions.");
    // Catches both "" and a descriptor of brackets alone such as "[[", and so must come before the
    // character at this position is read.
    if (dimensions == descriptor.size()) {
        std::cerr << "unknown field type:" << std::endl;
        throw std::runtime_error("Reading SRB failed: Unknown field type: ");
    }
    const char c = descriptor[dimensions];
    std::string name;
    std::size_t next = dimensions + 1;
    switch (c) {
    case 'B':
        name = "byte";
        break;
    case 'C':
        name = "char";
        break;
    case 'D':
        name = "double";
        break;
    case 'F':
        name = "float";
        break;
    case 'I':
        name = "int";
        break;
    case 'J':
        name = "long";
        break;
    case 'S':
        name = "short";
        break;
    case 'V':
        name = "void";
        break;
    case 'Z':
        name = "boolean";
        break;
    case 'L': {
        // For "La/B;I" the search starts at 1 and finds ";" at 4: the name is "a/B", stored as
        // "a.B", and "I" is returned as the rest. A "$" in the name is kept.
        const std::size_t end = descriptor.find(';', next);
        if (end == std::string::npos)
            failSRB("Reading SRB failed: class name without ';' in field type '" + descriptor + "'.");
        name = descriptor.substr(next, end - next);
        for (char& ch : name) {
            if (ch == '/')
                ch = '.';
        }
        next = end + 1;
        break;
    }
    default:
        std::cerr << "unknown field type:" << c << std::endl;
        throw std::runtime_error(std::string("Reading SRB failed: Unknown field type: ") + c);
    }
    // Dimensions stay in front of the name, "[[I" giving "[[int", which is the form dottedName
    // expects.
    names.push_back(std::string(dimensions, '[') + name);
    return descriptor.substr(next);
}

// "[[a.B$C" becomes "a.B.C[][]". Only leading brackets, "$" and "/" are changed; other characters
// are kept as they are.
std::string dottedName(const std::string& name) {
    std::size_t dimensions = 0;
    while (dimensions < name.size() && name[dimensions] == '[')
        ++dimensions;
    std::string result = name.substr(dimensions);
    for (std::size_t i = 0; i < dimensions; ++i)
        result += "[]";
    for (char& c : result) {
        if (c == '$' || c == '/')
            c = '.';
    }
    return result;
}

} // namespace srb
