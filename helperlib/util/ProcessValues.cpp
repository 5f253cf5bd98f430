#include "ProcessValues.h"

#include "Settings.h"
#include "Text.h"

#include <unistd.h>

namespace helperlib {

const std::array<std::u16string, 3>& imageryMapStyles() {
    static const std::array<std::u16string, 3> styles{u"Aerial", u"AerialWithLabels", u"Road"};
    return styles;
}

const std::array<std::u16string, 2>& urlSchemePrefixes() {
    static const std::array<std::u16string, 2> prefixes{u"http:", u"https:"};
    return prefixes;
}

const std::u16string& fileNameAlphabet() {
    static const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    return alphabet;
}

const std::u16string& defaultSiteName() {
    static const std::u16string name = u"Tervix Online";
    return name;
}

const std::u16string& defaultSiteAddress() {
    static const std::u16string address = win32compat::toUTF16(
        settingsstore::readString(settingsstore::Hive::CurrentUser, ONLINE_KEY, DEFAULT_SITE_ADDRESS_VALUE)
            .value_or(""));
    return address;
}

const std::string& executablePath() {
    static const std::string path = [] {
        std::string buffer(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
            return std::string();
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }();
    return path;
}

std::string executableName() {
    const std::string& path = executablePath();
    return path.substr(path.find_last_of('/') + 1);
}

bool isHostProgram(std::u16string_view name) {
    const std::u16string exe = win32compat::toUTF16(executableName());
    return equalsIgnoreCase(exe, name) || (exe.size() == name.size() + 4 && startsWithIgnoreCase(exe, name) &&
                                           equalsIgnoreCase(std::u16string_view(exe).substr(name.size()), u".exe"));
}

} // namespace helperlib
