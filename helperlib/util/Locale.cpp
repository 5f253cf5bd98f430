#include "Locale.h"

#include "ProcessValues.h"
#include "Text.h"

#include <cstdlib>

namespace helperlib {

namespace {

constexpr LocaleRow LOCALES[] = {
#define HELPERLIB_LOCALE(id, language, country, rtl, decimal, thousands, time, date)                                   \
    {id, language, country, rtl, decimal, thousands, time, date},
#include "LocaleTable.def"
#undef HELPERLIB_LOCALE
};

constexpr LANGID primary(LANGID id) {
    return id & 0x3FF;
}

thread_local LANGID tThreadUILanguage = 0;
thread_local LANGID tThreadLocale = 0;

std::filesystem::path firstDataDir() {
    std::string_view dirs;
    if (const char* value = std::getenv("XDG_DATA_DIRS"))
        dirs = value;
    const std::string_view first = dirs.substr(0, dirs.find(':'));
    if (first.empty() || first.front() != '/')
        return "/usr/local/share";
    return std::filesystem::path(first);
}

} // namespace

const LocaleRow* findLocale(LANGID id) {
    for (const LocaleRow& row : LOCALES) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

bool isInstalledLanguage(LANGID id) {
    if (id == 0)
        return false;
    for (const LocaleRow& row : LOCALES) {
        if (row.id == id || primary(row.id) == primary(id))
            return true;
    }
    return false;
}

LANGID langIdFromPosixName(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    const std::string_view country =
        name.find('_') == std::string_view::npos ? std::string_view() : name.substr(name.find('_') + 1);
    const LocaleRow* languageRow = nullptr;
    for (const LocaleRow& row : LOCALES) {
        if (language != row.language)
            continue;
        if (country == row.country)
            return row.id;
        if (languageRow == nullptr)
            languageRow = &row;
    }
    return languageRow != nullptr ? languageRow->id : ENGLISH_US;
}

std::string_view firstSetVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != 0)
            return value;
    }
    return {};
}

Separators separatorsFor(LANGID id) {
    const LocaleRow* row = findLocale(id);
    if (row == nullptr)
        return {};
    return {row->decimal, row->thousands, row->time, row->date};
}

std::filesystem::path baseFolder() {
    if (isHostProgram(u"qestrel")) {
        const std::filesystem::path exe = executablePath();
        if (!exe.empty())
            return exe.parent_path().parent_path();
    }
    return firstDataDir() / "Tervix";
}

std::filesystem::path sharedHelpFolder() {
    return firstDataDir() / "Tervix" / "help";
}

std::filesystem::path sharedProgramFolder() {
    return firstDataDir() / "Tervix" / "bin";
}

LANGID threadUILanguage() {
    return tThreadUILanguage;
}
LANGID threadLocale() {
    return tThreadLocale;
}
void setThreadUILanguage(LANGID id) {
    tThreadUILanguage = id;
}

void setThreadLocaleId(LANGID id) {
    tThreadLocale = id;
}

} // namespace helperlib
