/*
 * Drives CURLTokenManager and CPortal against web servers on the loopback interface, with
 * settings, keys and downloads kept below one temporary folder. A test points the
 * HomeServerURIFile setting at a server whose tervixuris.xml names the portal's addresses, calls
 * the library, and compares both the results and the requests the server recorded. The loaded list
 * outlives the manager objects, so a test gets it read again only by changing the portal or by
 * raising gGeneration. TokenManager holds the shared set-up; TokenRequests adds a token service
 * and PortalObject the stored portal list.
 */
#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/GdiPlusBitmap.h>
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "ScriptedUI.h"
#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/portal/TokenRecord.h"
#include "helperlib/portal/URLSet.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "webtest/Environment.h"
#include "webtest/WebServer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testseams {
// These declarations let the functions be defined below with qualified names; they need external
// linkage, while the variables they return stay private to this file.
std::vector<std::string> httpLoopbackHosts();
std::filesystem::path settingsMachineStorePath();
int urlSetGeneration();
} // namespace testseams

namespace {
// Names a file that does not exist until machineHome copies one there, so tests start without an
// administrator's portal.
std::filesystem::path gMachineStore;
// Only ever raised, never reset, so a list loaded by an earlier test in the same process is not
// taken for the current one.
int gGeneration = 0;
} // namespace

std::vector<std::string> testseams::httpLoopbackHosts() {
    // Two names for one machine: tests use portal.test as the portal's host and other.test as a
    // foreign one.
    return {"portal.test", "other.test"};
}
std::filesystem::path testseams::settingsMachineStorePath() {
    return gMachineStore;
}
int testseams::urlSetGeneration() {
    return gGeneration;
}

using namespace TervixFileHelperLibEx;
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
constexpr const char* PORTALS = "SOFTWARE\\VELK\\Tervix Online\\Portals";
constexpr const char* LIST = "/portal/tervixuris.xml";
constexpr const char* TOKEN = "/portal/sharing/generateToken/";
// Holds a space, an ampersand, an equals sign, a plus and a non-ASCII letter, all of which form
// encoding changes. The plain and the encoded password therefore differ and can be searched for
// separately.
constexpr const char* PASSWORD = "pa ss&wörd=+";

// A list with the elements given (name, text); text null: an empty element.
std::string uriList(const std::vector<std::pair<std::string, const char*>>& elements) {
    // Values are inserted without XML escaping, so they must not contain an ampersand or an
    // opening angle bracket.
    std::string xml = "<?xml version=\"1.0\"?>\n<TervixOnlineURIList>\n";
    for (const auto& [name, value] : elements)
        xml += value == nullptr ? "  <" + name + "/>\n" : "  <" + name + ">" + value + "</" + name + ">\n";
    return xml + "</TervixOnlineURIList>\n";
}

// Asks through a new manager each time, so whatever is remembered between two calls lives outside
// the object. The result keeps three outcomes apart: "<false>" for a refused kind, "<null>" for
// success without a string, and the text itself, which may be empty.
std::u16string baseURL(velkURLType kind) {
    BSTR out = nullptr;
    CURLTokenManager manager;
    if (!manager.GetBaseURL(kind, &out))
        return u"<false>";
    return take(out);
}

// Fixture with an isolated environment, a test certificate authority and any number of servers.
// Tests start with no HomeServerURIFile value, so the portal is the default one until home or
// machineHome is called.
class TokenManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first settings write, so that the values below go into the isolated
        // environment.
        helpertest::isolateEnvironment(dir.path(), record);
        gMachineStore = dir / "machine.json";
        // The library keeps a pointer to a member of this fixture; TearDown has to take it back
        // before the fixture is destroyed.
        helperlib::setProtectionKeySource(&keys);
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::createKey(helperlib::ONLINE_KEY);
        // Makes the library accept the certificates that the loopback servers present.
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
        // The leading dot makes this a domain suffix: org.hosted.test falls under it.
        settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::HOSTED_PORTAL_DOMAIN_VALUE, ".hosted.test");
        settingsstore::createKey(CONNECTION);
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        // With this value present the list is preceded by a plain HEAD request. Without it the
        // portal's authentication is probed first, which would change the request sequences the
        // tests compare.
        settingsstore::writeDword(CONNECTION, "Supports OAuth", 0);
        settingsstore::createKey(SIGN_IN);
        ++gGeneration;
    }
    void TearDown() override { helperlib::setProtectionKeySource(nullptr); }

    // A loopback portal over https with the routes; the default site address is its portal.
    WebServer& serve(json routes) {
        // The returned reference stays good while more servers are added, because the vector holds
        // pointers and moves only those. It ends with servers.clear().
        WebServer::Options o;
        o.routes = std::move(routes);
        o.cert = certs.serverCert;
        o.key = certs.serverKey;
        servers.push_back(std::make_unique<WebServer>(dir.path(), o));
        return *servers.back();
    }
    std::string portal(const WebServer& s, const char* host = "portal.test") {
        return std::string("https://") + host + ":" + std::to_string(s.port()) + "/portal/";
    }
    void home(const std::string& value) { settingsstore::writeString(SIGN_IN, "HomeServerURIFile", value); }
    // The machine-wide store holding HomeServerURIFile = value.
    void machineHome(const std::string& value) {
        // Borrows the user's store: writes the value there, copies the whole file to the
        // machine-wide path, then puts the user's value back. If there was none, the value is
        // deleted instead of left empty. The copy also carries every other setting the user's
        // store holds at that moment.
        const auto user = settingsstore::readString(settingsstore::Hive::CurrentUser, SIGN_IN, "HomeServerURIFile");
        home(value);
        std::filesystem::copy_file(settingsstore::storePath(settingsstore::Hive::CurrentUser), gMachineStore,
                                   std::filesystem::copy_options::overwrite_existing);
        if (user)
            home(*user);
        else
            settingsstore::deleteValue(SIGN_IN, "HomeServerURIFile");
    }
    // Installs the fake companion program where the library looks for it; a negative verdict
    // leaves the environment variable untouched. Overwriting lets a test install it repeatedly
    // with different verdicts.
    void installCompanion(int verdict) {
        std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
        std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection",
                                   std::filesystem::copy_options::overwrite_existing);
        if (verdict >= 0)
            ::setenv("FAKE_COMPANION_PORTAL_VERDICT", std::to_string(verdict).c_str(), 1);
    }
    static std::vector<std::string> seen(const WebServer& s) {
        // Gives "METHOD path" in the order of arrival, with the query string kept as part of the
        // path.
        std::vector<std::string> out;
        for (const json& r : s.requests())
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }
    // Files below the temporary folder whose names begin with the prefix.
    std::vector<std::string> leftFiles(const char* prefix) {
        // The iterator throws if the tmp folder is missing, so an empty result really means that
        // no such file was left.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                left.push_back(entry.path().filename().string());
        return left;
    }

    // Declared first because record and keys are built from it, and because members are destroyed
    // in reverse order: the servers stop before their folder is removed.
    gnrtest::TempDir dir;
    std::filesystem::path record = dir / "record.txt";
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
    helpertest::TestCertificates certs;
    std::vector<std::unique_ptr<WebServer>> servers;
};

// The base URL and where the list comes from, by HomeServerURIFile.
TEST_F(TokenManager, TheCurrentPortalAndItsList) {
    WebServer& s = serve({{LIST, {{"body", uriList({{"Name", "Loopback"}})}}}});
    const std::string base = portal(s);
    settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::DEFAULT_SITE_ADDRESS_VALUE, base);

    // No value: the default portal, its list fetched beside it after the HEAD request.
    EXPECT_EQ(baseURL(velkURLTypePortal), u16(base));
    // A second manager asks here, yet the request list below still shows a single load.
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Loopback");
    // The HEAD request, then the download (whose request layer probes with a HEAD of its own).
    EXPECT_EQ(seen(s), (std::vector<std::string>{"HEAD /portal/tervixuris.xml", "HEAD /portal/tervixuris.xml",
                                                 "GET /portal/tervixuris.xml"}));
    EXPECT_FALSE(CURLTokenManager().PortalServerSetByAdmin());

    // Shows how a setting becomes a base URL: the file name is cut off whatever its case,
    // surrounding blanks are trimmed, and a bare file name comes back unchanged. Only the hosted
    // domain is raised to https; plain.test keeps http.
    struct Case {
        std::string value;
        std::u16string base;
    } cases[] = {
        {base + "TervixURIs.XML", u16(base)},
        {base, u16(base)},
        {"  " + base + "tervixuris.xml\t", u16(base)},
        {"tervixuris.xml", u"tervixuris.xml"},
        // The hosted domain is used over https.
        {"http://org.hosted.test/portal/tervixuris.xml", u"https://org.hosted.test/portal/"},
        {"http://plain.test/portal/", u"http://plain.test/portal/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        home(c.value);
        BSTR out = nullptr;
        EXPECT_TRUE(CURLTokenManager().LoadPortalServerRegistryEntries(&out));
        EXPECT_EQ(take(out), c.base);
    }
    // The list is read again only for a portal that changed.
    home(base + "tervixuris.xml");
    // The loop only resolved addresses and loaded no other list, so going back to the first portal
    // must cost no further request.
    const std::size_t before = s.requests().size();
    EXPECT_EQ(baseURL(velkURLTypePortal), u16(base));
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Loopback");
    EXPECT_EQ(s.requests().size(), before);
    EXPECT_TRUE(leftFiles("url").empty());
}

TEST_F(TokenManager, TheAdministratorsPortalWins) {
    installCompanion(1);
    WebServer& admin = serve({{LIST, {{"body", uriList({{"Name", "Admin"}})}}}});
    WebServer& user = serve(
        {{LIST, {{"body", uriList({{"Name", "User"}})}}}, {"/portal/sharing/rest/portals/self", {{"body", "{}"}}}});
    home(portal(user));
    machineHome(portal(admin) + "tervixuris.xml");
    CURLTokenManager manager;
    EXPECT_TRUE(manager.PortalServerSetByAdmin());
    EXPECT_EQ(baseURL(velkURLTypePortal), u16(portal(admin)));
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Admin");

    // The switch writes the user's value; the administrator's stays current.
    const std::u16string other = u16(portal(user, "other.test"));
    // Goes to the user's server under its second host name, so the value to be written differs
    // from the stored one and the next check proves that a write took place.
    EXPECT_TRUE(manager.SetPortalServerRegistryEntries(other.c_str()));
    EXPECT_EQ(settingsstore::readString(settingsstore::Hive::CurrentUser, SIGN_IN, "HomeServerURIFile"),
              portal(user, "other.test") + "tervixuris.xml");
    EXPECT_EQ(baseURL(velkURLTypePortal), u16(portal(admin)));
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Admin");
}

// Lists read from local files: every kind and the multi-tenant flag.
TEST_F(TokenManager, ALocalListAndItsMembers) {
    std::filesystem::create_directories(dir / "list");
    const std::string folder = (dir / "list").string() + "/";
    home(folder + "tervixuris.xml");
    settingsstore::writeString(helperlib::ONLINE_KEY, "Secure Hosts", "secure.test; img.test");
    // The path stays the same from one write to the next, so the library would see an unchanged
    // portal; raising the generation forces the new text to be read.
    auto write = [&](const std::string& xml) {
        std::ofstream(dir / "list" / "tervixuris.xml", std::ios::binary) << xml;
        ++gGeneration;
    };
    write(uriList({{"Secure", "https://secure.test/portal/"},
                   {"BingAdaptor", "https://img.test/adaptor"},
                   {"Update", "https://u.test/"},
                   {"PingTest", "http://p.test/"},
                   {"SpeedTest", "https://s.test/"},
                   {"BasemapQuery", "https://b.test/q"},
                   {"GlobeBasemapQuery", "https://g.test/q"},
                   {"ForgottenPassword", "https://f.test/"},
                   {"NewAccount", "javascript:alert(1)"},
                   {"Name", " Site "}}));
    // Sharing and Portal come from the folder of the setting, not from the list. The javascript
    // address of NewAccount is dropped to an empty string, while the site name keeps its blanks.
    // The multi-tenant kind has no string form and is refused here just like the unknown kind 42.
    const std::pair<velkURLType, std::u16string> kinds[] = {
        {velkURLTypeSharing, u16(folder)},
        {velkURLTypeSecure, u"https://secure.test/portal/"},
        {velkURLTypeUpdate, u"https://u.test/"},
        {velkURLTypePing, u"http://p.test/"},
        {velkURLTypeSpeed, u"https://s.test/"},
        {velkURLTypeBasemapQuery, u"https://b.test/q"},
        {velkURLTypeGlobeBasemapQuery, u"https://g.test/q"},
        {velkURLTypeForgottenPassword, u"https://f.test/"},
        {velkURLTypeNewAccount, u""},
        {velkURLTypeSiteName, u" Site "},
        {velkURLTypeImageryAdaptor, u"https://img.test/adaptor"},
        {velkURLTypePortal, u16(folder)},
        {static_cast<velkURLType>(42), u"<false>"},
        {velkURLTypeMultiTenant, u"<false>"},
    };
    for (const auto& [kind, url] : kinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(baseURL(kind), url);
    }
    // Kind 42 leaves the output as it was; the flag overload answers kind 98 only.
    BSTR kept = SysAllocString(u"kept");
    EXPECT_FALSE(CURLTokenManager().GetBaseURL(static_cast<velkURLType>(42), &kept));
    EXPECT_EQ(take(kept), u"kept");
    // Seven is neither of the two VARIANT_BOOL values, so an output that was written to cannot go
    // unnoticed.
    VARIANT_BOOL flag = 7;
    EXPECT_FALSE(CURLTokenManager().GetBaseURL(velkURLTypePortal, &flag));
    EXPECT_EQ(flag, 7);

    // A null text leaves the element out and "" writes an empty element; both mean false. "yes"
    // counts as true, so the flag is not limited to the word true; -1 is VARIANT_TRUE.
    const std::pair<const char*, VARIANT_BOOL> tenants[] = {
        {nullptr, 0}, {"FALSE", 0}, {"True", -1}, {"yes", -1}, {"", 0}};
    for (const auto& [text, expected] : tenants) {
        SCOPED_TRACE(text != nullptr ? text : "absent");
        write(text == nullptr ? uriList({}) : uriList({{"MultiTenant", *text ? text : nullptr}}));
        VARIANT_BOOL value = 7;
        EXPECT_TRUE(CURLTokenManager().GetBaseURL(velkURLTypeMultiTenant, &value));
        EXPECT_EQ(value, expected);
    }
    // An empty Secure: kind 1 is empty and true; the default name when Name is missing.
    write(uriList({{"Secure", nullptr}}));
    EXPECT_EQ(baseURL(velkURLTypeSecure), u"");
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Tervix Online");
    // Sign-in addresses only over https on the portal's host or an allowed one.
    for (const char* refused : {"http://secure.test/portal/", "https://elsewhere.test/", "file:///etc/passwd"}) {
        write(uriList({{"Secure", refused}, {"BingAdaptor", refused}}));
        EXPECT_EQ(baseURL(velkURLTypeSecure), u"");
        EXPECT_EQ(baseURL(velkURLTypeImageryAdaptor), u"");
    }
    // No document: empty URLs, the default name.
    write("<TervixOnlineURIList><Secure>https://secure.test/");
    // The Secure element is complete, but its document is cut off, so nothing of it is used. Even
    // the portal address is empty, although that one comes from the setting.
    EXPECT_EQ(baseURL(velkURLTypeSecure), u"");
    EXPECT_EQ(baseURL(velkURLTypePortal), u"");
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Tervix Online");
}

// A failure is remembered like a success: after the 404 the portal answers with empty URLs and the
// default name, and is left in peace until the setting names another one.
TEST_F(TokenManager, AFailedListIsNotAskedForAgainUntilThePortalChanges) {
    WebServer& missing = serve({{LIST, {{"status", 404}}}});
    WebServer& good = serve({{LIST, {{"body", uriList({{"Name", "Good"}})}}}});
    home(portal(missing));
    EXPECT_EQ(baseURL(velkURLTypePortal), u"");
    // The download is not tried once the HEAD request has failed, so there is no GET.
    EXPECT_EQ(seen(missing), (std::vector<std::string>{"HEAD /portal/tervixuris.xml"}));
    for (velkURLType kind : {velkURLTypeSecure, velkURLTypePortal, velkURLTypeUpdate})
        EXPECT_EQ(baseURL(kind), u"");
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Tervix Online");
    // Reading the list explicitly returns true as well, but sends nothing: the count below is
    // still one.
    EXPECT_TRUE(CURLTokenManager().ReadTervixURIFile());
    EXPECT_EQ(missing.requests().size(), 1u);
    home(portal(good));
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Good");
    EXPECT_FALSE(good.requests().empty());

    // Without "Supports OAuth" the portal's authentication is probed in place of the HEAD request.
    settingsstore::deleteValue(CONNECTION, "Supports OAuth");
    WebServer& fresh = serve({{LIST, {{"body", uriList({{"Name", "Fresh"}})}}},
                              {"/portal/sharing/rest/portals/self", {{"body", R"({"supportsOAuth": true})"}}}});
    home(portal(fresh));
    EXPECT_EQ(baseURL(velkURLTypeSiteName), u"Fresh");
    // The first HEAD is the probe; the second HEAD and the GET fetch the answer. The list then
    // needs one HEAD instead of two, as the separate check before it is left out.
    EXPECT_EQ(seen(fresh), (std::vector<std::string>{"HEAD /portal/sharing/rest/portals/self?f=json",
                                                     "HEAD /portal/sharing/rest/portals/self?f=json",
                                                     "GET /portal/sharing/rest/portals/self?f=json",
                                                     "HEAD /portal/tervixuris.xml", "GET /portal/tervixuris.xml"}));
    // What the probe learned is stored as 1, the setting that was deleted above.
    EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION, "Supports OAuth"), 1u);
    EXPECT_TRUE(leftFiles("url").empty());
}

TEST_F(TokenManager, FormValuesAreEncoded) {
    // Text is turned into UTF-8 and each reserved byte into lower-case hex: U+20AC becomes the
    // bytes E2 82 AC, hence "%e2%82%ac". A lone surrogate is no valid UTF-8, but is encoded as an
    // ordinary three-byte value instead of being dropped or replaced.
    const std::pair<std::u16string, std::u16string> cases[] = {{u" ", u"%20"},
                                                               {u"/", u"%2f"},
                                                               {u"ü", u"%c3%bc"},
                                                               {u"&", u"%26"},
                                                               {u"=", u"%3d"},
                                                               {u"+", u"%2b"},
                                                               {std::u16string(1, char16_t(0xD800)), u"%ed%a0%80"},
                                                               {u"aZ09!'()*-._~", u"aZ09!'()*-._~"},
                                                               {u"€", u"%e2%82%ac"},
                                                               {u"", u""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(helperlib::urlEncodeValue(in), out);
}

// Adds a token service to the fixture. Two servers work together: one serves the list, the other
// is named by its Secure element and answers the token request.
class TokenRequests : public TokenManager {
protected:
    // A token service answering `answer`, and the portal whose list names it as Secure.
    void start(const std::string& answer, const std::string& secureHost = "portal.test", bool http = false) {
        // The token service has to be started first, because the list must contain its port.
        json routes = {{TOKEN, {{"body", answer}}}};
        WebServer::Options o;
        o.routes = routes;
        if (!http) {
            o.cert = certs.serverCert;
            o.key = certs.serverKey;
        }
        servers.push_back(std::make_unique<WebServer>(dir.path(), o));
        // A plain pointer into servers. It dangles after servers.clear() until start or the test
        // itself sets it again.
        tokens = servers.back().get();
        const std::string secure =
            std::string(http ? "http://" : "https://") + secureHost + ":" + std::to_string(tokens->port()) + "/portal/";
        WebServer& list = serve({{LIST, {{"body", uriList({{"Secure", secure.c_str()}, {"Name", "Loopback"}})}}}});
        home(portal(list));
    }
    struct Result {
        bool ok;
        std::u16string token, message;
        std::int32_t expires;
        bool ssl;
    };
    // The result starts with values that a completed call would not leave, such as -1 for the
    // expiry, and strings stay "<null>" if the library hands none out.
    Result get(const char16_t* user, const char16_t* password, const char16_t* expiration) {
        Result r{false, u"<null>", u"<null>", -1, true};
        BSTR token = nullptr, message = nullptr;
        BSTR referer = SysAllocString(u"https://app.test/a b?x=1&y=2");
        // The referer is passed by address, so the string freed afterwards is whatever the
        // variable holds after the call.
        r.ok = CURLTokenManager().GetToken(user, password, expiration, &token, &referer, &r.expires, &message, &r.ssl);
        SysFreeString(referer);
        if (token != nullptr)
            r.token = take(token);
        if (message != nullptr)
            r.message = take(message);
        return r;
    }
    // The server records bodies in base64. Requests without a body give an empty string, so
    // positions match those of the request list.
    std::vector<std::string> bodies() {
        std::vector<std::string> out;
        for (const json& r : tokens->requests())
            out.push_back(decode64(r["body"].get<std::string>()));
        return out;
    }
    WebServer* tokens = nullptr;
};

TEST_F(TokenRequests, TheBodyOfATokenRequest) {
    start(R"({"token": "T", "expires": 1700000000123, "ssl": true})");
    // The blank of the referer is escaped twice: first to %20 as part of the URL, then its percent
    // sign to %25 as part of the form, which gives "%2520". The Referer header checked below
    // carries the address as it was passed in.
    const std::string tail = "&client=referer&referer=https%3a%2f%2fapp.test%2fa%2520b%3fx%3d1%26y%3d2";
    struct Case {
        // The user name "empty", in any case, stands for no user: both name and password are left
        // out of the form. A null expiration keeps its field and leaves the value empty.
        const char16_t* user;
        const char16_t* expiration;
        std::string body;
    } cases[] = {
        {u"ann", u"60", "username=ann&password=pa%20ss%26w%c3%b6rd%3d%2b&expiration=60" + tail},
        {u"EmPtY", u"60", "expiration=60" + tail},
        {u"ann", nullptr, "username=ann&password=pa%20ss%26w%c3%b6rd%3d%2b&expiration=" + tail},
    };
    for (const Case& c : cases) {
        const Result r = get(c.user, u16(PASSWORD).c_str(), c.expiration);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.token, u"T");
        // The service answers in milliseconds: 1700000000123 / 1000 gives 1700000000, which fits
        // the 32-bit result.
        EXPECT_EQ(r.expires, 1700000000);
        EXPECT_TRUE(r.ssl);
        ASSERT_FALSE(bodies().empty());
        EXPECT_EQ(bodies().back(), c.body);
        const json last = tokens->requests().back();
        EXPECT_EQ(last["method"], "POST");
        EXPECT_EQ(last["path"], "/portal/sharing/generateToken/?f=json");
        EXPECT_EQ(last["headers"]["Referer"], "https://app.test/a b?x=1&y=2");
        EXPECT_EQ(last["headers"]["User-Agent"], "Tervix Single Signon");
    }
    EXPECT_TRUE(leftFiles("tok").empty());
}

TEST_F(TokenRequests, AnswersAndTheirTexts) {
    // A token counts only if the answer also has an ssl member; without it the call fails with the
    // unknown-reason text. An expiry of 1500 becomes 1 second, while 1500.5 is not an integer and
    // gives 0 without failing. The service's own message is shown only when the error has a code,
    // and the details line only when there are details. The name in the text is the list's Name.
    struct Case {
        std::string answer;
        bool ok;
        std::u16string token;
        std::int32_t expires;
        bool ssl;
        std::u16string message;
    } cases[] = {
        {R"({"token": "T", "expires": 1500, "ssl": false})", true, u"T", 1, false, u"<null>"},
        {R"({"token": "T", "expires": 1500})", false, u"", 0, true, u"登录 Loopback 时出错。\r\n\r\n消息\t: 未知原因"},
        {R"({"token": "T", "expires": 1500.5, "ssl": true})", true, u"T", 0, true, u"<null>"},
        {R"({"error": {"code": 400, "message": "Bad", "details": ["Why"]}})", false, u"", 0, true,
         u"登录 Loopback 时出错。\r\n\r\n消息\t: Bad\r\n详细信息\t: Why"},
        {R"({"error": {"code": 400, "message": "Bad", "details": []}})", false, u"", 0, true,
         u"登录 Loopback 时出错。\r\n\r\n消息\t: Bad"},
        {R"({"error": {"message": "Bad", "details": ["Why"]}})", false, u"", 0, true,
         u"登录 Loopback 时出错。\r\n\r\n消息\t: 未知原因"},
        {"not json", false, u"", 0, true, u"登录 Loopback 时出错。\r\n\r\n消息\t: 未知原因"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Stops the servers of the previous round. A new one could be given the same port and look
        // like an unchanged portal, hence the raised generation.
        servers.clear();
        ++gGeneration;
        start(c.answer);
        const Result r = get(u"ann", u"pw", u"60");
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.token, c.token);
        EXPECT_EQ(r.expires, c.expires);
        EXPECT_EQ(r.ssl, c.ssl);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(leftFiles("tok").empty());
        EXPECT_TRUE(leftFiles("ip").empty());
    }
}

// The password goes only over https to the portal's host; otherwise nothing is sent.
TEST_F(TokenRequests, CredentialsGoOnlyToThePortal) {
    // Each pair breaks one condition: the first has https but the wrong host, the second the right
    // host without https.
    const std::pair<std::string, bool> refused[] = {{"other.test", false}, {"portal.test", true}};
    for (const auto& [host, http] : refused) {
        SCOPED_TRACE(host);
        servers.clear();
        ++gGeneration;
        start(R"({"token": "T", "ssl": true})", host, http);
        // The unsuitable address is discarded when the list is read, so the token request has
        // nowhere to go and fails without a message.
        EXPECT_EQ(baseURL(velkURLTypeSecure), u"");
        const Result r = get(u"ann", u16(PASSWORD).c_str(), u"60");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, u"<null>");
        EXPECT_TRUE(tokens->requests().empty());
    }
    // A redirect of the form to another host is not followed.
    servers.clear();
    ++gGeneration;
    // Answers any path with a valid token, so following the redirect would show up as success.
    // Status 307 keeps method and body, which means the password would travel along.
    WebServer& target = serve({{"*", {{"body", R"({"token": "T", "ssl": true})"}}}});
    WebServer& redirecting =
        serve({{TOKEN, {{"status", 307}, {"headers", {{"Location", portal(target, "other.test") + "x"}}}}}});
    const std::string secure = portal(redirecting);
    WebServer& list = serve({{LIST, {{"body", uriList({{"Secure", secure.c_str()}})}}}});
    home(portal(list));
    // Set by hand, since this part builds its servers without start.
    tokens = &redirecting;
    EXPECT_FALSE(get(u"ann", u16(PASSWORD).c_str(), u"60").ok);
    // A single request: the form is posted directly, with no HEAD before it.
    EXPECT_EQ(redirecting.requests().size(), 1u);
    EXPECT_TRUE(target.requests().empty());

    servers.clear();
    ++gGeneration;
    start(R"({"token": "T", "ssl": true})");
    EXPECT_TRUE(get(u"ann", u16(PASSWORD).c_str(), u"60").ok);
    const std::string encoded = "pa%20ss%26w%c3%b6rd%3d%2b";
    // Goes through every request of both servers, looking for the encoded password in the body and
    // the plain one anywhere in the record. Only the POST to the token service may contain either.
    for (const auto& server : servers)
        for (const json& r : server->requests()) {
            const std::string body = decode64(r["body"].get<std::string>());
            const bool carries =
                body.find(encoded) != std::string::npos || r.dump().find(PASSWORD) != std::string::npos;
            if (carries) {
                EXPECT_EQ(r["method"], "POST");
                EXPECT_EQ(server.get(), tokens);
            }
        }
    // Proves that the password was sent at all; otherwise the loop above could pass without having
    // found anything.
    EXPECT_NE(bodies().back().find(encoded), std::string::npos);
}

TEST_F(TokenRequests, TheExternalAddress) {
    // The blanks around the document and inside the address are both there to be trimmed. The
    // service path is appended to the BingAdaptor address, which is accepted because it lies on
    // the portal's own host.
    WebServer& adaptor = serve({{"/adaptor/services/identity/clientip", {{"body", "  {\"ip\":\" 203.0.113.7 \"}\n"}}}});
    const std::string url = "https://portal.test:" + std::to_string(adaptor.port()) + "/adaptor";
    WebServer& list = serve({{LIST, {{"body", uriList({{"BingAdaptor", url.c_str()}})}}}});
    home(portal(list));
    BSTR address = nullptr;
    EXPECT_TRUE(CURLTokenManager().GetExternalIP(&address));
    EXPECT_EQ(take(address), u"203.0.113.7");
    EXPECT_TRUE(leftFiles("ip").empty());
}

TEST_F(TokenManager, TheTokenCacheReadsWhatItsWriterWrote) {
    // One server holds two portals, /portal/ and /other/, to show that the cache is kept by host
    // and port and not by path.
    WebServer& a = serve({{LIST, {{"body", uriList({})}}}, {"/other/tervixuris.xml", {{"body", uriList({})}}}});
    home(portal(a));
    CURLTokenManager manager;
    struct Read {
        bool ok;
        std::u16string f1, f2, f3, f4, org, f6;
        std::int32_t expiry;
        bool ssl;
    };
    // Takes over the strings only on success; after a failed read the fields stay empty, so tests
    // look at ok first.
    auto read = [&] {
        BSTR f[6] = {};
        Read r{};
        r.ok = manager.ReadTokenFromCache(&f[0], &f[1], &f[2], &f[3], &r.expiry, &f[4], &r.ssl, &f[5]);
        if (r.ok) {
            r.f1 = take(f[0]), r.f2 = take(f[1]), r.f3 = take(f[2]), r.f4 = take(f[3]), r.org = take(f[4]),
            r.f6 = take(f[5]);
        }
        return r;
    };
    ASSERT_TRUE(manager.WriteTokenToCache(u"n", u"pä", u"https://r.test/", u"tok", -5, u"Org", true, u"名前"));
    Read r = read();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.f1, u"n");
    EXPECT_EQ(r.f2, u"pä");
    EXPECT_EQ(r.f3, u"https://r.test/");
    EXPECT_EQ(r.f4, u"tok");
    EXPECT_EQ(r.expiry, -5);
    EXPECT_EQ(r.org, u"Org");
    EXPECT_TRUE(r.ssl);
    EXPECT_EQ(r.f6, u"名前");
    EXPECT_EQ(baseURL(velkURLTypeSharing), u""); // UseSSL with an empty Secure
    // A null organisation is accepted. Clearing the ssl flag switches the sharing address back to
    // the portal at once, with no new list and no raised generation.
    ASSERT_TRUE(manager.WriteTokenToCache(u"n", u"p", u"r", u"t", 0, nullptr, false, u"u"));
    EXPECT_EQ(baseURL(velkURLTypeSharing), u16(portal(a)));

    // Another path on the host shares the key; another host keeps its own.
    WebServer& b = serve({{LIST, {{"body", uriList({})}}}});
    home("https://portal.test:" + std::to_string(a.port()) + "/other/");
    EXPECT_EQ(read().f4, u"t");
    home(portal(b, "other.test"));
    EXPECT_FALSE(read().ok);
    ASSERT_TRUE(manager.WriteTokenToCache(u"x", u"y", u"z", u"t2", 9, u"O2", true, u"w"));
    EXPECT_EQ(read().f4, u"t2");
    home(portal(a));
    // The entry written for the first portal has survived the write for the other host.
    EXPECT_EQ(read().f4, u"t");

    // Bytes that do not unprotect, and values of another type or size, are no cache.
    const std::string key = std::string(SIGN_IN) + "portal.test:" + std::to_string(a.port()) + "\\";
    // Three values that must be refused: binary data of a plausible size that cannot be
    // unprotected, binary data of an unsuitable size, and a well-formed record stored as a string
    // instead of binary.
    settingsstore::writeBinary(key, "TokenCache", std::vector<std::uint8_t>(64, 0x5A));
    EXPECT_FALSE(read().ok);
    settingsstore::writeBinary(key, "TokenCache", std::vector<std::uint8_t>(4099, 0x5A));
    EXPECT_FALSE(read().ok);
    settingsstore::writeString(key, "TokenCache", "a|b|c|d|1|e|");
    EXPECT_FALSE(read().ok);

    // An empty token is no cache.
    ASSERT_TRUE(manager.WriteTokenToCache(u"n", u"p", u"r", u"", 7, u"Org", true, u"u"));
    EXPECT_FALSE(read().ok);
}

TEST_F(TokenManager, TokenRecordsSplitAsTheirWriterJoined) {
    // Every field ends with a separator, so in "a|b|c" the unfinished c is lost, and text after
    // the sixth separator is ignored. The fifth field is returned both as text and as a number:
    // "12x" stays as it is and reads as 12, an empty one as 0. Only text without any separator
    // fails.
    struct Case {
        std::u16string text;
        bool ok;
        std::array<std::u16string, 6> fields;
        std::int32_t expiry;
    } cases[] = {
        {u"a|b|c|d|-2147483648|f|", true, {u"a", u"b", u"c", u"d", u"-2147483648", u"f"}, INT32_MIN},
        {u"a|b|c|d|5|f", true, {u"a", u"b", u"c", u"d", u"5", u""}, 5},
        {u"a|b|c", true, {u"a", u"b", u"", u"", u"", u""}, 0},
        {u"||||||", true, {u"", u"", u"", u"", u"", u""}, 0},
        {u"a|b|c|d|12x|f|", true, {u"a", u"b", u"c", u"d", u"12x", u"f"}, 12},
        {u"a|b|c|d|2147483647|f|g|", true, {u"a", u"b", u"c", u"d", u"2147483647", u"f"}, INT32_MAX},
        {u"no separator", false, {}, 0},
        {u"", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.text));
        std::array<std::u16string, 6> fields;
        std::int32_t expiry = -1;
        EXPECT_EQ(helperlib::parseTokenRecord(c.text, fields, expiry), c.ok);
        // The outputs are compared on success only; nothing is promised about them after a
        // failure.
        if (c.ok) {
            EXPECT_EQ(fields, c.fields);
            EXPECT_EQ(expiry, c.expiry);
        }
    }
}

TEST_F(TokenManager, TheCompanionSwitchesThePortal) {
    const std::u16string url = u"https://portal.test/gis/";
    const std::string self = "https://portal.test/gis/sharing/rest/portals/self?f=json";
    // The companion gets the address with its terminating zero, so the expected hex ends in "00".
    // The unsigned type keeps bytes above 0x7F from being sign-extended to eight digits; three
    // characters hold two digits and the terminator.
    std::string hex;
    char digits[3];
    for (unsigned char b : self + std::string(1, '\0')) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    // No companion: nothing to ask.
    EXPECT_TRUE(CURLTokenManager().SetPortal(url.c_str()));
    for (int verdict : {1, 0}) {
        SCOPED_TRACE(verdict);
        installCompanion(verdict);
        // The whole record is compared, so lines from the previous round must go. The exact match
        // also shows that the companion was started once and asked once.
        std::filesystem::remove(record);
        EXPECT_EQ(CURLTokenManager().SetPortal(url.c_str()), verdict == 1);
        EXPECT_EQ(readFile(record), "start\nargs /SetPortal\nPortal Check 777 " + hex + "\n");
    }
    // A companion that does not end within the bound.
    ::unsetenv("FAKE_COMPANION_PORTAL_VERDICT");
    ::setenv("FAKE_COMPANION_IDLE_MS", "20000", 1);
    // The companion would idle for 20000 ms; a limit of 1000 and a measured time below 8 seconds
    // show that the library stopped waiting by itself and took the silence as a refusal.
    settingsstore::writeDword(CONNECTION, "Portal Check Wait", 1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CURLTokenManager().SetPortal(url.c_str()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// Adds direct access to the stored portal list, whose entries are values named URL0, URL1 and so
// on.
class PortalObject : public TokenManager {
protected:
    void store(const std::vector<std::pair<int, std::string>>& values) {
        settingsstore::createKey(PORTALS);
        // Writes only the numbers given; others already stored remain, which is why a test has to
        // delete a value to make a gap.
        for (const auto& [n, value] : values)
            settingsstore::writeString(PORTALS, "URL" + std::to_string(n), value);
    }
    // Reads the list through the public calls. The checks are EXPECT ones because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::vector<std::u16string> entries(CPortal& p) {
        std::int32_t count = 0;
        EXPECT_EQ(p.get_Count(&count), S_OK);
        std::vector<std::u16string> out;
        for (std::int32_t i = 0; i < count; ++i) {
            BSTR url = nullptr;
            EXPECT_EQ(p.GetPortalEntry(i, &url), S_OK);
            out.push_back(take(url));
        }
        return out;
    }
};

TEST_F(PortalObject, TheListAndItsResults) {
    installCompanion(1);
    WebServer& s = serve({{LIST, {{"body", uriList({{"Name", "Loop"}, {"MultiTenant", "true"}})}}},
                          {"/portal/sharing/rest/portals/self", {{"body", "{}"}}}});
    settingsstore::writeString(helperlib::ONLINE_KEY, helperlib::DEFAULT_SITE_ADDRESS_VALUE,
                               "https://www.default.test/");
    const std::u16string def = u"https://www.default.test/";
    const std::u16string added = u16(portal(s));

    // Before Load the list calls answer E_PENDING. Three differ: SetPortal finds nothing listed
    // and answers E_INVALIDARG, a null pointer is reported ahead of the pending state, and DoModal
    // returns S_FALSE.
    CPortal fresh;
    std::int32_t count = -1;
    BSTR out = nullptr;
    EXPECT_EQ(fresh.get_Count(&count), E_PENDING);
    EXPECT_EQ(fresh.GetPortalEntry(0, &out), E_PENDING);
    EXPECT_EQ(fresh.Save(), E_PENDING);
    EXPECT_EQ(fresh.Add(added.c_str()), E_PENDING);
    EXPECT_EQ(fresh.Remove(added.c_str()), E_PENDING);
    EXPECT_EQ(fresh.get_Portal(&out), E_PENDING);
    EXPECT_EQ(fresh.SetPortal(def.c_str()), E_INVALIDARG);
    EXPECT_EQ(fresh.get_Count(nullptr), E_POINTER);
    EXPECT_EQ(fresh.DoModal(nullptr), S_FALSE);

    CPortal p;
    EXPECT_EQ(p.Load(), S_OK);
    // The default portal is always entry 0 after Load, even with nothing stored. The list has one
    // entry here, so 1 and -1 lie just outside it.
    EXPECT_EQ(entries(p), std::vector<std::u16string>{def});
    EXPECT_EQ(p.GetPortalEntry(1, &out), E_INVALIDARG);
    EXPECT_EQ(p.GetPortalEntry(-1, &out), E_INVALIDARG);
    // The default can be neither added nor removed, and it is recognised regardless of case and of
    // http or https.
    for (const char16_t* same : {u"https://www.default.test/", u"HTTP://WWW.DEFAULT.TEST/", u""}) {
        EXPECT_EQ(p.Add(same), E_INVALIDARG);
        EXPECT_EQ(p.Remove(same), same[0] ? E_INVALIDARG : E_INVALIDARG);
    }
    EXPECT_TRUE(ui.boxes.empty());
    // Without its final slash. Add supplies the slash, so the complete form is then a duplicate
    // and gives E_FAIL.
    const std::u16string typed = added.substr(0, added.size() - 1);
    EXPECT_EQ(p.Add(typed.c_str()), S_OK);
    EXPECT_EQ(p.Add(added.c_str()), E_FAIL);
    EXPECT_EQ(p.Remove(u"https://unlisted.test/"), E_INVALIDARG);
    EXPECT_EQ(p.Save(), S_OK);
    CPortal again;
    again.Load();
    EXPECT_EQ(entries(again), (std::vector<std::u16string>{def, added}));

    // A stored default is dropped by Save; a gap ends the stored list; Save closes the numbering.
    store({{0, "https://a.test/"}, {1, "https://www.default.test/"}, {2, "https://c.test/"}});
    settingsstore::deleteValue(PORTALS, "URL2");
    store({{3, "https://d.test/"}});
    again.Load();
    // Load stops at the missing URL2 and never reaches URL3. It does not filter a stored default,
    // which therefore appears twice: once as entry 0 and once from URL1.
    EXPECT_EQ(entries(again), (std::vector<std::u16string>{def, u"https://a.test/", def}));
    store({{0, "https://a.test/"}, {1, "https://b.test/"}, {3, "https://d.test/"}});
    again.Load();
    // URL2 is still missing from the deletion above, so d.test stays out of reach again.
    EXPECT_EQ(entries(again), (std::vector<std::u16string>{def, u"https://a.test/", u"https://b.test/"}));
    EXPECT_EQ(again.Remove(u"HTTPS://A.TEST/"), S_OK);
    EXPECT_EQ(again.Save(), S_OK);
    auto stored = [&](int n) {
        return settingsstore::readString(settingsstore::Hive::CurrentUser, PORTALS, "URL" + std::to_string(n));
    };
    // Saved from {default, b}: the default is skipped, b moves down to URL0, and the old URL1 is
    // deleted so that it cannot reappear.
    EXPECT_EQ(stored(0), "https://b.test/");
    EXPECT_FALSE(stored(1));

    // The current portal and its properties.
    EXPECT_EQ(p.SetPortal(u"https://unlisted.test/"), E_INVALIDARG);
    EXPECT_EQ(p.SetPortal(added.c_str()), S_OK);
    EXPECT_EQ(p.get_Portal(&out), S_OK);
    EXPECT_EQ(take(out), added);
    EXPECT_EQ(p.get_Name(&out), S_OK);
    EXPECT_EQ(take(out), u"Loop");
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(p.get_IsMultiTenant(&flag), S_OK);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(p.get_Name(nullptr), E_POINTER);

    settingsstore::writeDword(CONNECTION, "Authentication", 0);
    settingsstore::writeString(CONNECTION, "Username", "web user");
    BSTR user = SysAllocString(u"unchanged");
    // With Authentication 0 the call succeeds but leaves the output alone, which the preset text
    // makes visible.
    EXPECT_EQ(p.get_AuthenticatedUser(&user), S_OK);
    EXPECT_EQ(take(user), u"unchanged");
    settingsstore::writeDword(CONNECTION, "Authentication", 2);
    settingsstore::writeDword(CONNECTION, "Hosted Services Supported", 1);
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 0);
    EXPECT_EQ(p.get_AuthenticatedUser(&user), S_OK);
    EXPECT_EQ(take(user), u"web user");
    velkAuthenticationType type = velkAuthenticationTypeNone;
    EXPECT_EQ(p.get_Authentication(&type), S_OK);
    EXPECT_EQ(type, velkAuthenticationTypeIWA);
    EXPECT_EQ(p.get_SupportsHostedServices(&flag), S_OK);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(p.get_SupportsOAuth(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    BSTR full = nullptr;
    EXPECT_EQ(p.get_AuthenticatedFullUsername(&full), S_OK);
    // Success with a null string: there is no full name to give.
    EXPECT_EQ(full, nullptr);
}

// A PNG of the size: red, its first pixel half transparent.
void writePNG(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    // The width is widened first, so the product is computed in std::size_t and not in 32 bits.
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 3] = 255;
    }
    // Byte 3 is the alpha of the first pixel; the loop has set all alphas to 255.
    rgba[3] = 128;
    png_image image;
    // libpng's simplified interface requires a zeroed structure with its version filled in before
    // use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

struct Shown {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> first;
    std::u16string url;
};

// Fetches the image and the URL of one kind and gives the handle back. Width and height stay 0 if
// the handle leads to no image.
Shown banner(int kind) {
    Shown s;
    CPortal portal;
    std::int32_t handle = 0;
    EXPECT_EQ(portal.GetImage(static_cast<velkSkinImage>(kind), &handle), S_OK);
    if (const BitmapImage* image = GetBitmapImage(static_cast<HBITMAP>(handle))) {
        s.width = image->GetWidth();
        s.height = image->GetHeight();
        s.first.assign(image->GetPixels().begin(), image->GetPixels().begin() + 4);
    }
    // DeleteObject must succeed exactly when a handle was given, and afterwards the handle must no
    // longer lead to an image.
    EXPECT_EQ(DeleteObject(static_cast<HBITMAP>(handle)), handle != 0);
    EXPECT_EQ(GetBitmapImage(static_cast<HBITMAP>(handle)), nullptr);
    BSTR url = nullptr;
    EXPECT_EQ(portal.GetResource(static_cast<velkPortalResource>(kind), &url), S_OK);
    s.url = take(url);
    return s;
}

TEST_F(TokenManager, BannersFromThePortalsList) {
    // One image is larger than the built-in ones in both directions and the other smaller; the
    // assertions below keep this true should the built-in images change.
    writePNG(dir / "large.png", 400, 100);
    writePNG(dir / "small.png", 20, 10);
    std::ofstream(dir / "text.png") << "not an image";
    WebServer& images = serve({{"/large.png", {{"file", (dir / "large.png").string()}}},
                               {"/small.png", {{"file", (dir / "small.png").string()}}},
                               {"/text.png", {{"file", (dir / "text.png").string()}}}});
    const std::string at = "https://portal.test:" + std::to_string(images.port());
    const std::string large = at + "/large.png", small = at + "/small.png", text = at + "/text.png";
    WebServer& plain = serve({{LIST, {{"body", uriList({})}}}});
    WebServer& named =
        serve({{LIST, {{"body", uriList({{"SignOnBanner", large.c_str()}, {"OnlineBanner", small.c_str()}})}}}});
    WebServer& broken = serve({{LIST, {{"body", uriList({{"SignOnBanner", text.c_str()}})}}}});

    // The built-in images' own sizes.
    std::uint32_t builtIn[2][2] = {};
    // Resource 296 is the built-in image of kind 0 and 297 that of kind 1, hence the index id -
    // 296.
    for (unsigned id : {296u, 297u}) {
        CGdiPlusBitmapResource resource;
        ASSERT_TRUE(resource.Load(id, u"PNG", reinterpret_cast<HMODULE>(&DeleteObject)));
        builtIn[id - 296][0] = static_cast<BitmapImage*>(resource)->GetWidth();
        builtIn[id - 296][1] = static_cast<BitmapImage*>(resource)->GetHeight();
        ASSERT_LT(builtIn[id - 296][0], 400u);
        ASSERT_LT(builtIn[id - 296][1], 100u);
        ASSERT_GT(builtIn[id - 296][0], 20u);
        ASSERT_GT(builtIn[id - 296][1], 10u);
    }
    home(portal(plain));
    Shown s = banner(0);
    EXPECT_EQ(s.width, builtIn[0][0]);
    EXPECT_EQ(s.height, builtIn[0][1]);
    EXPECT_EQ(s.url, u"");
    s = banner(1);
    EXPECT_EQ(s.width, builtIn[1][0]);
    EXPECT_EQ(s.height, builtIn[1][1]);

    // A larger image is cut at the top left to the built-in size; a smaller one keeps its size.
    home(portal(named));
    s = banner(0);
    EXPECT_EQ(s.width, builtIn[0][0]);
    EXPECT_EQ(s.height, builtIn[0][1]);
    EXPECT_EQ(s.url, u16(large));
    // Blue, green, red, alpha: half-transparent red over opaque black.
    EXPECT_EQ(s.first, (std::vector<std::uint8_t>{0, 0, 100, 255}));
    s = banner(1);
    EXPECT_EQ(s.width, 20u);
    EXPECT_EQ(s.height, 10u);
    EXPECT_EQ(s.url, u16(small));

    // Not an image: the built-in one and no URL; a list without banners resets both.
    home(portal(broken));
    s = banner(0);
    EXPECT_EQ(s.width, builtIn[0][0]);
    EXPECT_EQ(s.url, u"");
    home(portal(named));
    // Puts a URL in place first, so that the empty ones after the change to the plain portal show
    // a reset and not merely an initial state.
    EXPECT_EQ(banner(1).url, u16(small));
    home(portal(plain));
    EXPECT_EQ(banner(0).url, u"");
    s = banner(1);
    EXPECT_EQ(s.url, u"");
    EXPECT_EQ(s.width, builtIn[1][0]);

    // Kind 2 is no banner.
    CURLTokenManager manager;
    HBITMAP handle = 7;
    // The manager refuses kind 2 and leaves the handle at 7, whereas CPortal reports S_OK for it
    // and sets the handle to 0.
    EXPECT_FALSE(manager.GetSkinImage(static_cast<velkSkinImage>(2), &handle));
    EXPECT_EQ(handle, 7u);
    BSTR url = nullptr;
    EXPECT_FALSE(manager.GetResource(static_cast<velkPortalResource>(2), &url));
    EXPECT_EQ(url, nullptr);
    std::int32_t none = 5;
    EXPECT_EQ(CPortal().GetImage(static_cast<velkSkinImage>(2), &none), S_OK);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(leftFiles("ski").empty());
}

} // namespace
