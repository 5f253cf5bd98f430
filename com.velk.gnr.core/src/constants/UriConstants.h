#pragma once

#include <array>
#include <string_view>

// Narrow pieces of URI text, resolve-map key normalisation, the characters allowed in the names
// of unpacked files, and the device names a portable file name must avoid.
namespace constants {

// Pieces the URI implementation uses while parsing and printing.
inline constexpr std::string_view URI_SCHEME_FILE = "file";
inline constexpr std::string_view URI_SCHEME_DATA = "data";
inline constexpr std::string_view URI_DELIM_SCHEME = ":";
inline constexpr std::string_view URI_DELIM_ENTRY = "!";
inline constexpr std::string_view URI_DELIM_QUERY = "?";
inline constexpr std::string_view URI_DELIM_FRAGMENT = "#";
inline constexpr std::string_view URI_SLASH = "/";
inline constexpr std::string_view URI_BACKSLASH = "\\";
inline constexpr std::string_view URI_DOT_SLASH = "./";
inline constexpr std::string_view URI_SLASH_DOT_SLASH = "/./";

// Resolve-map key normalisation.
inline constexpr std::wstring_view KEY_LEADING_DOT_SLASH = L"./"; // dropped from a key's start
inline constexpr std::wstring_view KEY_SLASH_DOT_SLASH = L"/./";  // collapsed to "/"
inline constexpr std::wstring_view KEY_PARENT_STEP = L"/../";

// Characters kept in the names of unpacked files; every other one becomes UNPACK_REPLACEMENT.
inline constexpr std::wstring_view UNPACK_LETTERS = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::wstring_view UNPACK_DIGITS = L"0123456789";
// For queries and fragments: "-", "_", ".", the letters, the digits.
inline constexpr std::wstring_view UNPACK_ITEM_CHARACTERS =
    L"-_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// For entry paths: the item characters and "/".
inline constexpr std::wstring_view UNPACK_PATH_CHARACTERS =
    L"-_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
inline constexpr wchar_t UNPACK_REPLACEMENT = L'_';

// Device names that a generated file name must not equal, kept on every platform so that
// generated names stay portable. "aux" is deliberately not among them.
inline constexpr std::array<std::wstring_view, 21> RESERVED_DEVICE_NAMES = {
    L"com1", L"com2", L"com3", L"com4", L"com5", L"com6", L"com7", L"com8", L"com9", L"lpt1", L"lpt2",
    L"lpt3", L"lpt4", L"lpt5", L"lpt6", L"lpt7", L"lpt8", L"lpt9", L"con",  L"nul",  L"prn",
};

// Exact, case-sensitive membership.
bool isReservedDeviceName(std::wstring_view name);

} // namespace constants
