#pragma once

#include <cstdint>
#include <string>

// How file output turns block names into paths.
namespace core {

// The block name with every "\" turned into the folder separator "/".
std::wstring blockNameAsPath(const std::wstring& name);

// Whether the name's "." and ".." segments, resolved by text, lead out of a non-empty base
// directory. With an empty base, names are the caller's own paths and never leave it.
bool leavesBaseDirectory(const std::wstring& baseDir, const std::wstring& name);

// The name itself for an empty base; else base + "/" + name, without the "/" when the name
// starts with one or the base ends with "/", "\" or ":". An absolute name is appended too.
std::wstring joinBlockPath(const std::wstring& baseDir, const std::wstring& name);

// The name with "_" and the number before the extension of its last component: "a/b.obj" and 2
// give "a/b_2.obj", "-1_model" and 1 give "-1_model_1". The extension starts at the last "." of
// that component unless the "." leads it (".log" has none).
std::wstring suffixedBlockName(const std::wstring& name, std::uint64_t number);

} // namespace core
