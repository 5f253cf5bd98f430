#include <TervixFileHelperLibEx/VELKLocale.h>

#include "Locale.h"
#include "ProcessValues.h"
#include "Settings.h"
#include "StringTable.h"
#include "Text.h"

#include <ui/UIProvider.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <link.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace helperlib;

struct LocaleState {
    LANGID uiLocale = ENGLISH_US;
    std::u16string uiLanguageName;
    std::u16string uiCountryName;
    std::filesystem::path languageFolder;
    std::filesystem::path languageCountryFolder;
    LANGID userLocale = ENGLISH_US;
    std::u16string userLanguageName;
    std::u16string userCountryName;
};

std::optional<LANGID> gOverride;
std::atomic<bool> gResolved{false};

bool isEnglish(LANGID id) {
    return id == ENGLISH_US || id == ENGLISH;
}

void lookUpNames(LANGID id, std::u16string& language, std::u16string& country) {
    if (const LocaleRow* row = findLocale(id)) {
        language = fromASCII(row->language);
        country = fromASCII(row->country);
        return;
    }
    // A LANGID the table lacks keeps the language of its primary id; its country is unknown.
    for (LANGID sub = 1; sub < 64; ++sub) {
        if (const LocaleRow* row = findLocale(static_cast<LANGID>((sub << 10) | (id & 0x3FF)))) {
            language = fromASCII(row->language);
            return;
        }
    }
}

bool isNonEmptyDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) && !std::filesystem::is_empty(path, ec) && !ec;
}

LocaleState resolve() {
    LocaleState s;
    LANGID ui = 0;
    if (gOverride) {
        ui = *gOverride;
        gOverride.reset();
    } else {
        const char* value = isHostProgram(u"qestrel") ? "Qestrel-UILANGID" : "UILANGID";
        const LANGID wanted = static_cast<LANGID>(
            settingsstore::readDword(settingsstore::Hive::CurrentUser, VELK_KEY, value).value_or(0) & 0xFFFF);
        const LANGID user = langIdFromPosixName(firstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"}));
        ui = wanted != user && isInstalledLanguage(wanted) ? wanted : user;
        setThreadUILanguage(ui);
    }
    s.uiLocale = ui;
    if (!isEnglish(ui)) {
        lookUpNames(ui, s.uiLanguageName, s.uiCountryName);
        const std::filesystem::path bin = baseFolder() / "bin";
        if (!s.uiLanguageName.empty()) {
            const std::filesystem::path language = bin / toPath(s.uiLanguageName);
            if (isNonEmptyDirectory(language))
                s.languageFolder = language;
            if (!s.uiCountryName.empty()) {
                const std::filesystem::path both = bin / toPath(s.uiLanguageName + u"-" + s.uiCountryName);
                if (isNonEmptyDirectory(both))
                    s.languageCountryFolder = both;
            }
        }
        if (s.languageFolder.empty() && s.languageCountryFolder.empty())
            s.uiLocale = ENGLISH_US;
    }
    s.userLocale = langIdFromPosixName(firstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"}));
    if (!isEnglish(s.userLocale))
        lookUpNames(s.userLocale, s.userLanguageName, s.userCountryName);
    return s;
}

const LocaleState& state() {
    static const LocaleState s = [] {
        LocaleState resolved = resolve();
        gResolved = true;
        return resolved;
    }();
    return s;
}

// "RTL" and the like: any text but "false" (any case) is on.
bool readSwitch(const char* name, bool missing) {
    const std::optional<std::string> text = settingsstore::readString(settingsstore::Hive::CurrentUser, VELK_KEY, name);
    if (!text)
        return missing;
    return !equalsIgnoreCase(win32compat::toUTF16(*text), u"false");
}

bool uiIsRightToLeft() {
    static const bool rtl = [] {
        const LANGID id = state().uiLocale;
        if (const LocaleRow* row = findLocale(id))
            return row->rightToLeft;
        for (LANGID sub = 1; sub < 64; ++sub) {
            if (const LocaleRow* row = findLocale(static_cast<LANGID>((sub << 10) | (id & 0x3FF))))
                return row->rightToLeft;
        }
        return false;
    }();
    return rtl;
}

bool rtlSwitch(const char* name, bool missing) {
    return uiIsRightToLeft() && readSwitch(name, missing);
}

// The file of the loaded object that holds `address`: the main program's through /proc/self/exe.
std::string moduleFileName(const void* address) {
    struct Search {
        std::uintptr_t address;
        bool found = false;
        bool main = false;
        std::string name;
    } search{reinterpret_cast<std::uintptr_t>(address), false, false, {}};
    bool first = true;
    struct Context {
        Search* search;
        bool* first;
    } context{&search, &first};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* c = static_cast<Context*>(data);
            const bool isMain = *c->first;
            *c->first = false;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD)
                    continue;
                const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (c->search->address >= start && c->search->address < start + ph.p_memsz) {
                    c->search->found = true;
                    c->search->main = isMain || info->dlpi_name == nullptr || info->dlpi_name[0] == 0;
                    c->search->name = c->search->main ? std::string() : info->dlpi_name;
                    return 1;
                }
            }
            return 0;
        },
        &context);
    if (!search.found)
        return {};
    return search.main ? executablePath() : search.name;
}

std::atomic<bool> gHelpUnavailable{false};

// Hands a localized help file to the desktop; null window and 0 answer failure.
bool openHelp(LPCWSTR helpPath, LPCWSTR defaultExtension) {
    if (gHelpUnavailable)
        return false;
    std::u16string localized;
    if (helpPath != nullptr && helpPath[0] != 0)
        VELKLocale::GetLocaleHelpFile(helpPath, localized, defaultExtension);
    else
        localized = view(helpPath);
    // The desktop opens the file; a topic suffix has no meaning to it.
    const std::size_t topic = localized.find(u"::");
    std::u16string file = localized.substr(0, topic);
    if (topic == std::u16string::npos)
        file = file.substr(0, file.find(u'>'));
    const ui::OpenResult result = ui::provider().openDocument(toPath(file));
    if (result == ui::OpenResult::Unavailable)
        gHelpUnavailable = true;
    return result == ui::OpenResult::Opened;
}

} // namespace

namespace VELKLocale {

LANGID GetUILangID() {
    return state().uiLocale & 0x3FF;
}
LANGID GetUICountryID() {
    return state().uiLocale >> 10;
}
LANGID GetUILocale() {
    return state().uiLocale;
}
LPCWSTR GetUILangIDString() {
    return state().uiLanguageName.c_str();
}
LPCWSTR GetUICountryIDString() {
    return state().uiCountryName.c_str();
}
LANGID GetLangID() {
    return state().userLocale & 0x3FF;
}
LANGID GetCountryID() {
    return state().userLocale >> 10;
}
LANGID GetLocale() {
    return state().userLocale;
}
LPCWSTR GetLangIDString() {
    return state().userLanguageName.c_str();
}
LPCWSTR GetCountryIDString() {
    return state().userCountryName.c_str();
}
WCHAR GetLeftToRightMark() {
    return u'\u200E';
}

bool IsRightToLeftLanguage() {
    return uiIsRightToLeft();
}

bool IsRightToLeft() {
    static const bool on = rtlSwitch("RTL", true);
    return on;
}

bool IsRightToLeftUI() {
    static const bool on = IsRightToLeft() && rtlSwitch("RTLUI", true);
    return on;
}

bool IsTableRightToLeft() {
    static const bool on = IsRightToLeft() && rtlSwitch("TABLERTL", false);
    return on;
}

bool SetupEXEOverRide(LANGID langId) {
    if (gResolved || !isInstalledLanguage(langId))
        return false;
    gOverride = langId;
    return true;
}

void SetLocale(int category) {
    const LocaleState& s = state();
    std::string name = "en_US";
    if (!s.userLanguageName.empty())
        name = win32compat::toUTF8(s.userLanguageName) + "_" + win32compat::toUTF8(s.userCountryName);
    std::setlocale(category, (name + ".UTF-8").c_str());
}

void SetThreadLocale() {
    setThreadLocaleId(state().userLocale);
}

void SetThreadUILocale() {
    setThreadUILanguage(state().uiLocale);
}

HMODULE LoadLocalizedRes(HMODULE module) {
    try {
        if (module == nullptr)
            return nullptr;
        const std::string file = moduleFileName(module);
        if (file.empty())
            return nullptr;
        std::string stem = file.substr(file.find_last_of('/') + 1);
        if (stem.size() > 3 && stem.compare(0, 3, "lib") == 0)
            stem.erase(0, 3);
        if (const std::size_t so = stem.find(".so"); so != std::string::npos)
            stem.erase(so);
        else if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
            stem.erase(dot);
        const std::u16string name = win32compat::toUTF16("Res" + stem + ".strings.json");
        return LoadLocalizedResFromFile(name.c_str());
    } catch (...) {
        return nullptr;
    }
}

HMODULE LoadLocalizedResFromFile(LPCWSTR fileName) {
    try {
        if (fileName == nullptr)
            return nullptr;
        const LocaleState& s = state();
        if ((IsRightToLeftLanguage() && !IsRightToLeftUI()) || s.uiLocale == ENGLISH_US)
            return nullptr;
        for (const std::filesystem::path* folder : {&s.languageCountryFolder, &s.languageFolder}) {
            if (folder->empty())
                continue;
            const std::filesystem::path file = *folder / toPath(view(fileName));
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec))
                continue;
            if (std::unique_ptr<LocalizedTable> table = readLocalizedTable(file))
                return table.release();
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void FreeLocalizedRes(HMODULE table) {
    delete static_cast<LocalizedTable*>(table);
}

LPCWSTR GetLocaleHelpFile(LPCWSTR helpPath, std::u16string& result, LPCWSTR defaultExtension) {
    try {
        result.clear();
        const std::u16string_view path = view(helpPath);
        std::error_code ec;
        if (path.empty() || std::filesystem::is_directory(toPath(path), ec))
            return result.c_str();
        std::size_t cut = path.rfind(u"::");
        if (cut == std::u16string_view::npos)
            cut = path.rfind(u'>');
        const std::u16string_view suffix = cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut);
        const std::u16string_view rest = path.substr(0, cut == std::u16string_view::npos ? path.size() : cut);
        const std::size_t slash = rest.find_last_of(u"/\\");
        std::u16string name(slash == std::u16string_view::npos ? rest : rest.substr(slash + 1));
        if (name.find(u'.') == std::u16string::npos)
            name += view(defaultExtension);
        std::filesystem::path folder = sharedHelpFolder();
        if (slash != std::u16string_view::npos)
            folder = slash == 0 ? std::filesystem::path("/") : toPath(rest.substr(0, slash));
        const LocaleState& s = state();
        std::vector<std::filesystem::path> tries;
        if (!s.uiLanguageName.empty()) {
            if (!s.uiCountryName.empty())
                tries.push_back(folder / toPath(s.uiLanguageName + u"-" + s.uiCountryName) / toPath(name));
            tries.push_back(folder / toPath(s.uiLanguageName) / toPath(name));
        }
        tries.push_back(folder / toPath(name));
        for (const std::filesystem::path& file : tries) {
            if (std::filesystem::is_regular_file(file, ec)) {
                result = fromPath(file);
                break;
            }
        }
        result += suffix;
    } catch (...) {
        result.clear();
    }
    return result.c_str();
}

HWND VELK_HtmlHelp(HWND window, LPCWSTR helpPath, UINT, std::uintptr_t) {
    try {
        // Without a window of its own the desktop's viewer answers the caller's window.
        static char opened = 0;
        if (!openHelp(helpPath, u".CHM"))
            return nullptr;
        return window != nullptr ? window : static_cast<HWND>(&opened);
    } catch (...) {
        return nullptr;
    }
}

HWND VELK_HtmlHelp(HWND window, UINT command, std::uintptr_t data) {
    return VELK_HtmlHelp(window, u"KelvarMain.chm", command, data);
}

int VELK_WinHelp(HWND, LPCWSTR helpPath, UINT, std::uintptr_t) {
    try {
        return openHelp(helpPath, u".HLP") ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace VELKLocale
