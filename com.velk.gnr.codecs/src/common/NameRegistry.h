#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Names handed out so far, each with the next counter to try when it is asked for again.
using NameRegistry = std::unordered_map<std::wstring, std::uint64_t>;

// Makes `name` unique within the registry and enters the result. An empty name becomes "unnamed".
// Trailing digits are cut first: with an empty delimiter any trailing digits (unless the name is
// only digits), otherwise the delimiter and the digits after it when something precedes them. A
// name still free is taken as it is; otherwise the delimiter and the name's counter are appended,
// the counter growing until the result is free.
void makeUniqueName(std::wstring& out, NameRegistry& registry, const std::wstring& name, const std::wstring& delimiter);
