/*
 * Turns arbitrary strings into names that are legal for their kind and unique within a namespace.
 * Legalizing changes only names of the file name kind, while uniquifying handles every kind and
 * records each result in the namespace object passed in. The base class builds its copying and
 * combined variants on the in-place legalize and uniquify that the subclasses supply. A caller
 * gets a namespace from newNamespace and passes the same one to all calls whose results must
 * differ.
 */
#include "gnrx/NamePreparator.h"

#include "encodeprep/DefaultNamespaceInfo.h"

#include "constants/UriConstants.h"
#include "gnrx/StatusException.h"

#include <string_view>

namespace {

constexpr wchar_t REPLACEMENT = L'_';
constexpr std::wstring_view ILLEGAL_FILE_NAME_CHARACTERS = L"<>:\"/\\|?*#[]@!";
constexpr std::uint32_t FILE_NAME_KIND = 5;

bool isIllegalFileNameCharacter(wchar_t c) {
    return c < 0x20 || ILLEGAL_FILE_NAME_CHARACTERS.find(c) != std::wstring_view::npos;
}

void replaceIllegalFileNameCharacters(std::wstring& name) {
    for (wchar_t& c : name)
        if (isIllegalFileNameCharacter(c))
            c = REPLACEMENT;
}

// The cast gives null both for an empty pointer and for a namespace of another class, so either
// one ends in the same exception.
core::DefaultNamespaceInfo& defaultNamespace(const std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>& ns) {
    auto* info = dynamic_cast<core::DefaultNamespaceInfo*>(ns.get());
    if (info == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "Illegal namespace object.");
    return *info;
}

} // namespace

namespace core {

DefaultNamespaceInfo::~DefaultNamespaceInfo() = default;

void DefaultNamespaceInfo::clear() {
    names.clear();
}

int DefaultNamespaceInfo::getTypeTag() const {
    return TYPE_TAG;
}

// Each key is a name already taken, and its value is the first number to try when that name is
// requested again. With the delimiter "_", three requests for "a" return "a", "a_1" and "a_2". An
// empty candidate is treated as "unnamed".
std::wstring DefaultNamespaceInfo::makeUnique(const std::wstring& candidate, const std::wstring& delimiter) {
    const std::wstring base = candidate.empty() ? std::wstring(L"unnamed") : candidate;
    std::wstring result = base;
    const auto present = names.find(base);
    if (present != names.end()) {
        std::uint32_t n = present->second;
        result = base + delimiter + std::to_wstring(n);
        // A numbered name may have been taken in its own right: after "a_1" and "a", the next "a"
        // has to skip to "a_2".
        while (names.count(result) != 0) {
            ++n;
            result = base + delimiter + std::to_wstring(n);
        }
        present->second = n + 1;
    }
    // Numbered results are registered as well, so a later request for "a_1" itself yields "a_1_1".
    names.emplace(result, 1u);
    return result;
}

} // namespace core

namespace gnrx {

NamePreparator::NamespaceInfo::~NamespaceInfo() = default;

NamePreparator::~NamePreparator() = default;

std::wstring NamePreparator::legalized(const std::wstring& name, std::uint32_t kind) {
    std::wstring copy = name;
    legalize(copy, kind);
    return copy;
}

std::wstring NamePreparator::uniquified(const std::wstring& name, std::uint32_t kind,
                                        const std::shared_ptr<NamespaceInfo>& ns) {
    std::wstring copy = name;
    uniquify(copy, kind, ns);
    return copy;
}

void NamePreparator::legalizeAndUniquify(std::wstring& name, std::uint32_t kind,
                                         const std::shared_ptr<NamespaceInfo>& ns) {
    // Legalizing has to come first because it can make different names equal: as file names, "a?"
    // and "a*" both turn into "a_".
    legalize(name, kind);
    uniquify(name, kind, ns);
}

std::wstring NamePreparator::legalizedAndUniquified(const std::wstring& name, std::uint32_t kind,
                                                    const std::shared_ptr<NamespaceInfo>& ns) {
    std::wstring copy = name;
    legalizeAndUniquify(copy, kind, ns);
    return copy;
}

DefaultNamePreparator::DefaultNamePreparator(const std::wstring& delimiter, const std::wstring& filenameDelimiter)
    : mDelimiter(delimiter), mFilenameDelimiter(filenameDelimiter) {}

DefaultNamePreparator::~DefaultNamePreparator() = default;

std::shared_ptr<NamePreparator::NamespaceInfo> DefaultNamePreparator::newNamespace() {
    return std::make_shared<core::DefaultNamespaceInfo>();
}

void DefaultNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    if (kind != FILE_NAME_KIND)
        return;
    replaceIllegalFileNameCharacters(name);
    // Handles dots and spaces at either end, so " a." becomes "_a_". An empty name stays empty
    // here and gets its text only in uniquify.
    if (!name.empty()) {
        if (name.front() == L'.' || name.front() == L' ')
            name.front() = REPLACEMENT;
        if (name.back() == L'.' || name.back() == L' ')
            name.back() = REPLACEMENT;
    }
    if (constants::isReservedDeviceName(name))
        name += REPLACEMENT;
}

void DefaultNamePreparator::uniquify(std::wstring& name, std::uint32_t kind, const std::shared_ptr<NamespaceInfo>& ns) {
    core::DefaultNamespaceInfo& names = defaultNamespace(ns);
    if (kind != FILE_NAME_KIND) {
        name = names.makeUnique(name, mDelimiter);
        return;
    }
    // Only the part before the last dot is made unique, which puts the number in front of the
    // extension: with "_", a second "a.txt" becomes "a_1.txt". The extension is not recorded, so
    // "a.png" after "a.txt" is numbered too.
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        name = names.makeUnique(name, mFilenameDelimiter);
        return;
    }
    const std::wstring extension = name.substr(dot);
    name = names.makeUnique(name.substr(0, dot), mFilenameDelimiter) + extension;
}

void DefaultNamePreparator::setDelimiter(const std::wstring& delimiter) {
    mDelimiter = delimiter;
}

void DefaultNamePreparator::setFilenameDelimiter(const std::wstring& delimiter) {
    mFilenameDelimiter = delimiter;
    // uniquify inserts this delimiter into names that are already legalized, so a ":" in it must
    // become "_" here.
    replaceIllegalFileNameCharacters(mFilenameDelimiter);
}

AsciiFileNamePreparator::AsciiFileNamePreparator(const std::wstring& delimiter, const std::wstring& filenameDelimiter)
    : DefaultNamePreparator(delimiter, filenameDelimiter) {}

AsciiFileNamePreparator::~AsciiFileNamePreparator() = default;

void AsciiFileNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    if (kind == FILE_NAME_KIND) {
        // Counted in UTF-16 code units: a character beyond U+FFFF is two units, so two "_".
        std::wstring ascii;
        ascii.reserve(name.size());
        for (wchar_t c : name) {
            if (c >= 0x20 && c <= 0x7E)
                ascii += c;
            else
                ascii.append(static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1, REPLACEMENT);
        }
        name.swap(ascii);
    }
    // The inherited rules must still run, since printable ASCII includes characters such as "?"
    // and a name may begin or end with a dot.
    DefaultNamePreparator::legalize(name, kind);
}

} // namespace gnrx
