#pragma once

#include <string>

namespace helperlib {

// The debug log's file in the process temporary folder: "DebugLog-<pid>-<program>.log", at most
// 127 characters (the program's name is shortened to fit).
std::string debugLogPath();

} // namespace helperlib
