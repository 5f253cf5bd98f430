#pragma once

#include <locale.h>

// Sets a UTF-8 character-type locale for the calling thread only and restores the thread's
// previous locale when it goes out of scope, on every exit. libarchive converts item names
// through the thread's locale: in the C locale it cannot convert non-ASCII names. The global
// locale is never touched. Without a UTF-8 locale on the system the guard changes nothing.
class UTF8LocaleGuard {
public:
    UTF8LocaleGuard();
    ~UTF8LocaleGuard();

    UTF8LocaleGuard(const UTF8LocaleGuard&) = delete;
    UTF8LocaleGuard& operator=(const UTF8LocaleGuard&) = delete;

private:
    locale_t mPrevious = nullptr;
};
