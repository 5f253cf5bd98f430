#pragma once

#include "gnr/Export.h"

#include <cstdint>

namespace gnr {

// Which runtime this is, how it was built, and which rule language and rule compiler versions
// it expects. gnr::getVersion gives the process-wide record.
struct GNR_API Version {
    Version();
    ~Version();
    // Copies own their heap texts (srlVersion, srlVersionW, srlcVersionW).
    Version(const Version& other);
    Version& operator=(const Version& other);

    std::int32_t versionMajor;
    std::int32_t versionMinor;
    std::int32_t versionBuild;

    const char* name;
    const char* fullName;
    const char* version;
    const char* buildConfig;
    const char* buildOS;
    const char* buildArch;
    const char* buildToolchain;
    const char* buildDate;

    const wchar_t* nameW;
    const wchar_t* fullNameW;
    const wchar_t* versionW;
    const wchar_t* buildConfigW;
    const wchar_t* buildOSW;
    const wchar_t* buildArchW;
    const wchar_t* buildToolchainW;
    const wchar_t* buildDateW;

    std::int32_t srlVersionMajor;
    std::int32_t srlVersionMinor;
    const char* srlVersion;
    const wchar_t* srlVersionW;

    std::int32_t srlcVersionMajor;
    std::int32_t srlcVersionMinor;
    const char* srlcVersion;
    const wchar_t* srlcVersionW;
};

// The process-wide, read-only record; the same pointer on every call.
GNR_API const Version* getVersion();

} // namespace gnr
