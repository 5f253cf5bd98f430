/*
 * Makes names acceptable to the Datasmith scene SDK and keeps actor names distinct within its
 * file-name length. Legalising branches on the kind: files have their own rule, other low kinds go
 * through the object-name sanitiser, and the rest fall to the base class. Actor names are also
 * measured in the SDK's bytes, both when legalised and when made unique, because a counter added
 * later can push a fitting name past the limit.
 */
#include "unreal/UnrealNamePreparator.h"

#include "datasmith/DatasmithCore.h"
#include "util/base/StringConversion.h"

namespace unreal {

namespace {

void legalizeFileName(std::wstring& name) {
    const std::size_t slash = name.rfind(L'/');
    const std::wstring last = slash == std::wstring::npos ? name : name.substr(slash + 1);
    std::wstring stem = last;
    std::wstring extension;
    // "." and ".." stay whole as stems, since splitting at the last dot would turn part of them
    // into an extension. ".png" does split, into an empty stem and ".png".
    if (last != L"." && last != L"..") {
        const std::size_t dot = last.rfind(L'.');
        if (dot != std::wstring::npos) {
            stem = last.substr(0, dot);
            extension = last.substr(dot);
        }
    }
    const std::string bytes = util::toOSNarrow(stem);
    std::wstring narrow;
    narrow.reserve(bytes.size());
    bool bogus = false;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            bogus = true;
            narrow.push_back(L'?');
        } else {
            narrow.push_back(static_cast<wchar_t>(byte));
        }
    }
    if (bogus)
        FGenericPlatformString::LogBogusChars(bytes.data(), static_cast<int32_t>(bytes.size()));
    name = FDatasmithUtils::SanitizeFileName(FString(std::move(narrow))).str() + extension;
}

// The longest start of name within `bytes` bytes as the SDK counts them.
std::wstring cutToBytes(const std::wstring& name, std::size_t bytes) {
    // Adds up the bytes one wide character at a time and stops before the one that would pass the
    // limit, so none is cut in half.
    std::size_t count = 0;
    std::size_t end = 0;
    while (end < name.size()) {
        const std::size_t next = datasmith::fileNameBytes(name.substr(end, 1));
        if (count + next > bytes)
            break;
        count += next;
        ++end;
    }
    return name.substr(0, end);
}

} // namespace

UnrealNamePreparator::UnrealNamePreparator() : gnrx::DefaultNamePreparator(L"_", L"_") {}

UnrealNamePreparator::~UnrealNamePreparator() = default;

void UnrealNamePreparator::legalize(std::wstring& name, std::uint32_t kind) {
    // Must be tested before the range below, which includes this kind too.
    if (kind == NAME_KIND_FILE) {
        legalizeFileName(name);
        return;
    }
    if (kind <= 6) {
        name = FDatasmithUtils::SanitizeObjectName(FString(name)).str();
        // Cut after sanitising, so that the length measured is that of the final text.
        if (kind == NAME_KIND_ACTOR)
            name = cutToBytes(name, datasmith::FILE_NAME_BYTES);
        return;
    }
    gnrx::DefaultNamePreparator::legalize(name, kind);
}

void UnrealNamePreparator::uniquify(std::wstring& name, std::uint32_t kind, const NamespaceInfoPtr& ns) {
    if (kind != NAME_KIND_ACTOR) {
        gnrx::DefaultNamePreparator::uniquify(name, kind, ns);
        return;
    }
    std::wstring base = cutToBytes(name, datasmith::FILE_NAME_BYTES);
    // With a limit of 10 bytes and a counter "_1", "abcdefghij" would become 12 bytes, so the base
    // loses 2 and the next round tries "abcdefgh". Each retry starts from the shortened base, not
    // from the name with its counter; an empty base ends the loop whatever the length.
    for (;;) {
        std::wstring unique = base;
        gnrx::DefaultNamePreparator::uniquify(unique, kind, ns);
        const std::size_t bytes = datasmith::fileNameBytes(unique);
        if (bytes <= datasmith::FILE_NAME_BYTES || base.empty()) {
            name = std::move(unique);
            return;
        }
        // Room for the counter: the next round may find the shorter name free or count it up.
        base = cutToBytes(base, datasmith::fileNameBytes(base) - (bytes - datasmith::FILE_NAME_BYTES));
    }
}

} // namespace unreal
