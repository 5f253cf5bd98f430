#pragma once

#include <string>

namespace qnbridge {

// "<fullName> SRLC <srlc> SRL <srl> <buildConfig> <buildDate>", cut to 1,023 characters.
std::string formatVersion(const char* fullName, const char* srlcVersion, const char* srlVersion,
                          const char* buildConfig, const char* buildDate);

} // namespace qnbridge
