#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <ui/UIProvider.h>

#include <cstdint>
#include <memory>
#include <string>

// The modeless progress window of a transfer, through the UI provider.
namespace TervixFileHelperLibEx {

class CWinInetDlg final : private ui::DialogLogic {
public:
    static constexpr int IDD = 103;
    static constexpr int IDC_CAPTION = 243;
    static constexpr int IDC_ANIMATION = 202;
    static constexpr int IDC_KNOWN_TEXT = 105;
    static constexpr int IDC_UNKNOWN_TEXT = 106;
    static constexpr int IDC_PROGRESS = 104;
    static constexpr int IDC_TIME_LEFT = 107;
    static constexpr std::int64_t MEGABYTE = 1048576;

    CWinInetDlg(bool download, bool byteUnits) : m_bDownload(download), m_bByteUnits(byteUnits) {}
    CWinInetDlg(const CWinInetDlg&) = delete;
    CWinInetDlg& operator=(const CWinInetDlg&) = delete;

    // Makes the (hidden) window; false when it cannot be made.
    bool Create(HWND parent);
    void Start(LPCWSTR url, LPCWSTR file, std::int64_t total);
    long Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn);
    void Hide();

    bool byteUnits() const { return m_bByteUnits; }

private:
    void onInit(ui::DialogWindow& window) override;
    void onCommand(ui::DialogWindow& window, int id) override;
    std::int64_t inUnit(std::int64_t bytes) const { return m_bByteUnits ? bytes : bytes / MEGABYTE; }

    std::unique_ptr<ui::ModelessWindow> window_;
    bool m_bDownload;
    bool m_bByteUnits;
    std::u16string m_bstrCaption;
    std::u16string m_bstrURL;
    std::int64_t m_llTotal = 0;
    std::u16string m_bstrFile;
    bool m_bCancelled = false;
    std::u16string m_bstrTotalText;
};

// The number as grouped digits (the locale's thousands separator between groups of three).
std::u16string groupedDigits(std::int64_t value);
// A string-table text with %1, %2 replaced by the arguments and %% by %.
std::u16string formatResource(UINT id, std::initializer_list<std::u16string_view> args);

} // namespace TervixFileHelperLibEx
