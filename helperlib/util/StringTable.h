#pragma once

#include <win32compat/Win32Compat.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// Texts by number: the built-in table, localized tables read from data files, and the resource
// instance the library's texts come from.
namespace helperlib {

struct LocalizedTable {
    std::unordered_map<UINT, std::u16string> texts;
};

// A JSON object from number to text; null when the text or file is not such an object. Members
// whose name is not a number or whose value is not a text are skipped.
std::unique_ptr<LocalizedTable> parseLocalizedTable(std::string_view text);
std::unique_ptr<LocalizedTable> readLocalizedTable(const std::filesystem::path& file);

// The built-in text of a number; empty when there is none.
std::u16string builtinText(UINT id);

// The text of a number from the resource instance (the localized table made current at load,
// else the built-in table).
std::u16string resourceText(UINT id);
void setResourceInstance(LocalizedTable* table);
LocalizedTable* resourceInstance();

// The text with each "%ld" (or "%d") replaced by the next number and "%%" by "%".
std::u16string formatText(std::u16string_view text, std::initializer_list<long> numbers);

} // namespace helperlib
