#pragma once

#include <win32compat/Win32Compat.h>

#include <ui/UIProvider.h>

#include <string>

// The modal prompt for the user name and password a proxy or server asks for.
namespace TervixFileHelperLibEx {

class CProxyDialog final : private ui::DialogLogic {
public:
    static constexpr int IDD = 232;
    static constexpr int IDC_PROMPT = 232;
    static constexpr int IDC_USER_NAME = 233;
    static constexpr int IDC_PASSWORD = 234;
    static constexpr int IDC_SERVER = 1005;
    // The most characters kept of each entry.
    static constexpr std::size_t MAX_ENTRY = 2047;

    CProxyDialog();
    ~CProxyDialog() override;
    CProxyDialog(const CProxyDialog&) = delete;
    CProxyDialog& operator=(const CProxyDialog&) = delete;

    // Copies the window title and the prompt; an empty one leaves the resource's.
    void SetTexts(LPCWSTR caption, LPCWSTR prompt);
    // Copies the server (or proxy) shown; it starts as "Unknown", and an empty one shows nothing.
    void SetServer(LPCWSTR server);
    void SetServerName(LPCWSTR server) { SetServer(server); }
    // New copies of the entries (empty unless the dialog ended with OK); null outputs are skipped.
    void GetCredentials(BSTR* userName, BSTR* password) const;
    void GetUserCredentials(BSTR* userName, BSTR* password) const { GetCredentials(userName, password); }

    // Runs the dialog through the UI provider: IDOK or IDCANCEL.
    int DoModal();

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;

    std::u16string caption_;
    std::u16string prompt_;
    std::u16string server_;
    std::u16string userName_;
    std::u16string password_;
};

} // namespace TervixFileHelperLibEx
