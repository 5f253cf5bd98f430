/*
 * Drives CCredentials with a scripted dialog and a settings store of its own. A test sets the
 * user's reply with answer, calls get, and then looks at the result, at the number of dialogs
 * shown and at the stored record. Confirmed entries are cached separately for proxy and server, so
 * a later get is answered without a dialog until the record is deleted or cannot be read.
 */
#include <TervixFileHelperLibEx/Encrypt.h>

#include "ScriptedUI.h"
#include "gnrtest/TempDir.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/ProxyDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

using TervixFileHelperLibEx::CCredentials;
using TervixFileHelperLibEx::CProxyDialog;

namespace {

struct Pair {
    bool ok;
    std::u16string userName;
    std::u16string password;
};

// Each test has its own settings store and key folder.
class Credentials : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        helperlib::setProtectionKeySource(&keys);
    }
    // Takes the source back before the keys member, whose address SetUp handed over, is destroyed.
    void TearDown() override { helperlib::setProtectionKeySource(nullptr); }

    // Copies both strings by their stored length and frees them, so callers own nothing. It also
    // checks that a user name comes back exactly when the call succeeds.
    Pair get(bool proxy, const char16_t* server = nullptr) {
        BSTR user = nullptr;
        BSTR password = nullptr;
        const bool ok = credentials.GetCredentials(proxy, server, &user, &password);
        Pair p{ok, user ? std::u16string(user, SysStringLen(user)) : u"",
               password ? std::u16string(password, SysStringLen(password)) : u""};
        EXPECT_EQ(ok, user != nullptr);
        SysFreeString(user);
        SysFreeString(password);
        return p;
    }
    // The user types these and presses the button.
    void answer(std::u16string user, std::u16string password, int button = IDOK) {
        // The script runs later, inside get, so it captures copies of the strings and the button.
        ui.script = [=](helperlibtest::ScriptedDialog& d) {
            d.type(CProxyDialog::IDC_USER_NAME, user);
            d.type(CProxyDialog::IDC_PASSWORD, password);
            d.click(button);
        };
    }
    std::optional<std::vector<std::uint8_t>> cached(bool proxy) {
        return settingsstore::readBinary(settingsstore::Hive::CurrentUser, TervixFileHelperLibEx::SIGN_IN_KEY,
                                         proxy ? "ProxyCache" : "ServerSessionCache");
    }

    // Declared first because the key folder is built from it, and members are constructed in order
    // and destroyed in reverse.
    gnrtest::TempDir dir;
    helperlib::KeyFileSource keys{dir / "keys"};
    std::atomic<bool> proxyFlag{false};
    std::atomic<bool> serverFlag{false};
    // Works with the two flags above, so a test that changes one changes what the next get does.
    CCredentials credentials{helperlib::CALLER_KEY, proxyFlag, serverFlag};
    helperlibtest::ScriptedProvider ui;
};

TEST_F(Credentials, ConfirmedEntriesAreCachedPerKind) {
    // Both parts contain the separator, to show where the cached text is split.
    answer(u"proxy|user", u"pa|ss|word");
    const Pair proxy = get(true, u"proxy.example:3128");
    EXPECT_TRUE(proxy.ok);
    EXPECT_EQ(proxy.userName, u"proxy|user");
    ASSERT_TRUE(ui.afterInit);
    EXPECT_EQ(ui.afterInit->title(), u"代理服务器凭据");
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_PROMPT), u"输入访问 Internet 所需的有效代理服务器凭据。");
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_SERVER), u"proxy.example:3128");

    answer(u"server-user", u"server-pass");
    const Pair server = get(false, u"");
    EXPECT_TRUE(server.ok);
    EXPECT_EQ(ui.afterInit->title(), u"服务器凭据");
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_PROMPT), u"输入访问服务器所需的有效服务器凭据。");
    // An empty server name is shown as this text.
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_SERVER), u"Unknown");
    EXPECT_EQ(ui.dialogs.size(), 2u);

    // From the cache now: no dialog. The user name was cut at its "|"; the password kept its own.
    ui.script = nullptr;
    // The cached text is "proxy|user|pa|ss|word"; splitting at the first bar gives "proxy" and
    // "user|pa|ss|word".
    const Pair proxyAgain = get(true);
    EXPECT_TRUE(proxyAgain.ok);
    EXPECT_EQ(proxyAgain.userName, u"proxy");
    EXPECT_EQ(proxyAgain.password, u"user|pa|ss|word");
    const Pair serverAgain = get(false);
    EXPECT_EQ(serverAgain.userName, u"server-user");
    EXPECT_EQ(serverAgain.password, u"server-pass");
    EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(Credentials, FlagsCancelAndUnreadableValues) {
    // With the flag of the kind set and nothing cached: no dialog, false.
    proxyFlag = true;
    answer(u"u", u"p");
    EXPECT_FALSE(get(true).ok);
    EXPECT_TRUE(ui.dialogs.empty());
    // The other kind still asks.
    EXPECT_TRUE(get(false).ok);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    proxyFlag = false;

    // Cancel leaves the cache untouched.
    const std::optional<std::vector<std::uint8_t>> before = cached(false);
    ASSERT_TRUE(before);
    settingsstore::deleteValue(TervixFileHelperLibEx::SIGN_IN_KEY, "ServerSessionCache");
    answer(u"x", u"y", IDCANCEL);
    EXPECT_FALSE(get(false).ok);
    EXPECT_FALSE(cached(false));
    settingsstore::writeBinary(TervixFileHelperLibEx::SIGN_IN_KEY, "ServerSessionCache", *before);
    answer(u"x", u"y", IDCANCEL);
    // The script would cancel, so success shows that no dialog was needed.
    ASSERT_TRUE(get(false).ok); // from the cache
    // The flag rules out only the dialog; a cached record is still used.
    serverFlag = true;
    EXPECT_TRUE(get(false).ok);
    serverFlag = false;

    // A cached text without "|", a record that does not decrypt and an oversized value lead to
    // the dialog.
    VARIANT record;
    // Encrypted with the same key as the credentials, so the record decrypts and fails only for
    // want of a separator.
    ASSERT_EQ(TervixFileHelperLibEx::EncryptString(helperlib::CALLER_KEY, u"no bar here", &record), S_OK);
    const auto* data = static_cast<const std::uint8_t*>(record.parray->pvData);
    const std::vector<std::uint8_t> noBar(data, data + record.parray->rgsabound[0].cElements);
    VariantClear(&record);
    std::vector<std::uint8_t> altered = *before;
    // One flipped bit in the last byte is enough to make the record unreadable.
    altered.back() ^= 1;
    // The last of the four is an empty value.
    const std::vector<std::vector<std::uint8_t>> unreadable = {noBar, altered, std::vector<std::uint8_t>(1025, 3), {}};
    for (const std::vector<std::uint8_t>& value : unreadable) {
        settingsstore::writeBinary(TervixFileHelperLibEx::SIGN_IN_KEY, "ServerSessionCache", value);
        // Counted anew in each round, since every round has to add exactly one dialog.
        const std::size_t dialogs = ui.dialogs.size();
        answer(u"asked", u"again");
        const Pair p = get(false);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.userName, u"asked");
        EXPECT_EQ(ui.dialogs.size(), dialogs + 1);
    }
    // Without a display nothing is asked.
    settingsstore::deleteValue(TervixFileHelperLibEx::SIGN_IN_KEY, "ProxyCache");
    ui::setProvider(nullptr);
    EXPECT_FALSE(get(true).ok);
    ui::setProvider(&ui);
}

} // namespace
