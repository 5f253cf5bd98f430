// What the library does when it is loaded and unloaded.
#include <TervixFileHelperLibEx/VELKLocale.h>

#include "StringTable.h"

namespace {

// Resolves the languages (which also sets the loading thread's UI language) and makes the
// library's localized string table, when there is one, the resource instance.
__attribute__((constructor)) void attachLibrary() {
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
