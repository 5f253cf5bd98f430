#pragma once

#include <win32compat/Win32Compat.h>

#include <filesystem>
#include <initializer_list>
#include <string_view>

// The locale table and the folders of localized files.
namespace helperlib {

inline constexpr LANGID ENGLISH_US = 0x0409;
inline constexpr LANGID ENGLISH = 0x0009;

struct LocaleRow {
    LANGID id;
    const char* language;
    const char* country;
    bool rightToLeft;
    char16_t decimal;
    char16_t thousands;
    char16_t time;
    char16_t date;
};

const LocaleRow* findLocale(LANGID id);
// A LANGID or its primary language is in the table.
bool isInstalledLanguage(LANGID id);
// "fr_FR.UTF-8" and the like; "C", "POSIX", empty and unknown names give 1033.
LANGID langIdFromPosixName(std::string_view name);
// The first set variable of the list, or the empty text.
std::string_view firstSetVariable(std::initializer_list<const char*> names);

struct Separators {
    char16_t decimal = u'.';
    char16_t thousands = u',';
    char16_t time = u':';
    char16_t date = u'/';
};
// The plain characters for a LANGID the table lacks.
Separators separatorsFor(LANGID id);

// The product family's shared folder ("Tervix" in the first data folder; the parent of the host
// program's folder for "qestrel"), the shared help folder (the first form with "help") and the
// shared program folder (the first form with "bin").
std::filesystem::path baseFolder();
std::filesystem::path sharedHelpFolder();
std::filesystem::path sharedProgramFolder();

// The calling thread's UI language and locale, as the setters left them (0 when unset).
LANGID threadUILanguage();
LANGID threadLocale();
void setThreadUILanguage(LANGID id);
void setThreadLocaleId(LANGID id);

} // namespace helperlib
