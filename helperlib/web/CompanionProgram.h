#pragma once

#include <filesystem>

namespace helperlib {

// The companion connection program: "TervixConnectionBin" beside the host program, else
// "TervixConnection" in the shared program folder. Empty when neither is an executable file.
std::filesystem::path companionProgram();

} // namespace helperlib
