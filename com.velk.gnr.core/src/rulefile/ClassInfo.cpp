/*
 * Builds the in-memory form of a class file by reading the stream strictly front to back; each
 * read starts where the last one stopped, so the order of the statements is the file format. The
 * constant pool comes first because members and attributes resolve their indices in it while they
 * are being read. Fields and methods share one template reader, and their attributes, like those
 * of the class, also set the synthetic and deprecated marks. Bad input leaves the constructor as
 * an exception, so a finished object has passed all its checks.
 */
#include "rulefile/ClassInfo.h"

#include "rulefile/ClassFileInput.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace srb {

namespace {

constexpr std::uint32_t kMagic = 0xCAFEBABE;
constexpr std::uint16_t kMaxMajorVersion = 50;

// Field and method records share their layout.
template <typename Record> void readMember(Record& record, ClassInfo& owner, std::istream& in, const char* kind) {
    const ConstantPool& pool = *owner.constantPool;
    // Names the record in error messages, for example "field 3"; the position must therefore be
    // set before this function is called.
    const std::string referrer = std::string(kind) + " " + std::to_string(record.position);
    record.accessFlags = readU2(in);
    record.nameIndex = readU2(in);
    pool.utf8At(record.nameIndex, "name_index of " + referrer);
    record.descriptorIndex = readU2(in);
    pool.utf8At(record.descriptorIndex, "descriptor_index of " + referrer);
    record.attributeCount = readU2(in);
    for (int i = 0; i < record.attributeCount; ++i) {
        record.attributes.push_back(readAttribute(in, i, *owner.constantPool));
        const Attribute* attribute = record.attributes.back().get();
        if (dynamic_cast<const AttributeSynthetic*>(attribute))
            record.synthetic = true;
        else if (dynamic_cast<const AttributeDeprecated*>(attribute))
            record.deprecated = true;
        // Compiled in just for record types that have this member, which lets one template serve
        // both layouts.
        if constexpr (requires { record.hasConstantValue; }) {
            if (dynamic_cast<const AttributeConstantValue*>(attribute))
                record.hasConstantValue = true;
        }
    }
}

// The returned pointer is not owned: it refers to an entry of the pool and is valid as long as the
// pool is.
const ConstantPoolEntry* classEntryAt(const ConstantPool& pool, std::int64_t index, const std::string& referrer) {
    const ConstantPoolEntry& entry = pool.at(index, referrer);
    if (dynamic_cast<const CPEClass*>(&entry) == nullptr)
        failSRB("Reading SRB failed (" + referrer + ": pool[" + std::to_string(index) + "] is not a Class entry).");
    return &entry;
}

// Pads to eight digits, so 0x1234 becomes "00001234"; the buffer has room for these and the
// terminator.
std::string hex08(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

} // namespace

// Runs while the owner is still under construction. The reader uses the owner's constantPool,
// which must exist by then.
FieldInfo::FieldInfo(ClassInfo& owner, std::istream& in, int position) : position(position), owner(&owner) {
    readMember(*this, owner, in, "field");
}

FieldInfo::~FieldInfo() = default;

MethodInfo::MethodInfo(ClassInfo& owner, std::istream& in, int position) : position(position), owner(&owner) {
    readMember(*this, owner, in, "method");
}

MethodInfo::~MethodInfo() = default;

// Returns the first Code attribute, still owned by the method, or null if there is none, as for
// abstract and native methods; callers must test for null.
const AttributeCode* MethodInfo::findCode() const {
    for (const auto& attribute : attributes) {
        if (const auto* code = dynamic_cast<const AttributeCode*>(attribute.get()))
            return code;
    }
    return nullptr;
}

ClassInfo::ClassInfo(std::istream& in) {
    magic = readU4(in);
    // Checked before any count is read, so a file of another kind is rejected before its bytes are
    // taken for sizes.
    if (magic != kMagic) {
        std::cerr << "invalid magic: 0x" << std::hex << magic << std::dec << std::endl;
        throw std::runtime_error("SRB file contains invalid magic word '0x" + hex08(magic) + "'");
    }
    minorVersion = readU2(in);
    majorVersion = readU2(in);
    // The minor version plays no part: 50.3 is accepted and 51.0 is refused.
    if (majorVersion > kMaxMajorVersion) {
        std::cerr << "Unknown version" << majorVersion << "." << minorVersion << std::endl;
        throw std::runtime_error("SRB file contains bytecode of version " + std::to_string(majorVersion) + "." +
                                 std::to_string(minorVersion) + ", not supported.");
    }

    constantPoolCount = readU2(in);
    constantPool = std::make_unique<ConstantPool>(*this, in, constantPoolCount);
    const ConstantPool& pool = *constantPool;
    accessFlags = readU2(in);

    const std::uint16_t thisIndex = readU2(in);
    constantPool->thisClassIndex = thisIndex;
    // Indices run below the count, so with a count of 10 the index 10 is already out of range.
    if (thisIndex >= constantPoolCount) {
        std::cerr << "this_class_index not in pool: " << thisIndex << " >= " << constantPoolCount << std::endl;
        throw std::runtime_error("Reading SRB failed (class index " + std::to_string(thisIndex) +
                                 " not in pool (count " + std::to_string(constantPoolCount) + ")).");
    }
    // 0 is the empty this class; anything else must be a Class entry, or the description of a
    // name-and-type entry (which describes this class) could recurse.
    if (thisIndex != 0)
        thisClass = classEntryAt(pool, thisIndex, "this_class");

    const std::uint16_t superIndex = readU2(in);
    // Index 0 means no superclass, as in java.lang.Object, and leaves superClass unset.
    if (superIndex != 0)
        superClass = classEntryAt(pool, superIndex, "super_class");

    const std::uint16_t interfacesCount = readU2(in);
    for (int i = 0; i < interfacesCount; ++i)
        interfaces.push_back(classEntryAt(pool, readU2(in), "interface " + std::to_string(i)));

    const std::uint16_t fieldsCount = readU2(in);
    for (int i = 0; i < fieldsCount; ++i)
        fields.push_back(std::make_unique<FieldInfo>(*this, in, i));

    const std::uint16_t methodsCount = readU2(in);
    for (int i = 0; i < methodsCount; ++i)
        methods.push_back(std::make_unique<MethodInfo>(*this, in, i));

    const std::uint16_t attributesCount = readU2(in);
    for (int i = 0; i < attributesCount; ++i) {
        attributes.push_back(readAttribute(in, i, *constantPool));
        const Attribute* attribute = attributes.back().get();
        if (dynamic_cast<const AttributeSynthetic*>(attribute))
            synthetic = true;
        else if (dynamic_cast<const AttributeDeprecated*>(attribute))
            deprecated = true;
    }

    // Comes last, when this class and all members are in place. Slots without an entry are
    // skipped; in the class-file format a long or double, for instance, takes up two indices.
    for (const auto& entry : constantPool->entries) {
        if (entry)
            entry->validate();
    }
}

// Members and attributes go before the pool because attributes keep a pointer to it for resolving
// their indices. The explicit order holds however the members are declared in the class.
ClassInfo::~ClassInfo() {
    fields.clear();
    methods.clear();
    attributes.clear();
    constantPool.reset();
}

} // namespace srb
