#include <TervixFileHelperLibEx/WinInet.h>

#include "ChildProcess.h"
#include "WebTestFixture.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/ProxyDialog.h"
#include "helperlib/web/WebUrl.h"
#include "helperlib/web/WinInetDlg.h"

#include <http/Http.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testseams {
std::vector<std::string> httpLoopbackHosts();
} // namespace testseams

std::vector<std::string> testseams::httpLoopbackHosts() {
    return {"portal.test", "other.test"};
}

using namespace TervixFileHelperLibEx;
using namespace helpertest;
using helpertest::WebServer;
using nlohmann::json;

namespace {

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Moves this (single-threaded) process into a network of its own, where it may listen on ports
// 80 and 443: a new user namespace (the caller as its root) and network namespace, loopback up.
bool enterPrivateNetwork() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    writeProcFile("/proc/self/setgroups", "deny");
    if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    return up;
}

TEST_F(WebRequest, FirstOpenProbesSecondDoesNot) {
    WebServer server(dir.path(), routes({{"*", {{"body", "hello"}}}}));
    ASSERT_TRUE(server.running());
    CWinInetRequest request;
    ASSERT_EQ(request.OpenRequest(url(server, "portal.test", "/a").c_str(), u"agent", u"https://ref/",
                                  velkRequestTypeGet, nullptr),
              1);
    ASSERT_TRUE(request.GetRequest()->send());
    EXPECT_EQ(request.OpenRequest(url(server, "portal.test", "/a").c_str(), u"agent", u"", velkRequestTypeGet, nullptr),
              1);
    ASSERT_TRUE(request.GetRequest()->send());
    EXPECT_EQ(methods(server), (std::vector<std::string>{"HEAD", "GET", "GET"}));
    const json first = server.requests()[1];
    EXPECT_EQ(first["headers"]["Referer"], "https://ref/");
    EXPECT_EQ(first["headers"]["User-Agent"], "agent");
}

TEST_F(WebRequest, ProbeAnswering404StillOpens) {
    WebServer server(dir.path(), routes({{"*", {{"status", 404}}}}));
    CWinInetRequest request;
    ASSERT_EQ(
        request.OpenRequest(url(server, "portal.test", "/missing").c_str(), u"a", u"", velkRequestTypePost, nullptr),
        1);
    EXPECT_EQ(request.GetHttpStatusCode(), 404u);
    ASSERT_TRUE(request.GetRequest()->send("x=1"));
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]["method"], "POST");
    EXPECT_EQ(got[1]["headers"]["Content-Type"], "application/x-www-form-urlencoded");
}

// Ports 80 and 443 are implied by the scheme; the servers listen on them in a network of the
// test's own.
TEST_F(WebRequest, DefaultPortsOfTheSchemes) {
    if (!helpertest::inChild({{"HELPERLIB_TEST_NETWORK", "private"}}))
        return;
    if (!enterPrivateNetwork())
        GTEST_SKIP() << "no user and network namespaces here";
    trustTestCA();
    WebServer::Options plainOptions = routes({{"*", {{"body", "plain"}}}});
    plainOptions.port = 80;
    WebServer plain(dir.path(), plainOptions);
    WebServer::Options tlsOptions = routes({{"*", {{"body", "tls"}}}});
    tlsOptions.port = 443;
    tlsOptions.cert = certs.serverCert;
    tlsOptions.key = certs.serverKey;
    WebServer tls(dir.path(), tlsOptions);
    ASSERT_EQ(plain.port(), 80);
    ASSERT_EQ(tls.port(), 443);
    for (const char16_t* address : {u"http://portal.test/a", u"https://portal.test/b"}) {
        CWinInetRequest request;
        ASSERT_EQ(request.OpenRequest(address, u"a", u"", velkRequestTypeGet, nullptr), 1);
        ASSERT_TRUE(request.GetRequest()->send());
    }
    for (const WebServer* server : {&plain, &tls}) {
        EXPECT_EQ(methods(*server), (std::vector<std::string>{"HEAD", "GET"}));
        for (const json& r : server->requests())
            EXPECT_EQ(r["headers"]["Host"], "portal.test");
    }
}

TEST_F(WebRequest, RefusedBeforeAnythingIsSent) {
    WebServer server(dir.path(), routes({}));
    struct Case {
        std::u16string url;
        int result;
    } cases[] = {
        {u"ftp://portal.test:" + u16(std::to_string(server.port())) + u"/f", 10},
        {url(server, "portal.test", "/x?f=json&token=secret"), 0},
        {u"http://[bad/", 4},
        {u"not a url", 4},
    };
    for (const Case& c : cases) {
        CWinInetRequest request;
        EXPECT_EQ(request.OpenRequest(c.url.c_str(), u"a", u"", velkRequestTypeGet, nullptr), c.result);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebRequest, TheLoggedURLKeepsNoUserInformation) {
    WebServer server(dir.path(), routes({}));
    CWinInetRequest request;
    const std::u16string address =
        u"http://ann:Pw-in-url-4711@portal.test:" + u16(std::to_string(server.port())) + u"/x";
    request.OpenRequest(address.c_str(), u"a", u"", velkRequestTypeGet, nullptr);
    const std::string log = logText();
    EXPECT_NE(log.find("portal.test:" + std::to_string(server.port()) + "/x"), std::string::npos);
    EXPECT_EQ(log.find("Pw-in-url-4711"), std::string::npos);
    EXPECT_EQ(log.find("ann:"), std::string::npos);
}

TEST_F(WebRequest, MultipartBoundaryIsFreshEachOpen) {
    WebServer server(dir.path(), routes({}));
    CWinInetRequest request;
    ASSERT_EQ(
        request.OpenRequest(url(server, "portal.test", "/u").c_str(), u"a", u"", velkRequestTypeMultipartPost, nullptr),
        1);
    const std::u16string first = request.GetBoundary();
    ASSERT_EQ(
        request.OpenRequest(url(server, "portal.test", "/u").c_str(), u"a", u"", velkRequestTypeMultipartPost, nullptr),
        1);
    const std::u16string second = request.GetBoundary();
    EXPECT_EQ(first.size(), 38u);
    EXPECT_EQ(second[0], u'{');
    EXPECT_EQ(second[15], u'4');
    EXPECT_NE(first, second);
    ASSERT_TRUE(request.GetRequest()->send("--"));
    EXPECT_EQ(server.requests().back()["headers"]["Content-Type"],
              "multipart/form-data; Charset=UTF-8; boundary=" + win32compat::toUTF8(second));
}

TEST_F(WebRequest, ProxyAnswering407FourTimes) {
    WebServer proxy(dir.path(), routes({{"*", {{"proxy_schemes", "Basic realm=\"p\""}, {"always_407", true}}}}));
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    // The cache holds a pair already; the user answers each later prompt.
    CCredentials credentials(helperlib::CALLER_KEY, CWinInetRequest::m_bSessionProxyRequest,
                             CWinInetRequest::m_bSessionServerRequest);
    ui.script = [](helperlibtest::ScriptedDialog& d) {
        d.type(CProxyDialog::IDC_USER_NAME, u"puser");
        d.type(CProxyDialog::IDC_PASSWORD, u"ppass");
        d.click(IDOK);
    };
    BSTR user = nullptr, password = nullptr;
    ASSERT_TRUE(credentials.GetCredentialsUsingUI(true, u"x", &user, &password));
    SysFreeString(user);
    SysFreeString(password);
    ui.dialogs.clear();

    CWinInetRequest request;
    EXPECT_EQ(request.OpenRequest(u"http://portal.test/p", u"a", u"", velkRequestTypeGet, nullptr), 0);
    const auto got = proxy.requests();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(got[0]["headers"].contains("Proxy-Authorization"));
    EXPECT_EQ(got[1]["headers"]["Proxy-Authorization"], "Basic cHVzZXI6cHBhc3M=");
    // Rounds 2 and 3 asked the user (the cache of round 1 was refused); round 3 set the flag,
    // so round 4 asked nobody.
    EXPECT_EQ(ui.dialogs.size(), 2u);
    EXPECT_TRUE(CWinInetRequest::m_bSessionProxyRequest);
    EXPECT_EQ(request.GetProxyStatus(), velkProxyTypeNoCredentials);
    EXPECT_FALSE(settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, PROXY_CACHE_VALUE));
    ASSERT_TRUE(ui.afterInit);
    EXPECT_EQ(ui.afterInit->text(CProxyDialog::IDC_SERVER), u"127.0.0.1");
}

// A proxy that offers Basic only gets the cached pair with each request, for plain requests and
// for the CONNECT of a TLS tunnel; nobody is asked.
TEST_F(WebRequest, BasicProxyPlainAndTunnelWithoutADialog) {
    trustTestCA();
    WebServer::Options o = routes({{"*", {{"body", "secure"}}}});
    o.cert = certs.serverCert;
    o.key = certs.serverKey;
    WebServer server(dir.path(), o);
    WebServer proxy(dir.path(), routes({{"*", {{"proxy_schemes", "Basic realm=\"p\""}}}}));
    CCredentials credentials(helperlib::CALLER_KEY, CWinInetRequest::m_bSessionProxyRequest,
                             CWinInetRequest::m_bSessionServerRequest);
    ui.script = [](helperlibtest::ScriptedDialog& d) {
        d.type(CProxyDialog::IDC_USER_NAME, u"puser");
        d.type(CProxyDialog::IDC_PASSWORD, u"ppass");
        d.click(IDOK);
    };
    BSTR user = nullptr, password = nullptr;
    ASSERT_TRUE(credentials.GetCredentialsUsingUI(true, u"x", &user, &password));
    SysFreeString(user);
    SysFreeString(password);
    ui.dialogs.clear();
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.port());
    ::setenv("https_proxy", proxyAddress.c_str(), 1);
    ::setenv("http_proxy", proxyAddress.c_str(), 1);
    {
        CWinInetRequest request;
        ASSERT_EQ(
            request.OpenRequest(url(server, "portal.test", "/t", true).c_str(), u"a", u"", velkRequestTypeGet, nullptr),
            1);
        EXPECT_EQ(request.GetProxyStatus(), velkProxyTypeCredentialsSupplied);
        ASSERT_TRUE(request.GetRequest()->send());
        char answer[16] = {};
        std::size_t got = 0;
        ASSERT_TRUE(request.GetRequest()->read(answer, sizeof answer, &got));
        EXPECT_EQ(std::string(answer, got), "secure");
    }
    const auto tunnels = proxy.requests();
    ASSERT_GE(tunnels.size(), 2u);
    for (const json& r : tunnels) {
        EXPECT_EQ(r["method"], "CONNECT");
        EXPECT_EQ(r["path"], "portal.test:" + std::to_string(server.port()));
    }
    EXPECT_FALSE(tunnels[0]["headers"].contains("Proxy-Authorization"));
    EXPECT_EQ(tunnels.back()["headers"]["Proxy-Authorization"], "Basic cHVzZXI6cHBhc3M=");
    EXPECT_EQ(methods(server), (std::vector<std::string>{"HEAD", "GET"}));

    {
        CWinInetRequest request;
        ASSERT_EQ(request.OpenRequest(u"http://portal.test/plain", u"a", u"", velkRequestTypeGet, nullptr), 1);
        ASSERT_TRUE(request.GetRequest()->send());
    }
    const auto got = proxy.requests();
    ASSERT_EQ(got.size(), tunnels.size() + 3);
    EXPECT_EQ(got[tunnels.size()]["method"], "HEAD");
    EXPECT_FALSE(got[tunnels.size()]["headers"].contains("Proxy-Authorization"));
    for (std::size_t i = tunnels.size() + 1; i < got.size(); ++i)
        EXPECT_EQ(got[i]["headers"]["Proxy-Authorization"], "Basic cHVzZXI6cHBhc3M=");
    EXPECT_EQ(got.back()["method"], "GET");
    EXPECT_EQ(got.back()["path"], "http://portal.test/plain");
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(WebRequest, ServerChallenges) {
    WebServer server(dir.path(),
                     routes({{"/nego", {{"www", {"Negotiate"}}}}, {"/basic", {{"www", {"Basic realm=\"s\""}}}}}));
    {
        CWinInetRequest request;
        EXPECT_EQ(
            request.OpenRequest(url(server, "portal.test", "/nego").c_str(), u"a", u"", velkRequestTypeHead, nullptr),
            1);
        EXPECT_EQ(request.GetAuthenticationType(), velkAuthenticationTypeIWA);
    }
    EXPECT_EQ(server.requests().size(), 2u);
    {
        CWinInetRequest request;
        EXPECT_EQ(
            request.OpenRequest(url(server, "portal.test", "/basic").c_str(), u"a", u"", velkRequestTypeHead, nullptr),
            0);
    }
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[2]["headers"].contains("Authorization"));
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(WebRequest, TlsFailuresAndTheTrustedCA) {
    ASSERT_TRUE(certs.make(dir.path()));
    struct Case {
        const char* name;
        std::filesystem::path cert;
        bool bundle;
        bool clientRequired;
        bool clientConfigured;
        int result;
    } cases[] = {
        {"unknown CA", certs.serverCert, false, false, false, 0},
        {"wrong name", certs.wrongNameCert, true, false, false, 0},
        {"expired", certs.expiredCert, true, false, false, 0},
        {"client certificate missing", certs.serverCert, true, true, false, 0},
        {"trusted", certs.serverCert, true, false, false, 1},
        {"client certificate given", certs.serverCert, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebServer::Options o;
        o.cert = c.cert;
        o.key = certs.serverKey;
        if (c.clientRequired)
            o.clientCA = certs.ca;
        WebServer server(dir.path(), o);
        settingsstore::deleteValue(helperlib::ONLINE_KEY, "CA Bundle");
        settingsstore::deleteValue(helperlib::ONLINE_KEY, "Client Certificate");
        settingsstore::deleteValue(helperlib::ONLINE_KEY, "Client Key");
        if (c.bundle)
            settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
        if (c.clientConfigured) {
            settingsstore::writeString(helperlib::ONLINE_KEY, "Client Certificate", certs.clientCert.string());
            settingsstore::writeString(helperlib::ONLINE_KEY, "Client Key", certs.clientKey.string());
        }
        CWinInetRequest request;
        EXPECT_EQ(request.OpenRequest(url(server, "portal.test", "/t", true).c_str(), u"a", u"", velkRequestTypeHead,
                                      nullptr),
                  c.result);
        EXPECT_EQ(request.GetAuthenticationType(),
                  c.result == 1 ? velkAuthenticationTypeNone : velkAuthenticationTypeCertificate);
        EXPECT_EQ(server.requests().size(), c.result == 1 ? 1u : 0u);
    }
    const std::string log = logText();
    EXPECT_NE(log.find("Send Error : Certificate Error - User did not recover error via UX"), std::string::npos);
}

TEST_F(WebRequest, TimeoutSettingsAndConnectionErrors) {
    WebServer server(dir.path(), routes({}));
    {
        settingsstore::writeDword(helperlib::ONLINE_KEY, "HTTP Timeout", 30);
        CWinInetRequest request;
        ASSERT_EQ(request.OpenRequest(url(server, "portal.test", "/").c_str(), u"a", u"", velkRequestTypeGet, nullptr),
                  1);
        EXPECT_EQ(request.GetRequest()->timeouts().receive, 30000u);
        EXPECT_EQ(request.GetRequest()->timeouts().connect, 30000u);
    }
    {
        settingsstore::writeString(helperlib::ONLINE_KEY, "HTTP Timeout", "30");
        CWinInetRequest request;
        ASSERT_EQ(request.OpenRequest(url(server, "portal.test", "/").c_str(), u"a", u"", velkRequestTypeGet, nullptr),
                  1);
        EXPECT_EQ(request.GetRequest()->timeouts().send, 120000u);
    }
    WebServer::Options stall;
    stall.stall = true;
    WebServer stalled(dir.path(), stall);
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Authentication Timeout", 1);
    {
        CWinInetRequest request;
        EXPECT_EQ(request.OpenRequest(url(stalled, "portal.test", "/").c_str(), u"a", u"", velkRequestTypeGet, nullptr),
                  20);
    }
    // A port nobody listens on.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int closedPort = ntohs(a.sin_port);
    ::close(s);
    {
        CWinInetRequest request;
        EXPECT_EQ(request.OpenRequest(u16("http://127.0.0.1:" + std::to_string(closedPort) + "/").c_str(), u"a", u"",
                                      velkRequestTypeGet, nullptr),
                  20);
    }
    const std::string log = logText();
    EXPECT_NE(log.find("Send Error : Unhandled connection error (timeout) - FAIL"), std::string::npos);
    EXPECT_NE(log.find("Send Error : Unhandled connection error (cannot connect) - FAIL"), std::string::npos);
}

// A server that accepts and then stalls: the time-out line, 20, and "disconnected" (990) at the
// companion.
TEST_F(WebRequest, StalledServerTellsTheCompanion) {
    const std::filesystem::path share = dir / "share" / "Tervix" / "bin";
    std::filesystem::create_directories(share);
    std::filesystem::copy_file(GNR_FAKE_COMPANION, share / "TervixConnection");
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    if (!helpertest::inChild({{"XDG_DATA_DIRS", (dir / "share").string()},
                              {"XDG_RUNTIME_DIR", (dir / "run").string()},
                              {"FAKE_COMPANION_RECORD", (dir / "record.txt").string()},
                              {"FAKE_COMPANION_IDLE_MS", "1500"},
                              {"VELK_OS_DIR_DONOTUSE", ""},
                              {"T_DIR", dir.path().string()}}))
        return;
    settingsstore::writeDword("Software\\VELK\\Tervix Connection\\", "Companion Wait", 5000);
    settingsstore::writeDword(helperlib::ONLINE_KEY, "Authentication Timeout", 1);
    WebServer::Options stall;
    stall.stall = true;
    WebServer stalled(dir.path(), stall);
    CWinInetRequest request;
    EXPECT_EQ(request.OpenRequest(url(stalled, "portal.test", "/").c_str(), u"a", u"", velkRequestTypeGet, nullptr),
              20);
    EXPECT_NE(logText().find("Send Error : Unhandled connection error (timeout) - FAIL"), std::string::npos);
    std::ifstream in(std::filesystem::path(childValue("T_DIR")) / "record.txt");
    const std::string record{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(record, "start\nTervixConnection 990 \n");
}

TEST(WebUrl, CanonicalFormAndTokenRules) {
    helperlib::WebUrl u;
    ASSERT_TRUE(helperlib::canonicalizeUrl("HTTP://Portal.Test:8080/a/./b/../c d/é?q=1", &u));
    EXPECT_EQ(u.scheme, "http");
    EXPECT_EQ(u.host, "portal.test");
    EXPECT_EQ(u.port, 8080);
    EXPECT_EQ(u.path, "/a/c%20d/%C3%A9?q=1");
    ASSERT_TRUE(helperlib::canonicalizeUrl("https://portal.test", &u));
    EXPECT_EQ(u.path, "/");
    EXPECT_EQ(u.port, 0);
    const std::pair<const char*, const char*> logged[] = {
        {"https://p/x?f=json&token=abc&b=2", "https://p/x?f=json&token=&b=2"},
        {"https://user:secret@p/x", "https://p/x"},
        {"https://user@p:8443/x", "https://p:8443/x"},
        {"http://us%40er:se@cr:et@p?token=t", "http://p?token="},
        {"https://user:secret@p", "https://p"},
        {"https://p/x?mail=a@b#c@d", "https://p/x?mail=a@b#c@d"},
        {"https://p/a@b", "https://p/a@b"},
    };
    for (const auto& [url, expected] : logged)
        EXPECT_EQ(helperlib::urlForLog(url), expected) << url;
    EXPECT_TRUE(helperlib::hasTokenParameter("/x?token=1"));
    EXPECT_FALSE(helperlib::hasTokenParameter("/x?tokens=1"));
    EXPECT_EQ(helperlib::encodeQueryValue("a b&c/~"), "a%20b%26c%2F~");
    EXPECT_EQ(helperlib::originOf("https://portal.test/x"), "https://portal.test:443");
}

// Downloads on a clock that advances 0.3 s at each reading.
class Download : public WebRequest {
protected:
    int download(const WebServer& server, const std::string& path, std::int64_t expected,
                 CWinInetInternetFileCallback* callback, bool secure = false) {
        helperlib::setClock(&clock);
        CWinInetHelper helper;
        return helper.Download(callback, u"agent", url(server, "portal.test", path, secure).c_str(), u"", expected,
                               (dir / "out.bin").u16string().c_str(), &elapsed, false);
    }
    std::uintmax_t written() { return std::filesystem::file_size(dir / "out.bin"); }
    StepClock clock{0.3};
    long elapsed = 0;
};

TEST_F(Download, UnknownSizeInBytesOnTheWindow) {
    WebServer server(dir.path(), routes({{"*", {{"size", 300000}, {"no_length", true}}}}));
    EXPECT_EQ(download(server, "/f", 0, nullptr), 1);
    EXPECT_EQ(written(), 300000u);
    ASSERT_EQ(ui.modeless, std::vector<int>{CWinInetDlg::IDD});
    ASSERT_TRUE(ui.closedWindow);
    EXPECT_NE(ui.closedWindow->text(CWinInetDlg::IDC_UNKNOWN_TEXT).find(u"个字节，但资源大小未知"),
              std::u16string::npos);
    EXPECT_FALSE(ui.closedWindow->visible(CWinInetDlg::IDC_KNOWN_TEXT));
    EXPECT_GT(elapsed, 0);
}

TEST_F(Download, UnitsSwitchAbove10MiB) {
    for (std::int64_t size : {std::int64_t{10485760}, std::int64_t{10485761}}) {
        WebServer server(dir.path(), routes({{"*", {{"size", size}}}}));
        ui.modeless.clear();
        EXPECT_EQ(download(server, "/f", 0, nullptr), 1);
        ASSERT_TRUE(ui.closedWindow);
        const std::u16string text = ui.closedWindow->text(CWinInetDlg::IDC_KNOWN_TEXT);
        EXPECT_EQ(text.find(u"Mb") != std::u16string::npos, size > 10485760) << win32compat::toUTF8(text);
        EXPECT_EQ(written(), static_cast<std::uintmax_t>(size));
    }
}

TEST_F(Download, CallbackSlotsCancelAndShortTransfers) {
    WebServer server(dir.path(), routes({{"*", {{"size", 2000000}}}}));
    Recorder recorder;
    recorder.cancelAfter = 3;
    EXPECT_EQ(download(server, "/f", 0, &recorder), 2);
    EXPECT_EQ(recorder.starts, std::vector<std::int64_t>{2000000});
    EXPECT_EQ(recorder.finishes, std::vector<bool>{false});
    ASSERT_FALSE(recorder.updates.empty());
    for (const auto& u : recorder.updates) {
        EXPECT_EQ(u.rate, 0);
        EXPECT_EQ(u.left, -1);
    }
    EXPECT_EQ(written(), static_cast<std::uintmax_t>(recorder.updates.back().done));

    // A small file is done before 1.5 s pass.
    WebServer small(dir.path(), routes({{"*", {{"size", 2000}}}}));
    Recorder quiet;
    EXPECT_EQ(download(small, "/f", 0, &quiet), 1);
    EXPECT_TRUE(quiet.starts.empty() && quiet.finishes.empty() && quiet.updates.empty());
}

// A body cut short is a failed download, whatever the progress saw.
TEST_F(Download, BodiesCutShortFail) {
    struct Case {
        const char* what;
        json route;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"declared length, a tenth sent", {{"size", 110000}, {"cut", 11000}}, 0},
        {"declared length, the caller's size", {{"size", 110000}, {"cut", 11000}}, 110000},
        {"declared length, no byte sent", {{"size", 110000}, {"cut", 0}}, 0},
        {"chunks, closed inside one", {{"size", 110000}, {"cut", 11000}, {"chunked", true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebServer server(dir.path(), routes({{"*", c.route}}));
        ASSERT_TRUE(server.running());
        Recorder recorder;
        EXPECT_EQ(download(server, "/f", c.expected, &recorder), 0);
        for (bool finish : recorder.finishes)
            EXPECT_FALSE(finish);
    }
    // The whole body, in chunks too, is still done.
    for (bool chunked : {false, true}) {
        json route = {{"size", 110000}, {"cut", 110000}};
        if (chunked)
            route = {{"size", 110000}, {"chunked", true}};
        WebServer server(dir.path(), routes({{"*", route}}));
        EXPECT_EQ(download(server, "/f", 0, nullptr), 1) << chunked;
        EXPECT_EQ(written(), 110000u);
    }
}

TEST_F(Download, NotFoundAndAccessDenied) {
    WebServer server(dir.path(), routes({{"/gone", {{"status", 404}}}, {"/secret", {{"status", 403}}}}));
    EXPECT_EQ(download(server, "/gone", 0, nullptr), 5);
    signOn.portal = u"https://portal.test/";
    EXPECT_EQ(download(server, "/secret", 0, nullptr), 3);
    EXPECT_EQ(signOn.tokenCalls, 0); // plain http is not the portal's https origin
}

TEST_F(Download, TokenOnlyForThePortalsHttpsOrigin) {
    trustTestCA();
    WebServer::Options o = routes({{"/item", {{"token", "a b&c"}}}});
    o.cert = certs.serverCert;
    o.key = certs.serverKey;
    WebServer server(dir.path(), o);
    signOn.portal = u16("https://portal.test:" + std::to_string(server.port()) + "/");
    EXPECT_EQ(download(server, "/item?f=1", 0, nullptr, true), 1);
    EXPECT_EQ(signOn.tokenCalls, 1);
    const auto got = server.requests();
    ASSERT_EQ(got.size(), 3u); // the refused probe, the probe with the token, the GET
    EXPECT_EQ(got[0]["path"], "/item?f=1");
    EXPECT_EQ(got[2]["path"], "/item?f=1&token=a%20b%26c");

    helperlib::setClock(&clock);
    CWinInetHelper helper;
    EXPECT_EQ(helper.Download(nullptr, u"a", url(server, "other.test", "/item", true).c_str(), u"", 0,
                              (dir / "o.bin").u16string().c_str(), nullptr, false),
              3);
    EXPECT_EQ(signOn.tokenCalls, 1);
    for (const json& r : server.requests()) {
        if (r["headers"]["Host"].get<std::string>().rfind("other.test", 0) == 0) {
            EXPECT_EQ(r["path"].get<std::string>().find("token"), std::string::npos);
        }
    }
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().caption, u"授权失败");
    EXPECT_EQ(ui.boxes.back().text.find(u"token"), std::u16string::npos);
    EXPECT_EQ(logText().find("a%20b"), std::string::npos);
}

TEST_F(WebRequest, ConnectionTestAgentsAndTimeouts) {
    WebServer server(dir.path(), routes({}));
    helperlib::setInternetConnectedCheck([] { return true; });
    const http::Timeouts before = http::processTimeouts();
    CWinInetHelper helper;
    EXPECT_TRUE(helper.IsConnectedToURL(url(server, "portal.test", "/").c_str(), 0));
    EXPECT_EQ(server.requests()[0]["headers"]["User-Agent"].get<std::string>().rfind(
                  "Tervix Connection HEAD : 10.9.2.29629 (", 0),
              0u);
    helper.SetAfCoreStatus(u"status-x");
    EXPECT_TRUE(helper.IsConnectedToURL(url(server, "portal.test", "/").c_str(), 0));
    EXPECT_EQ(server.requests().back()["headers"]["User-Agent"], "Tervix Connection HEAD : (Build 29629) (status-x)");
    EXPECT_EQ(http::processTimeouts().connect, before.connect);
    helperlib::setInternetConnectedCheck([] { return false; });
    EXPECT_FALSE(helper.IsConnectedToURL(url(server, "portal.test", "/").c_str(), 0));
    EXPECT_EQ(std::u16string(helper.GetLastErrorText()), u"Connection State call failed.");
    EXPECT_TRUE(ui.boxes.empty());
    helperlib::setInternetConnectedCheck(nullptr);
}

TEST_F(WebRequest, PostWithBody) {
    WebServer server(dir.path(), routes({{"/p", {{"body", "answer"}}}, {"/empty", json::object()}}));
    CWinInetHelper helper;
    const std::u16string file = (dir / "answer.txt").u16string();
    EXPECT_EQ(helper.MakePostRequestWithBody(u"a", url(server, "portal.test", "/p").c_str(), u"", u"f=json&q=ü",
                                             file.c_str()),
              1);
    const json post = server.requests().back();
    EXPECT_EQ(post["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(post["body"], "Zj1qc29uJnE9w7w=");
    std::ifstream in(dir / "answer.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "answer");
    EXPECT_EQ(
        helper.MakePostRequestWithBody(u"a", url(server, "portal.test", "/empty").c_str(), u"", u"x", file.c_str()), 0);
    EXPECT_EQ(helper.MakePostRequest(u"a", url(server, "portal.test", "/empty").c_str(), u"", u"?x=1", file.c_str()),
              0);
    EXPECT_EQ(std::u16string(helper.GetLastErrorText()), u"Error making Post request");
    EXPECT_TRUE(ui.boxes.empty());
}

} // namespace
