#include "ManageSitesDlg.h"

#include "helperlib/portal/AddWebsiteDlg.h"
#include "helperlib/portal/PortalRecords.h"

#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Text.h"

#include <algorithm>

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT TEXT_FIELDS_EMPTY = 106;
constexpr UINT TEXT_ALREADY_LISTED = 107;
constexpr UINT TEXT_CANNOT_CONNECT = 119;
constexpr char16_t EXAMPLE_LINE[] = u"示例: https://portal.example.com/portal/";

const ui::DialogTemplate& manageSitesResource() {
    static const ui::DialogTemplate resource{
        CManageSitesDlg::IDD,
        u"管理 Portal for Tervix 连接",
        {
            {CManageSitesDlg::IDC_SITES, ui::ControlKind::ListBox, u""},
            {IDOK, ui::ControlKind::DefaultButton, u"连接(&C)"},
            {CManageSitesDlg::IDC_ADD, ui::ControlKind::Button, u"添加(&A)"},
            {CManageSitesDlg::IDC_PROPERTIES, ui::ControlKind::Button, u"属性(&P)..."},
            {CManageSitesDlg::IDC_REMOVE, ui::ControlKind::Button, u"删除(&R)"},
            {IDCANCEL, ui::ControlKind::Button, u"清除(&D)"},
        }};
    return resource;
}

const ui::DialogTemplate& sitePropertiesResource() {
    static const ui::DialogTemplate resource{
        CSitePropertiesDlg::IDD,
        u"Portal for Tervix 属性",
        {
            {CSitePropertiesDlg::IDC_URL, ui::ControlKind::Edit, u""},
            {IDOK, ui::ControlKind::DefaultButton, u"确定"},
            {IDCANCEL, ui::ControlKind::Button, u"取消"},
            {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"输入 Portal for Tervix 的 URL。"},
            {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, EXAMPLE_LINE},
        }};
    return resource;
}

// The default online portal in its https form.
const std::u16string& defaultPortal() {
    return helperlib::defaultSiteAddress();
}

bool isDefault(std::u16string_view url) {
    return !defaultPortal().empty() && helperlib::equalsIgnoreCase(url, defaultPortal());
}

// The default online portal in its https form or with the scheme http.
bool isDefaultInEitherScheme(std::u16string_view url) {
    const std::u16string& secure = defaultPortal();
    if (secure.empty())
        return false;
    if (helperlib::equalsIgnoreCase(url, secure))
        return true;
    return helperlib::startsWithIgnoreCase(secure, u"https:") &&
           helperlib::equalsIgnoreCase(url, u"http:" + secure.substr(6));
}

// The validated form of the address; false when the check refused it (it showed its message).
bool validate(std::u16string& url) {
    BSTR text = helperlib::newBSTR(url);
    if (text == nullptr)
        return false;
    const bool good = ValidatePortalURL(&text);
    if (good)
        url = helperlib::view(text);
    SysFreeString(text);
    return good;
}

} // namespace

int CManageSitesDlg::DoModal() {
    return ui::provider().runModal(manageSitesResource(), *this);
}

void CManageSitesDlg::ReadList() {
    m_listURLs.clear();
    for (std::u16string url : helperlib::readPortalList()) {
        helperlib::NormalizePortalURL(url);
        m_listURLs.push_back(std::move(url));
    }
}

void CManageSitesDlg::WriteList() const {
    helperlib::writePortalList(m_listURLs);
}

void CManageSitesDlg::FillList(ui::DialogWindow& window) const {
    std::vector<std::u16string> lines;
    lines.reserve(m_listURLs.size() + 1);
    lines.push_back(defaultPortal());
    lines.insert(lines.end(), m_listURLs.begin(), m_listURLs.end());
    window.setLines(IDC_SITES, std::move(lines));
    UpdateButtons(window);
}

void CManageSitesDlg::UpdateButtons(ui::DialogWindow& window) {
    const int selected = window.selection(IDC_SITES);
    const bool any = selected >= 0;
    const bool editable = any && !isDefault(selectedLine(window));
    window.setEnabled(IDOK, any);
    window.setEnabled(IDC_PROPERTIES, editable);
    window.setEnabled(IDC_REMOVE, editable);
}

std::u16string CManageSitesDlg::selectedLine(const ui::DialogWindow& window) {
    const int selected = window.selection(IDC_SITES);
    if (selected < 0)
        return {};
    const std::vector<std::u16string> lines = window.lines(IDC_SITES);
    return static_cast<std::size_t>(selected) < lines.size() ? lines[static_cast<std::size_t>(selected)]
                                                             : std::u16string();
}

// Centring over the owner and the focus are the provider's.
void CManageSitesDlg::onInit(ui::DialogWindow& window) {
    ReadList();
    FillList(window);
    BSTR current = nullptr;
    CURLTokenManager().LoadPortalServerRegistryEntries(&current);
    const std::u16string_view prefix = helperlib::view(current);
    const std::vector<std::u16string> lines = window.lines(IDC_SITES);
    // The list box's own search: the first line from the top that begins with the text.
    const auto match = std::find_if(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return helperlib::startsWithIgnoreCase(line, prefix);
    });
    window.setSelection(IDC_SITES, match == lines.end() ? -1 : static_cast<int>(match - lines.begin()));
    SysFreeString(current);
    UpdateButtons(window);
}

void CManageSitesDlg::onCommand(ui::DialogWindow& window, int id) {
    switch (id) {
    case IDOK:
        OnConnect(window);
        break;
    case IDCANCEL:
        OnClose(window);
        break;
    case IDC_ADD:
        OnAdd(window);
        break;
    case IDC_PROPERTIES:
        OnProperties(window);
        break;
    case IDC_REMOVE:
        OnRemove(window);
        break;
    case IDC_SITES:
        UpdateButtons(window);
        break;
    default:
        break;
    }
}

void CManageSitesDlg::onDoubleClick(ui::DialogWindow& window, int id) {
    if (id == IDC_SITES)
        OnConnect(window);
}

void CManageSitesDlg::OnConnect(ui::DialogWindow& window) {
    WriteList();
    if (window.selection(IDC_SITES) >= 0) {
        const std::u16string line = selectedLine(window);
        if (isDefault(line))
            m_strSelectedURL = defaultPortal();
        else if (std::any_of(m_listURLs.begin(), m_listURLs.end(),
                             [&](const std::u16string& url) { return url == line; }))
            m_strSelectedURL = line;
        // An empty line (no default portal set) names no portal.
        if (!m_strSelectedURL.empty() && CURLTokenManager().SetPortalServerRegistryEntries(m_strSelectedURL.c_str())) {
            window.end(IDOK);
            return;
        }
    }
    helperlib::showPortalWarning(TEXT_CANNOT_CONNECT);
}

void CManageSitesDlg::OnClose(ui::DialogWindow& window) {
    WriteList();
    window.end(IDCANCEL);
}

void CManageSitesDlg::OnAdd(ui::DialogWindow& window) {
    CAddWebsiteDlg add;
    std::vector<std::u16string> copy = m_listURLs;
    add.TakeSites(copy);
    if (add.DoModal() == IDOK) {
        ReadList();
        FillList(window);
    }
}

void CManageSitesDlg::OnProperties(ui::DialogWindow& window) {
    const std::u16string line = selectedLine(window);
    if (line.empty())
        return;
    CSitePropertiesDlg properties;
    std::size_t position = m_listURLs.size();
    for (std::size_t n = 0; n < m_listURLs.size(); ++n) {
        if (helperlib::equalsIgnoreCase(m_listURLs[n], line)) {
            properties.SetURL(m_listURLs[n]);
            position = n;
        }
    }
    if (properties.DoModal() != IDOK)
        return;
    if (position < m_listURLs.size())
        m_listURLs[position] = properties.GetURL();
    FillList(window);
}

void CManageSitesDlg::OnRemove(ui::DialogWindow& window) {
    const std::u16string line = selectedLine(window);
    if (line.empty())
        return;
    const auto found = std::find_if(m_listURLs.begin(), m_listURLs.end(),
                                    [&](const std::u16string& url) { return helperlib::equalsIgnoreCase(url, line); });
    if (found != m_listURLs.end())
        m_listURLs.erase(found);
    FillList(window);
}

int CSitePropertiesDlg::DoModal() {
    return ui::provider().runModal(sitePropertiesResource(), *this);
}

void CSitePropertiesDlg::onInit(ui::DialogWindow& window) {
    window.setText(IDC_URL, m_bsURL);
}

void CSitePropertiesDlg::onCommand(ui::DialogWindow& window, int id) {
    if (id == IDOK)
        OnOK(window);
    else if (id == IDCANCEL)
        window.end(IDCANCEL);
}

void CSitePropertiesDlg::OnOK(ui::DialogWindow& window) {
    const std::u16string full = window.text(IDC_URL);
    const std::u16string typed(std::u16string_view(full).substr(0, MAX_URL));
    if (isDefaultInEitherScheme(typed)) {
        helperlib::showPortalWarning(TEXT_ALREADY_LISTED);
        return;
    }
    std::u16string url = helperlib::removeHomeSegments(typed);
    if (!validate(url))
        return;
    window.setText(IDC_URL, url);
    if (url.empty()) {
        helperlib::showPortalWarning(TEXT_FIELDS_EMPTY);
        return;
    }
    m_bsURL = url;
    window.end(IDOK);
}

} // namespace TervixFileHelperLibEx
