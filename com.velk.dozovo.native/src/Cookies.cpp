#include "Cookies.h"

#include "Startup.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace dozovo {

namespace {

constexpr const char* EXPIRY_FORMAT = "Date: %a, %d %m %Y %H:%M:%S GMT";
constexpr const char* INVALID_EXPIRES = "BrowserSetCookie: invalid expires argument '";

} // namespace

std::optional<CookieExpiry> parseCookieExpiry(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    CookieExpiry e;
    in >> std::get_time(&e.calendar, EXPIRY_FORMAT);
    if (in.fail()) {
        return std::nullopt;
    }
    std::tm normalised = e.calendar;
    e.seconds = timegm(&normalised);
    if (e.seconds == static_cast<std::time_t>(-1) || normalised.tm_mday != e.calendar.tm_mday ||
        normalised.tm_mon != e.calendar.tm_mon) {
        return std::nullopt; // a day the month does not have
    }
    e.calendar.tm_wday = normalised.tm_wday;
    e.calendar.tm_yday = normalised.tm_yday;
    return e;
}

bool BrowserSetCookie(const std::string& url, const std::string& name, const std::string& value,
                      const std::string& expires, const std::string& domain, const std::string& path, bool httpOnly,
                      bool secure) {
    bool answer = false;
    if (value.empty()) {
        withEngine([&](browserengine::Engine& engine) { answer = engine.deleteCookies(url, name); });
        return answer;
    }
    browserengine::Cookie cookie;
    cookie.name = name;
    cookie.value = value;
    cookie.domain = domain;
    cookie.path = path;
    cookie.secure = secure;
    cookie.httpOnly = httpOnly;
    if (!expires.empty()) {
        const std::optional<CookieExpiry> expiry = parseCookieExpiry(expires);
        if (!expiry) {
            logError(INVALID_EXPIRES + expires + "'");
            return false;
        }
        cookie.expires = static_cast<double>(expiry->seconds);
    }
    withEngine([&](browserengine::Engine& engine) { answer = engine.setCookie(url, cookie); });
    return answer;
}

std::string BrowserGetCookie(const std::string& url, const std::string& name) {
    std::string value;
    withEngine([&](browserengine::Engine& engine) {
        for (const browserengine::Cookie& c : engine.cookies(url)) {
            if (!c.httpOnly && c.name == name) {
                value = c.value;
                return;
            }
        }
    });
    return value;
}

void BrowserClearSessions() {
    withEngine([](browserengine::Engine& engine) { engine.deleteCookies("", ""); });
}

} // namespace dozovo
