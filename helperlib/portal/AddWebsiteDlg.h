#pragma once

#include <win32compat/Win32Compat.h>

#include <ui/UIProvider.h>

#include <string>
#include <vector>

// The add-portal dialog: the user types a portal address, which is checked, added to the
// dialog's list of sites and stored with it as the portal list.
namespace TervixFileHelperLibEx {

class CAddWebsiteDlg final : private ui::DialogLogic {
public:
    static constexpr int IDD = 286;
    static constexpr int IDC_URL = 285;
    // The most characters the edit box holds.
    static constexpr std::size_t MAX_URL = 2047;

    CAddWebsiteDlg() = default;
    ~CAddWebsiteDlg() override = default;
    CAddWebsiteDlg(const CAddWebsiteDlg&) = delete;
    CAddWebsiteDlg& operator=(const CAddWebsiteDlg&) = delete;

    // Appends the sites in order to the dialog's list and empties the given list.
    void TakeSites(std::vector<std::u16string>& sites);

    // Runs the dialog through the UI provider: IDOK once an address was added and the list
    // stored, else IDCANCEL.
    int DoModal();

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;
    void OnOK(ui::DialogWindow& window);
    void OnCancel(ui::DialogWindow& window);

    std::vector<std::u16string> m_listURLs;
};

} // namespace TervixFileHelperLibEx
