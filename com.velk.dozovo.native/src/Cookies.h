#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace dozovo {

// An expiry time of browser_set_cookie: the calendar fields (UTC) and the seconds since 1970.
struct CookieExpiry {
    std::tm calendar{};
    std::time_t seconds = 0;
};

// Reads "Date: %a, %d %m %Y %H:%M:%S GMT" (the weekday in English, abbreviated or full, the month as
// a number) in the classic locale; nothing when the text does not match.
std::optional<CookieExpiry> parseCookieExpiry(const std::string& text);

// The cookie natives' bodies, over the running engine; the failure answers when it is not there.
bool BrowserSetCookie(const std::string& url, const std::string& name, const std::string& value,
                      const std::string& expires, const std::string& domain, const std::string& path, bool httpOnly,
                      bool secure);
// The value of the first cookie of that name that applies to the URL, HTTP-only ones excluded;
// empty when there is none.
std::string BrowserGetCookie(const std::string& url, const std::string& name);
void BrowserClearSessions();

} // namespace dozovo
