/*
 * Turns a parsed class file into rule file information and derives versions and attribute types
 * from it. buildRuleFileInfo finds the container annotations, decodes what is nested in them and
 * gives a marked method an attribute or rule entry, whose signature comes from the descriptor
 * decoders; the entries are sorted last. readVersions and recordAttributeTypes work on the
 * finished information, and checkCompilerVersion judges a version against the current one.
 * Malformed descriptors throw, while version and attribute type problems are collected as message
 * texts for the caller.
 */
#include "rulefile/RuleFileInfoBuilder.h"

#include "constants/RuleFileConstants.h"
#include "constants/RuntimeConstants.h"
#include "gnr/Status.h"
#include "gnrx/StatusException.h"
#include "rulefile/ClassInfo.h"
#include "rulefile/SRB.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <limits>
#include <string_view>

namespace srb {

namespace {

// Compared as a whole with the annotation's type descriptor, leading L and closing semicolon
// included.
constexpr std::string_view CONTAINER_DESCRIPTOR = "Lcom/velk/gc/SRLAnnotations;";
constexpr std::wstring_view ATTR_MARK = L"_$ATTR";
constexpr std::wstring_view RULE_MARK = L"_$RULE";
constexpr std::wstring_view ORDER_ANNOTATION = L"$Order";
constexpr std::wstring_view GROUP_ANNOTATION = L"$Group";
constexpr std::wstring_view START_RULE_ANNOTATION = L"$StartRule";
constexpr std::wstring_view VERSION_ANNOTATION = L"@_VERSION";
// Without $Order an entry starts at zero or below, so this raise moves a start rule behind the
// entries of its group that have no $Order.
constexpr double START_RULE_ORDER_RAISE = 1000000.0;

// Quotes the whole descriptor, not just the part at fault, because the decoders work on positions
// inside it.
[[noreturn]] void failDecode(const std::string& descriptor) {
    throw gnrx::StatusException(gnr::STATUS_SRB_ERROR, "decodeType() failed, desc was " + descriptor);
}

// The size test must come first: the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The Utf8 text at a pool index, or the empty text when the slot holds no Utf8 entry.
std::string utf8Text(const ConstantPool& pool, std::int64_t index) {
    // dynamic_cast turns a null pointer into null, so a null from find and an entry of another
    // kind both end as the empty text.
    const auto* entry = dynamic_cast<const CPEUtf8*>(pool.find(index));
    return entry != nullptr ? entry->value : std::string();
}

const AttributeRuntimeVisibleAnnotations*
firstVisibleAnnotations(const std::vector<std::unique_ptr<Attribute>>& attributes) {
    // The result points into the attribute list and is not owned by the caller; later attributes
    // of the same kind are not looked at.
    for (const auto& attribute : attributes)
        if (const auto* found = dynamic_cast<const AttributeRuntimeVisibleAnnotations*>(attribute.get()))
            return found;
    return nullptr;
}

bool isContainer(const AnnotationInfo& annotation, const ConstantPool& pool) {
    return utf8Text(pool, annotation.type_index) == CONTAINER_DESCRIPTOR;
}

// The nested annotations of a container: the elements of its first pair's array.
std::vector<const AnnotationInfo*> nestedAnnotations(const AnnotationInfo& container) {
    // Borrowed pointers: the container keeps ownership and must outlive the list. Elements that
    // are not annotations are left out, and a container without pairs gives an empty list.
    std::vector<const AnnotationInfo*> nested;
    if (container.elementValuePairs.empty())
        return nested;
    for (const auto& element : container.elementValuePairs.front()->values)
        if (element->tag == '@' && element->annotation)
            nested.push_back(element->annotation.get());
    return nested;
}

// The texts of the pairs named "name" of a nested annotation.
std::vector<std::string> markNames(const AnnotationInfo& nested, const ConstantPool& pool) {
    // A value that is not Utf8 adds an empty text, which equals neither mark.
    std::vector<std::string> names;
    for (const auto& pair : nested.elementValuePairs)
        if (utf8Text(pool, pair->element_name_index) == "name")
            names.push_back(utf8Text(pool, pair->const_value_index));
    return names;
}

// Collects one argument while its parts arrive from separate parallel arrays; the final argument
// object is built only when all pairs have been read.
struct ArgumentDraft {
    ValueType type = gnr::AAT_UNKNOWN;
    std::wstring key;
    bool boolValue = false;
    double floatValue = 0.0;
    std::wstring stringValue;
};

// Keeps the first $ and turns the later ones into dots: "pkg$sub$Rule" becomes "pkg$sub.Rule". A
// name without $ is unchanged.
std::wstring entryName(const std::string& methodName) {
    std::wstring name = util::toUTF16FromUTF8(methodName);
    const std::size_t first = name.find(L'$');
    if (first != std::wstring::npos)
        std::replace(name.begin() + static_cast<std::ptrdiff_t>(first) + 1, name.end(), L'$', L'.');
    return name;
}

// Sets the sort keys of an entry, so its parameters and annotations must be filled in before the
// call. Annotations act in list order: a $Order that follows $StartRule replaces the raised value,
// while one before it is raised.
void applyOrderAnnotations(core::RuleFileInfoImpl::EntryImpl& entry) {
    // Negated so that more parameters sort earlier: three parameters give -3, which comes before
    // -1.
    entry.order = -static_cast<double>(entry.getParameterCount());
    for (const core::AnnotationImpl& annotation : entry.annotations()) {
        const std::wstring_view name = annotation.getName();
        const std::size_t count = annotation.getArgumentCount();
        if (name == ORDER_ANNOTATION && count >= 1) {
            const gnr::AnnotationArgument* first = annotation.getArgument(0);
            if (first->getType() == gnr::AAT_FLOAT)
                entry.order = first->getFloat();
        } else if (name == GROUP_ANNOTATION && count >= 1) {
            // The last argument is the group's number and the strings before it form its name:
            // "a", "b", 5.0 gives group order 5 and name "ab". If the last one is not a float, the
            // annotation has no effect.
            const gnr::AnnotationArgument* last = annotation.getArgument(count - 1);
            if (last->getType() == gnr::AAT_FLOAT) {
                entry.groupOrder = last->getFloat();
                // Cleared because a second $Group replaces the first instead of extending its
                // name.
                entry.groupName.clear();
                for (std::size_t i = 0; i + 1 < count; ++i)
                    if (annotation.getArgument(i)->getType() == gnr::AAT_STR)
                        entry.groupName += annotation.getArgument(i)->getStr();
            }
        } else if (name == START_RULE_ANNOTATION && count == 0) {
            // Added to the order reached so far: a start rule with three parameters and no $Order
            // ends at 999997.
            entry.order += START_RULE_ORDER_RAISE;
        }
    }
}

// Group order decides first, then group name, then order within the group, then entry name. Full
// ties return false both ways, which leaves them to the stable sort.
bool sortsBefore(const core::RuleFileInfoImpl::EntryImpl& a, const core::RuleFileInfoImpl::EntryImpl& b) {
    if (a.groupOrder != b.groupOrder)
        return a.groupOrder < b.groupOrder;
    if (const int group = util::compareUTF16(a.groupName, b.groupName); group != 0)
        return group < 0;
    if (a.order != b.order)
        return a.order < b.order;
    return util::compareUTF16(a.getName(), b.getName()) < 0;
}

// Entry copies do not carry the sort keys, so the order is decided on positions first.
void sortEntries(std::vector<core::RuleFileInfoImpl::EntryImpl>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only positions move here, so the comparison still sees the original entries with their keys.
    // Orders 5, 2, 9 in one group give the positions 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sortsBefore(entries[a], entries[b]); });
    std::vector<core::RuleFileInfoImpl::EntryImpl> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order)
        sorted.push_back(entries[i]);
    // Moving the vector hands over its storage without copying the entries once more.
    entries = std::move(sorted);
}

// "%d.%d." read as a C library scanner would: blanks, an optional sign and digits per number;
// reading stops at the first mismatch and what is not read stays 0. Out-of-range numbers
// saturate instead of being undefined.
util::Version parseVersion(const std::wstring& text) {
    const std::string narrow = util::toUTF8FromUTF16(text);
    std::size_t pos = 0;
    // Reads one number at pos and moves pos behind it. On failure it returns false and leaves out
    // untouched, so a default stays in place.
    auto readNumber = [&](int& out) {
        // The cast matters: isspace and isdigit are undefined for negative char values, which
        // bytes of non-ASCII text can be.
        while (pos < narrow.size() && std::isspace(static_cast<unsigned char>(narrow[pos])))
            ++pos;
        bool negative = false;
        std::size_t start = pos;
        if (pos < narrow.size() && (narrow[pos] == '+' || narrow[pos] == '-')) {
            negative = narrow[pos] == '-';
            ++pos;
        }
        if (pos >= narrow.size() || !std::isdigit(static_cast<unsigned char>(narrow[pos]))) {
            // A sign without digits is not consumed; pos goes back to the sign.
            pos = start;
            return false;
        }
        long long value = 0;
        while (pos < narrow.size() && std::isdigit(static_cast<unsigned char>(narrow[pos]))) {
            // Capped at each digit so the product cannot overflow. The cap is one above INT_MAX
            // because that is the magnitude of INT_MIN: "99999999999" ends at 2147483647, and with
            // a minus sign at -2147483648.
            value = std::min<long long>(value * 10 + (narrow[pos] - '0'), static_cast<long long>(INT_MAX) + 1);
            ++pos;
        }
        value = negative ? -value : value;
        out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
        return true;
    };
    util::Version version;
    // The dot must follow the first number directly: "12.3" gives 12 and 3, but "12 .3" stops
    // after 12.
    if (readNumber(version.major) && pos < narrow.size() && narrow[pos] == '.') {
        ++pos;
        readNumber(version.minor);
    }
    return version;
}

std::wstring versionText(const util::Version& version) {
    return std::to_wstring(version.major) + L"." + std::to_wstring(version.minor);
}

// Versions compare as unsigned numbers.
unsigned asUnsigned(int value) {
    return static_cast<unsigned>(value);
}

// The minor numbers count only when the major ones are equal, so 1.9 is older than 2.0.
bool olderThan(const util::Version& a, const util::Version& b) {
    return asUnsigned(a.major) < asUnsigned(b.major) ||
           (a.major == b.major && asUnsigned(a.minor) < asUnsigned(b.minor));
}

// Zero means that the type has no code, which recordAttributeTypes reports as an error. AAT_INT,
// AAT_VOID and AAT_UNKNOWN end there.
std::int32_t attributeTypeCode(ValueType type) {
    switch (type) {
    case gnr::AAT_BOOL:
        return 1;
    case gnr::AAT_FLOAT:
        return 2;
    case gnr::AAT_STR:
        return 3;
    case gnr::AAT_BOOL_ARRAY:
        return 4;
    case gnr::AAT_FLOAT_ARRAY:
        return 5;
    case gnr::AAT_STR_ARRAY:
        return 6;
    default:
        return 0;
    }
}

} // namespace

// Decodes the single type that starts at pos and returns the position just behind it, so callers
// can walk a parameter list. type may be null when only the position matters, and it is written
// only on success. A position at or past the end fails.
std::size_t decodeType(const std::string& descriptor, std::size_t pos, ValueType* type, bool inArray) {
    // Array dimensions are skipped in a loop, so a long run of "[" cannot exhaust the stack.
    while (pos < descriptor.size() && descriptor[pos] == '[') {
        // The number of dimensions is not kept: "[[D" gives AAT_FLOAT_ARRAY just like "[D", with 3
        // instead of 2 as the returned position.
        inArray = true;
        ++pos;
    }
    if (pos >= descriptor.size())
        failDecode(descriptor);
    ValueType result = gnr::AAT_UNKNOWN;
    std::size_t next = pos + 1;
    switch (descriptor[pos]) {
    case 'B':
    case 'C':
    case 'F':
    case 'J':
    case 'S':
        // These are valid descriptors without a value type of their own; accepting them as unknown
        // keeps the walk over the following parameters in step.
        result = gnr::AAT_UNKNOWN;
        break;
    case 'D':
        result = inArray ? gnr::AAT_FLOAT_ARRAY : gnr::AAT_FLOAT;
        break;
    case 'I':
        // There is no array type for int here, so "[I" is unknown while "I" is AAT_INT.
        result = inArray ? gnr::AAT_UNKNOWN : gnr::AAT_INT;
        break;
    case 'V':
        result = inArray ? gnr::AAT_UNKNOWN : gnr::AAT_VOID;
        break;
    case 'Z':
        result = inArray ? gnr::AAT_BOOL_ARRAY : gnr::AAT_BOOL;
        break;
    case 'L': {
        // A class name runs up to its semicolon; without one the end of the type cannot be found.
        const std::size_t end = descriptor.find(';', pos);
        if (end == std::string::npos)
            failDecode(descriptor);
        // Leaves out the L and the semicolon: "Ljava/lang/String;" gives the 16 characters
        // "java/lang/String". Only the end of the name is compared below, so the package in front
        // may vary. The array classes give an array type even without a leading "[".
        const std::string_view className(descriptor.data() + pos + 1, end - pos - 1);
        if (endsWith(className, constants::TYPE_NAME_STRING))
            result = inArray ? gnr::AAT_STR_ARRAY : gnr::AAT_STR;
        else if (endsWith(className, constants::TYPE_NAME_FLOAT_ARRAY))
            result = gnr::AAT_FLOAT_ARRAY;
        else if (endsWith(className, constants::TYPE_NAME_BOOL_ARRAY))
            result = gnr::AAT_BOOL_ARRAY;
        else if (endsWith(className, constants::TYPE_NAME_STRING_ARRAY))
            result = gnr::AAT_STR_ARRAY;
        else
            result = gnr::AAT_UNKNOWN;
        // Overrides the one-character step set above, since a class type spans the whole name.
        next = end + 1;
        break;
    }
    default:
        failDecode(descriptor);
    }
    if (type != nullptr)
        *type = result;
    return next;
}

namespace {

// Positions of "(" and ")"; both must exist.
std::pair<std::size_t, std::size_t> parameterBounds(const std::string& descriptor) {
    const std::size_t open = descriptor.find('(');
    const std::size_t close = descriptor.find(')');
    if (open == std::string::npos || close == std::string::npos)
        failDecode(descriptor);
    return {open, close};
}

} // namespace

// Returns the parameter count; types, if given, receives the return type first and then the
// parameters. "(DZ)V" returns 2 and yields AAT_VOID, AAT_FLOAT, AAT_BOOL, so parameter i sits at
// index i + 1.
std::size_t decodeMethodTypes(const std::string& descriptor, std::vector<ValueType>* types) {
    const auto [open, close] = parameterBounds(descriptor);
    ValueType returnType = gnr::AAT_UNKNOWN;
    // Decoded before types is cleared, so a bad return type leaves the caller's vector as it was.
    decodeType(descriptor, close + 1, &returnType);
    if (types != nullptr) {
        types->clear();
        types->push_back(returnType);
    }
    std::size_t count = 0;
    // decodeType moves at least one character forward or throws, so the loop ends.
    for (std::size_t pos = open + 1; pos < close; ++count) {
        ValueType type = gnr::AAT_UNKNOWN;
        pos = decodeType(descriptor, pos, &type);
        if (types != nullptr)
            types->push_back(type);
    }
    return count;
}

// Looks only behind the ")"; the parameter types are not checked.
ValueType decodeReturnType(const std::string& descriptor) {
    ValueType returnType = gnr::AAT_UNKNOWN;
    decodeType(descriptor, parameterBounds(descriptor).second + 1, &returnType);
    return returnType;
}

// Gives the offset in the descriptor at which each parameter begins, array brackets included:
// "(D[Z)V" gives 1 and 2.
std::vector<std::size_t> parameterPositions(const std::string& descriptor) {
    const auto [open, close] = parameterBounds(descriptor);
    std::vector<std::size_t> positions;
    for (std::size_t pos = open + 1; pos < close;) {
        positions.push_back(pos);
        pos = decodeType(descriptor, pos);
    }
    return positions;
}

// The arguments are spread over parallel arrays, where element k of "types", "names" and the value
// arrays belongs to argument k. The "name" pair names the annotation itself, and pairs with other
// names are ignored.
core::AnnotationImpl decodeAnnotation(const AnnotationInfo& annotation, const ConstantPool& pool) {
    std::wstring name;
    std::vector<ArgumentDraft> arguments;
    for (const auto& pair : annotation.elementValuePairs) {
        const std::string pairName = utf8Text(pool, pair->element_name_index);
        if (pairName == "name") {
            name = util::toUTF16FromUTF8(utf8Text(pool, pair->const_value_index));
            continue;
        }
        if (pairName != "types" && pairName != "names" && pairName != "bvals" && pairName != "dvals" &&
            pairName != "svals")
            continue;
        const auto& values = pair->values; // empty unless the pair holds an array
        // The first array that is not empty fixes the argument count. Elements of later arrays
        // beyond that count are dropped.
        if (arguments.empty() && !values.empty())
            arguments.resize(values.size());
        for (std::size_t k = 0; k < arguments.size(); ++k) {
            const ConstantPoolEntry* constant = k < values.size() ? pool.find(values[k]->const_value_index) : nullptr;
            ArgumentDraft& argument = arguments[k];
            if (pairName == "names") {
                const auto* text = dynamic_cast<const CPEUtf8*>(constant);
                // Unlike the other arrays, "names" also resets the keys beyond its end to empty,
                // which is why it is handled before the length test.
                argument.key = text != nullptr ? util::toUTF16FromUTF8(text->value) : std::wstring();
            } else if (k >= values.size()) {
                // Shorter arrays leave the arguments beyond their end as they are.
            } else if (pairName == "types") {
                // The type is a character stored as an integer constant. Another constant, or a
                // letter other than b, f or s, gives AAT_UNKNOWN.
                const auto* code = dynamic_cast<const CPEInteger*>(constant);
                const std::int32_t c = code != nullptr ? code->value : 0;
                argument.type = c == 'b'   ? gnr::AAT_BOOL
                                : c == 'f' ? gnr::AAT_FLOAT
                                : c == 's' ? gnr::AAT_STR
                                           : gnr::AAT_UNKNOWN;
            } else if (pairName == "bvals") {
                const auto* value = dynamic_cast<const CPEInteger*>(constant);
                argument.boolValue = value != nullptr && value->value != 0;
            } else if (pairName == "dvals") {
                const auto* value = dynamic_cast<const CPEDouble*>(constant);
                argument.floatValue = value != nullptr ? value->value : 0.0;
            } else { // svals
                // If the constant is not Utf8, the text is left alone instead of being reset,
                // unlike the bool and double values.
                if (const auto* text = dynamic_cast<const CPEUtf8*>(constant))
                    argument.stringValue = util::toUTF16FromUTF8(text->value);
            }
        }
    }
    std::vector<core::AnnotationArgumentImpl> built;
    built.reserve(arguments.size());
    for (const ArgumentDraft& argument : arguments)
        built.emplace_back(argument.type, argument.key, argument.boolValue, argument.floatValue, argument.stringValue);
    return core::AnnotationImpl(std::move(name), std::move(built));
}

// Works in two passes over the methods: the first counts the marks to size both entry lists, the
// second fills the entries in method order. classInfo must stay alive during the call because
// annotations are held by plain pointers into it.
std::unique_ptr<core::RuleFileInfoImpl> buildRuleFileInfo(const ClassInfo& classInfo) {
    const ConstantPool& pool = *classInfo.constantPool;
    auto info = std::make_unique<core::RuleFileInfoImpl>();

    // File annotations: the first visible annotations attribute of the class; its last container wins.
    if (const auto* classAnnotations = firstVisibleAnnotations(classInfo.attributes)) {
        for (const auto& annotation : classAnnotations->annotations) {
            if (!isContainer(*annotation, pool))
                continue;
            std::vector<core::AnnotationImpl> decoded;
            for (const AnnotationInfo* nested : nestedAnnotations(*annotation))
                decoded.push_back(decodeAnnotation(*nested, pool));
            // Replaces what an earlier container stored, so containers are not merged.
            info->annotations() = std::move(decoded);
        }
    }

    // Count the marks of every container of every method.
    std::size_t attributeCount = 0;
    std::size_t ruleCount = 0;
    for (const auto& method : classInfo.methods) {
        const auto* annotations = firstVisibleAnnotations(method->attributes);
        if (annotations == nullptr)
            continue;
        for (const auto& annotation : annotations->annotations) {
            if (!isContainer(*annotation, pool))
                continue;
            for (const AnnotationInfo* nested : nestedAnnotations(*annotation))
                for (const std::string& mark : markNames(*nested, pool)) {
                    // Names are matched exactly, so any other name counts for neither list.
                    attributeCount += mark == "_$ATTR" ? 1 : 0;
                    ruleCount += mark == "_$RULE" ? 1 : 0;
                }
        }
    }
    std::vector<core::RuleFileInfoImpl::EntryImpl>& attributes = info->attributes();
    std::vector<core::RuleFileInfoImpl::EntryImpl>& rules = info->rules();
    // The second pass reads only the first container of a method and takes at most one slot per
    // nested annotation, so its indexes cannot pass these counts.
    attributes.resize(attributeCount);
    rules.resize(ruleCount);

    std::size_t nextAttribute = 0;
    std::size_t nextRule = 0;
    for (const auto& method : classInfo.methods) {
        const auto* annotations = firstVisibleAnnotations(method->attributes);
        if (annotations == nullptr)
            continue;
        // Here the first container is taken, unlike for the class annotations above.
        const AnnotationInfo* container = nullptr;
        for (const auto& annotation : annotations->annotations)
            if (isContainer(*annotation, pool)) {
                container = annotation.get();
                break;
            }
        if (container == nullptr)
            continue;
        const std::vector<const AnnotationInfo*> nested = nestedAnnotations(*container);

        core::RuleFileInfoImpl::EntryImpl* target = nullptr;
        for (const AnnotationInfo* annotation : nested) {
            // The first recognised mark of a nested annotation takes the next free slot and ends
            // the search in that annotation. If several nested annotations are marked, the last
            // one decides the target.
            for (const std::string& mark : markNames(*annotation, pool)) {
                if (mark == "_$ATTR" && nextAttribute < attributes.size()) {
                    target = &attributes[nextAttribute++];
                    break;
                }
                if (mark == "_$RULE" && nextRule < rules.size()) {
                    target = &rules[nextRule++];
                    break;
                }
            }
        }
        // A method without a mark gets no entry, and its descriptor is not decoded.
        if (target == nullptr)
            continue;

        const std::string methodName = pool.textAt(method->nameIndex, "name_index of method");
        const std::string descriptor = pool.textAt(method->descriptorIndex, "descriptor_index of method");
        target->setName(entryName(methodName));

        std::vector<ValueType> types;
        const std::size_t parameterCount = decodeMethodTypes(descriptor, &types);
        // Index 0 always exists, since decodeMethodTypes puts the return type there even for a
        // method without parameters.
        target->setReturnType(types[0]);
        const AttributeCode* code = method->findCode();
        const AttributeLocalVariableTable* table = code != nullptr ? code->localVariableTable : nullptr;
        std::vector<core::RuleFileInfoImpl::ParameterImpl>& parameters = target->parameters();
        parameters.clear();
        for (std::size_t i = 0; i < parameterCount; ++i) {
            core::RuleFileInfoImpl::ParameterImpl parameter;
            parameter.setType(types[i + 1]);
            // Names go by position in the table, entry i for parameter i, and surplus entries are
            // ignored. With no entry the name is made up, such as "param2" for the third
            // parameter.
            if (table != nullptr && i < table->entries.size())
                parameter.setName(util::toUTF16FromUTF8(utf8Text(pool, table->entries[i]->name_index)));
            else
                parameter.setName(L"param" + std::to_wstring(i));
            parameters.push_back(std::move(parameter));
        }

        std::vector<core::AnnotationImpl>& entryAnnotations = target->annotations();
        entryAnnotations.clear();
        // The annotations that carry the marks are kept in the entry too, in their original order.
        for (const AnnotationInfo* annotation : nested)
            entryAnnotations.push_back(decodeAnnotation(*annotation, pool));
        // Must follow the parameters and annotations, as the sort keys are computed from both.
        applyOrderAnnotations(*target);
    }

    // Done once all entries are complete: sorting copies them, and the copies lose the keys that a
    // further sort would need.
    sortEntries(attributes);
    sortEntries(rules);
    return info;
}

// Reads the compiler version from key "srlc" and the language version from "srl". If just one is
// found, the other keeps its default value and no warning is added.
Versions readVersions(const core::RuleFileInfoImpl& info, std::vector<std::wstring>& warnings) {
    std::wstring compilerText;
    std::wstring languageText;
    for (std::size_t i = 0; i < info.getAnnotationCount(); ++i) {
        const gnr::Annotation* annotation = info.getAnnotation(i);
        if (annotation->getName() != VERSION_ANNOTATION)
            continue;
        // These flags, not the texts, mark a key as used, so the first argument of a key wins even
        // when its text is empty.
        bool compilerSeen = false;
        bool languageSeen = false;
        for (std::size_t k = 0; k < annotation->getArgumentCount(); ++k) {
            const gnr::AnnotationArgument* argument = annotation->getArgument(k);
            const std::wstring_view key = argument->getKey();
            if (key == L"srlc" && !compilerSeen) {
                compilerText = argument->getStr();
                compilerSeen = true;
            } else if (key == L"srl" && !languageSeen) {
                languageText = argument->getStr();
                languageSeen = true;
            }
        }
        // Only the first version annotation counts, even if it holds neither key.
        break;
    }
    // Reached without a version annotation as well as with one whose texts are missing or empty;
    // the assumed 1.0 and 2013.0 are then parsed like texts from the file.
    if (compilerText.empty() && languageText.empty()) {
        compilerText = L"1.0";
        languageText = L"2013.0";
        warnings.push_back(L"No SRL and SRLC versions found - assuming unreleased SRL " + languageText + L" and SRLC " +
                           compilerText);
    }
    Versions versions;
    if (!compilerText.empty())
        versions.compiler = parseVersion(compilerText);
    if (!languageText.empty())
        versions.language = parseVersion(languageText);
    return versions;
}

// Only a larger major number is an error. A smaller major number, or an equal one with a larger
// minor number, gives a warning, and at most one of these three messages is added.
void checkCompilerVersion(const util::Version& version, std::vector<std::wstring>& errors,
                          std::vector<std::wstring>& warnings) {
    const util::Version current = CURRENT_COMPILER_VERSION;
    const std::wstring file = versionText(version);
    const std::wstring runtime = versionText(current);
    if (asUnsigned(version.major) > asUnsigned(current.major))
        errors.push_back(L"Unsupported SRLC version " + file + L" : major number larger than current (" + runtime +
                         L")");
    else if (asUnsigned(version.major) < asUnsigned(current.major))
        warnings.push_back(L"Potentially unsupported SRLC version " + file + L" : major number smaller than current (" +
                           runtime + L")");
    else if (asUnsigned(version.minor) > asUnsigned(current.minor))
        warnings.push_back(L"Potentially unsupported SRLC version " + file + L" : newer than current (" + runtime +
                           L")");
    // Tested apart from the chain above, so one version can get both a message from there and this
    // advice.
    if (olderThan(version, RECOMPILE_BELOW_VERSION))
        warnings.push_back(L"Potentially problematic SRLC version " + file +
                           L" : recompiling with current SRL Compiler (" + runtime + L") is recommended.");
}

// Stores a type code in srb under the name of each attribute without parameters, and also under
// its alternative names. An unknown type adds an error and the loop goes on, so one call reports
// them all.
void recordAttributeTypes(const core::RuleFileInfoImpl& info, SRB& srb, std::vector<std::wstring>& errors) {
    for (std::size_t i = 0; i < info.getAttributeCount(); ++i) {
        const gnr::RuleFileInfo::Entry* attribute = info.getAttribute(i);
        if (attribute->getParameterCount() != 0)
            continue;
        const std::wstring name = attribute->getName();
        const std::int32_t code = attributeTypeCode(attribute->getReturnType());
        if (code == 0) {
            errors.push_back(L"Attribute " + name + L" has unknown type " +
                             std::to_wstring(static_cast<int>(attribute->getReturnType())));
            continue;
        }
        // Set before the alternatives, so the attribute's own name is stored even if the first
        // mapping declines.
        srb.setAttributeType(name, code);
        std::wstring alternative;
        // The first mapping that returns false ends the list, so the order of the mappings
        // matters. They are given the compiler version held by srb, which therefore has to be in
        // place before this call.
        for (const auto mapping : constants::attributeNameAlternatives) {
            if (!mapping(name, alternative, srb.compilerVersion()))
                break;
            srb.setAttributeType(alternative, code);
        }
    }
}

} // namespace srb
