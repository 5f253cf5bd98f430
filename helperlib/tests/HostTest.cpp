// A host program of the shipped library: it links libTervixFileHelperLibEx.so (none of the
// library's objects), installs its dialog provider through the library's ui::setProvider and
// reaches the dialogs through the library's interface. Loopback servers (web_server.py) stand
// behind a loopback proxy that tunnels every host name to 127.0.0.1.
#include <TervixFileHelperLibEx/SignOn.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "gnrtest/TempDir.h"
#include "webtest/Environment.h"
#include "webtest/WebServer.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using namespace TervixFileHelperLibEx;
using helpertest::WebServer;
using nlohmann::json;

constexpr const char* ONLINE = "SOFTWARE\\VELK\\Tervix Online";
constexpr const char* SIGN_IN = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\";
constexpr const char* CONNECTION = "Software\\VELK\\Tervix Connection\\";
constexpr const char* LIST = "/portal/tervixuris.xml";
constexpr const char* TOKEN = "/portal/sharing/generateToken/";
constexpr const char* OAUTH_TOKEN = "/portal/sharing/oauth2/token";
constexpr int PROMPT_DIALOG = 232;
constexpr int SIGN_ON_DIALOG = 207;

std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string take(BSTR text) {
    std::u16string out = text == nullptr ? u"<null>" : std::u16string(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64(const std::string& bytes) {
    static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                                (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return out;
}

// The host's provider: it fills a dialog as a person would from its resource alone (the user
// name into the edit box, the password into the password box, then the default button) and
// records the dialogs it ran. Installed for its lifetime.
class TypingProvider final : public ui::UIProvider {
public:
    TypingProvider(std::u16string user, std::u16string password)
        : user_(std::move(user)), password_(std::move(password)) {
        ui::setProvider(this);
    }
    ~TypingProvider() override { ui::setProvider(nullptr); }
    TypingProvider(const TypingProvider&) = delete;
    TypingProvider& operator=(const TypingProvider&) = delete;

    ui::OpenResult openDocument(const std::filesystem::path&) override { return ui::OpenResult::Unavailable; }

    int runModal(const ui::DialogTemplate& resource, ui::DialogLogic& logic) override {
        dialogs.push_back(resource.id);
        ui::DialogState window(resource);
        logic.onInit(window);
        int button = IDOK;
        bool typedUser = false;
        for (const ui::ControlTemplate& control : resource.controls) {
            if (window.ended())
                break;
            if (control.kind == ui::ControlKind::Edit && !typedUser) {
                window.setText(control.id, user_);
                logic.onCommand(window, control.id);
                typedUser = true;
            } else if (control.kind == ui::ControlKind::PasswordEdit) {
                window.setText(control.id, password_);
                logic.onCommand(window, control.id);
            } else if (control.kind == ui::ControlKind::DefaultButton) {
                button = control.id;
            }
        }
        if (!window.ended())
            logic.onCommand(window, button);
        if (!window.ended())
            logic.onCommand(window, IDCANCEL);
        return window.ended() ? window.result() : IDCANCEL;
    }

    std::vector<int> dialogs;

private:
    std::u16string user_;
    std::u16string password_;
};

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        helpertest::isolateEnvironment(dir.path(), dir / "record.txt");
        // The protection key and the library's data stay below the test's folder.
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("HOME", dir.path().c_str(), 1);
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::writeString(ONLINE, "CA Bundle", certs.ca.string());
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        settingsstore::writeDword(CONNECTION, "Supports OAuth", 0);
        settingsstore::writeDword(CONNECTION, "Authentication", 0);
        settingsstore::createKey(SIGN_IN);
    }

    // The proxy every request of the library goes through; `challenge`: it asks for Basic
    // credentials first.
    void startProxy(bool challenge) {
        WebServer::Options o;
        if (challenge)
            o.routes = {{"*", {{"proxy_schemes", "Basic realm=\"p\""}}}};
        proxy = std::make_unique<WebServer>(dir.path(), o);
        const std::string address = "http://127.0.0.1:" + std::to_string(proxy->port());
        ::setenv("https_proxy", address.c_str(), 1);
        ::setenv("http_proxy", address.c_str(), 1);
    }
    WebServer& serve(json routes) {
        WebServer::Options o;
        o.routes = std::move(routes);
        o.cert = certs.serverCert;
        o.key = certs.serverKey;
        servers.push_back(std::make_unique<WebServer>(dir.path(), o));
        return *servers.back();
    }
    static std::string origin(const WebServer& s) { return "https://portal.test:" + std::to_string(s.port()); }
    // The portal: its token services on one server, its list (naming them secure) on another.
    void startPortal(json routes) {
        for (const char* user : {"bob", "oauth.user"})
            routes["/portal/sharing/community/users/" + std::string(user) + "/"] = {{"body", "{}"}};
        service = &serve(routes);
        const std::string list = "<?xml version=\"1.0\"?>\n<TervixOnlineURIList><Secure>" + origin(*service) +
                                 "/portal/</Secure><Name>Loopback</Name></TervixOnlineURIList>";
        routes[LIST] = {{"body", list}};
        WebServer& home = serve(routes);
        settingsstore::writeString(SIGN_IN, "HomeServerURIFile", origin(home) + LIST);
    }
    // The POST requests whose target starts with the path.
    std::vector<json> posts(const std::string& path) const {
        std::vector<json> out;
        for (const auto& server : servers)
            for (const json& r : server->requests())
                if (r["method"] == "POST" && r["path"].get<std::string>().rfind(path, 0) == 0)
                    out.push_back(r);
        return out;
    }
    struct Token {
        HRESULT hr;
        std::u16string token;
    };
    static Token getToken() {
        CSignOn session;
        BSTR token = nullptr, referer = nullptr, message = nullptr;
        std::int32_t expiry = 0;
        const HRESULT hr = session.GetToken(0, velkTokenOptionPortal, &token, &referer, &expiry, &message);
        SysFreeString(referer);
        SysFreeString(message);
        return {hr, take(token)};
    }

    gnrtest::TempDir dir;
    helpertest::TestCertificates certs;
    std::unique_ptr<WebServer> proxy;
    std::vector<std::unique_ptr<WebServer>> servers;
    WebServer* service = nullptr;
};

TEST_F(Host, TheCredentialsPromptAsksTheHostsProvider) {
    startProxy(true);
    WebServer& files = serve({{"/file", {{"body", "payload"}}}});
    const std::u16string url = u16(origin(files) + "/file");
    const std::filesystem::path target = dir / "downloaded";
    struct Case {
        const char* name;
        bool provider;
        int result;
        std::vector<int> dialogs;
    } cases[] = {
        // Without a provider nobody can be asked: the proxy's refusal stands.
        {"no provider", false, 0, {}},
        {"the host's provider", true, 1, {PROMPT_DIALOG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinInetHelper().ResetProxySessionTestFlag();
        std::optional<TypingProvider> ui;
        if (c.provider)
            ui.emplace(u"puser", u"ppass");
        EXPECT_EQ(CWinInetHelper().Download(nullptr, u"host", url.c_str(), u"", 0, target.u16string().c_str(), nullptr,
                                            false),
                  c.result);
        if (ui) {
            EXPECT_EQ(ui->dialogs, c.dialogs);
        }
    }
    EXPECT_EQ(readFile(target), "payload");
    const std::vector<json> tunnels = proxy->requests();
    ASSERT_FALSE(tunnels.empty());
    EXPECT_EQ(tunnels.back()["headers"]["Proxy-Authorization"], "Basic " + base64("puser:ppass"));
}

TEST_F(Host, TheSignOnDialogRunsInTheHostsProvider) {
    startProxy(false);
    startPortal({{TOKEN, {{"body", R"({"token": "NEW", "expires": 1900000000000, "ssl": false})"}}}});
    // Without a provider the dialog that needs a person ends as closed: no token, nothing sent.
    const Token closed = getToken();
    EXPECT_EQ(closed.hr, S_FALSE);
    EXPECT_EQ(closed.token, u"<null>");
    EXPECT_TRUE(posts(TOKEN).empty());

    TypingProvider ui(u"bob", u"secret");
    const Token signedOn = getToken();
    EXPECT_EQ(signedOn.hr, S_OK);
    EXPECT_EQ(signedOn.token, u"NEW");
    EXPECT_EQ(ui.dialogs, std::vector<int>{SIGN_ON_DIALOG});
    ASSERT_EQ(posts(TOKEN).size(), 1u);
}

// Without a provider the OAuth sign-on still runs: the system browser (a launcher stand-in that
// answers the page as the portal's redirect would, a stray callback first) and the loopback
// listener bring the code back, and it is exchanged.
TEST_F(Host, OAuthSignsOnWithoutAProvider) {
    startProxy(false);
    startPortal(
        {{OAUTH_TOKEN, {{"body", R"({"access_token": "ACCESS", "refresh_token": "REFRESH", "username": "oauth.user",
                                "expires_in": 1800})"}}}});
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    settingsstore::writeDword(SIGN_IN, "OAuth Wait", 60);
    const std::filesystem::path record = dir / "browser.txt";
    const std::filesystem::path browser = dir / "browser.py";
    std::ofstream(browser) << R"(import sys, urllib.parse, urllib.request, urllib.error
query = urllib.parse.parse_qs(urllib.parse.urlsplit(sys.argv[1]).query)
redirect, state = query["redirect_uri"][0], query["state"][0]
direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
answers = []
for q in ("code=PLANTED&state=other", "code=C0DE&state=" + state):
    try:
        answers.append(str(direct.open(redirect + "?" + q, timeout=30).status))
    except urllib.error.HTTPError as e:
        answers.append(str(e.code))
with open(sys.argv[2], "w") as f:
    f.write(" ".join(answers))
)";
    const std::filesystem::path launcher = dir / "launcher.sh";
    std::ofstream(launcher) << "#!/bin/sh\n'" << GNR_PYTHON3 << "' '" << browser.string() << "' \"$1\" '"
                            << record.string() << "' </dev/null >/dev/null 2>&1 &\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", launcher.string());

    const Token r = getToken();
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.token, u"ACCESS");
    for (int i = 0; i < 100 && readFile(record).empty(); ++i)
        ::usleep(100000); // the stand-in writes its record after the last answer
    EXPECT_EQ(readFile(record), "400 200");
    const std::vector<json> exchanges = posts(OAUTH_TOKEN);
    ASSERT_EQ(exchanges.size(), 1u);
}

} // namespace
