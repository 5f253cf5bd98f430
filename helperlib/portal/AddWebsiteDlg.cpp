#include "AddWebsiteDlg.h"

#include "PortalRecords.h"

#include <TervixFileHelperLibEx/Portal.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"

#include <settingsstore/SettingsStore.h>

#include <algorithm>

namespace helperlib {

std::u16string removeHomeSegments(std::u16string_view url) {
    // The path begins at the first "/" after the host (after "scheme://" when there is one).
    const std::size_t separator = url.find(u"://");
    const bool scheme = separator != std::u16string_view::npos && separator < url.find_first_of(u"/?#");
    const std::size_t authority = scheme ? separator + 3 : 0;
    const std::size_t pathStart = url.find(u'/', authority);
    if (pathStart == std::u16string_view::npos)
        return std::u16string(url);
    std::u16string out(url.substr(0, pathStart));
    std::u16string_view path = url.substr(pathStart);
    const std::size_t end = std::min(path.find(u'?'), path.find(u'#'));
    const std::u16string_view rest = end == std::u16string_view::npos ? std::u16string_view() : path.substr(end);
    path = path.substr(0, end == std::u16string_view::npos ? path.size() : end);
    // Each "/segment" in turn; the segments "home" are left out.
    while (!path.empty()) {
        const std::size_t next = path.find(u'/', 1);
        const std::u16string_view segment = path.substr(0, next);
        if (segment != u"/home")
            out.append(segment);
        path = next == std::u16string_view::npos ? std::u16string_view() : path.substr(next);
    }
    out.append(rest);
    return out;
}

std::vector<std::u16string> readPortalList(std::size_t limit) {
    std::vector<std::u16string> sites;
    for (std::size_t n = 0;; ++n) {
        const std::optional<std::string> value =
            settingsstore::readString(settingsstore::Hive::CurrentUser, PORTALS_KEY, "URL" + std::to_string(n));
        if (!value)
            break;
        std::u16string site = win32compat::toUTF16(*value);
        if (site.size() > limit)
            break;
        sites.push_back(std::move(site));
    }
    return sites;
}

void writePortalList(const std::vector<std::u16string>& sites, std::size_t limit) {
    if (!settingsstore::createKey(PORTALS_KEY))
        return;
    const std::size_t stored = readPortalList(limit).size();
    for (std::size_t n = 0; n < stored; ++n)
        settingsstore::deleteValue(PORTALS_KEY, "URL" + std::to_string(n));
    for (std::size_t n = 0; n < sites.size(); ++n) {
        if (!settingsstore::writeString(PORTALS_KEY, "URL" + std::to_string(n), win32compat::toUTF8(sites[n])))
            break;
    }
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT TEXT_FIELDS_EMPTY = 106;
constexpr UINT TEXT_ALREADY_LISTED = 107;

const ui::DialogTemplate& addWebsiteResource() {
    static const ui::DialogTemplate resource{
        CAddWebsiteDlg::IDD,
        u"添加 Portal for Tervix",
        {
            {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"输入 Portal for Tervix 的 URL。"},
            {CAddWebsiteDlg::IDC_URL, ui::ControlKind::Edit, u""},
            {IDOK, ui::ControlKind::DefaultButton, u"确定"},
            {IDCANCEL, ui::ControlKind::Button, u"取消"},
            {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"示例: https://portal.example.com/portal/"},
        }};
    return resource;
}

} // namespace

void CAddWebsiteDlg::TakeSites(std::vector<std::u16string>& sites) {
    for (std::u16string& site : sites)
        m_listURLs.push_back(std::move(site));
    sites.clear();
}

int CAddWebsiteDlg::DoModal() {
    return ui::provider().runModal(addWebsiteResource(), *this);
}

// Centring over the owner and the focus are the provider's.
void CAddWebsiteDlg::onInit(ui::DialogWindow&) {}

void CAddWebsiteDlg::onCommand(ui::DialogWindow& window, int id) {
    if (id == IDOK)
        OnOK(window);
    else if (id == IDCANCEL)
        OnCancel(window);
}

void CAddWebsiteDlg::OnOK(ui::DialogWindow& window) {
    const std::u16string typed = window.text(IDC_URL);
    std::u16string text = helperlib::removeHomeSegments(std::u16string_view(typed).substr(0, MAX_URL));
    const std::u16string& defaultPortal = helperlib::defaultSiteAddress();
    const auto same = [&](const std::u16string& site) { return helperlib::equalsIgnoreCase(site, text); };
    if ((!defaultPortal.empty() && same(defaultPortal)) || std::any_of(m_listURLs.begin(), m_listURLs.end(), same)) {
        helperlib::showPortalWarning(TEXT_ALREADY_LISTED);
        return;
    }
    BSTR url = helperlib::newBSTR(text);
    if (url == nullptr || !ValidatePortalURL(&url)) {
        SysFreeString(url);
        return;
    }
    text = helperlib::view(url);
    SysFreeString(url);
    window.setText(IDC_URL, text);
    if (text.empty()) {
        helperlib::showPortalWarning(TEXT_FIELDS_EMPTY);
        return;
    }
    m_listURLs.push_back(text);
    helperlib::writePortalList(m_listURLs, helperlib::PORTAL_URL_LIMIT);
    window.end(IDOK);
}

void CAddWebsiteDlg::OnCancel(ui::DialogWindow& window) {
    window.end(IDCANCEL);
}

} // namespace TervixFileHelperLibEx
