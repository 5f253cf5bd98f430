#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A typed store of keys and values in place of the registry. Key paths use "\" between their
// parts; key and value names compare ignoring the case of A to Z. A value keeps its type: a read
// of another type fails as a missing value does. Names and texts are UTF-8.
namespace settingsstore {

enum class Hive {
    CurrentUser, // one JSON file under $XDG_CONFIG_HOME, read and written
    LocalMachine // read-only, at a fixed path under /etc
};

enum class ValueType { Dword, String, ExpandString, Binary };

// The file that holds a hive.
std::filesystem::path storePath(Hive hive);

// True when the key, or a key below it, holds anything or was created.
bool keyExists(Hive hive, std::string_view key);

std::optional<std::uint32_t> readDword(Hive hive, std::string_view key, std::string_view name);
std::optional<std::string> readString(Hive hive, std::string_view key, std::string_view name);
std::optional<std::string> readExpandString(Hive hive, std::string_view key, std::string_view name);
std::optional<std::vector<std::uint8_t>> readBinary(Hive hive, std::string_view key, std::string_view name);

// Writes go to the user's hive only. False when the store cannot be read (it is then left as it
// is) or written.
bool createKey(std::string_view key);
bool writeDword(std::string_view key, std::string_view name, std::uint32_t value);
bool writeString(std::string_view key, std::string_view name, std::string_view value);
bool writeExpandString(std::string_view key, std::string_view name, std::string_view value);
bool writeBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& value);
bool deleteValue(std::string_view key, std::string_view name);

} // namespace settingsstore
