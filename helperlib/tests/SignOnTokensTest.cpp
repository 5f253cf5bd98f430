/*
 * Runs sign-on sessions, their dialogs and the token cache against local HTTPS servers, a scripted
 * user interface and a settable clock, then checks results, requests and stored values. The base
 * fixture isolates the environment and writes baseline settings. A test calls start() to serve a
 * portal, scripts the dialogs by number, switches settings such as "Supports OAuth" and then
 * drives CSignOn. start() writes the address of the portal's list into the settings, so it comes
 * before the sessions of a test. State passes between the steps of a test through the settings,
 * the cache, the session state, the fixture's `now` and the servers' request logs.
 */
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SessionState.h>
#include <TervixFileHelperLibEx/SignOn.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "ScriptedUI.h"
#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/signon/OAuthSignOnDlg.h"
#include "helperlib/signon/Opener.h"
#include "helperlib/signon/SignOnClock.h"
#include "helperlib/signon/SignOnDlg.h"
#include "helperlib/signon/SignOnTokens.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "webtest/Environment.h"
#include "webtest/WebServer.h"

#include <settingsstore/SettingsStore.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testseams {
// Both functions are defined below under qualified names, which the language allows only once the
// namespace has declared them.
std::vector<std::string> httpLoopbackHosts();
std::string hostExecutablePath();
} // namespace testseams

namespace {
// What hostExecutablePath() reports. It is empty except in the offline test, where a path makes
// the connection status count.
std::string gHostPath;
} // namespace

// The site dialogs' portals (a, b, x, www.default) serve nothing: their requests end at once.
std::vector<std::string> testseams::httpLoopbackHosts() {
    // portal.test has to stay in this list, because SignOnBase::portal() builds its server
    // addresses with that host.
    return {"portal.test", "a.test", "b.test", "www.default.test", "x.test"};
}
std::string testseams::hostExecutablePath() {
    return gHostPath;
}

using namespace TervixFileHelperLibEx;
using helperlibtest::ScriptedDialog;
using helpertest::decode64;
using helpertest::readFile;
using helpertest::take;
using helpertest::u16;
using helpertest::u8;
using helpertest::WebServer;
using nlohmann::json;

namespace {

constexpr const char* CONNECTION = "Software\\VELK\\Tervix Connection\\";
constexpr const char* SIGN_IN = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\";
// Default place of the portal's list. start() cuts the file name off by length, so another path
// given to it must also end in tervixuris.xml.
constexpr const char* LIST = "/portal/tervixuris.xml";
constexpr const char* TOKEN = "/portal/sharing/generateToken/";
constexpr const char* OAUTH_TOKEN = "/portal/sharing/oauth2/token";
// Lies below /portal/adaptor, the address that start() publishes as BingAdaptor, so metadata
// requests arrive at the `service` server.
constexpr const char* METADATA = "/portal/adaptor/services/imagery/getmetadata";
// Holds a space, form delimiters and a non-ASCII letter, so a request body that skipped the
// encoding would differ from the expected text. The tests expect the letter as its two UTF-8
// bytes, %c3%b6.
constexpr const char* PASSWORD = "pa ss&wörd=+";
// The ampersand and the space make the encoding visible here too: a form body must carry
// refresh%26tok%20en.
constexpr const char* REFRESH = "refresh&tok en";
constexpr const char16_t* TEXT_206 = u"无法连接到 Tervix Online。";
constexpr const char16_t* CAPTION_216 = u"登录失败";
// Seconds, and the starting value of the fixture's clock. The token replies give "expires" in
// milliseconds: 1900000000000 becomes 1900000000 seconds, which is 100000000 seconds after this
// and still fits the 32-bit expiry.
constexpr std::int64_t NOW = 1800000000;
// Compared after masking the box flags with 0xF0, the bits that select a message box's icon, so
// the choice of buttons does not affect the checks.
constexpr UINT WARNING_ICON = 0x30;

// The value of a query parameter of the URL (as it stands, not decoded).
std::string parameter(const std::string& url, const std::string& name) {
    // Returns the text after "name=" of the first matching pair, so "?a=1&state=xy" gives "xy" for
    // "state". A missing parameter and an empty one both give an empty string.
    const std::size_t query = url.find('?');
    if (query == std::string::npos)
        return {};
    std::size_t at = query + 1;
    // The last pair has no '&' behind it, so `end` becomes the size and `at` one more than the
    // size, which ends the loop. `at` equal to the size, after a trailing '&', is still valid for
    // substr and gives an empty pair.
    while (at <= url.size()) {
        const std::size_t end = std::min(url.find('&', at), url.size());
        const std::string pair = url.substr(at, end - at);
        // The "=" belongs to the comparison: without it "code_challenge" would also match
        // "code_challenge_method".
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// A browser that takes the portal's page and comes back on its redirect with a code and the
// request's state.
class ScriptedBrowser final : public BrowserHost {
public:
    // Keeps a reference to the test's vector, so the list of opened addresses survives the
    // browser; the vector must outlive it.
    explicit ScriptedBrowser(std::vector<std::string>& opened) : opened_(opened) {}
    // Nothing is fetched from this address, because Run() reports the navigation itself. It must
    // agree with the address used there.
    std::u16string RedirectURI() const override { return u"http://127.0.0.1:9/oauth2/callback"; }
    bool Open(std::u16string_view url) override {
        opened_.push_back(u8(url));
        return true;
    }
    void Run(BrowserEvents& events) override {
        // Relies on an earlier Open(), since back() needs an element. The state is handed back
        // exactly as it stood in the URL, without decoding, so that the callback answers the
        // request just made.
        const std::string state = parameter(opened_.back(), "state");
        events.NavigationComplete(u16("http://127.0.0.1:9/oauth2/callback?code=C0DE&state=" + state), true);
    }
    void Close() override {}

private:
    std::vector<std::string>& opened_;
};

// Answers with the token given at construction and notes the caller key of each request. The
// length of `asked` therefore tells how often a token was really fetched instead of reused.
class FixedImageryProvider final : public ImageryTokenProvider {
public:
    FixedImageryProvider(std::u16string token, std::vector<std::u16string>& asked)
        : token_(std::move(token)), asked_(asked) {}
    std::u16string GetToken(std::u16string_view callerKey) override {
        asked_.emplace_back(callerKey);
        return token_;
    }

private:
    std::u16string token_;
    std::vector<std::u16string>& asked_;
};

// Copies of what GetToken() put out, so that a test can compare plain strings without handling
// BSTR ownership.
struct TokenResult {
    HRESULT hr;
    std::u16string token, referer, message;
    std::int32_t expiry;
};

class SignOnBase : public ::testing::Test {
protected:
    // The isolation comes first, because the settings written after it must land in this test's
    // folder. A failed certificate step ends SetUp early; GoogleTest then skips the test body but
    // still runs TearDown.
    void SetUp() override {
        helpertest::isolateEnvironment(dir.path(), dir / "record.txt");
        helperlib::setProtectionKeySource(&keys);
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::createKey(helperlib::ONLINE_KEY);
        // The servers present a certificate made for this run, so the request layer is given the
        // matching CA file through this setting.
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
        settingsstore::createKey(CONNECTION);
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        // With this and "Authentication" at 0 a session signs on by user name and password. Tests
        // change either value before they ask for a token.
        settingsstore::writeDword(CONNECTION, "Supports OAuth", 0);
        settingsstore::writeDword(CONNECTION, "Authentication", 0);
        settingsstore::createKey(SIGN_IN);
        // The lambda reads the member at each call, so assigning `now` moves the time even for a
        // session that already exists.
        helperlib::setSignOnClock([this] { return now; });
        // A global outlives the fixture, so a value left by a test that stopped early is removed
        // here.
        gHostPath.clear();
    }
    // The clock captures `this` and the key source points to a member. Both hooks are global, so
    // they are reset before the fixture's members are destroyed.
    void TearDown() override {
        helperlib::setSignOnClock({});
        helperlib::setBrowserHostFactory({});
        helperlib::setImageryTokenProviderFactory({});
        helperlib::setProtectionKeySource(nullptr);
    }

    // The portal: a service (token, OAuth, users, imagery) and a list naming it as Secure and its
    // adaptor as BingAdaptor; the portal's own server answers the users too. `listPath` is where
    // the portal keeps its list.
    void start(json routes, const std::string& listPath = LIST, const std::string& name = "Loopback",
               const char* forgotten = "https://portal.test/forgot") {
        // A sign-on depends on the portal's record of the user, so the users of the tests get one.
        // Routes passed in for these names are overwritten, while another name, such as "ghost",
        // keeps the reply given by the test.
        for (const char* user : {"ann", "bob", "oauth.user"})
            routes["/portal/sharing/community/users/" + std::string(user) + "/"] = {{"body", "{}"}};
        // This server starts before the list is written, because its port is part of the addresses
        // in the list.
        service = &serve(routes);
        const std::string secure = portal(*service);
        const std::string adaptor = secure + "adaptor";
        std::string list = "<?xml version=\"1.0\"?>\n<TervixOnlineURIList><Secure>" + secure +
                           "</Secure><BingAdaptor>" + adaptor + "</BingAdaptor><Name>" + name + "</Name>";
        // A null pointer leaves the element out altogether, which is how a test gets a portal
        // without a forgotten-password address.
        if (forgotten != nullptr)
            list += std::string("<ForgottenPassword>") + forgotten + "</ForgottenPassword>";
        list += "<NewAccount>https://portal.test/join</NewAccount></TervixOnlineURIList>";
        // The second server has the same routes plus the list. A request sent to the wrong one is
        // thus still answered, and its log is what shows where the request went.
        json own = routes;
        own[listPath] = {{"body", list}};
        home = &serve(own);
        // "/http/portal/tervixuris.xml" is cut to "/http/portal/", and the file name is appended
        // again when the setting is written.
        const std::string base =
            portal(*home, listPath.substr(0, listPath.size() - std::string("tervixuris.xml").size()));
        settingsstore::writeString(SIGN_IN, "HomeServerURIFile", base + "tervixuris.xml");
    }
    WebServer& serve(json routes) {
        WebServer::Options o;
        o.routes = std::move(routes);
        o.cert = certs.serverCert;
        o.key = certs.serverKey;
        // The vector holds pointers, so growing it does not move a server, and `service`, `home`
        // and the returned reference stay valid until `servers` is cleared.
        servers.push_back(std::make_unique<WebServer>(dir.path(), o));
        return *servers.back();
    }
    static std::string portal(const WebServer& s, const std::string& path = "/portal/") {
        return "https://portal.test:" + std::to_string(s.port()) + path;
    }
    // Requests to the portal whose path begins with the prefix, without the request layer's
    // probes: "METHOD path" and the body.
    std::vector<std::pair<std::string, std::string>> asked(const char* prefix) const {
        // Lists the requests to `service` first and those to `home` after them, so the order is by
        // server and not by time across both. start() must have run, as both pointers are null
        // before it.
        std::vector<std::pair<std::string, std::string>> out;
        for (const WebServer* s : {service, home})
            for (const json& r : s->requests()) {
                const std::string path = r["path"].get<std::string>();
                // A prefix match, so paths with a query or a further segment count as well.
                if (path.rfind(prefix, 0) == 0 && r["method"] != "HEAD")
                    out.emplace_back(r["method"].get<std::string>() + " " + path,
                                     decode64(r.value("body", std::string())));
            }
        return out;
    }
    static TokenResult getToken(CSignOn& session, velkTokenOption option = velkTokenOptionPortal) {
        // take() replaces the three strings, and a BSTR that stayed null shows up as "<null>",
        // distinct from an empty string. An expiry still at -7 means that the method did not write
        // it.
        TokenResult r{E_UNEXPECTED, u"<null>", u"<null>", u"<null>", -7};
        BSTR token = nullptr, referer = nullptr, message = nullptr;
        r.hr = session.GetToken(0, option, &token, &referer, &r.expiry, &message);
        r.token = take(token);
        r.referer = take(referer);
        r.message = take(message);
        return r;
    }
    // The dialog's script: types the user name and password and signs on; cancels when still open.
    void signOnAs(const char16_t* user, const char16_t* password) {
        // The script keeps the two pointers and not the text behind them, so the strings must live
        // until the dialog has run; string literals do.
        ui.scriptFor[CSignOnDlg::IDD] = [=](ScriptedDialog& d) {
            d.edit(CSignOnDlg::IDC_USER, user);
            d.edit(CSignOnDlg::IDC_PASSWORD, password);
            d.click(IDOK);
            // A refused sign-on leaves the dialog open. Cancelling then ends it, so DoModal() can
            // return.
            if (!d.window().ended())
                d.click(IDCANCEL);
        };
    }
    static void cacheToken(const char16_t* user, const char16_t* token, std::int32_t expiry) {
        // The password is the PASSWORD constant, so a later call matches this entry by giving the
        // same user with that password.
        CURLTokenManager().WriteTokenToCache(user, u16(PASSWORD).c_str(), u"https://r.test/TVO/1", token, expiry, u"",
                                             false, user);
    }
    // Everything the settings store and the temporary folder hold, as bytes.
    bool storedInTheClear(const std::string& secret) {
        // The secret is also searched as UTF-16 with the low byte first, the form of a wide string
        // in a file: 'p' becomes the bytes 70 00.
        std::string wide;
        for (char16_t c : u16(secret)) {
            wide += static_cast<char>(c & 0xFF);
            wide += static_cast<char>(c >> 8);
        }
        // The files are joined without separators. Text running over a border could at worst give
        // a false hit, and it cannot hide a real one.
        std::string all;
        for (const auto& folder : {dir / "config", dir / "tmp"})
            if (std::filesystem::exists(folder))
                for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                    if (entry.is_regular_file())
                        all += readFile(entry.path());
        return all.find(secret) != std::string::npos || all.find(wide) != std::string::npos;
    }

    // Declared first and so destroyed last: `keys` is built from this path, and the servers, which
    // use files in the folder, are gone before it is removed.
    gnrtest::TempDir dir;
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
    helpertest::TestCertificates certs;
    std::vector<std::unique_ptr<WebServer>> servers;
    WebServer* service = nullptr;
    WebServer* home = nullptr;
    std::int64_t now = NOW;
};

// ---- The sign-on dialog ----

class SignOnDialog : public SignOnBase {};

// One script walks through the rules and notes the state after each step. Later steps build on
// earlier ones, so moving a step changes the expected flags of those after it.
TEST_F(SignOnDialog, CheckAndEditRules) {
    // The portal fails without a text of its own.
    start({{TOKEN, {{"status", 500}}}});
    // A copy of the controls' state, taken while the dialog is open, because the comparisons run
    // after DoModal() has returned.
    struct Seen {
        bool saveUser, savePassword, autoSign, signOnEnabled, forgetShown;
        std::u16string password;
    };
    std::vector<Seen> seen;
    ui.scriptFor[CSignOnDlg::IDD] = [&](ScriptedDialog& d) {
        const auto note = [&] {
            const auto& w = d.window();
            seen.push_back({w.checked(CSignOnDlg::IDC_SAVE_USER), w.checked(CSignOnDlg::IDC_SAVE_PASSWORD),
                            w.checked(CSignOnDlg::IDC_AUTO_SIGN), w.enabled(IDOK), w.visible(CSignOnDlg::IDC_FORGET),
                            w.text(CSignOnDlg::IDC_PASSWORD)});
        };
        d.edit(CSignOnDlg::IDC_USER, u"ann");
        note(); // 0: a user name without a password
        d.edit(CSignOnDlg::IDC_PASSWORD, u"pw");
        d.check(CSignOnDlg::IDC_AUTO_SIGN, true);
        note(); // 1: auto sign-in checks both save boxes
        d.check(CSignOnDlg::IDC_SAVE_PASSWORD, false);
        note(); // 2: unchecking save password clears auto, keeps save user name
        d.check(CSignOnDlg::IDC_SAVE_PASSWORD, true);
        d.check(CSignOnDlg::IDC_SAVE_USER, false);
        note(); // 3: unchecking save user name clears the other two
        d.check(CSignOnDlg::IDC_AUTO_SIGN, true);
        d.edit(CSignOnDlg::IDC_USER, u"");
        note(); // 4: clearing the user name clears the password and the boxes
        // Step 4 cleared the boxes and typing does not check them again, so the last note expects
        // all three unchecked with sign-on enabled.
        d.edit(CSignOnDlg::IDC_USER, u"ann");
        d.edit(CSignOnDlg::IDC_PASSWORD, u"pw");
        d.click(IDOK); // refused without a text: 206 and the dialog stays open
        note();        // 5
        EXPECT_FALSE(d.window().ended());
        d.click(IDCANCEL);
    };
    CSignOnDlg dialog;
    dialog.SetReferer(u"https://r.test/TVO/1");
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    ASSERT_EQ(seen.size(), 6u);
    // One request for one click on OK: the edits and the box changes contacted nobody.
    EXPECT_EQ(asked(TOKEN).size(), 1u);
    const auto flags = [](const Seen& s) {
        // Packs the flags into one value in the order of Seen, so each step is a single
        // comparison.
        return std::array<bool, 5>{s.saveUser, s.savePassword, s.autoSign, s.signOnEnabled, s.forgetShown};
    };
    EXPECT_EQ(flags(seen[0]), (std::array<bool, 5>{false, false, false, false, true}));
    EXPECT_EQ(flags(seen[1]), (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_EQ(flags(seen[2]), (std::array<bool, 5>{true, false, false, true, true}));
    EXPECT_EQ(flags(seen[3]), (std::array<bool, 5>{false, false, false, true, true}));
    EXPECT_EQ(flags(seen[4]), (std::array<bool, 5>{false, false, false, false, false}));
    EXPECT_EQ(seen[4].password, u"");
    EXPECT_EQ(flags(seen[5]), (std::array<bool, 5>{false, false, false, true, true}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, TEXT_206);
    EXPECT_EQ(ui.boxes[0].caption, CAPTION_216);
    EXPECT_EQ(ui.boxes[0].flags & 0xF0u, WARNING_ICON);
    // Cancel leaves no message and no token.
    EXPECT_EQ(dialog.Message(), u"");
    EXPECT_EQ(dialog.Token(), u"");
}

TEST_F(SignOnDialog, TextsAndLinks) {
    // The null argument leaves out the forgotten-password address, which is what hides that link
    // below. The error reply carries a message of its own, unlike the bare 500 in the previous
    // test.
    start({{TOKEN, {{"body", R"({"error": {"code": 400, "message": "Bad password"}})"}}}}, LIST, "Loopback", nullptr);
    // The opener records its argument.
    const std::filesystem::path opened = dir / "opened.txt";
    const std::filesystem::path opener = dir / "opener.sh";
    // Appends one line for each call, so the file shows both the address and the number of
    // openings. The path stands in single quotes inside the script and must not contain one
    // itself.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    // The script is started as a program, so it needs the execute permission.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", opener.string());

    // The link needs both a portal object and a non-zero setting. A missing value counts like 0,
    // and the setting without a portal is not enough.
    const struct {
        bool portal;
        std::optional<std::uint32_t> setting;
        bool manageShown;
    } cases[] = {{true, std::nullopt, false}, {true, 1, true}, {false, 1, false}, {true, 0, false}};
    for (const auto& c : cases) {
        if (c.setting)
            settingsstore::writeDword(SIGN_IN, "Always Show Manage Portal Link", *c.setting);
        else
            settingsstore::deleteValue(SIGN_IN, "Always Show Manage Portal Link");
        // Declared before the dialog, so the object whose address the dialog receives is destroyed
        // after it.
        CPortal portal;
        CSignOnDlg dialog;
        if (c.portal)
            dialog.SetPortal(&portal);
        ui.scriptFor[CSignOnDlg::IDD] = [](ScriptedDialog& d) { d.click(IDCANCEL); };
        dialog.DoModal(nullptr);
        // afterInit belongs to the most recent dialog, so the checks that follow the loop look at
        // the dialog of the last case.
        EXPECT_EQ(ui.afterInit->visible(CSignOnDlg::IDC_MANAGE_PORTALS), c.manageShown);
    }
    // No forgotten-password address: link 209 hidden; texts with the site name.
    EXPECT_FALSE(ui.afterInit->visible(CSignOnDlg::IDC_FORGOT_PASSWORD));
    EXPECT_TRUE(ui.afterInit->visible(CSignOnDlg::IDC_NEW_ACCOUNT));
    EXPECT_EQ(ui.afterInit->text(CSignOnDlg::IDC_PROMPT), u"输入您的用户名和密码以登录到 Loopback。");
    EXPECT_EQ(ui.afterInit->title(), u"Loopback 登录");

    // The new-account link opens its address; a refusal with a text shows that text.
    CSignOnDlg dialog;
    // The name and password are set from outside, so the script can click OK without typing
    // anything.
    dialog.SetUserName(u"ann");
    dialog.SetPassword(u"pw");
    dialog.SetReferer(u"https://r.test/TVO/1");
    // OK comes before Forget because the refusal needs the credentials, and Forget then clears
    // them. The refused sign-on keeps the dialog open for the two clicks after it.
    ui.scriptFor[CSignOnDlg::IDD] = [](ScriptedDialog& d) {
        d.click(CSignOnDlg::IDC_NEW_ACCOUNT);
        d.click(CSignOnDlg::IDC_CONNECTION_HELP); // no connection test program: the warning sound
        d.click(IDOK);
        d.click(CSignOnDlg::IDC_FORGET);
        d.click(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(readFile(opened), "https://portal.test/join\n");
    EXPECT_EQ(ui.sounds, std::vector<ui::Sound>{ui::Sound::Warning});
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The portal's message is looked for inside the text, which leaves room for words around it.
    EXPECT_NE(ui.boxes[0].text.find(u"Bad password"), std::u16string::npos) << u8(ui.boxes[0].text);
    EXPECT_EQ(ui.boxes[0].caption, CAPTION_216);
    // The request to forget outlasts the Cancel after it, and the values set before DoModal() are
    // gone.
    EXPECT_TRUE(dialog.ForgetRequested());
    EXPECT_EQ(dialog.UserName(), u"");
    EXPECT_EQ(dialog.Password(), u"");
    // Only web addresses are opened.
    EXPECT_FALSE(helperlib::openWebPage(u"file:///etc/passwd"));
    EXPECT_FALSE(helperlib::openWebPage(u"javascript:alert(1)"));
    // Still the one line from the new-account link, so neither refused address reached the opener.
    EXPECT_EQ(readFile(opened), "https://portal.test/join\n");
}

TEST_F(SignOnDialog, AnOpenerThatKeepsRunningDoesNotHoldTheCaller) {
    start(json::object(), LIST, "Loopback", nullptr);
    const std::filesystem::path opener = dir / "slow-opener.sh";
    // Its own streams elsewhere: a test runner waits for every holder of the test's output.
    std::ofstream(opener) << "#!/bin/sh\nexec sleep 10 >/dev/null 2>&1\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", opener.string());
    const auto begin = std::chrono::steady_clock::now();
    // The script runs for 10 seconds and the wait is 200 milliseconds. A program still running
    // when the wait ends counts as opened.
    EXPECT_TRUE(helperlib::launchOpener("https://portal.test/join", std::chrono::milliseconds(200)));
    // Five seconds lies between the wait and the script's 10 seconds: a slow machine passes, but a
    // caller held until the opener ends would not.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    // A program that cannot be found is a failure, not an open page.
    settingsstore::writeString(SIGN_IN, "OAuth Browser", (dir / "no-such-opener").string());
    EXPECT_FALSE(helperlib::launchOpener("https://portal.test/join", std::chrono::milliseconds(200)));
    EXPECT_FALSE(helperlib::openWebPage(u"https://portal.test/join"));
}

TEST_F(SignOnDialog, TheManagePortalsLinkReloadsTheTextsAndStoredValues) {
    // The name differs from the default "Loopback", so the title checked at the end can come only
    // from this portal's list.
    start({{"/portal/sharing/rest/portals/self", {{"body", "{}"}}}}, LIST, "Chosen");
    settingsstore::writeDword(SIGN_IN, "Always Show Manage Portal Link", 1);
    {
        // The session is closed before the dialogs open, so they find these values in the store
        // and not in a live session.
        CSignOn stored;
        ASSERT_EQ(stored.SetSignonProperties(velkTokenOptionPortal, u"stored", u"pw", VARIANT_TRUE, VARIANT_TRUE,
                                             VARIANT_FALSE),
                  S_OK);
    }
    const std::string chosen = portal(*home);
    // The stand-in companion accepts the switch.
    std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
    std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection");
    ::setenv("FAKE_COMPANION_PORTAL_VERDICT", "1", 1);
    // Without this value no default portal is set. The expected list below starts with an empty
    // line for that reason, and connecting has to write the value again.
    settingsstore::deleteValue(SIGN_IN, "HomeServerURIFile");
    settingsstore::createKey("SOFTWARE\\VELK\\Tervix Online\\Portals");
    settingsstore::writeString("SOFTWARE\\VELK\\Tervix Online\\Portals", "URL0", chosen);
    CPortal portal;
    // Load() comes after the address is written, since the portal object is what offers the stored
    // addresses in the second dialog.
    portal.Load();
    std::u16string userBefore, userAfter, passwordAfter, titleAfter;
    bool savePasswordAfter = false;
    // Counts the openings of dialog 287 over both runs. It stands outside the loop so that the
    // first opening is cancelled and the second one connects.
    int connectResult = 0;
    ui.scriptFor[CSignOnDlg::IDD] = [&](ScriptedDialog& d) {
        userBefore = d.window().text(CSignOnDlg::IDC_USER);
        d.click(CSignOnDlg::IDC_MANAGE_PORTALS);
        userAfter = d.window().text(CSignOnDlg::IDC_USER);
        passwordAfter = d.window().text(CSignOnDlg::IDC_PASSWORD);
        savePasswordAfter = d.window().checked(CSignOnDlg::IDC_SAVE_PASSWORD);
        titleAfter = d.window().title();
        d.click(IDCANCEL);
    };
    // Closed: nothing reloads. Then Connect to the stored portal: its texts and stored values.
    ui.scriptFor[287] = [&](ScriptedDialog& d) {
        if (connectResult++ == 0) {
            d.click(IDCANCEL);
            return;
        }
        // No default portal is set: its line is empty and the stored portal follows.
        EXPECT_EQ(d.window().lines(295), (std::vector<std::u16string>{u"", u16(chosen)}));
        d.select(295, 1);
        d.click(IDOK);
    };
    // The first run cancels the portal dialog and must keep "typed". The second connects, and the
    // stored user replaces the same typed name.
    for (int run = 0; run < 2; ++run) {
        CSignOnDlg dialog;
        dialog.SetPortal(&portal);
        dialog.SetUserName(u"typed");
        dialog.DoModal(nullptr);
        if (run == 0) {
            EXPECT_EQ(userAfter, u"typed");
        }
    }
    // Dialogs are logged as they open, and 287 opens from within the script of 207, so the pair
    // repeats once for each run.
    EXPECT_EQ(ui.dialogs, (std::vector<int>{207, 287, 207, 287}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(settingsstore::readString(settingsstore::Hive::CurrentUser, SIGN_IN, "HomeServerURIFile"),
              chosen + "tervixuris.xml");
    BSTR base = nullptr;
    CURLTokenManager().GetPortalURL(&base);
    EXPECT_EQ(take(base), u16(chosen));
    // These variables are overwritten in each run, so the checks from here on see the values of
    // the second, connected one.
    EXPECT_EQ(userAfter, u"stored");
    EXPECT_EQ(passwordAfter, u"pw");
    EXPECT_TRUE(savePasswordAfter);
    EXPECT_EQ(titleAfter, u"Chosen 登录");
}

// ---- Token acquisition ----

class TokenAcquisition : public SignOnBase {};

TEST_F(TokenAcquisition, AValidCachedTokenIsUsedWithoutARequest) {
    start({{TOKEN, {{"body", R"({"token": "NEW", "expires": 1900000000000, "ssl": false})"}}}});
    // An hour is left. The server would answer "NEW", so the token text alone tells whether the
    // cache was used.
    cacheToken(u"ann", u"CACHED", static_cast<std::int32_t>(NOW + 3600));
    CSignOn session;
    const TokenResult r = getToken(session);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.token, u"CACHED");
    EXPECT_EQ(r.message, u"");
    EXPECT_TRUE(asked(TOKEN).empty());
    EXPECT_TRUE(ui.dialogs.empty());
}

// The blocks share one portal and build on each other: a token near its end with stored
// credentials, then nothing stored, then a sign-on in the dialog whose results the last session
// finds.
TEST_F(TokenAcquisition, DecisionOrder) {
    start({{TOKEN, {{"body", R"({"token": "NEW", "expires": 1900000000000, "ssl": false})"}}}});
    // 59 seconds left: renewed from the stored state, S_FALSE with an empty message.
    cacheToken(u"ann", u"OLD", static_cast<std::int32_t>(NOW + 59));
    // The stored credentials make a silent renewal possible. With them cleared, the same call
    // opens the dialog, as the next block shows.
    ASSERT_TRUE(SaveSessionState(u"ann", u16(PASSWORD).c_str(), u"https://r.test/TVO/1"));
    {
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_FALSE);
        EXPECT_EQ(r.token, u"NEW");
        EXPECT_EQ(r.message, u"");
        // The reply's 1900000000000 milliseconds, divided by 1000.
        EXPECT_EQ(r.expiry, 1900000000);
        EXPECT_TRUE(ui.dialogs.empty());
        ASSERT_EQ(asked(TOKEN).size(), 1u);
        // rfind() with position 0 returning 0 means "begins with". asked() undoes only the base64
        // of the log, so the percent-encoding sent on the wire is compared. The rest of the body
        // is left open.
        EXPECT_EQ(asked(TOKEN)[0].second.rfind("username=ann&password=pa%20ss%26w%c3%b6rd%3d%2b&expiration=720&", 0),
                  0u);
    }
    // No stored state: the dialog runs; cancelled, S_FALSE and no message.
    SaveSessionState(u"", u"", u"");
    // Empty values with expiry 0 displace the "NEW" token of the renewal; otherwise the next
    // session would find it valid and open no dialog.
    CURLTokenManager().WriteTokenToCache(u"", u"", u"", u"", 0, u"", false, u"");
    ui.scriptFor[CSignOnDlg::IDD] = [](ScriptedDialog& d) { d.click(IDCANCEL); };
    {
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_FALSE);
        // Null and not empty: a cancelled sign-on sets no token.
        EXPECT_EQ(r.token, u"<null>");
        EXPECT_EQ(r.message, u""); // the cancelled dialog's
        EXPECT_EQ(ui.dialogs, std::vector<int>{CSignOnDlg::IDD});
    }
    // Signed on in the dialog: S_OK, the token cached and the session state stored.
    signOnAs(u"bob", u"secret");
    {
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.token, u"NEW");
        EXPECT_EQ(r.message, u"");
        BSTR user = nullptr;
        EXPECT_EQ(session.GetCurrentUser(&user), S_OK);
        EXPECT_EQ(take(user), u"bob");
    }
    BSTR a = nullptr, b = nullptr, c = nullptr;
    // Gives back the three values in the order in which SaveSessionState() takes them: user,
    // password, referer.
    ASSERT_TRUE(ReadSessionState(&a, &b, &c));
    EXPECT_EQ(take(a), u"bob");
    EXPECT_EQ(take(b), u"secret");
    EXPECT_EQ(take(c).rfind(u"https://", 0), 0u);
    CSignOn later;
    EXPECT_EQ(getToken(later).hr, S_OK); // from the cache
}

TEST_F(TokenAcquisition, TheWebTierSignsOnWithoutCredentials) {
    start({{TOKEN, {{"body", R"({"token": "WEB", "expires": 1900000000000, "ssl": false})"}}}});
    // With this value the session asks for a token without a user name and password, and the
    // reported user is the "Username" setting.
    settingsstore::writeDword(CONNECTION, "Authentication", 2);
    settingsstore::writeString(CONNECTION, "Username", "DOMAIN\\carol");
    CSignOn session;
    const TokenResult r = getToken(session);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.token, u"WEB");
    ASSERT_EQ(asked(TOKEN).size(), 1u);
    // The body begins directly with the expiration, so no user name or password pair stands in
    // front of it.
    EXPECT_EQ(asked(TOKEN)[0].second.rfind("expiration=720&client=referer&referer=", 0), 0u);
    BSTR user = nullptr;
    EXPECT_EQ(session.GetCurrentUser(&user), S_OK);
    EXPECT_EQ(take(user), u"DOMAIN\\carol");
    EXPECT_TRUE(ui.dialogs.empty());

    // A refusal leaves its message: E_FAIL.
    servers.clear();
    // The first pair of servers is destroyed at this point, so `service` and `home` are unusable
    // until start() points them to new ones and writes the new list address.
    start({{TOKEN, {{"body", R"({"error": {"code": 403, "message": "No"}})"}}}});
    // Drops the "WEB" token, which would otherwise still be valid and spare the request that has
    // to be refused.
    CURLTokenManager().WriteTokenToCache(u"", u"", u"", u"", 0, u"", false, u"");
    CSignOn refused;
    const TokenResult f = getToken(refused);
    EXPECT_EQ(f.hr, E_FAIL);
    EXPECT_NE(f.message.find(u"No"), std::u16string::npos);
}

TEST_F(TokenAcquisition, TheOfflineGateAndBadOptions) {
    start({{TOKEN, {{"body", R"({"token": "NEW", "expires": 1900000000000, "ssl": false})"}}}});
    // With the empty path of the other tests the missing connection status does not stop a
    // sign-on; with this host it does.
    gHostPath = "/opt/maker/bin/Hollund";
    // The missing value has to come first, because the 0 written in the second round stays in the
    // settings.
    for (std::optional<std::uint32_t> status : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0)}) {
        if (status)
            settingsstore::writeDword(CONNECTION, "Connection Status", *status);
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, E_FAIL);
        // The gate gives empty strings and 0, in contrast to a bad option, which leaves the
        // outputs as they were.
        EXPECT_EQ(r.token, u"");
        EXPECT_EQ(r.referer, u"");
        EXPECT_EQ(r.expiry, 0);
        EXPECT_EQ(r.message, TEXT_206);
    }
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(asked(TOKEN).empty());
    gHostPath.clear();

    // Option 2: E_INVALIDARG, nothing touched.
    CSignOn session;
    // One string stands in for every output, so comparing pointers shows whether a method replaced
    // any of them. Since all five are the same BSTR, it is freed once.
    BSTR sentinel = SysAllocString(u"kept");
    BSTR token = sentinel, referer = sentinel, message = sentinel, user = sentinel, password = sentinel;
    std::int32_t expiry = 42;
    const auto bad = static_cast<velkTokenOption>(2);
    EXPECT_EQ(session.GetToken(0, bad, &token, &referer, &expiry, &message), E_INVALIDARG);
    EXPECT_EQ(session.GetTokenWithCredentials(0, bad, u"a", u"b", &token, &referer, &expiry, &message), E_INVALIDARG);
    EXPECT_EQ(session.GetCurrentToken(bad, &token, &referer, &expiry), E_INVALIDARG);
    EXPECT_EQ(session.GetTokenCredentials(bad, &user, &password), E_INVALIDARG);
    for (BSTR s : {token, referer, message, user, password})
        EXPECT_EQ(s, sentinel);
    EXPECT_EQ(expiry, 42);
    SysFreeString(sentinel);
}

TEST_F(TokenAcquisition, GivenCredentials) {
    start({{TOKEN, {{"body", R"({"token": "NEW", "expires": 1900000000000, "ssl": false})"}}}});
    cacheToken(u"ann", u"CACHED", static_cast<std::int32_t>(NOW + 3600));
    CSignOn session;
    // The same variables serve several calls, so the token and referer are released before the
    // next call puts new ones into them.
    BSTR token = nullptr, referer = nullptr, message = nullptr;
    std::int32_t expiry = 0;
    // The same user and password: the cached token.
    EXPECT_EQ(session.GetTokenWithCredentials(0, velkTokenOptionPortal, u"ann", u16(PASSWORD).c_str(), &token, &referer,
                                              &expiry, &message),
              S_OK);
    EXPECT_EQ(take(token), u"CACHED");
    SysFreeString(referer);
    EXPECT_TRUE(asked(TOKEN).empty());
    // Another user: signed out first, then a request for that user.
    EXPECT_EQ(
        session.GetTokenWithCredentials(0, velkTokenOptionPortal, u"bob", u"pw", &token, &referer, &expiry, &message),
        S_OK);
    EXPECT_EQ(take(token), u"NEW");
    SysFreeString(referer);
    // Still a single request in total: the first call came from the cache, and only the change of
    // user led to one.
    ASSERT_EQ(asked(TOKEN).size(), 1u);
    EXPECT_EQ(asked(TOKEN)[0].second.rfind("username=bob&password=pw&", 0), 0u);
    EXPECT_EQ(take(message), u"");

    // An OAuth portal: E_FAIL without a request.
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    // A new session, so that it starts with the portal already marked as OAuth.
    CSignOn oauth;
    EXPECT_EQ(
        oauth.GetTokenWithCredentials(0, velkTokenOptionPortal, u"bob", u"pw", &token, &referer, &expiry, &message),
        E_FAIL);
    // The count has not moved since the request for "bob", so the refusal came before any token
    // request.
    EXPECT_EQ(asked(TOKEN).size(), 1u);
}

TEST_F(TokenAcquisition, OAuthRenewsFirstElseRunsTheDialog) {
    start(
        {{OAUTH_TOKEN,
          {{"body",
            R"({"access_token": "ACCESS", "refresh_token": "NEWREFRESH", "username": "oauth.user", "expires_in": 1800})"}}}},
        "/http/portal/tervixuris.xml");
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    std::vector<std::string> opened;
    // Each dialog gets a new browser, and they all write to `opened`. The reference is good only
    // within this test; TearDown removes the factory.
    helperlib::setBrowserHostFactory([&] { return std::make_unique<ScriptedBrowser>(opened); });

    // No stored tokens: the OAuth dialog runs and its code is exchanged.
    {
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.token, u"ACCESS");
        // "expires_in" is a span in seconds, added to the clock: 1800000000 + 1800 = 1800001800.
        EXPECT_EQ(r.expiry, static_cast<std::int32_t>(NOW + 1800));
    }
    ASSERT_EQ(opened.size(), 1u);
    // Only the scheme of the portal URL is the sharing URL's: the path's "http" stays.
    const std::string url = opened[0];
    const std::string base = portal(*home, "/http/portal/");
    // The comparison stops at "state=", because the values from there on are not fixed by the
    // test; they are looked up by name below.
    EXPECT_EQ(url.rfind(base + "sharing/oauth2/"
                               "authorize?client_id=TervixDesktop&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Foauth2%"
                               "2Fcallback&response_type=code&state=",
                        0),
              0u)
        << url;
    EXPECT_FALSE(parameter(url, "state").empty());
    EXPECT_FALSE(parameter(url, "code_challenge").empty());
    // The PKCE method in which the challenge is the SHA-256 digest of a secret that is sent later
    // with the code.
    EXPECT_EQ(parameter(url, "code_challenge_method"), "S256");
    EXPECT_EQ(ui.dialogs, std::vector<int>{COAuthSignOnDlg::IDD});

    // Auto sign-in with stored tokens: renewed without a dialog.
    ASSERT_TRUE(SaveSessionState(u"ACCESS", u16(REFRESH).c_str(), u"https://r.test/TVO/2"));
    {
        CSignOn session;
        BSTR user = nullptr;
        ASSERT_EQ(
            session.SetSignonProperties(velkTokenOptionPortal, u"x", u"y", VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE),
            E_INVALIDARG); // stored values of an OAuth portal are not set by hand
        SysFreeString(user);
    }
    // On an OAuth portal the access and refresh tokens take the places of user name and password,
    // and the portal's user goes last. The empty token with expiry 0 leaves nothing valid to
    // reuse, so the session has to renew.
    CURLTokenManager().WriteTokenToCache(u"ACCESS", u16(REFRESH).c_str(), u"https://r.test/TVO/2", u"", 0, u"", false,
                                         u"oauth.user");
    // The exchange after the dialog already posted to this path, so the renewal is counted from
    // here.
    const std::size_t before = asked(OAUTH_TOKEN).size();
    {
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_FALSE); // the renewal at the start
        EXPECT_EQ(r.token, u"ACCESS");
    }
    const auto posts = asked(OAUTH_TOKEN);
    ASSERT_EQ(posts.size(), before + 1);
    // The renewal names the out-of-band URN as redirect and not the browser's local address, and
    // it sends the refresh token encoded.
    EXPECT_EQ(posts.back().second, "client_id=TervixDesktop&redirect_uri=urn%3aietf%3awg%3aoauth%3a2.0%3aoob"
                                   "&grant_type=refresh_token&refresh_token=refresh%26tok%20en");
    // Still the one dialog of the first sign-on.
    EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(TokenAcquisition, AFailedOAuthExchange) {
    // The error has no readable message for the user, so the general text appears both in the box
    // and in the output.
    start({{OAUTH_TOKEN, {{"status", 400}, {"body", R"({"error": "invalid_grant"})"}}}});
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    std::vector<std::string> opened;
    helperlib::setBrowserHostFactory([&] { return std::make_unique<ScriptedBrowser>(opened); });
    CSignOn session;
    const TokenResult r = getToken(session);
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_EQ(r.message, TEXT_206);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, TEXT_206);
    EXPECT_EQ(ui.boxes[0].caption, CAPTION_216);
    EXPECT_EQ(ui.boxes[0].flags & 0xF0u, WARNING_ICON);
    // -1 means that the session holds no token, so the failed exchange left nothing behind.
    EXPECT_EQ(session.TokenTimeRemaining(), -1);
}

TEST_F(TokenAcquisition, OAuthAutoSignInRenewsFromTheStoredTokens) {
    start(
        {{OAUTH_TOKEN,
          {{"body",
            R"({"access_token": "ACCESS2", "refresh_token": "unused", "username": "oauth.user", "expires_in": 600})"}}}});
    // Stored values with auto sign-in (stored before the portal signed on with OAuth), no
    // session state and no cached token.
    {
        CSignOn session;
        // This has to happen before OAuth is switched on, because an OAuth portal refuses the call
        // with E_INVALIDARG.
        ASSERT_EQ(session.SetSignonProperties(velkTokenOptionPortal, u"ACCESS", u16(REFRESH).c_str(), VARIANT_TRUE,
                                              VARIANT_TRUE, VARIANT_TRUE),
                  S_OK);
    }
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    std::vector<std::string> opened;
    helperlib::setBrowserHostFactory([&] { return std::make_unique<ScriptedBrowser>(opened); });
    CSignOn session;
    const TokenResult r = getToken(session);
    // S_OK, while a renewal from the session state at the start of a session gives S_FALSE.
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.token, u"ACCESS2");
    EXPECT_EQ(r.message, u"");
    EXPECT_EQ(r.expiry, static_cast<std::int32_t>(NOW + 600));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(ui.dialogs.empty());
    ASSERT_EQ(asked(OAUTH_TOKEN).size(), 1u);
    EXPECT_NE(asked(OAUTH_TOKEN)[0].second.find("refresh_token=refresh%26tok%20en"), std::string::npos);
    BSTR user = nullptr;
    EXPECT_EQ(session.GetCurrentUser(&user), S_OK);
    // The name comes from the token reply and not from the stored user field, which holds the
    // access token here.
    EXPECT_EQ(take(user), u"oauth.user");
}

TEST_F(TokenAcquisition, AnOAuthUserWithoutASignOnRecordIsSignedOut) {
    // The exchange names a user the portal has no record of.
    start({{OAUTH_TOKEN,
            {{"body", R"({"access_token": "A", "refresh_token": "R", "username": "ghost", "expires_in": 600})"}}},
           {"/portal/sharing/community/users/ghost/", {{"status", 500}}}});
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    std::vector<std::string> opened;
    helperlib::setBrowserHostFactory([&] { return std::make_unique<ScriptedBrowser>(opened); });
    CSignOn session;
    const TokenResult r = getToken(session);
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_EQ(r.token, u"<null>");
    // The exchange itself succeeded, but the token was given up again: no time remains and no
    // session state is stored.
    EXPECT_EQ(session.TokenTimeRemaining(), -1);
    BSTR a = nullptr, b = nullptr, c = nullptr;
    EXPECT_FALSE(ReadSessionState(&a, &b, &c));
}

// ---- The imagery token ----

class Imagery : public SignOnBase {};

TEST_F(Imagery, TheTokenIsAskedOnceAndExpiresAfterEachCall) {
    start({});
    // Hides the fixture's asked() in this test: here the name means the caller keys that reached
    // the provider.
    std::vector<std::u16string> asked;
    std::u16string answer;
    // `answer` is captured by reference and copied when a provider is made, so changing it affects
    // providers made later.
    helperlib::setImageryTokenProviderFactory([&] { return std::make_unique<FixedImageryProvider>(answer, asked); });
    CSignOn session;
    // No token yet: denied, and asked again at the next call.
    EXPECT_EQ(getToken(session, velkTokenOptionImagery).hr, E_ACCESSDENIED);
    answer = u"IMG";
    BSTR token = nullptr, referer = nullptr;
    std::int32_t expiry = 0;
    EXPECT_EQ(session.GetCurrentToken(velkTokenOptionImagery, &token, &referer, &expiry), S_OK);
    EXPECT_EQ(take(token), u"IMG");
    EXPECT_EQ(take(referer), u"");
    // Counted from the moment of the call: 1800000000 + 1440 = 1800001440.
    EXPECT_EQ(expiry, static_cast<std::int32_t>(NOW + 1440));
    now += 100;
    answer = u"OTHER";
    EXPECT_EQ(session.GetCurrentToken(velkTokenOptionImagery, &token, &referer, &expiry), S_OK);
    EXPECT_EQ(take(token), u"IMG");
    SysFreeString(referer);
    // The kept token gets a new expiry at each call: 1800000100 + 1440 = 1800001540.
    EXPECT_EQ(expiry, static_cast<std::int32_t>(NOW + 100 + 1440));
    // Two entries: the denied attempt and the one that brought "IMG". The call after the change to
    // "OTHER" asked nobody.
    EXPECT_EQ(asked, (std::vector<std::u16string>{helperlib::CALLER_KEY, helperlib::CALLER_KEY}));
}

TEST_F(Imagery, ImageURIsAndTheirStyleRecords) {
    // The replies are used up in order, one for each metadata request: Aerial, road, road, Road.
    // The repeated Aerial takes none, so a lost record would shift the later replies and fail
    // their checks.
    start({{METADATA,
            {{"answers", json::array({json{{"body", R"({"imageUri": "https://tiles.test/a/{quadkey}"})"}},
                                      json{{"body", R"({"imageUri": "https://tiles.test/r/{quadkey}"})"}},
                                      json{{"body", R"({"imageUri": "https://tiles.test/r2/{quadkey}"})"}},
                                      json{{"body", R"({"error": {"code": 401, "message": "x"}})"}}})}}}});
    std::vector<std::u16string> asked;
    // The ampersand and the space in the token have to appear as %26 and %20 in the query.
    helperlib::setImageryTokenProviderFactory([&] { return std::make_unique<FixedImageryProvider>(u"t&k n", asked); });
    struct Out {
        HRESULT hr;
        std::u16string token, referer, uri;
        std::int32_t expiry;
    };
    CSignOn session;
    const auto imageURI = [&](const char16_t* style) {
        BSTR token = nullptr, referer = nullptr, uri = nullptr;
        Out o{E_UNEXPECTED, {}, {}, {}, -7};
        o.hr = session.GetImageURI(0, style, &token, &referer, &o.expiry, &uri);
        o.token = take(token);
        o.referer = take(referer);
        o.uri = take(uri);
        return o;
    };
    const Out first = imageURI(u"Aerial");
    EXPECT_EQ(first.hr, S_OK);
    EXPECT_EQ(first.uri, u"https://tiles.test/a/{quadkey}");
    EXPECT_EQ(first.expiry, static_cast<std::int32_t>(NOW + 1440));
    // From its record, with its old expiry, even after it.
    now += 5000;
    const Out again = imageURI(u"Aerial");
    EXPECT_EQ(again.uri, first.uri);
    // 5000 seconds have passed, more than the 1440 of the first answer, yet the expiry is not
    // renewed as it is for the imagery token itself.
    EXPECT_EQ(again.expiry, first.expiry);
    // "road" is no style record: asked every time.
    EXPECT_EQ(imageURI(u"road").uri, u"https://tiles.test/r/{quadkey}");
    EXPECT_EQ(imageURI(u"road").uri, u"https://tiles.test/r2/{quadkey}");
    // Only an error record: S_OK, outputs untouched.
    const Out error = imageURI(u"Road");
    EXPECT_EQ(error.hr, S_OK);
    EXPECT_EQ(error.uri, u"<null>");
    EXPECT_EQ(error.token, u"<null>");
    EXPECT_EQ(error.expiry, -7);
    std::vector<std::string> paths;
    for (const json& r : service->requests())
        if (r["method"] != "HEAD") // the request layer's probes
            paths.push_back(r["path"].get<std::string>());
    // "road" and "Road" stay distinct in the query, so the style is sent as the caller wrote it.
    const std::string metadata = std::string(METADATA) + "?token=t%26k%20n&style=";
    EXPECT_EQ(paths,
              (std::vector<std::string>{metadata + "Aerial", metadata + "road", metadata + "road", metadata + "Road"}));
    // This loop does not skip HEAD, so the probes must carry the same agent name.
    for (const json& r : service->requests())
        EXPECT_EQ(r["headers"]["User-Agent"], "Tervix Bing URI");
}

TEST_F(Imagery, FailuresOfTheMetadataRequest) {
    start({{METADATA, {{"status", 500}}}});
    std::vector<std::u16string> asked;
    CSignOn session;
    BSTR token = nullptr, referer = nullptr, uri = nullptr;
    std::int32_t expiry = 0;
    // The default provider gives no token.
    EXPECT_EQ(session.GetImageURI(0, u"Aerial", &token, &referer, &expiry, &uri), E_ACCESSDENIED);
    // Installed after the denial on the same session, which shows that a refused token is not
    // remembered.
    helperlib::setImageryTokenProviderFactory([&] { return std::make_unique<FixedImageryProvider>(u"T", asked); });
    EXPECT_EQ(session.GetImageURI(0, u"Aerial", &token, &referer, &expiry, &uri), E_FAIL);
    // A failed request leaves the output null, so there is nothing to free.
    EXPECT_EQ(uri, nullptr);
}

// ---- End to end ----

TEST_F(TokenAcquisition, EndToEndTheSecretsGoOnlyToThePortal) {
    // One portal answers both ways of signing on. The refresh token in the reply is the text of
    // REFRESH, so the search at the end looks for a value that was really handed out.
    start(
        {{TOKEN, {{"body", R"({"token": "TOK", "expires": 1900000000000, "ssl": false})"}}},
         {OAUTH_TOKEN,
          {{"body",
            R"({"access_token": "ACCESS", "refresh_token": "refresh&tok en", "username": "oauth.user", "expires_in": 1800})"}}}});
    // Signed on through the dialog, saving the password.
    ui.scriptFor[CSignOnDlg::IDD] = [](ScriptedDialog& d) {
        d.edit(CSignOnDlg::IDC_USER, u"ann");
        d.edit(CSignOnDlg::IDC_PASSWORD, u16(PASSWORD));
        // Checking this box also checks both save boxes, so the password gets stored without a
        // click of its own.
        d.check(CSignOnDlg::IDC_AUTO_SIGN, true);
        d.click(IDOK);
    };
    {
        CSignOn session;
        EXPECT_EQ(getToken(session).hr, S_OK);
    }
    // A new session past the expiry renews from the stored state.
    now = 1900000000;
    {
        // The clock now stands exactly at the expiry of the token from the dialog, so the cached
        // one no longer serves.
        CSignOn session;
        const TokenResult r = getToken(session);
        EXPECT_EQ(r.hr, S_FALSE);
        EXPECT_EQ(r.token, u"TOK");
        BSTR user = nullptr, password = nullptr;
        VARIANT_BOOL saveUser = 0, savePassword = 0, autoSign = 0;
        EXPECT_EQ(
            session.GetSignonProperties(velkTokenOptionPortal, &user, &password, &saveUser, &savePassword, &autoSign),
            S_OK);
        EXPECT_EQ(take(password), u16(PASSWORD)); // the renewal kept the stored values
        SysFreeString(user);
        EXPECT_EQ(autoSign, VARIANT_TRUE);
    }
    // The renewal opened no dialog; the single entry is from the first sign-on.
    EXPECT_EQ(ui.dialogs, std::vector<int>{CSignOnDlg::IDD});
    // Then an OAuth sign-on through the browser (after a sign-out, which ends auto sign-in).
    {
        CSignOn session;
        EXPECT_EQ(session.SignOut(velkTokenOptionPortal), S_OK);
    }
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    // Clears the cached password token, so that the OAuth session must go through the browser.
    CURLTokenManager().WriteTokenToCache(u"", u"", u"", u"", 0, u"", false, u"");
    std::vector<std::string> opened;
    helperlib::setBrowserHostFactory([&] { return std::make_unique<ScriptedBrowser>(opened); });
    {
        CSignOn session;
        EXPECT_EQ(getToken(session).hr, S_OK);
    }
    ASSERT_EQ(opened.size(), 1u);

    // The form in which the password may travel. The loop allows it in a POST body and forbids it,
    // like the plain form, in a path.
    const std::string encodedPassword = "pa%20ss%26w%c3%b6rd%3d%2b";
    const std::string encodedRefresh = "refresh%26tok%20en";
    int withPassword = 0;
    for (const WebServer* s : {service, home}) {
        for (const json& r : s->requests()) {
            const std::string path = r["path"].get<std::string>();
            const std::string body = decode64(r.value("body", std::string()));
            // The start of the password is searched as well, to catch a path in which only the
            // later characters were encoded.
            for (const std::string& secret :
                 {std::string(PASSWORD), encodedPassword, std::string(REFRESH), encodedRefresh, std::string("pa ss")})
                EXPECT_EQ(path.find(secret), std::string::npos) << path;
            if (body.find(encodedPassword) != std::string::npos) {
                ++withPassword;
                EXPECT_EQ(r["method"], "POST");
                // The list names this server as Secure. `home` would answer the same route, so
                // only this comparison shows that the password did not go to the server that holds
                // the list.
                EXPECT_EQ(s, service);
            }
            EXPECT_EQ(body.find(PASSWORD), std::string::npos);
            EXPECT_EQ(body.find(REFRESH), std::string::npos);
        }
    }
    // One request from the dialog and one from the renewal; the OAuth sign-on sends no password.
    EXPECT_EQ(withPassword, 2);
    // Searched after both sign-ons, so it covers whatever either of them left in the settings or
    // the temporary folder.
    EXPECT_FALSE(storedInTheClear(PASSWORD));
    EXPECT_FALSE(storedInTheClear(REFRESH));
}

} // namespace
