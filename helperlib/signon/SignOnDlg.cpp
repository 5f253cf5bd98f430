#include "SignOnDlg.h"
#include "Opener.h"

#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SignOn.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "helperlib/util/Settings.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/WinInetDlg.h"

#include <companion/Companion.h>
#include <settingsstore/SettingsStore.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace helperlib {

namespace {

constexpr const char* CONNECTION_TEST_VALUE = "Connection Test Program";

std::string signInText(const char* name) {
    return settingsstore::readString(settingsstore::Hive::CurrentUser, TervixFileHelperLibEx::SIGN_IN_KEY, name)
        .value_or("");
}

} // namespace

bool openWebPage(std::u16string_view url) {
    if (!startsWithIgnoreCase(url, u"https://") && !startsWithIgnoreCase(url, u"http://"))
        return false;
    return launchOpener(win32compat::toUTF8(url));
}

bool startConnectionTest() {
    const std::filesystem::path program(signInText(CONNECTION_TEST_VALUE));
    struct stat st {};
    if (!program.is_absolute() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return companion::startDetached(program, program.parent_path());
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT TEXT_PROMPT = 108;
constexpr UINT TEXT_CAPTION = 109;
constexpr UINT TEXT_CANNOT_CONNECT = 206;
constexpr UINT TEXT_SIGN_ON_FAILED = 216;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr const char* TOKEN_TIME_VALUE = "Token Time";
constexpr const char* MANAGE_PORTAL_LINK_VALUE = "Always Show Manage Portal Link";
constexpr std::uint32_t DEFAULT_TOKEN_MINUTES = 720;
constexpr char16_t WEB_TIER_USER[] = u"EmPtY";

const ui::DialogTemplate& signOnResource() {
    static const ui::DialogTemplate resource{
        CSignOnDlg::IDD,
        u"Tervix 登录",
        {
            {CSignOnDlg::IDC_PROMPT, ui::ControlKind::Static, u"请输入登录 Tervix Organization 所需的用户名和密码。"},
            {CSignOnDlg::IDC_NAME_LABEL, ui::ControlKind::Static, u"名称:"},
            {CSignOnDlg::IDC_USER, ui::ControlKind::Edit, u""},
            {CSignOnDlg::IDC_PASSWORD_LABEL, ui::ControlKind::Static, u"密码:"},
            {CSignOnDlg::IDC_PASSWORD, ui::ControlKind::PasswordEdit, u""},
            {CSignOnDlg::IDC_SAVE_USER, ui::ControlKind::CheckBox, u"保存用户名"},
            {CSignOnDlg::IDC_FORGET, ui::ControlKind::Link, u"(不保存用户名)"},
            {CSignOnDlg::IDC_SAVE_PASSWORD, ui::ControlKind::CheckBox, u"保存密码"},
            {CSignOnDlg::IDC_AUTO_SIGN, ui::ControlKind::CheckBox, u"自动登录"},
            {CSignOnDlg::IDC_FORGOT_PASSWORD, ui::ControlKind::Link, u"忘记密码?"},
            {CSignOnDlg::IDC_NEW_ACCOUNT, ui::ControlKind::Link, u"获取新帐户"},
            {IDOK, ui::ControlKind::DefaultButton, u"登录"},
            {CSignOnDlg::IDC_CONNECTION_HELP, ui::ControlKind::Link, u"无法连接?"},
            {CSignOnDlg::IDC_MANAGE_PORTALS, ui::ControlKind::Link, u"管理 Portal 连接"},
        }};
    return resource;
}

std::uint32_t signInDword(const char* name, std::uint32_t fallback) {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, name).value_or(fallback);
}

std::u16string take(BSTR text) {
    std::u16string out(helperlib::view(text));
    if (text != nullptr)
        ::explicit_bzero(text, SysStringLen(text) * sizeof(char16_t));
    SysFreeString(text);
    return out;
}

std::u16string baseURL(CURLTokenManager& manager, velkURLType kind) {
    BSTR url = nullptr;
    return manager.GetBaseURL(kind, &url) ? take(url) : std::u16string();
}

std::u16string limited(const ui::DialogWindow& window, int id) {
    std::u16string text = window.text(id);
    if (text.size() > CSignOnDlg::MAX_TEXT) {
        std::u16string cut = text.substr(0, CSignOnDlg::MAX_TEXT);
        ui::wipe(text);
        return cut;
    }
    return text;
}

} // namespace

CSignOnDlg::~CSignOnDlg() {
    ui::wipe(m_bsPassword);
    ui::wipe(m_bsToken);
}

void CSignOnDlg::SetPassword(std::u16string_view password) {
    ui::wipe(m_bsPassword);
    m_bsPassword = password;
}

void CSignOnDlg::SetFlags(bool saveUserName, bool savePassword, bool autoSign) {
    m_bSaveUserName = saveUserName;
    m_bSavePassword = savePassword;
    m_bAutoSign = autoSign;
}

bool CSignOnDlg::SignOn(bool webTier) {
    m_bsMessage = helperlib::resourceText(TEXT_CANNOT_CONNECT);
    ui::wipe(m_bsToken);
    m_bsOrganization.clear();
    m_bUseSSL = false;
    m_lExpires = 0;
    const std::u16string lifetime =
        helperlib::fromASCII(std::to_string(signInDword(TOKEN_TIME_VALUE, DEFAULT_TOKEN_MINUTES)));

    CURLTokenManager manager;
    manager.ResetInitializeFlag();
    BSTR token = nullptr;
    BSTR referer = helperlib::newBSTR(m_bsReferer);
    BSTR message = nullptr;
    std::int32_t expires = 0;
    bool ssl = false;
    const bool got = manager.GetToken(m_bsUserName.c_str(), m_bsPassword.c_str(), lifetime.c_str(), &token, &referer,
                                      &expires, &message, &ssl);
    std::u16string refererOut = take(referer);
    std::u16string tokenOut = take(token);
    std::u16string messageOut = take(message);
    if (!got) {
        ui::wipe(tokenOut);
        if (!messageOut.empty())
            m_bsMessage = messageOut;
        return false;
    }
    if (webTier) {
        CPortal portal;
        BSTR user = nullptr;
        if (SUCCEEDED(portal.get_AuthenticatedUser(&user)) && user != nullptr && SysStringLen(user) != 0)
            m_bsUserName = helperlib::view(user);
        SysFreeString(user);
    }
    m_bsToken = std::move(tokenOut);
    m_bsReferer = std::move(refererOut);
    m_lExpires = expires;
    m_bUseSSL = ssl;
    if (!m_bsToken.empty()) {
        BSTR user = helperlib::newBSTR(m_bsUserName);
        BSTR bearer = helperlib::newBSTR(m_bsToken);
        BSTR organization = nullptr;
        GetSignonInfo(m_bUseSSL, user, m_bsReferer.c_str(), bearer, &organization);
        if (organization != nullptr)
            m_bsOrganization = take(organization);
        SysFreeString(user);
        take(bearer);
        m_bForgetRequested = false;
    }
    return !m_bsToken.empty();
}

int CSignOnDlg::DoModal(HWND) {
    return ui::provider().runModal(signOnResource(), *this);
}

// Centring, the foreground and the focus are the provider's.
void CSignOnDlg::onInit(ui::DialogWindow& window) {
    m_bsMessage.clear();
    window.setVisible(IDC_MANAGE_PORTALS, m_pPortal != nullptr && signInDword(MANAGE_PORTAL_LINK_VALUE, 0) != 0);
    SetControls(window);
    UpdateTexts(window);
}

void CSignOnDlg::SetControls(ui::DialogWindow& window) {
    window.setChecked(IDC_SAVE_USER, m_bSaveUserName);
    window.setChecked(IDC_SAVE_PASSWORD, m_bSavePassword);
    window.setChecked(IDC_AUTO_SIGN, m_bAutoSign);
    window.setText(IDC_USER, m_bsUserName);
    window.setText(IDC_PASSWORD, m_bsPassword);
    window.setVisible(IDC_FORGET, !m_bsUserName.empty());
    UpdateEnabled(window);
}

void CSignOnDlg::UpdateTexts(ui::DialogWindow& window) {
    CURLTokenManager manager;
    const std::u16string site = baseURL(manager, velkURLTypeSiteName);
    m_bsForgottenPasswordURL = baseURL(manager, velkURLTypeForgottenPassword);
    m_bsNewAccountURL = baseURL(manager, velkURLTypeNewAccount);
    window.setText(IDC_PROMPT, formatResource(TEXT_PROMPT, {site}));
    window.setTitle(formatResource(TEXT_CAPTION, {site}));
    window.setVisible(IDC_FORGOT_PASSWORD, !m_bsForgottenPasswordURL.empty());
    window.setVisible(IDC_NEW_ACCOUNT, !m_bsNewAccountURL.empty());
}

void CSignOnDlg::UpdateEnabled(ui::DialogWindow& window) const {
    const bool user = !m_bsUserName.empty();
    const bool both = user && !m_bsPassword.empty();
    window.setEnabled(IDC_PASSWORD, user);
    window.setEnabled(IDC_SAVE_USER, user);
    window.setEnabled(IDC_SAVE_PASSWORD, both);
    window.setEnabled(IDC_AUTO_SIGN, both);
    window.setEnabled(IDOK, both);
}

void CSignOnDlg::ReadCheckBoxes(const ui::DialogWindow& window) {
    m_bSaveUserName = window.checked(IDC_SAVE_USER);
    m_bSavePassword = window.checked(IDC_SAVE_PASSWORD);
    m_bAutoSign = window.checked(IDC_AUTO_SIGN);
}

void CSignOnDlg::onCommand(ui::DialogWindow& window, int id) {
    switch (id) {
    case IDC_AUTO_SIGN:
    case IDC_SAVE_USER:
    case IDC_SAVE_PASSWORD:
        OnCheckBox(window, id);
        break;
    case IDC_USER:
        OnUserChange(window);
        break;
    case IDC_PASSWORD:
        OnPasswordChange(window);
        break;
    case IDOK:
        OnSignOn(window);
        break;
    case IDCANCEL:
        OnCancel(window);
        break;
    case IDC_FORGET:
        OnForget(window);
        break;
    case IDC_MANAGE_PORTALS:
        OnManagePortals(window);
        break;
    case IDC_CONNECTION_HELP:
        OnConnectionHelp();
        break;
    case IDC_FORGOT_PASSWORD:
        helperlib::openWebPage(m_bsForgottenPasswordURL);
        break;
    case IDC_NEW_ACCOUNT:
        helperlib::openWebPage(m_bsNewAccountURL);
        break;
    default:
        break;
    }
}

void CSignOnDlg::OnCheckBox(ui::DialogWindow& window, int id) {
    const bool checked = window.checked(id);
    if (id == IDC_AUTO_SIGN && checked) {
        window.setChecked(IDC_SAVE_USER, true);
        window.setChecked(IDC_SAVE_PASSWORD, true);
    } else if (id == IDC_SAVE_USER && !checked) {
        window.setChecked(IDC_SAVE_PASSWORD, false);
        window.setChecked(IDC_AUTO_SIGN, false);
    } else if (id == IDC_SAVE_PASSWORD) {
        if (checked)
            window.setChecked(IDC_SAVE_USER, true);
        else
            window.setChecked(IDC_AUTO_SIGN, false);
    }
    ReadCheckBoxes(window);
}

void CSignOnDlg::OnUserChange(ui::DialogWindow& window) {
    m_bsUserName = limited(window, IDC_USER);
    if (m_bsUserName.empty()) {
        window.setText(IDC_PASSWORD, u"");
        SetPassword(u"");
        window.setChecked(IDC_SAVE_USER, false);
        window.setChecked(IDC_SAVE_PASSWORD, false);
        window.setChecked(IDC_AUTO_SIGN, false);
        ReadCheckBoxes(window);
    }
    window.setVisible(IDC_FORGET, !m_bsUserName.empty());
    UpdateEnabled(window);
}

void CSignOnDlg::OnPasswordChange(ui::DialogWindow& window) {
    std::u16string password = limited(window, IDC_PASSWORD);
    SetPassword(password);
    ui::wipe(password);
    UpdateEnabled(window);
}

void CSignOnDlg::OnSignOn(ui::DialogWindow& window) {
    static constexpr int inputs[] = {IDC_NAME_LABEL, IDC_PASSWORD_LABEL, IDC_USER,      IDC_PASSWORD,
                                     IDC_SAVE_USER,  IDC_SAVE_PASSWORD,  IDC_AUTO_SIGN, IDC_FORGET};
    for (int id : inputs)
        window.setEnabled(id, false);
    const bool signedOn = SignOn(false);
    for (int id : inputs)
        window.setEnabled(id, true);
    UpdateEnabled(window);
    if (signedOn) {
        window.end(IDOK);
        return;
    }
    if (!m_bsMessage.empty())
        ui::provider().messageBox(m_bsMessage, helperlib::resourceText(TEXT_SIGN_ON_FAILED), MB_ICONWARNING);
}

void CSignOnDlg::OnCancel(ui::DialogWindow& window) {
    m_bsMessage.clear();
    ui::wipe(m_bsToken);
    m_bsOrganization.clear();
    m_bUseSSL = false;
    window.end(IDCANCEL);
}

void CSignOnDlg::OnForget(ui::DialogWindow& window) {
    window.setChecked(IDC_SAVE_USER, false);
    window.setChecked(IDC_SAVE_PASSWORD, false);
    window.setChecked(IDC_AUTO_SIGN, false);
    window.setText(IDC_USER, u"");
    window.setText(IDC_PASSWORD, u"");
    SetFlags(false, false, false);
    m_bsUserName.clear();
    SetPassword(u"");
    window.setVisible(IDC_FORGET, false);
    m_bForgetRequested = true;
    UpdateEnabled(window);
}

void CSignOnDlg::OnManagePortals(ui::DialogWindow& window) {
    if (m_pPortal == nullptr || m_pPortal->DoModal(nullptr) != S_OK)
        return;
    UpdateTexts(window);
    CSignOn session;
    BSTR user = nullptr, password = nullptr;
    bool hasUser = false, hasPassword = false, autoSign = false;
    session.CheckLoadTVOSignInInfo(&user, &password, &hasUser, &hasPassword, &autoSign);
    m_bsUserName = take(user);
    SetPassword(take(password));
    SetFlags(hasUser, hasPassword, autoSign);
    SetControls(window);
}

void CSignOnDlg::OnConnectionHelp() {
    if (!helperlib::startConnectionTest())
        ui::provider().playSound(ui::Sound::Warning);
}

} // namespace TervixFileHelperLibEx
