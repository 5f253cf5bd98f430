#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>
#include <win32compat/Win32Compat.h>

#include <ui/UIProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

// The user-name/password sign-on dialog of the current portal, and its sign-on routine, which
// the session also runs without showing the dialog (stored credentials, a host's credentials,
// the web tier).
namespace TervixFileHelperLibEx {

class CPortal;

class CSignOnDlg final : private ui::DialogLogic {
public:
    static constexpr int IDD = 207;
    static constexpr int IDC_PROMPT = 231;
    static constexpr int IDC_NAME_LABEL = 228;
    static constexpr int IDC_USER = 220;
    static constexpr int IDC_PASSWORD_LABEL = 229;
    static constexpr int IDC_PASSWORD = 221;
    static constexpr int IDC_SAVE_USER = 215;
    static constexpr int IDC_FORGET = 223;
    static constexpr int IDC_SAVE_PASSWORD = 217;
    static constexpr int IDC_AUTO_SIGN = 219;
    static constexpr int IDC_FORGOT_PASSWORD = 209;
    static constexpr int IDC_NEW_ACCOUNT = 211;
    static constexpr int IDC_CONNECTION_HELP = 236;
    static constexpr int IDC_MANAGE_PORTALS = 1001;
    // The most characters an edit box gives.
    static constexpr std::size_t MAX_TEXT = 2048;

    CSignOnDlg() = default;
    ~CSignOnDlg() override;
    CSignOnDlg(const CSignOnDlg&) = delete;
    CSignOnDlg& operator=(const CSignOnDlg&) = delete;

    void SetPortal(CPortal* portal) { m_pPortal = portal; }
    void SetUserName(std::u16string_view user) { m_bsUserName = user; }
    void SetPassword(std::u16string_view password);
    void SetFlags(bool saveUserName, bool savePassword, bool autoSign);
    void SetReferer(std::u16string_view referer) { m_bsReferer = referer; }

    // Asks the portal for a token with the user name and password (the web tier: "EmPtY", no
    // credentials sent). True when a token came; else the message says why.
    bool SignOn(bool webTier);
    // Runs the dialog through the UI provider: IDOK once signed on, else IDCANCEL.
    int DoModal(HWND parent);

    const std::u16string& Token() const { return m_bsToken; }
    const std::u16string& Referer() const { return m_bsReferer; }
    const std::u16string& Organization() const { return m_bsOrganization; }
    bool UseSSL() const { return m_bUseSSL; }
    std::int32_t Expires() const { return m_lExpires; }
    const std::u16string& Message() const { return m_bsMessage; }
    const std::u16string& UserName() const { return m_bsUserName; }
    const std::u16string& Password() const { return m_bsPassword; }
    bool SaveUserName() const { return m_bSaveUserName; }
    bool SavePassword() const { return m_bSavePassword; }
    bool AutoSign() const { return m_bAutoSign; }
    bool ForgetRequested() const { return m_bForgetRequested; }

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;

    void OnCheckBox(ui::DialogWindow& window, int id);
    void OnUserChange(ui::DialogWindow& window);
    void OnPasswordChange(ui::DialogWindow& window);
    void OnSignOn(ui::DialogWindow& window);
    void OnCancel(ui::DialogWindow& window);
    void OnForget(ui::DialogWindow& window);
    void OnManagePortals(ui::DialogWindow& window);
    void OnConnectionHelp();
    void UpdateTexts(ui::DialogWindow& window);
    void SetControls(ui::DialogWindow& window);
    void UpdateEnabled(ui::DialogWindow& window) const;
    void ReadCheckBoxes(const ui::DialogWindow& window);

    std::u16string m_bsForgottenPasswordURL;
    std::u16string m_bsNewAccountURL;
    std::u16string m_bsUserName;
    std::u16string m_bsPassword;
    bool m_bAutoSign = false;
    bool m_bSaveUserName = false;
    bool m_bSavePassword = false;
    std::u16string m_bsToken;
    std::u16string m_bsOrganization;
    bool m_bUseSSL = false;
    std::int32_t m_lExpires = 0;
    std::u16string m_bsReferer;
    std::u16string m_bsMessage;
    bool m_bForgetRequested = false;
    CPortal* m_pPortal = nullptr;
};

} // namespace TervixFileHelperLibEx

namespace helperlib {

// Opens an http(s) address with the browser opener (setting "OAuth Browser", else xdg-open),
// the address its one argument; false for any other address or when the opener cannot run.
bool openWebPage(std::u16string_view url);
// Starts the connection test program (setting "Connection Test Program": an absolute path)
// with no arguments; false when it is not set, not a file or cannot start.
bool startConnectionTest();

} // namespace helperlib
