// What the library does when it is loaded and unloaded.
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VELKLocale.h>

#include "StringTable.h"

#include <settingsstore/StoreProblems.h>

namespace {

// Resolves the languages (which also sets the loading thread's UI language) and makes the
// library's localized string table, when there is one, the resource instance.
// A settings file that cannot be read goes into the debug log.
void logStoreProblem(std::string_view message) {
    try {
        TervixFileHelperLibEx::WriteToLog(win32compat::toUTF16(message).c_str(), true, true);
    } catch (...) {
    }
}

__attribute__((constructor)) void attachLibrary() {
    settingsstore::setProblemReporter(&logStoreProblem);
    try {
        HMODULE self = reinterpret_cast<HMODULE>(&attachLibrary);
        if (HMODULE table = VELKLocale::LoadLocalizedRes(self))
            helperlib::setResourceInstance(static_cast<helperlib::LocalizedTable*>(table));
    } catch (...) {
        // The built-in texts stay.
    }
}

__attribute__((destructor)) void detachLibrary() {
    helperlib::LocalizedTable* table = helperlib::resourceInstance();
    helperlib::setResourceInstance(nullptr);
    VELKLocale::FreeLocalizedRes(table);
}

} // namespace
