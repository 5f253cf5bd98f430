/*
 * Builds a record of the product, rule language and rule compiler versions and hands out a pointer
 * to it. makeRecord fills the record from build macros and the constants below. Most texts are
 * literals shared by pointer, but srlVersion, srlVersionW and srlcVersionW are heap copies that
 * each record owns. Copying a record duplicates these three, so each copy can be destroyed on its
 * own.
 */
#include "gnr/Version.h"

#include "gnr_build_info.h"
#include "util/base/StringConversion.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace gnr {

namespace {

// Version of the rule language this runtime implements, and of the rule compiler whose output
// its interpreter expects (the rule file reader compares against the same pair).
constexpr std::int32_t kSRLVersionMajor = 2022;
constexpr std::int32_t kSRLVersionMinor = 1;
constexpr std::int32_t kSRLCVersionMajor = 1;
constexpr std::int32_t kSRLCVersionMinor = 19;
// Its first two numbers repeat the compiler version pair above, so they have to change together.
// Being a literal, it is shared between records and not deleted.
constexpr const char* kSRLCVersion = "1.19.4.qualifier";

// A macro rather than a constant, because only literals can be joined with their neighbours at
// compile time, as the full names below need.
#define GNR_PRODUCT_NAME "com.velk.gnr.core"

// Null stays null, so copying a default record allocates nothing. The extra character holds the
// terminator, and the result must be freed with delete[].
char* copyNarrow(const char* text) {
    if (text == nullptr)
        return nullptr;
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

wchar_t* copyWide(const wchar_t* text) {
    if (text == nullptr)
        return nullptr;
    wchar_t* copy = new wchar_t[std::wcslen(text) + 1];
    std::wcscpy(copy, text);
    return copy;
}

wchar_t* wideCopyOf(const std::string& text) {
    // The converted string is a temporary that ends with this statement, so its characters have to
    // be copied out of it.
    return copyWide(util::toUTF16FromUTF8(text).c_str());
}

Version makeRecord() {
    Version v;
    v.versionMajor = GNR_VERSION_MAJOR;
    v.versionMinor = GNR_VERSION_MINOR;
    v.versionBuild = GNR_VERSION_BUILD;
    v.name = GNR_PRODUCT_NAME;
    v.fullName = GNR_PRODUCT_NAME " " GNR_VERSION_TEXT;
    v.version = GNR_VERSION_TEXT;
    v.buildConfig = GNR_BUILD_CONFIG;
    v.buildOS = GNR_BUILD_OS;
    v.buildArch = GNR_BUILD_ARCH;
    v.buildToolchain = GNR_BUILD_TOOLCHAIN;
    v.buildDate = GNR_BUILD_DATE;
    // A wide empty literal in front makes the whole run of adjacent literals wide, so the narrow
    // macros serve both forms.
    v.nameW = L"" GNR_PRODUCT_NAME;
    v.fullNameW = L"" GNR_PRODUCT_NAME " " GNR_VERSION_TEXT;
    v.versionW = L"" GNR_VERSION_TEXT;
    v.buildConfigW = L"" GNR_BUILD_CONFIG;
    v.buildOSW = L"" GNR_BUILD_OS;
    v.buildArchW = L"" GNR_BUILD_ARCH;
    v.buildToolchainW = L"" GNR_BUILD_TOOLCHAIN;
    v.buildDateW = L"" GNR_BUILD_DATE;

    // Gives "2022.1". The string is local to this function, which is why the record needs heap
    // copies of it.
    const std::string srlVersion = std::to_string(static_cast<std::uint32_t>(kSRLVersionMajor)) + "." +
                                   std::to_string(static_cast<std::uint32_t>(kSRLVersionMinor));
    v.srlVersionMajor = kSRLVersionMajor;
    v.srlVersionMinor = kSRLVersionMinor;
    v.srlVersion = copyNarrow(srlVersion.c_str());
    v.srlVersionW = wideCopyOf(srlVersion);

    v.srlcVersionMajor = kSRLCVersionMajor;
    v.srlcVersionMinor = kSRLCVersionMinor;
    v.srlcVersion = kSRLCVersion;
    v.srlcVersionW = wideCopyOf(kSRLCVersion);
    return v;
}

} // namespace

// The null pointers matter to the copy constructor, which delegates here and then assigns: the
// assignment deletes the old texts, and delete[] on null does nothing.
Version::Version()
    : versionMajor(0), versionMinor(0), versionBuild(0), name(nullptr), fullName(nullptr), version(nullptr),
      buildConfig(nullptr), buildOS(nullptr), buildArch(nullptr), buildToolchain(nullptr), buildDate(nullptr),
      nameW(nullptr), fullNameW(nullptr), versionW(nullptr), buildConfigW(nullptr), buildOSW(nullptr),
      buildArchW(nullptr), buildToolchainW(nullptr), buildDateW(nullptr), srlVersionMajor(0), srlVersionMinor(0),
      srlVersion(nullptr), srlVersionW(nullptr), srlcVersionMajor(0), srlcVersionMinor(0), srlcVersion(nullptr),
      srlcVersionW(nullptr) {}

// Deletes just the texts made by copyNarrow and copyWide; the others point to literals. A further
// owned text would have to be added here and in the assignment.
Version::~Version() {
    delete[] srlVersion;
    delete[] srlVersionW;
    delete[] srlcVersionW;
}

Version::Version(const Version& other) : Version() {
    *this = other;
}

Version& Version::operator=(const Version& other) {
    // Only saves work: the copies are made before the old texts are deleted, so self-assignment
    // would also survive the steps below.
    if (this == &other)
        return *this;
    // Make the copies first so a failure leaves this record unchanged.
    char* newSrlVersion = copyNarrow(other.srlVersion);
    // Both start as null so that the catch can delete newSrlVersionW whichever copy threw.
    // newSrlcVersionW is allocated last, so it has nothing to free there.
    wchar_t* newSrlVersionW = nullptr;
    wchar_t* newSrlcVersionW = nullptr;
    try {
        newSrlVersionW = copyWide(other.srlVersionW);
        newSrlcVersionW = copyWide(other.srlcVersionW);
    } catch (...) {
        delete[] newSrlVersion;
        delete[] newSrlVersionW;
        throw;
    }
    // From here on only deletes and plain assignments follow, so the record cannot be left half
    // changed.
    delete[] srlVersion;
    delete[] srlVersionW;
    delete[] srlcVersionW;

    versionMajor = other.versionMajor;
    versionMinor = other.versionMinor;
    versionBuild = other.versionBuild;
    // Pointers are enough for the literals, which live as long as the program.
    name = other.name;
    fullName = other.fullName;
    version = other.version;
    buildConfig = other.buildConfig;
    buildOS = other.buildOS;
    buildArch = other.buildArch;
    buildToolchain = other.buildToolchain;
    buildDate = other.buildDate;
    nameW = other.nameW;
    fullNameW = other.fullNameW;
    versionW = other.versionW;
    buildConfigW = other.buildConfigW;
    buildOSW = other.buildOSW;
    buildArchW = other.buildArchW;
    buildToolchainW = other.buildToolchainW;
    buildDateW = other.buildDateW;
    srlVersionMajor = other.srlVersionMajor;
    srlVersionMinor = other.srlVersionMinor;
    srlVersion = newSrlVersion;
    srlVersionW = newSrlVersionW;
    srlcVersionMajor = other.srlcVersionMajor;
    srlcVersionMinor = other.srlcVersionMinor;
    srlcVersion = other.srlcVersion;
    srlcVersionW = newSrlcVersionW;
    return *this;
}

const Version* getVersion() {
    // Filled once, thread-safely, on the first call; its destructor frees the heap texts at exit.
    static const Version record = makeRecord();
    // The record belongs to this function, so callers must not delete it.
    return &record;
}

} // namespace gnr
