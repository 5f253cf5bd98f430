/*
 * Walks the constant pool of a loaded class and records in the SRB what its entries stand for:
 * constants, callable methods, builtins and selector values. Linker::run first indexes the class's
 * own methods by name and descriptor and finds the special class slots, because references are
 * sorted by comparing them with both. It then visits the slots in ascending order, storing each
 * result under the slot's own index. Problems with a method are added to the error list and an
 * invalid record is registered, so that linking goes on; a broken link between pool entries stops
 * it through failSRB.
 */
#include "rulefile/Linker.h"

#include "constants/RuleFileConstants.h"
#include "gnrx/LogFormatter.h"
#include "rulefile/BuiltinSignatureIndex.h"
#include "rulefile/ClassFileInput.h"
#include "rulefile/ClassInfo.h"
#include "rulefile/RuleFileInfoBuilder.h"
#include "rulefile/SRB.h"
#include "rulefile/SRLEnums.h"
#include "util/base/StringConversion.h"

#include <map>
#include <string_view>

namespace srb {

namespace {

// The rule file's own class is always the class entry at this pool index.
constexpr std::int32_t OWN_CLASS_INDEX = 2;
// Prefix and suffix have 9 characters each and may share one "/", which gives the minimum of 17
// used in scanClasses. Anything may stand between them, as in "com/velk/x/Builtins".
constexpr std::string_view BUILTINS_PREFIX = "com/velk/";
constexpr std::string_view BUILTINS_SUFFIX = "/Builtins";
constexpr std::string_view CREATE_SHAPE = "_$createShape";
constexpr std::string_view GET_HANDLE = "_$getHandle";
constexpr std::string_view PLAIN_HANDLE_DESCRIPTOR = "(Ljava/lang/String;)D";
constexpr std::string_view VALUE_OF = "valueOf";

bool endsWith(std::string_view text, std::string_view end) {
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than its ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lenient counterpart of ConstantPool::utf8At: a bad index or an entry of another kind gives
// an empty string instead of a failure, and callers treat that as a name that matches nothing.
std::string utf8Text(const ConstantPool& pool, std::int64_t index) {
    const auto* entry = dynamic_cast<const CPEUtf8*>(pool.find(index));
    return entry != nullptr ? entry->value : std::string();
}

// Pool slots of the classes the linker treats specially. The default -1 equals no slot number and
// no class index read from the file, so a class that is absent never matches.
struct ClassIndices {
    std::int32_t builtins = -1;
    std::int32_t string = -1;
    std::int32_t floatArray = -1;
    std::int32_t boolArray = -1;
    std::int32_t stringArray = -1;
};

// A later match overwrites an earlier one, so the highest slot wins for each class. A name that
// fits several tests counts for the first one only, which makes their order significant.
ClassIndices scanClasses(const ConstantPool& pool) {
    ClassIndices found;
    for (std::int32_t j = 0; j < pool.count(); ++j) {
        const auto* entry = dynamic_cast<const CPEClass*>(pool.find(j));
        if (entry == nullptr)
            continue;
        const std::string name = utf8Text(pool, entry->name_index);
        // 17 characters at least: "com/velk/Builtins" qualifies with its two parts overlapping.
        if (name.size() >= 17 && name.compare(0, BUILTINS_PREFIX.size(), BUILTINS_PREFIX) == 0 &&
            endsWith(name, BUILTINS_SUFFIX))
            found.builtins = j;
        else if (endsWith(name, constants::TYPE_NAME_STRING))
            found.string = j;
        else if (endsWith(name, constants::TYPE_NAME_FLOAT_ARRAY))
            found.floatArray = j;
        else if (endsWith(name, constants::TYPE_NAME_BOOL_ARRAY))
            found.boolArray = j;
        else if (endsWith(name, constants::TYPE_NAME_STRING_ARRAY))
            found.stringArray = j;
    }
    return found;
}

// The kind a local of the parameter starting with `c` must have; -1 matches no local.
std::int32_t parameterKind(char c) {
    // These numbers must agree with the localKinds that linkOwnMethod assigns: 0 for int and
    // boolean, 1 for double, 2 for objects and arrays. Since no local gets -1, a parameter of
    // another type, such as "J", makes the comparison fail.
    switch (c) {
    case 'D':
        return 1;
    case 'Z':
    case 'I':
        return 0;
    case 'L':
    case '[':
        return 2;
    default:
        return -1;
    }
}

// Holds references to the class, the SRB and the error list, so all three must outlive it.
// linkEntry relies on mOwnMethods and mClasses, which run() fills first.
class Linker {
public:
    // Dereferences constantPool, so the class must already own a pool.
    Linker(const ClassInfo& classInfo, SRB& srb, std::vector<std::wstring>& errors)
        : mClass(classInfo), mPool(*classInfo.constantPool), mSRB(srb), mErrors(errors) {}

    void run() {
        for (std::size_t m = 0; m < mClass.methods.size(); ++m) {
            const MethodInfo& method = *mClass.methods[m];
            // The key has the form "run(I)V" and maps to the method's position in the class. If
            // two methods share a key, the later position replaces the earlier one.
            mOwnMethods[mPool.textAt(method.nameIndex, "name_index of method") +
                        mPool.textAt(method.descriptorIndex, "descriptor_index of method")] =
                static_cast<std::int32_t>(m);
        }
        // Must precede the loop: a method reference may sit in a lower slot than the Builtins
        // class it names.
        mClasses = scanClasses(mPool);

        // The slots found by the scan are marked by number before the entry's kind is looked at.
        // Other class entries, Builtins among them, reach linkEntry and are left without an SRB
        // entry.
        for (std::int32_t j = 0; j < mPool.count(); ++j) {
            if (j == mClasses.string)
                mSRB.setEntry(j, SRB::KIND_STRING_CLASS);
            else if (j == mClasses.floatArray)
                mSRB.setEntry(j, SRB::KIND_FLOAT_ARRAY_CLASS);
            else if (j == mClasses.boolArray)
                mSRB.setEntry(j, SRB::KIND_BOOL_ARRAY_CLASS);
            else if (j == mClasses.stringArray)
                mSRB.setEntry(j, SRB::KIND_STRING_ARRAY_CLASS);
            else
                linkEntry(j, mPool.find(j));
        }
    }

private:
    // A null entry fails every cast and is passed over, as are kinds without a branch here, such
    // as Long, Float and interface method references.
    void linkEntry(std::int32_t j, const ConstantPoolEntry* entry) {
        if (const auto* text = dynamic_cast<const CPEString*>(entry))
            mSRB.setEntry(j, SRB::KIND_STRING,
                          std::make_shared<const std::wstring>(util::toUTF16FromUTF8(text->getText())));
        else if (const auto* number = dynamic_cast<const CPEDouble*>(entry))
            mSRB.setEntry(j, SRB::KIND_DOUBLE, number->value);
        else if (const auto* integer = dynamic_cast<const CPEInteger*>(entry))
            mSRB.setEntry(j, SRB::KIND_INTEGER, integer->value);
        else if (const auto* method = dynamic_cast<const CPEMethodRef*>(entry))
            linkMethodRef(j, *method);
        else if (const auto* field = dynamic_cast<const CPEFieldRef*>(entry))
            linkFieldRef(j, *field);
    }

    // CPERef::referencedNameAndType is protected, so the index is followed here with the same
    // demand: the slot must hold a name-and-type entry.
    const CPENameAndType& nameAndTypeOf(const CPERef& ref) const {
        const auto* entry = dynamic_cast<const CPENameAndType*>(mPool.find(ref.nameAndTypeIndex));
        if (entry == nullptr)
            failSRB("Reading SRB error:  pool[" + std::to_string(ref.nameAndTypeIndex) + "] !=  CPENameAndType");
        return *entry;
    }

    void addError(const std::string& text, bool logNow = true) {
        // logNow governs the debug log alone; the message goes into the error list either way. The
        // text is passed as an argument to "%1%", so a percent sign in a method name is not taken
        // as a format directive.
        if (logNow)
            gnrx::LogFormatter(gnr::LOG_DEBUG, "%1%") % text;
        mErrors.push_back(util::toUTF16FromUTF8(text));
    }

    // Builds a record for a call target without a body: method index and stack size are -1 and it
    // is marked unknown. linkOwnMethod starts from the same record and overwrites those fields.
    static std::unique_ptr<SRB::MethodRecord> placeholder(std::int32_t j, const std::string& name,
                                                          const std::string& descriptor, bool valid) {
        auto record = std::make_unique<SRB::MethodRecord>();
        record->cpIndex = j;
        record->methodIndex = -1;
        record->unknown = true;
        record->maxStack = -1;
        record->isPublic = true;
        record->name = util::toUTF16FromUTF8(name);
        // The prefix is what precedes the first "$": "area$2" gives "area". A name without "$"
        // leaves namePrefix as the record was constructed.
        const std::size_t dollar = record->name.find(L'$');
        if (dollar != std::wstring::npos)
            record->namePrefix = record->name.substr(0, dollar);
        record->descriptor = util::toUTF16FromUTF8(descriptor);
        record->valid = valid;
        return record;
    }

    // The order of the cases decides the outcome: own methods, then other references to the own
    // class, then builtins, then any remaining valueOf, and last the error.
    void linkMethodRef(std::int32_t j, const CPEMethodRef& ref) {
        const CPENameAndType& nameAndType = nameAndTypeOf(ref);
        const std::string referrer = " of NameAndType " + std::to_string(nameAndType.index);
        const std::string name = mPool.utf8At(nameAndType.name_index, "name_index" + referrer).value;
        const std::string descriptor = mPool.utf8At(nameAndType.descriptor_index, "descriptor_index" + referrer).value;
        const std::string key = name + descriptor;
        const std::int32_t c = ref.classIndex;

        // Only name and descriptor are compared, so a match is linked to the own method whatever
        // class index the reference carries.
        if (const auto own = mOwnMethods.find(key); own != mOwnMethods.end()) {
            linkOwnMethod(j, name, descriptor, own->second);
        } else if (c == OWN_CLASS_INDEX) {
            // A missing body is accepted for a void method: "(I)V" gets a valid record that stays
            // unknown, without an error. A non-void one such as "(I)D" is reported and its record
            // is invalid.
            const bool isVoid = decodeReturnType(descriptor) == gnr::AAT_VOID;
            if (!isVoid)
                addError("Illegal method '" + key + "' with undefined body  - not a rule (not void).");
            mSRB.registerMethod(j, placeholder(j, name, descriptor, isVoid));
        } else if (c == mClasses.builtins) {
            const BuiltinId id = BuiltinSignatures::instance().findId(name, descriptor);
            // A negative id means that the pair of name and descriptor is not in the index. The
            // create-shape name is tested only after that, and with any descriptor.
            if (id >= 0) {
                mSRB.setEntry(j, SRB::KIND_BUILTIN, id);
                // The slot is a builtin entry already; handle lookups with a descriptor other than
                // the plain one are additionally listed as keyed.
                if (name == GET_HANDLE && descriptor != PLAIN_HANDLE_DESCRIPTOR)
                    mSRB.addKeyedHandleRef(j);
            } else if (name == CREATE_SHAPE) {
                mSRB.setEntry(j, SRB::KIND_CREATE_SHAPE);
            } else {
                addError("Non-recognized builtin method '" + key + "'.");
                mSRB.registerMethod(j, placeholder(j, name, descriptor, false));
            }
        } else if (name == VALUE_OF) {
            // Cuts the simple name of the returned class out of the descriptor:
            // "(Ljava/lang/String;)La/b/Color;" gives "Color", from behind the last "/" up to the
            // closing ";".
            const std::size_t slash = descriptor.rfind('/');
            const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
            // The test for an empty descriptor keeps size() - 1 from wrapping. If nothing lies
            // between begin and end, an empty name is passed on.
            const std::size_t end = descriptor.empty() ? 0 : descriptor.size() - 1;
            mSRB.addSelectorConversion(j, begin < end ? descriptor.substr(begin, end - begin) : std::string());
        } else {
            addError("Non-recognized method '" + key + "' (classIndex " + std::to_string(c) + ").");
            mSRB.registerMethod(j, placeholder(j, name, descriptor, false));
        }
    }

    void linkOwnMethod(std::int32_t j, const std::string& name, const std::string& descriptor, std::int32_t m) {
        const MethodInfo& method = *mClass.methods[static_cast<std::size_t>(m)];
        const std::string key = name + descriptor;
        auto record = placeholder(j, name, descriptor, true);
        record->methodIndex = m;
        record->unknown = false;

        const AttributeCode* code = method.findCode();
        if (code == nullptr) {
            // Nothing could run it: the file is refused and a call fails loudly.
            addError("Method '" + key + "' has no code.");
            record->valid = false;
            mSRB.registerMethod(j, std::move(record));
            return;
        }
        record->maxStack = code->max_stack;
        record->code = code->code;
        // Bit 0x0001 is the public flag of the class file format. It replaces the true that
        // placeholder() set.
        record->isPublic = (method.accessFlags & 0x0001) != 0;

        const AttributeLocalVariableTable* table = nullptr;
        // The first local variable table counts; later ones are not looked at.
        for (const auto& nested : code->attributes)
            if ((table = dynamic_cast<const AttributeLocalVariableTable*>(nested.get())) != nullptr)
                break;
        // Without a table the record is registered as it stands, and the comparison of locals with
        // parameters below does not take place.
        if (table == nullptr) {
            mSRB.registerMethod(j, std::move(record));
            return;
        }

        // The positions are offsets into the descriptor: they are used below to read the first
        // character of each parameter's type.
        const std::vector<std::size_t> parameters = parameterPositions(descriptor);
        record->argCount = static_cast<std::int32_t>(parameters.size());
        // Both lists get one element per table entry, so index i means the same local in all
        // three. They are not resized in the loop, which keeps the two references taken there
        // valid.
        record->localKinds.assign(table->entries.size(), 0);
        record->localArrayKinds.assign(table->entries.size(), -1);
        for (std::size_t i = 0; i < table->entries.size(); ++i) {
            const std::string local = utf8Text(mPool, table->entries[i]->descriptor_index);
            std::int32_t& kind = record->localKinds[i];
            std::int32_t& arrayKind = record->localArrayKinds[i];
            if (local == "I") {
                kind = 0;
                record->localSlotCount += 1;
            } else if (local == "D") {
                kind = 1;
                // A double occupies two slots and the other kinds one: locals "I", "D" and "La/B;"
                // add up to 4.
                record->localSlotCount += 2;
            } else if (!local.empty() && local[0] == 'L') {
                kind = 2;
                record->localSlotCount += 1;
                // Drops the final ";" so that the class name can be compared by its ending. The
                // view points into local and is good for this pass only.
                const std::string_view className(local.data(), local.size() - 1);
                if (endsWith(className, constants::TYPE_NAME_FLOAT_ARRAY))
                    arrayKind = 1;
                else if (endsWith(className, constants::TYPE_NAME_STRING_ARRAY))
                    arrayKind = 2;
                else if (endsWith(className, constants::TYPE_NAME_BOOL_ARRAY))
                    arrayKind = 0;
            } else if (!local.empty() && local[0] == '[') {
                // A lone "[" has no element type to read. The record becomes invalid without a
                // message, and the remaining locals are still processed.
                if (local.size() < 2) {
                    record->valid = false;
                    continue;
                }
                kind = 2;
                record->localSlotCount += 1;
                // Element kinds follow the same numbering as the array classes above: 0 for int
                // and boolean, 1 for double, 2 for objects. "[D" thus gets kind 2 and array kind
                // 1.
                switch (local[1]) {
                case 'I':
                case 'Z':
                    arrayKind = 0;
                    break;
                case 'D':
                    arrayKind = 1;
                    break;
                case 'L':
                    arrayKind = 2;
                    break;
                default:
                    // Goes into the error list but not into the debug log.
                    addError("Unexpected array type '" + local + "' - not supported.", false);
                    record->valid = false;
                }
            } else if (!local.empty() && local[0] == 'Z') {
                kind = 0;
                record->localSlotCount += 1;
            } else {
                // Also reached with an empty text, when the entry's descriptor index does not lead
                // to a Utf8 entry.
                addError("Datatype '" + local + "' not supported.");
                record->valid = false;
            }
        }

        // The interpreter maps the first argCount locals onto the arguments; a table that does not
        // list the parameters first would make it read the wrong values.
        if (record->valid) {
            // The table may be longer than the parameter list, since it also holds the method's
            // other locals. For "(DLa/B;)V" the first two kinds must be 1 and 2; a table starting
            // with "I" fails at the first. Records that are already invalid skip this test and get
            // no second message.
            bool matches = table->entries.size() >= parameters.size();
            for (std::size_t i = 0; matches && i < parameters.size(); ++i)
                matches = record->localKinds[i] == parameterKind(descriptor[parameters[i]]);
            if (!matches) {
                addError("Local variable table of method '" + key + "' does not match its parameters.");
                record->valid = false;
            }
        }
        // Registered even when invalid, so that slot j has a record.
        mSRB.registerMethod(j, std::move(record));
    }

    // Fields of the own class are only noted by slot. A field of another class is taken as a
    // selector constant: "RED" in class "a/b/Color" is looked up as type "Color", value "RED", and
    // stored with the text "Color.RED".
    void linkFieldRef(std::int32_t j, const CPEFieldRef& ref) {
        if (ref.classIndex == OWN_CLASS_INDEX) {
            mSRB.addOwnFieldRef(j);
            return;
        }
        const auto* owner = dynamic_cast<const CPEClass*>(mPool.find(ref.classIndex));
        if (owner == nullptr)
            failSRB("Reading SRB error:  pool[" + std::to_string(ref.classIndex) + "] != CPEClass");
        const std::string className = utf8Text(mPool, owner->name_index);
        const std::size_t slash = className.rfind('/');
        // A class name without "/" is used whole as the type.
        const std::string type = slash == std::string::npos ? className : className.substr(slash + 1);
        const CPENameAndType& nameAndType = nameAndTypeOf(ref);
        const std::string value =
            mPool.utf8At(nameAndType.name_index, "name_index of NameAndType " + std::to_string(nameAndType.index))
                .value;
        const std::int32_t number = SRLEnums::instance().getValue(type, value);
        mSRB.addSelectorConstant(j, SRB::Enum::make(number, util::toUTF16FromUTF8(type + "." + value)));
    }

    const ClassInfo& mClass;
    const ConstantPool& mPool;
    SRB& mSRB;
    std::vector<std::wstring>& mErrors;
    // Name plus descriptor of each method of the class, mapped to its index in mClass.methods.
    std::map<std::string, std::int32_t> mOwnMethods;
    ClassIndices mClasses;
};

} // namespace

void linkClass(const ClassInfo& classInfo, SRB& srb, std::vector<std::wstring>& errors) {
    // The linker exists for this one call; its results remain in srb and errors.
    Linker(classInfo, srb, errors).run();
}

} // namespace srb
