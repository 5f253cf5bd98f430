#include "ProxyDialog.h"

#include "helperlib/util/Text.h"

namespace TervixFileHelperLibEx {

namespace {

const ui::DialogTemplate& proxyDialogResource() {
    static const ui::DialogTemplate resource{CProxyDialog::IDD,
                                             u"代理服务器凭据",
                                             {
                                                 {CProxyDialog::IDC_PROMPT, ui::ControlKind::Static, u""},
                                                 {CProxyDialog::IDC_SERVER, ui::ControlKind::Static, u""},
                                                 {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"用户名:"},
                                                 {CProxyDialog::IDC_USER_NAME, ui::ControlKind::Edit, u""},
                                                 {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"密码:"},
                                                 {CProxyDialog::IDC_PASSWORD, ui::ControlKind::PasswordEdit, u""},
                                                 {IDOK, ui::ControlKind::DefaultButton, u"确定"},
                                                 {IDCANCEL, ui::ControlKind::Button, u"取消"},
                                             }};
    return resource;
}

void assign(std::u16string& slot, std::u16string_view text) {
    ui::wipe(slot);
    slot = text;
}

} // namespace

CProxyDialog::CProxyDialog() : server_(u"Unknown") {}

CProxyDialog::~CProxyDialog() {
    ui::wipe(userName_);
    ui::wipe(password_);
}

void CProxyDialog::SetTexts(LPCWSTR caption, LPCWSTR prompt) {
    caption_ = helperlib::view(caption);
    prompt_ = helperlib::view(prompt);
}

void CProxyDialog::SetServer(LPCWSTR server) {
    server_ = helperlib::view(server);
}

void CProxyDialog::GetCredentials(BSTR* userName, BSTR* password) const {
    if (userName != nullptr)
        *userName = helperlib::newBSTR(userName_);
    if (password != nullptr)
        *password = helperlib::newBSTR(password_);
}

int CProxyDialog::DoModal() {
    ui::wipe(userName_);
    ui::wipe(password_);
    return ui::provider().runModal(proxyDialogResource(), *this);
}

void CProxyDialog::onInit(ui::DialogWindow& window) {
    if (!caption_.empty())
        window.setTitle(caption_);
    if (!server_.empty())
        window.setText(IDC_SERVER, server_);
    if (!prompt_.empty())
        window.setText(IDC_PROMPT, prompt_);
    ui::provider().playSound(ui::Sound::Question);
}

void CProxyDialog::onCommand(ui::DialogWindow& window, int id) {
    if (id == IDOK) {
        std::u16string userName = window.text(IDC_USER_NAME);
        std::u16string password = window.text(IDC_PASSWORD);
        assign(userName_, std::u16string_view(userName).substr(0, MAX_ENTRY));
        assign(password_, std::u16string_view(password).substr(0, MAX_ENTRY));
        ui::wipe(userName);
        ui::wipe(password);
        window.end(IDOK);
    } else if (id == IDCANCEL) {
        window.end(IDCANCEL);
    }
}

} // namespace TervixFileHelperLibEx
