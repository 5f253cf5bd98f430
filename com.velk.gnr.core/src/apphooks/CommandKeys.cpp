/*
 * Recognises a command by the start of a key and reads the address that the key carries after
 * "data=".
 */
#include "apphooks/CommandKeys.h"

#include "util/base/StringConversion.h"

#include <array>
#include <string_view>
#include <utility>

namespace core {

namespace {

constexpr std::array<std::pair<std::wstring_view, CommandKey>, 4> COMMAND_KEYS = {{
    {L"/QN/addShapeTreeToRenderer", CommandKey::AddShapeTreeToRenderer},
    {L"/QN/addShapesToRenderer", CommandKey::AddShapesToRenderer},
    {L"/QN/extractShapeTree", CommandKey::ExtractShapeTree},
    {L"/QN/extractAttributesUsage", CommandKey::ExtractAttributesUsage},
}};

constexpr std::wstring_view DATA_FIELD = L"data=";

} // namespace

std::optional<CommandKey> findCommandKey(const std::wstring& key) {
    for (const auto& [name, command] : COMMAND_KEYS) {
        // No name in the table is the beginning of another, so at most one can match and their
        // order does not affect the result.
        if (std::wstring_view(key).starts_with(name))
            return command;
    }
    return std::nullopt;
}

std::uint64_t commandKeyAddress(const std::wstring& key) {
    const std::size_t at = key.find(DATA_FIELD);
    if (at == std::wstring::npos)
        return 0;
    // Skips the five characters of the field name: "/QN/extractShapeTree?data=1f" leaves "1f",
    // which is 31.
    return util::stoull(key.substr(at + DATA_FIELD.size()), 16);
}

} // namespace core
