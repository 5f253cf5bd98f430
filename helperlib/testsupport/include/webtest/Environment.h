#pragma once

#include <filesystem>

namespace helpertest {

// Points the process's temporary, configuration, runtime and data folders below `dir` (making
// "tmp" and "run", 0700), sends the stand-in companion's record to `companionRecord` with a
// 3-second idle time and no portal verdict, and clears the proxy variables.
void isolateEnvironment(const std::filesystem::path& dir, const std::filesystem::path& companionRecord);

} // namespace helpertest
