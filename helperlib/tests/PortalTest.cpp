#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "ScriptedUI.h"
#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/portal/AddWebsiteDlg.h"
#include "helperlib/portal/PortalRecords.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/web/SignOnSeam.h"
#include "webtest/Environment.h"
#include "webtest/WebServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testseams {
std::vector<std::string> httpLoopbackHosts();
std::string hostExecutablePath();
} // namespace testseams

std::vector<std::string> testseams::httpLoopbackHosts() {
    return {"portal.test"};
}

namespace {
std::string gHostPath;
} // namespace

std::string testseams::hostExecutablePath() {
    return gHostPath;
}

using namespace TervixFileHelperLibEx;
using helpertest::readFile;
using helpertest::u16;
using helpertest::WebServer;
using nlohmann::json;

namespace {

constexpr const char* CONNECTION = "Software\\VELK\\Tervix Connection\\";
constexpr const char* SIGN_IN_HOST = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\portal.test\\";
constexpr const char* PORTALS = "SOFTWARE\\VELK\\Tervix Online\\Portals";
constexpr const char* SELF = "/portal/sharing/rest/portals/self";
constexpr const char16_t* TEXT_114 = u"此 URL 字符串不是有效的 URL。";
constexpr const char16_t* TEXT_111 = u"指定的 URL 无效，无法运行 Portal for Tervix。";
constexpr const char16_t* TEXT_107 = u"此项已作为 Portal for Tervix 存在";
constexpr const char16_t* CAPTION_110 = u"警告";

std::optional<std::uint32_t> dword(const char* key, const char* name) {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, key, name);
}

std::optional<std::string> text(const char* key, const char* name) {
    return settingsstore::readString(settingsstore::Hive::CurrentUser, key, name);
}

// The text of a protected record stored as binary; empty when there is none or it does not open.
std::u16string unprotect(const char* key, const char* name) {
    const auto bytes = settingsstore::readBinary(settingsstore::Hive::CurrentUser, key, name);
    if (!bytes || bytes->empty())
        return {};
    VARIANT record;
    VariantInit(&record);
    record.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes->size()));
    record.vt = VT_ARRAY | VT_UI1;
    std::memcpy(record.parray->pvData, bytes->data(), bytes->size());
    BSTR out = nullptr;
    const HRESULT hr = DecryptString(helperlib::CALLER_KEY, record, &out);
    VariantClear(&record);
    std::u16string result = SUCCEEDED(hr) && out != nullptr ? std::u16string(out) : std::u16string();
    SysFreeString(out);
    return result;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Every base URL is the portal's.
class SignOnFake final : public helperlib::SignOnService {
public:
    bool GetBaseURL(int type, BSTR* url) override {
        if (type == helperlib::URL_TYPE_SITE_NAME || (type > 8 && type != 99 && type != 100))
            return false;
        *url = SysAllocString(portal.c_str());
        return true;
    }
    void LoadURIList() override { ++uriListLoads; }
    std::u16string portal = u"https://portal.test/portal/";
    int uriListLoads = 0;
};

class Portal : public ::testing::Test {
protected:
    void SetUp() override {
        helpertest::isolateEnvironment(dir.path(), record);
        helperlib::setProtectionKeySource(&keys);
        helperlib::setSignOn(&signOn);
        settingsstore::createKey(helperlib::ONLINE_KEY);
        settingsstore::writeDword(helperlib::ONLINE_KEY, "DebugLog", 1);
        settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::DEFAULT_SITE_ADDRESS_VALUE,
                                   "https://www.default.test/");
        settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::HOSTED_PORTAL_DOMAIN_VALUE, ".hosted.test");
        settingsstore::createKey(CONNECTION);
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        CWinInetRequest::m_bSessionProxyRequest = false;
        CWinInetRequest::m_bSessionServerRequest = false;
    }
    void TearDown() override {
        helperlib::setProtectionKeySource(nullptr);
        helperlib::setSignOn(nullptr);
    }
    // The stand-in companion as the shared companion program, answering each check with `verdict`.
    void installCompanion(int verdict) {
        std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
        std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection",
                                   std::filesystem::copy_options::overwrite_existing);
        ::setenv("FAKE_COMPANION_PORTAL_VERDICT", std::to_string(verdict).c_str(), 1);
    }
    WebServer::Options routes(json r) {
        WebServer::Options o;
        o.routes = std::move(r);
        return o;
    }
    std::string base(const WebServer& s, bool secure = false) {
        return (secure ? "https://portal.test:" : "http://portal.test:") + std::to_string(s.port()) + "/portal/";
    }
    void trustTestCA() {
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
    }
    // Files below the temporary folder whose names begin with "url" or "acc".
    std::vector<std::string> leftTemporaryFiles() {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "tmp")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("url", 0) == 0 || name.rfind("acc", 0) == 0)
                left.push_back(name);
        }
        return left;
    }
    // Everything the settings store and the temporary folder (with the debug log) hold, as bytes.
    std::string storedBytes() {
        std::string all;
        for (const auto& folder : {dir / "config", dir / "tmp"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    all += readFile(entry.path());
        return all;
    }
    // Whether the stored bytes hold the text as UTF-8 or as UTF-16LE (the debug log's form).
    bool storedInTheClear(const std::string& secret) {
        std::string wide;
        for (char16_t c : u16(secret)) {
            wide += static_cast<char>(c & 0xFF);
            wide += static_cast<char>(c >> 8);
        }
        const std::string all = storedBytes();
        return all.find(secret) != std::string::npos || all.find(wide) != std::string::npos;
    }
    bool debugLogWritten() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().rfind("DebugLog-", 0) == 0 && entry.file_size() > 0)
                return true;
        return false;
    }
    // ValidatePortalURL of the text: its result and the string afterwards.
    std::pair<bool, std::u16string> validate(const char16_t* typed) {
        BSTR url = typed != nullptr ? SysAllocString(typed) : nullptr;
        const bool ok = ValidatePortalURL(&url);
        std::u16string after = url != nullptr ? std::u16string(url) : u"<null>";
        SysFreeString(url);
        return {ok, after};
    }

    gnrtest::TempDir dir;
    std::filesystem::path record = dir / "record.txt";
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
    SignOnFake signOn;
    helpertest::TestCertificates certs;
};

// The companion's verdict 1 confirms every portal: the table shows the normal form and the probe
// URL the companion was given.
TEST_F(Portal, AddressesAreNormalisedAndTheProbeGoesToTheCompanion) {
    installCompanion(1);
    struct Case {
        const char16_t* typed;
        bool ok;
        std::u16string stored; // the string afterwards
        std::string probe;     // the URL at the companion; empty when none was started
    } cases[] = {
        {u"  www.host.test  ", true, u"https://www.host.test/",
         "https://www.host.test/sharing/rest/portals/self?f=json"},
        {u"http://org.hosted.test/portal", true, u"https://org.hosted.test/portal/",
         "https://org.hosted.test/portal/sharing/rest/portals/self?f=json"},
        {u"https://org.hosted.test/portal/", true, u"https://org.hosted.test/portal/",
         "https://org.hosted.test/portal/sharing/rest/portals/self?f=json"},
        {u"hTTp://plain.test/gis/", true, u"hTTp://plain.test/gis/",
         "hTTp://plain.test/gis/sharing/rest/portals/self?f=json"},
        {u"\t\r\nhttps://p.test\v", true, u"https://p.test/", "https://p.test/sharing/rest/portals/self?f=json"},
        {u"host.test/portal", false, u"host.test/portal", ""},
        {u"", false, u"", ""},
        {u"   ", false, u"   ", ""},
        {nullptr, false, u"<null>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(win32compat::toUTF8(c.stored));
        std::filesystem::remove(record);
        ui.boxes.clear();
        const auto [ok, after] = validate(c.typed);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(after, c.stored);
        if (c.probe.empty()) {
            EXPECT_FALSE(std::filesystem::exists(record));
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, TEXT_114);
            EXPECT_EQ(ui.boxes[0].caption, CAPTION_110);
            EXPECT_EQ(ui.boxes[0].flags, 0x30u);
        } else {
            EXPECT_EQ(readFile(record),
                      "start\nargs /ValidatePortal\nPortal Check 888 " + hex(c.probe + std::string(1, '\0')) + "\n");
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 1u);
        }
    }
    EXPECT_GE(signOn.uriListLoads, 5);
}

TEST_F(Portal, TheCompanionsVerdictIsTheResult) {
    installCompanion(0);
    WebServer server(dir.path(), routes({{"*", {{"body", "{}"}}}}));
    const std::u16string typed = u16(base(server));
    const auto [ok, after] = validate(typed.c_str());
    EXPECT_FALSE(ok);
    EXPECT_EQ(after, typed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, TEXT_111);
    EXPECT_EQ(ui.boxes[0].caption, CAPTION_110);
    // The stand-in decides without a request of its own; this process asked nothing either.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 0u);
}

// A companion that never opens its portal-check window: false once the bound has passed, without
// waiting for it to end.
TEST_F(Portal, ACompanionWithoutItsWindowIsNotWaitedFor) {
    const std::filesystem::path bin = dir / "share" / "Tervix" / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "TervixConnection") << "#!/bin/sh\nexec sleep 3\n";
    ::chmod((bin / "TervixConnection").c_str(), 0700);
    settingsstore::writeDword(CONNECTION, "Portal Check Wait", 400);
    settingsstore::writeDword(CONNECTION, "ValidatePortalCheck", 1);
    const auto start = std::chrono::steady_clock::now();
    const auto [ok, after] = validate(u"https://www.host.test/");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, TEXT_111);
    EXPECT_FALSE(dword(CONNECTION, "ValidatePortalCheck"));
}

TEST_F(Portal, WithoutACompanionThePortalItselfIsAsked) {
    WebServer good(dir.path(), routes({{SELF, {{"body", R"({"currentVersion": "11.1"})"}}}}));
    const std::u16string typed = u16(base(good)).substr(0, u16(base(good)).size() - 1);
    auto [ok, after] = validate(typed.c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(after, u16(base(good)));
    std::vector<std::string> seen;
    for (const json& r : good.requests())
        seen.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "GET /portal/sharing/rest/portals/self?f=json");
    EXPECT_TRUE(ui.boxes.empty());

    WebServer missing(dir.path(), routes({{"*", {{"status", 404}}}}));
    const std::u16string absent = u16(base(missing));
    std::tie(ok, after) = validate(absent.c_str());
    EXPECT_FALSE(ok);
    EXPECT_EQ(after, absent);
    EXPECT_FALSE(missing.requests().empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, TEXT_111);
    EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 0u);
    EXPECT_TRUE(leftTemporaryFiles().empty());
}

TEST_F(Portal, TheTokenCacheIsProtectedPerHost) {
    using helperlib::WriteTokenToCache;
    ASSERT_TRUE(WriteTokenToCache(u"n", u"p", u"r", u"t", -5, u"Org", true, u"u"));
    EXPECT_EQ(unprotect(SIGN_IN_HOST, "TokenCache"), u"n|p|r|t|-5|u|");
    EXPECT_EQ(text(SIGN_IN_HOST, "Organization"), "Org");
    EXPECT_EQ(dword(SIGN_IN_HOST, "UseSSL"), 1u);
    EXPECT_FALSE(storedInTheClear("n|p|r|t"));

    // Another portal on the host replaces the record in the same sub-key; null texts are empty.
    signOn.portal = u"https://PORTAL.test/other/path/";
    ASSERT_TRUE(WriteTokenToCache(nullptr, u"pässwörd", nullptr, u"tok", 0, nullptr, false, u"名前"));
    EXPECT_EQ(unprotect(SIGN_IN_HOST, "TokenCache"), u"|pässwörd||tok|0|名前|");
    EXPECT_FALSE(text(SIGN_IN_HOST, "Organization"));
    EXPECT_EQ(dword(SIGN_IN_HOST, "UseSSL"), 0u);

    // Refusals leave the cache as it was.
    const auto before = settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_HOST, "TokenCache");
    const std::u16string longToken(5000, u'x');
    struct Refused {
        const char16_t* name;
        const char16_t* token;
        const char16_t* user;
    } refused[] = {{u"a|b", u"t", u"u"}, {u"n", u"t|t", u"u"}, {u"n", u"t", u"u|"}, {u"n", longToken.c_str(), u"u"}};
    for (const Refused& r : refused) {
        EXPECT_FALSE(WriteTokenToCache(r.name, u"p", u"r", r.token, 1, u"Org2", true, r.user));
        EXPECT_EQ(settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_HOST, "TokenCache"), before);
        EXPECT_EQ(dword(SIGN_IN_HOST, "UseSSL"), 0u);
    }

    // An empty token: a value of length 0 and nothing else.
    ASSERT_TRUE(WriteTokenToCache(u"n", u"p", u"r", u"", 7, u"Org", true, u"u"));
    const auto empty = settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN_HOST, "TokenCache");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(text(SIGN_IN_HOST, "Organization"));
    EXPECT_FALSE(dword(SIGN_IN_HOST, "UseSSL"));
}

TEST_F(Portal, TheAuthenticationSchemeIsRecorded) {
    trustTestCA();
    WebServer server(
        dir.path(), routes({
                        {"/anonymous/sharing/rest/portals/self",
                         {{"body", R"({"supportsOAuth": true, "supportsHostedServices": true})"}}},
                        {"/user/sharing/rest/portals/self",
                         {{"body", R"({"user": {"username": "amy", "fullName": "Amy Lee"}, "supportsOAuth": false})"}}},
                        {"/nego/sharing/rest/portals/self",
                         {{"www", {"Negotiate"}}, {"www_times", 1}, {"body", R"({"supportsOAuth": true})"}}},
                        {"/missing/sharing/rest/portals/self", {{"status", 404}}},
                        {"/text/sharing/rest/portals/self", {{"body", "<html>not json</html>"}}},
                    }));
    WebServer::Options untrusted;
    untrusted.cert = certs.serverCert;
    untrusted.key = certs.serverKey;
    const auto url = [&](const std::string& portal) {
        return u16("http://portal.test:" + std::to_string(server.port()) + "/" + portal +
                   "/sharing/rest/portals/self?f=json");
    };
    struct Case {
        std::string portal;
        bool ok;
        std::optional<std::uint32_t> authentication, oauth, hosted;
        std::optional<std::string> user, fullName;
    } cases[] = {
        {"anonymous", true, 0u, 1u, 1u, std::nullopt, std::nullopt},
        {"user", true, 2u, 0u, 0u, "amy", "Amy Lee"},
        {"nego", true, 2u, 1u, 0u, std::nullopt, std::nullopt},
        {"missing", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"text", true, 0u, 0u, 0u, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portal);
        // What an earlier run recorded goes first.
        settingsstore::writeString(CONNECTION, "Username", "old");
        settingsstore::writeString(CONNECTION, "Full Username", "Old Name");
        settingsstore::writeDword(CONNECTION, "Authentication", 1);
        EXPECT_EQ(InitializePortalAuthenticationScheme(url(c.portal).c_str(), nullptr), c.ok);
        EXPECT_EQ(dword(CONNECTION, "Valid"), c.ok ? 1u : 0u);
        EXPECT_EQ(dword(CONNECTION, "Authentication"), c.authentication);
        EXPECT_EQ(dword(CONNECTION, "Supports OAuth"), c.oauth);
        EXPECT_EQ(dword(CONNECTION, "Hosted Services Supported"), c.hosted);
        EXPECT_EQ(text(CONNECTION, "Username"), c.user);
        EXPECT_EQ(text(CONNECTION, "Full Username"), c.fullName);
    }
    for (const json& r : server.requests())
        EXPECT_EQ(r["headers"]["User-Agent"], "Tervix Portal Test Portal Authentication - Build 10.9.2.29629");

    // The check records only its verdict; an answer that is not JSON passes.
    EXPECT_TRUE(CheckPortalAuthenticationScheme(url("text").c_str(), nullptr));
    EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 1u);
    EXPECT_FALSE(CheckPortalAuthenticationScheme(url("missing").c_str(), nullptr));
    EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 0u);

    // A certificate the trusted CA did not sign: false, nothing recorded.
    settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.otherCA.string());
    WebServer tls(dir.path(), untrusted);
    const std::u16string secure =
        u16("https://portal.test:" + std::to_string(tls.port()) + "/portal/sharing/rest/portals/self?f=json");
    EXPECT_FALSE(InitializePortalAuthenticationScheme(secure.c_str(), nullptr));
    EXPECT_EQ(dword(CONNECTION, "Valid"), 0u);
    for (const char* name : {"Authentication", "Supports OAuth", "Hosted Services Supported", "Username"})
        EXPECT_FALSE(settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION, name) ||
                     settingsstore::readString(settingsstore::Hive::CurrentUser, CONNECTION, name))
            << name;
    EXPECT_FALSE(CheckPortalAuthenticationScheme(secure.c_str(), nullptr));
    EXPECT_EQ(dword(CONNECTION, "ValidatePortalCheck"), 0u);

    EXPECT_TRUE(DeleteAuthenticationInformation());
    EXPECT_TRUE(leftTemporaryFiles().empty());
}

TEST_F(Portal, SignOnInformationNamesTheOrganisation) {
    trustTestCA();
    WebServer::Options options = routes({
        {"/portal/sharing/community/users/a%2Fb%3Fc%20d/", {{"token", "t k/1"}, {"body", R"({"accountId": "acc 1"})"}}},
        {"/portal/sharing/accounts/acc%201/",
         {{"token", "t k/1"}, {"body", R"({"name": "Org Name", "bingKey": "BING-SECRET-7f3a"})"}}},
        {"/bare/sharing/community/users/u/", {{"body", R"({"fullName": "U"})"}}},
        {"/broken/sharing/community/users/u/", {{"body", R"({"accountId": "x"})"}}},
        {"/broken/sharing/accounts/x/", {{"status", 500}}},
    });
    options.cert = certs.serverCert;
    options.key = certs.serverKey;
    WebServer server(dir.path(), options);
    const std::string origin = "https://portal.test:" + std::to_string(server.port());
    BSTR token = SysAllocString(u"t k/1");
    BSTR user = SysAllocString(u"a/b?c d");
    BSTR organization = SysAllocString(u"keep");

    signOn.portal = u16(origin + "/portal/");
    ASSERT_TRUE(GetSignonInfo(true, user, u"https://ref.test/", token, &organization));
    EXPECT_EQ(std::u16string(organization), u"Org Name");
    std::vector<std::string> gets;
    for (const json& r : server.requests()) {
        if (r["method"] != "GET")
            continue;
        gets.push_back(r["path"].get<std::string>());
        EXPECT_EQ(r["headers"]["User-Agent"], "Tervix Single Signon");
        EXPECT_EQ(r["headers"]["Referer"], "https://ref.test/");
    }
    EXPECT_EQ(gets, (std::vector<std::string>{"/portal/sharing/community/users/a%2Fb%3Fc%20d/?token=t%20k%2F1&f=json",
                                              "/portal/sharing/accounts/acc%201/?token=t%20k%2F1&f=json"}));
    // The imagery key is kept only as a protected record.
    EXPECT_EQ(unprotect("Software\\VELK\\Tervix Online\\SignIn\\Bing", "AppID Override"), u"BING-SECRET-7f3a");
    EXPECT_FALSE(text("Software\\VELK\\Tervix Online\\SignIn\\Bing", "AppID Override"));
    ASSERT_TRUE(debugLogWritten());
    for (const char* secret : {"BING-SECRET", "t k/1", "t%20k%2F1"})
        EXPECT_FALSE(storedInTheClear(secret)) << secret;

    // No account: true, no second request, the output untouched.
    SysFreeString(user);
    user = SysAllocString(u"u");
    const std::size_t before = server.requests().size();
    signOn.portal = u16(origin + "/bare/");
    SysFreeString(organization);
    organization = SysAllocString(u"keep");
    EXPECT_TRUE(GetSignonInfo(false, user, u"", token, &organization));
    EXPECT_EQ(std::u16string(organization), u"keep");
    for (std::size_t i = before; i < server.requests().size(); ++i)
        EXPECT_EQ(server.requests()[i]["path"].get<std::string>().find("/sharing/accounts/"), std::string::npos);

    // A failed account request: false.
    signOn.portal = u16(origin + "/broken/");
    EXPECT_FALSE(GetSignonInfo(false, user, u"", token, &organization));
    EXPECT_EQ(std::u16string(organization), u"keep");

    // Over plain http no request carries the token: nothing is sent.
    WebServer plain(dir.path(), routes({{"*", {{"body", R"({"accountId": "x"})"}}}}));
    signOn.portal = u16("http://portal.test:" + std::to_string(plain.port()) + "/portal/");
    EXPECT_FALSE(GetSignonInfo(false, user, u"", token, &organization));
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_EQ(std::u16string(organization), u"keep");

    SysFreeString(token);
    SysFreeString(user);
    SysFreeString(organization);
    EXPECT_TRUE(leftTemporaryFiles().empty());
}

TEST_F(Portal, KnownHostProgramsByTheEndOfTheirPath) {
    const struct {
        const char* path;
        bool known;
    } cases[] = {
        {"/opt/maker/bin/Hollund", true},
        {"/opt/maker/bin/hollund.exe", true},
        {"/opt/other/MyVessmar", true},
        {"/opt/maker/bin/Hollund2", false},
        {"/usr/bin/TERVIXCONNECTIONBIN.EXE", true},
        {"/usr/bin/qestrel.EXE", true},
        {"/usr/bin/Pramble.exe.old", false},
        {"", false},
    };
    for (const auto& c : cases) {
        gHostPath = c.path;
        EXPECT_EQ(helperlib::IsKnownHostProcess(), c.known) << c.path;
        EXPECT_EQ(helperlib::IsConnectionMonitoredHost(), c.known) << c.path;
    }
    gHostPath.clear();
}

TEST_F(Portal, HomeSegmentsAreRemovedAndNothingElse) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"https://x.test/portal/home", u"https://x.test/portal"},
        {u"https://x.test/home/portal/", u"https://x.test/portal/"},
        {u"https://x.test/homes/p/", u"https://x.test/homes/p/"},
        {u"https://home.test/", u"https://home.test/"},
        {u"www.x.test/home/home/?q=/home", u"www.x.test/?q=/home"},
        {u"https://x.test/Home/", u"https://x.test/Home/"},
        {u"www.x.test/home?u=https://y.test/home", u"www.x.test?u=https://y.test/home"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helperlib::removeHomeSegments(c.in), c.out);
}

class PortalList : public Portal {
protected:
    void store(const std::vector<std::pair<int, std::string>>& values) {
        settingsstore::createKey(PORTALS);
        for (const auto& [n, value] : values)
            settingsstore::writeString(PORTALS, "URL" + std::to_string(n), value);
    }
    std::vector<std::optional<std::string>> stored(int count) {
        std::vector<std::optional<std::string>> out;
        for (int n = 0; n < count; ++n)
            out.push_back(text(PORTALS, ("URL" + std::to_string(n)).c_str()));
        return out;
    }
    // Runs the dialog with the sites: types the address, presses OK, then Cancel when still open.
    int run(std::vector<std::u16string> sites, const std::u16string& typed) {
        CAddWebsiteDlg dialog;
        dialog.TakeSites(sites);
        EXPECT_TRUE(sites.empty());
        ui.script = [&](helperlibtest::ScriptedDialog& d) {
            d.type(CAddWebsiteDlg::IDC_URL, typed);
            d.click(IDOK);
            if (!d.window().ended())
                d.click(IDCANCEL);
            typedAfter = d.window().text(CAddWebsiteDlg::IDC_URL);
        };
        return dialog.DoModal();
    }
    std::u16string typedAfter;
};

TEST_F(PortalList, AnAddedPortalIsStoredWithTheList) {
    installCompanion(1);
    store({{0, "https://old0.test/"},
           {1, "https://old1.test/"},
           {2, "https://old2.test/"},
           {3, "https://old3.test/"},
           {4, "https://old4.test/"}});
    EXPECT_EQ(run({u"https://a.test/"}, u"https://x.test/portal/home"), IDOK);
    EXPECT_EQ(typedAfter, u"https://x.test/portal/");
    EXPECT_EQ(stored(6),
              (std::vector<std::optional<std::string>>{"https://a.test/", "https://x.test/portal/", std::nullopt,
                                                       std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.dialogs, std::vector<int>{286});
}

TEST_F(PortalList, AGapEndsTheStoredList) {
    installCompanion(1);
    store({{0, "https://old0.test/"}, {1, "https://old1.test/"}, {3, "https://old3.test/"}});
    EXPECT_EQ(helperlib::readPortalList().size(), 2u);
    EXPECT_EQ(run({}, u"www.new.test"), IDOK);
    EXPECT_EQ(stored(4), (std::vector<std::optional<std::string>>{"https://www.new.test/", std::nullopt, std::nullopt,
                                                                  "https://old3.test/"}));
    EXPECT_EQ(helperlib::readPortalList(), std::vector<std::u16string>{u"https://www.new.test/"});
}

TEST_F(PortalList, DuplicatesRefusedAndCancelWritesNothing) {
    installCompanion(1);
    store({{0, "https://old0.test/"}});
    const struct {
        std::vector<std::u16string> sites;
        std::u16string typed;
        std::u16string box;
    } cases[] = {
        {{}, u"HTTPS://WWW.Default.test/", TEXT_107},
        {{u"https://a.test/p/"}, u"https://A.test/P/home/", TEXT_107},
        {{}, u"not a url", TEXT_114},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(run(c.sites, c.typed), IDCANCEL);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.box);
        EXPECT_EQ(ui.boxes[0].caption, CAPTION_110);
    }
    EXPECT_FALSE(std::filesystem::exists(record));

    ui.boxes.clear();
    CAddWebsiteDlg dialog;
    ui.script = [](helperlibtest::ScriptedDialog& d) {
        d.type(CAddWebsiteDlg::IDC_URL, u"https://typed.test/");
        d.click(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(stored(2), (std::vector<std::optional<std::string>>{"https://old0.test/", std::nullopt}));
    EXPECT_FALSE(std::filesystem::exists(record));
}

} // namespace
