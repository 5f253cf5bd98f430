#pragma once

#include <array>
#include <string>

// Process-wide values the library's parts share, made on first use.
namespace helperlib {

const std::array<std::u16string, 3>& imageryMapStyles();  // "Aerial", "AerialWithLabels", "Road"
const std::array<std::u16string, 2>& urlSchemePrefixes(); // "http:", "https:"
const std::u16string& fileNameAlphabet();                 // base64 with "_" and "."
const std::u16string& defaultSiteName();                  // "Tervix Online"
const std::u16string& defaultSiteAddress();               // a setting; empty when unset

// The host program: its full path (empty when it cannot be read) and file name.
const std::string& executablePath();
std::string executableName();
// The host is the given program, named with or without ".exe", in any case.
bool isHostProgram(std::u16string_view name);

} // namespace helperlib
