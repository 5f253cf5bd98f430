#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core {

// The commands an application codec sends to a shape view as blind-data keys, in the order they
// are tried.
enum class CommandKey {
    AddShapeTreeToRenderer, // "/QN/addShapeTreeToRenderer": QNRenderData
    AddShapesToRenderer,    // "/QN/addShapesToRenderer": QNShapeRenderData
    ExtractShapeTree,       // "/QN/extractShapeTree": QNShapeTreeData
    ExtractAttributesUsage, // "/QN/extractAttributesUsage": std::vector<std::wstring>
};

// The first command whose name the key begins with; none when it begins with no name.
std::optional<CommandKey> findCommandKey(const std::wstring& key);

// The data address of a key: the rest of the key after its first "data=" read as an unsigned
// 64-bit number in base 16 (leading blanks, a sign and "0x" accepted). 0 without "data=" and
// when characters follow the number. The conversion's std::invalid_argument "invalid stoull
// argument" and std::out_of_range "stoull argument out of range" pass.
std::uint64_t commandKeyAddress(const std::wstring& key);

} // namespace core
