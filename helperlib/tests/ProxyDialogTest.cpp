#include "helperlib/web/ProxyDialog.h"
#include "ScriptedUI.h"
#include "helperlib/util/StringTable.h"

#include <gtest/gtest.h>

using TervixFileHelperLibEx::CProxyDialog;

namespace {

struct Entries {
    std::u16string userName;
    std::u16string password;
};

Entries entries(const CProxyDialog& dialog) {
    BSTR user = nullptr;
    BSTR password = nullptr;
    dialog.GetUserCredentials(&user, &password);
    Entries out{std::u16string(user, SysStringLen(user)), std::u16string(password, SysStringLen(password))};
    SysFreeString(user);
    SysFreeString(password);
    return out;
}

TEST(ProxyDialog, InitialisationShowsTheTextsOfBothCases) {
    struct Case {
        UINT caption;
        UINT prompt;
        const char16_t* server; // null: no SetServer call
        const char16_t* shownServer;
    };
    const Case cases[] = {
        {121, 123, u"proxy.example:8080", u"proxy.example:8080"},
        {122, 124, u"portal.example", u"portal.example"},
        {122, 124, u"", u""},
        {121, 123, nullptr, u"Unknown"},
    };
    for (const Case& c : cases) {
        helperlibtest::ScriptedProvider ui;
        CProxyDialog dialog;
        const std::u16string caption = helperlib::resourceText(c.caption);
        const std::u16string prompt = helperlib::resourceText(c.prompt);
        dialog.SetTexts(caption.c_str(), prompt.c_str());
        if (c.server != nullptr)
            dialog.SetServerName(c.server);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(ui.dialogs, std::vector<int>{232});
        ASSERT_TRUE(ui.afterInit);
        EXPECT_EQ(ui.afterInit->title(), caption);
        EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_PROMPT), prompt);
        EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_SERVER), c.shownServer);
        EXPECT_EQ(ui.sounds, std::vector<ui::Sound>{ui::Sound::Question});
    }
    EXPECT_EQ(helperlib::resourceText(121), u"代理服务器凭据");
    EXPECT_EQ(helperlib::resourceText(122), u"服务器凭据");
    EXPECT_EQ(helperlib::resourceText(123), u"输入访问 Internet 所需的有效代理服务器凭据。");
    EXPECT_EQ(helperlib::resourceText(124), u"输入访问服务器所需的有效服务器凭据。");
}

TEST(ProxyDialog, EmptyTextsKeepTheResourceCaption) {
    helperlibtest::ScriptedProvider ui;
    CProxyDialog dialog;
    dialog.SetTexts(u"", nullptr);
    dialog.DoModal();
    ASSERT_TRUE(ui.afterInit);
    EXPECT_EQ(ui.afterInit->title(), u"代理服务器凭据");
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_PROMPT), u"");
}

TEST(ProxyDialog, OkReturnsTheEntriesCutTo2047AndCancelNothing) {
    const std::u16string longPassword(3000, u'p');
    {
        helperlibtest::ScriptedProvider ui;
        ui.script = [&](helperlibtest::ScriptedDialog& d) {
            d.type(CProxyDialog::IDC_USER_NAME, u"域\\用户");
            d.type(CProxyDialog::IDC_PASSWORD, u"S3cr3t-π|x");
            d.click(IDOK);
        };
        CProxyDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        const Entries typed = entries(dialog);
        EXPECT_EQ(typed.userName, u"域\\用户");
        EXPECT_EQ(typed.password, u"S3cr3t-π|x");
    }
    {
        helperlibtest::ScriptedProvider ui;
        ui.script = [&](helperlibtest::ScriptedDialog& d) {
            d.type(CProxyDialog::IDC_USER_NAME, u"user");
            d.type(CProxyDialog::IDC_PASSWORD, longPassword);
            d.click(IDOK);
        };
        CProxyDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(entries(dialog).password, longPassword.substr(0, 2047));
    }
    {
        helperlibtest::ScriptedProvider ui;
        ui.script = [&](helperlibtest::ScriptedDialog& d) {
            d.type(CProxyDialog::IDC_USER_NAME, u"user");
            d.type(CProxyDialog::IDC_PASSWORD, u"secret");
            d.click(IDCANCEL);
        };
        CProxyDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        const Entries none = entries(dialog);
        EXPECT_EQ(none.userName, u"");
        EXPECT_EQ(none.password, u"");
    }
}

TEST(ProxyDialog, WithoutADisplayTheRunEndsWithCancel) {
    CProxyDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(entries(dialog).userName, u"");
}

TEST(DialogState, ControlsStartFromTheResourceAndKeepTheirStates) {
    const ui::DialogTemplate resource{
        7,
        u"Title",
        {{10, ui::ControlKind::CheckBox, u"Box"}, {ui::UNADDRESSED_CONTROL, ui::ControlKind::Static, u"Label"}}};
    ui::DialogState window(resource);
    EXPECT_EQ(window.title(), u"Title");
    EXPECT_EQ(window.text(10), u"Box");
    EXPECT_EQ(window.text(ui::UNADDRESSED_CONTROL), u"");
    EXPECT_TRUE(window.enabled(11));
    EXPECT_TRUE(window.visible(11));
    EXPECT_FALSE(window.checked(10));
    window.setEnabled(10, false);
    window.setVisible(10, false);
    window.setChecked(10, true);
    EXPECT_FALSE(window.enabled(10));
    EXPECT_FALSE(window.visible(10));
    EXPECT_TRUE(window.checked(10));
    EXPECT_FALSE(window.ended());
    window.end(IDOK);
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(window.result(), IDOK);
}

} // namespace
