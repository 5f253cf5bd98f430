#include "WinInetDlg.h"

#include <TervixFileHelperLibEx/Utilities.h>

#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"

#include <vector>

namespace TervixFileHelperLibEx {

namespace {

constexpr UINT TEXT_BYTES_UNKNOWN = 101;
constexpr UINT TEXT_MEGABYTES_UNKNOWN = 120;
constexpr UINT TEXT_BYTES_OF = 278;
constexpr UINT TEXT_MEGABYTES_OF = 279;
constexpr UINT TEXT_TITLE = 112;

const ui::DialogTemplate& resource() {
    static const ui::DialogTemplate t{CWinInetDlg::IDD,
                                      u"在线传输",
                                      {{CWinInetDlg::IDC_CAPTION, ui::ControlKind::Static, u"正在传输 Web 资源"},
                                       {CWinInetDlg::IDC_ANIMATION, ui::ControlKind::Static, u""},
                                       {CWinInetDlg::IDC_KNOWN_TEXT, ui::ControlKind::Static, u""},
                                       {CWinInetDlg::IDC_UNKNOWN_TEXT, ui::ControlKind::Static, u""},
                                       {CWinInetDlg::IDC_PROGRESS, ui::ControlKind::Static, u""},
                                       {CWinInetDlg::IDC_TIME_LEFT, ui::ControlKind::Static, u""},
                                       {IDCANCEL, ui::ControlKind::Button, u"取消传输"}}};
    return t;
}

std::u16string takeBSTR(BSTR text) {
    std::u16string s(helperlib::view(text));
    SysFreeString(text);
    return s;
}

} // namespace

std::u16string groupedDigits(std::int64_t value) {
    const std::u16string digits = helperlib::fromASCII(std::to_string(value));
    std::u16string mask;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t fromRight = n - i;
        if (i > 0 && fromRight % 3 == 0 && !(i == 1 && digits[0] == u'-'))
            mask += u',';
        mask += u'#';
    }
    BSTR formatted = ApplyFormatMask(digits.c_str(), mask.c_str());
    return formatted != nullptr ? takeBSTR(formatted) : digits;
}

std::u16string formatResource(UINT id, std::initializer_list<std::u16string_view> args) {
    const std::u16string text = helperlib::resourceText(id);
    const std::vector<std::u16string_view> values(args);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size()) {
            const char16_t next = text[i + 1];
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next >= u'1' && next <= u'9') {
                const std::size_t index = static_cast<std::size_t>(next - u'1');
                if (index < values.size())
                    out += values[index];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool CWinInetDlg::Create(HWND) {
    try {
        window_ = ui::provider().createModeless(resource(), *this);
        return window_ != nullptr;
    } catch (...) {
        return false;
    }
}

void CWinInetDlg::onInit(ui::DialogWindow& window) {
    if (!m_bstrCaption.empty())
        window.setText(IDC_CAPTION, m_bstrCaption);
    window.setText(IDC_ANIMATION, m_bDownload ? u"201" : u"280");
}

void CWinInetDlg::onCommand(ui::DialogWindow&, int id) {
    if (id == IDCANCEL)
        m_bCancelled = true;
}

void CWinInetDlg::Start(LPCWSTR url, LPCWSTR file, std::int64_t total) {
    m_bstrURL = helperlib::view(url);
    m_bstrFile = helperlib::view(file);
    m_llTotal = total < 0 ? 0 : total;
    if (!window_)
        return;
    ui::DialogWindow& w = window_->window();
    const bool known = m_llTotal > 0;
    if (known) {
        w.setProgress(IDC_PROGRESS, inUnit(m_llTotal), 0);
        m_bstrTotalText = groupedDigits(inUnit(m_llTotal));
    }
    w.setVisible(IDC_PROGRESS, known);
    w.setVisible(IDC_TIME_LEFT, known);
    w.setVisible(known ? IDC_UNKNOWN_TEXT : IDC_KNOWN_TEXT, false);
    window_->show(true);
}

long CWinInetDlg::Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) {
    if (carryOn != nullptr)
        *carryOn = !m_bCancelled;
    if (m_bCancelled || !window_)
        return 0;
    ui::DialogWindow& w = window_->window();
    const bool known = m_llTotal > 0;
    const int textControl = known ? IDC_KNOWN_TEXT : IDC_UNKNOWN_TEXT;
    if (known) {
        w.setProgress(IDC_PROGRESS, inUnit(m_llTotal), inUnit(done));
        const auto percent = static_cast<long>(static_cast<double>(done) / static_cast<double>(m_llTotal) * 100.0);
        w.setTitle(formatResource(TEXT_TITLE, {helperlib::fromASCII(std::to_string(percent))}));
    }
    const std::u16string amount = groupedDigits(inUnit(done));
    if (!known) {
        const std::u16string rate = helperlib::fromASCII(std::to_string(bytesPerSecond / 1024));
        w.setText(textControl,
                  formatResource(m_bByteUnits ? TEXT_BYTES_UNKNOWN : TEXT_MEGABYTES_UNKNOWN, {amount, rate}));
    } else {
        w.setText(textControl,
                  formatResource(m_bByteUnits ? TEXT_BYTES_OF : TEXT_MEGABYTES_OF, {amount, m_bstrTotalText}));
        BSTR left = nullptr;
        GetFormattedTimeString(secondsLeft, bytesPerSecond, &left);
        w.setText(IDC_TIME_LEFT, takeBSTR(left));
    }
    return 0;
}

void CWinInetDlg::Hide() {
    if (window_)
        window_->show(false);
}

} // namespace TervixFileHelperLibEx
