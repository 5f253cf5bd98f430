#pragma once

#include <win32compat/Win32Compat.h>

#include <ui/UIProvider.h>

#include <string>
#include <vector>

// The manage-sites dialog: the default online portal and the stored portal list, from which the
// user connects to a portal, adds one, edits one or removes one; and the portal properties
// dialog that edits one address.
namespace TervixFileHelperLibEx {

class CManageSitesDlg final : private ui::DialogLogic {
public:
    static constexpr int IDD = 287;
    static constexpr int IDC_SITES = 295;
    static constexpr int IDC_ADD = 288;
    static constexpr int IDC_PROPERTIES = 289;
    static constexpr int IDC_REMOVE = 290;

    CManageSitesDlg() = default;
    ~CManageSitesDlg() override = default;
    CManageSitesDlg(const CManageSitesDlg&) = delete;
    CManageSitesDlg& operator=(const CManageSitesDlg&) = delete;

    // Runs the dialog through the UI provider: IDOK after Connect made a portal current, else
    // IDCANCEL. Every way out stores the list.
    int DoModal();
    // The portal Connect made current (empty before).
    const std::u16string& selectedURL() const { return m_strSelectedURL; }

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;
    void onDoubleClick(ui::DialogWindow& window, int id) override;

    void OnConnect(ui::DialogWindow& window);
    void OnClose(ui::DialogWindow& window);
    void OnAdd(ui::DialogWindow& window);
    void OnProperties(ui::DialogWindow& window);
    void OnRemove(ui::DialogWindow& window);

    void ReadList();
    void WriteList() const;
    void FillList(ui::DialogWindow& window) const;
    static void UpdateButtons(ui::DialogWindow& window);
    static std::u16string selectedLine(const ui::DialogWindow& window);

    std::vector<std::u16string> m_listURLs;
    std::u16string m_strSelectedURL;
};

class CSitePropertiesDlg final : private ui::DialogLogic {
public:
    static constexpr int IDD = 292;
    static constexpr int IDC_URL = 294;
    // The most characters the edit box holds.
    static constexpr std::size_t MAX_URL = 2047;

    void SetURL(std::u16string_view url) { m_bsURL = url; }
    std::u16string GetURL() const { return m_bsURL; }

    // IDOK with the accepted address, else IDCANCEL.
    int DoModal();

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;
    void OnOK(ui::DialogWindow& window);

    std::u16string m_bsURL;
};

} // namespace TervixFileHelperLibEx
