#include "PortalRecords.h"

#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "helperlib/util/Settings.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/CompanionProgram.h"
#include "helperlib/web/SignOnSeam.h"

#include <companion/Companion.h>
#include <ui/UIProvider.h>

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace helperlib {

namespace {

constexpr UINT TEXT_WARNING_CAPTION = 110;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT TEXT_PORTAL_NOT_VALID = 111;
constexpr UINT TEXT_NOT_A_URL = 114;
constexpr std::int32_t CODE_PORTAL_CHECK = 888;
constexpr std::u16string_view SELF_DESCRIPTION = u"sharing/rest/portals/self?f=json";

bool isCSpace(char16_t c) {
    static const locale_t cLocale = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale != static_cast<locale_t>(nullptr) ? ::iswspace_l(static_cast<wint_t>(c), cLocale) != 0 : isSpace(c);
}

void trim(std::u16string& text) {
    std::size_t end = text.size();
    while (end > 0 && isCSpace(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isCSpace(text[begin]))
        ++begin;
    text = text.substr(begin, end - begin);
}

bool portalCheckPassed() {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, PORTAL_CHECK_VALUE).value_or(0) ==
           1;
}

} // namespace

std::chrono::milliseconds portalCheckWait() {
    return std::chrono::milliseconds(
        settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, PORTAL_CHECK_WAIT_VALUE)
            .value_or(DEFAULT_PORTAL_CHECK_WAIT_MS));
}

// The companion reads the URL at its portal-check window and ends; its verdict is read back
// after it has ended.
bool askCompanion(const std::filesystem::path& program, const char* argument, std::int32_t code,
                  const std::u16string& url) {
    const std::chrono::milliseconds wait = portalCheckWait();
    const int pid = companion::startProcess(program, program.parent_path(), {argument});
    if (pid < 0)
        return false;
    const std::string text = win32compat::toUTF8(url);
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    if (!companion::waitForWindow(companion::PORTAL_CHECK_WINDOW, wait) ||
        !companion::notify(companion::PORTAL_CHECK_WINDOW, code, data, wait)) {
        companion::waitForExit(pid, std::chrono::milliseconds(0));
        return false;
    }
    return companion::waitForExit(pid, wait);
}

void showPortalWarning(UINT text) {
    ui::provider().messageBox(resourceText(text), resourceText(TEXT_WARNING_CAPTION), MB_ICONWARNING);
}

void SecureHostedPortalURL(std::u16string& url) {
    trim(url);
    const std::u16string domain = win32compat::toUTF16(
        settingsstore::readString(settingsstore::Hive::CurrentUser, ONLINE_KEY, HOSTED_PORTAL_DOMAIN_VALUE)
            .value_or(""));
    if (domain.empty() || url.size() < 2 || url.find(domain, 1) == std::u16string::npos ||
        !startsWithIgnoreCase(url, u"http:"))
        return;
    url.replace(0, 5, u"https:");
}

bool ValidatePortalURLIsGood(LPCWSTR url) {
    try {
        if (settingsstore::createKey(CONNECTION_KEY))
            settingsstore::deleteValue(CONNECTION_KEY, PORTAL_CHECK_VALUE);
        std::u16string probe(view(url));
        if (probe.empty() || probe.back() != u'/')
            probe += u'/';
        probe += SELF_DESCRIPTION;
        const std::filesystem::path program = companionProgram();
        if (!program.empty())
            return askCompanion(program, "/ValidatePortal", CODE_PORTAL_CHECK, probe) && portalCheckPassed();
        // Without a companion this process asks the portal itself, recording the verdict the same way.
        TervixFileHelperLibEx::CheckPortalAuthenticationScheme(probe.c_str(), nullptr);
        return portalCheckPassed();
    } catch (...) {
        return false;
    }
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

bool ValidatePortalURL(BSTR* url) {
    try {
        std::u16string text(url != nullptr ? view(*url) : std::u16string_view());
        trim(text);
        if (text.empty() || !IsURL(text.c_str())) {
            showPortalWarning(TEXT_NOT_A_URL);
            return false;
        }
        // A portal typed without a scheme is used over https: its passwords and tokens never
        // travel in the clear.
        if (IsMissingProtocolInURL(text.c_str()))
            text.insert(0, u"https://");
        if (text.back() != u'/')
            text += u'/';
        SecureHostedPortalURL(text);
        signOn().LoadURIList();
        if (!ValidatePortalURLIsGood(text.c_str())) {
            showPortalWarning(TEXT_PORTAL_NOT_VALID);
            return false;
        }
        BSTR fresh = newBSTR(text);
        if (fresh == nullptr)
            return false;
        SysFreeString(*url);
        *url = fresh;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
