/*
 * Turns a class file into a linked constant pool with rule file info, versions and attribute
 * types, then answers lookups on the result. load() runs the steps in a fixed order and gathers
 * problems instead of stopping at them; refuseIfErrors() later turns the kept errors into an
 * exception. The filling methods take no lock, so they must be finished before the object is
 * shared. After that, getImportPath() still writes to its cache, under a mutex.
 */
#include "rulefile/SRB.h"

#include "constants/SharedValues.h"
#include "gnr/Status.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "rulefile/ClassInfo.h"
#include "rulefile/Linker.h"
#include "rulefile/RuleFileInfoBuilder.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace srb {

namespace {

// As string views these make the comparisons in getImportPath() compare text, not pointers.
constexpr std::wstring_view IMPORTS_ANNOTATION = L"_$IMPORTS";
constexpr std::wstring_view FULL_PREFIX_KEY = L"fullPrefix";
constexpr std::wstring_view PATH_KEY = L"path";

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

} // namespace

SRB::CPEntry::~CPEntry() = default;

SRB::SRB() = default;

// Defined here because the header only forward-declares RuleFileInfoImpl, and its unique_ptr needs
// the complete type to delete it.
SRB::~SRB() = default;

void SRB::load(std::istream& stream) {
    auto classInfo = std::make_unique<ClassInfo>(stream);

    std::vector<std::wstring> errors;
    std::vector<std::wstring> warnings;
    linkClass(*classInfo, *this, errors);

    std::unique_ptr<core::RuleFileInfoImpl> info = buildRuleFileInfo(*classInfo);
    const Versions versions = readVersions(*info, warnings);
    setVersions(versions.compiler, versions.language);
    // Reads the member, so setVersions() must come first.
    checkCompilerVersion(mCompilerVersion, errors, warnings);
    recordAttributeTypes(*info, *this, errors);

    for (const std::wstring& error : errors)
        gnrx::LogFormatter(gnr::LOG_ERROR, "SRB file contains error '%s'") % error;
    for (const std::wstring& warning : warnings)
        gnrx::LogFormatter(gnr::LOG_WARNING, "SRB file contains warning '%s'") % warning;

    // The lists are moved only after logging has read them. An exception from an earlier step
    // leaves ruleFileInfo() null, though the pool may already be partly filled.
    mErrors = std::move(errors);
    mWarnings = std::move(warnings);
    mRuleFileInfo = std::move(info);
    classInfo.reset();
}

// The key joins both parts without a separator: "_$init" and "()V" give "_$init()V".
const SRB::MethodRecord* SRB::findMethod(const std::wstring& name, const std::wstring& descriptor) const {
    const auto found = mMethodsByKey.find(name + descriptor);
    if (found == mMethodsByKey.end())
        return nullptr;
    const CPEntry* holder = entry(found->second);
    return holder != nullptr ? holder->method() : nullptr;
}

std::shared_ptr<const std::wstring> SRB::getImportPath(std::int32_t cpIndex) const {
    const CPEntry* holder = entry(cpIndex);
    const MethodRecord* record = holder != nullptr ? holder->method() : nullptr;
    if (record == nullptr)
        throw std::runtime_error("SRB::getImportPath(): entry " + std::to_string(cpIndex) +
                                 " is no rule or function call");

    const std::scoped_lock lock(mImportPathMutex);
    if (mImportPaths.empty())
        mImportPaths.reserve(mEntries.size());
    if (mImportPaths.size() < static_cast<std::size_t>(cpIndex) + 1)
        mImportPaths.resize(static_cast<std::size_t>(cpIndex) + 1);
    std::shared_ptr<const std::wstring>& slot = mImportPaths[static_cast<std::size_t>(cpIndex)];
    // A null slot means not yet searched; "not imported" is cached as the shared empty string,
    // which is not null. A search that throws leaves the slot null, so the next call searches
    // again.
    if (slot)
        return slot;

    ++mImportPathSearches;
    const std::shared_ptr<const std::wstring>& empty = constants::sharedStringValues().empty;
    const std::wstring& name = record->name;
    const std::size_t first = name.find(L'$');
    const std::size_t last = name.rfind(L'$');
    if (first == std::wstring::npos || first == last)
        return slot = empty;

    std::wstring prefix = name.substr(first + 1, last - first - 1);
    // A marked prefix also ends in a name that has to go: "_$r_my$pkg$rule" has its last "$" at
    // 10, so substr(4, 6) leaves "my$pkg", later "my.pkg". A last "$" at 1 belongs to the marker
    // itself, so there is no import prefix.
    if (startsWith(prefix, L"_$r_") || startsWith(prefix, L"_$f_")) {
        const std::size_t inner = prefix.rfind(L'$');
        if (inner == 1)
            return slot = empty;
        prefix = prefix.substr(4, inner - 4);
    }
    std::replace(prefix.begin(), prefix.end(), L'$', L'.');

    // Stays set once the prefix is found, so the first path argument after it wins; path arguments
    // before it are passed over.
    bool matched = false;
    std::optional<std::wstring> path;
    const std::size_t annotationCount = mRuleFileInfo ? mRuleFileInfo->getAnnotationCount() : 0;
    for (std::size_t i = 0; !path && i < annotationCount; ++i) {
        const gnr::Annotation* annotation = mRuleFileInfo->getAnnotation(i);
        if (annotation->getName() != IMPORTS_ANNOTATION)
            continue;
        for (std::size_t k = 0; k < annotation->getArgumentCount(); ++k) {
            const gnr::AnnotationArgument* argument = annotation->getArgument(k);
            if (!matched) {
                matched = argument->getKey() == FULL_PREFIX_KEY && argument->getStr() == prefix;
            } else if (argument->getKey() == PATH_KEY) {
                path = argument->getStr();
                break;
            }
        }
    }
    if (!path)
        throw util::RuntimeErrorST("SPU: internal error - import path not found!");

    if (path->empty() || (*path)[0] != L'/')
        return slot = empty;
    // "/lib/sub/file" has its second slash at 4 and gives "lib"; "/file" has none and gives the
    // empty string.
    const std::size_t second = path->find(L'/', 1);
    if (second == std::wstring::npos)
        return slot = empty;
    return slot = std::make_shared<const std::wstring>(path->substr(1, second - 1));
}

std::int32_t SRB::getAttributeType(const std::wstring& name) const {
    const auto found = mAttributeTypes.find(name);
    return found != mAttributeTypes.end() ? found->second : 0;
}

std::size_t SRB::importPathSearchCount() const {
    const std::scoped_lock lock(mImportPathMutex);
    return mImportPathSearches;
}

void SRB::setEntry(std::int32_t cpIndex, std::int32_t kind, CPEntry::Payload payload) {
    // Must precede the casts: -1 would wrap to 0 in the size test, skip the resize and index far
    // outside the vector.
    if (cpIndex < 0)
        throw std::invalid_argument("SRB::setEntry(): negative pool index");
    if (mEntries.size() < static_cast<std::size_t>(cpIndex) + 1)
        mEntries.resize(static_cast<std::size_t>(cpIndex) + 1);
    // Replacing an entry destroys the old one with its method record, so pointers from
    // findMethod() to it would dangle. Growth moves only the owning pointers, and records stay
    // where they are.
    mEntries[static_cast<std::size_t>(cpIndex)] = std::make_unique<CPEntry>(kind, std::move(payload));
}

void SRB::registerMethod(std::int32_t cpIndex, std::unique_ptr<MethodRecord> record) {
    // Built before the record is moved away. If a key is registered twice, the map keeps the later
    // index, while the entry at the earlier index remains.
    const std::wstring key = record->name + record->descriptor;
    setEntry(cpIndex, KIND_METHOD, std::move(record));
    mMethodsByKey[key] = cpIndex;
}

void SRB::addSelectorConstant(std::int32_t cpIndex, Enum::Ref value) {
    setEntry(cpIndex, KIND_SELECTOR, std::move(value));
}

void SRB::addSelectorConversion(std::int32_t cpIndex, const std::string& typeName) {
    // Names are not merged: a repeated name gets a new index, and the third name added gets 2.
    mSelectorTypeNames.push_back(typeName);
    setEntry(cpIndex, KIND_SELECTOR_CONVERSION, static_cast<std::int32_t>(mSelectorTypeNames.size() - 1));
}

void SRB::addOwnFieldRef(std::int32_t cpIndex) {
    mOwnFieldRefs.push_back(cpIndex);
}

void SRB::addKeyedHandleRef(std::int32_t cpIndex) {
    // Inserts after equal values, so duplicates are kept: 7 added to 3, 7, 9 gives 3, 7, 7, 9.
    mKeyedHandleRefs.insert(std::upper_bound(mKeyedHandleRefs.begin(), mKeyedHandleRefs.end(), cpIndex), cpIndex);
}

void refuseIfErrors(const SRB& srb) {
    if (srb.errors().empty())
        return;
    std::string message;
    for (const std::wstring& error : srb.errors()) {
        // The newline goes in front of later errors, so the message does not end with one.
        if (!message.empty())
            message += '\n';
        message += util::toUTF8FromUTF16(error);
    }
    throw gnrx::StatusException(gnr::STATUS_SRB_ERROR, message);
}

} // namespace srb
