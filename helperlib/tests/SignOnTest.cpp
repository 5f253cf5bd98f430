/*
 * Tests the sign-on session, its stored values and the OAuth dialog against loopback web servers,
 * with the clock, the key source, the dialogs and the browser replaced. The fixture makes the
 * environment, certificates and settings, and its `TearDown` searches the written files for the
 * test secrets. A portal server names a second server as its secure URL, and the token requests
 * recorded there show whether and how a code was exchanged. The dialog tests play the browser
 * through a scripted host; the last group uses the library's own host, with a small opener program
 * and real HTTP requests to its redirect address.
 */
#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SessionState.h>
#include <TervixFileHelperLibEx/SignOn.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ScriptedUI.h"
#include "SignOnAccess.h"
#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/signon/OAuthSignOnDlg.h"
#include "helperlib/signon/SignOnClock.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "webtest/Environment.h"
#include "webtest/WebServer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace testseams {
std::vector<std::string> httpLoopbackHosts();
int urlSetGeneration();
} // namespace testseams

namespace {
// The library takes this number through the seam below. It is raised after each change of the
// portal's address, so that a list read for an earlier address is not used on.
int gGeneration = 0;
// The fixed time of all tests, which makes expiries exact. It has to stay well below
// 2,147,483,647, since expiries are kept in 32 bits: with the longest lifetime here the sum is
// 1,800,007,200.
std::int64_t gNow = 1'800'000'000;
} // namespace

std::vector<std::string> testseams::httpLoopbackHosts() {
    // The host names that the tests' loopback servers are reached by, and for which the
    // certificates are used.
    return {"portal.test", "other.test"};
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
// Ends in a backslash because `hostKey` appends the host's name directly to it.
constexpr const char* SIGN_IN = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\";
constexpr const char* LIST = "/portal/tervixuris.xml";
constexpr const char* OAUTH_TOKEN = "/portal/sharing/oauth2/token";
// Nothing listens at this address: the scripted browser only reports that it was navigated to.
constexpr const char16_t* REDIRECT = u"http://127.0.0.1:5555/oauth2/callback";
// The two secrets are plain ASCII, as the file search builds their UTF-16 form by adding a zero
// byte to each character. They are unusual enough not to turn up by chance.
constexpr const char* SECRET_PASSWORD = "Pw-secret-4711";
constexpr const char* SECRET_REFRESH = "RT-secret-0815";
// With the fixed clock, `expires_in` 7200 must come out as the expiry `gNow + 7200`.
constexpr const char* GOOD_ANSWER =
    R"({"access_token": "AT", "refresh_token": "RT", "username": "ann", "expires_in": 7200, "ssl": true})";

// SHA-256 in base64url without padding, computed here from scratch of the library's helpers.
std::string challengeOf(const std::string& verifier) {
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    // 32 bytes encode to 44 characters and a closing zero, so 48 has room. The function returns 44
    // without the zero, and dropping the one padding sign leaves 43.
    std::string b64(48, '\0');
    b64.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, 32)));
    for (char& c : b64)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b64.empty() && b64.back() == '=')
        b64.pop_back();
    return b64;
}

// The body's fields in order, as Python's form parser reads them.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    // The last field ends at the body's size, which puts `at` one past it and ends the loop. A
    // stray "&" at the end, or an empty body, gives one field with empty name and value, so
    // counting the fields finds it.
    while (at <= body.size()) {
        const std::size_t amp = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, amp - at);
        const std::size_t eq = pair.find('=');
        auto decode = [](const std::string& s) {
            std::string o;
            for (std::size_t i = 0; i < s.size(); ++i) {
                // The test leaves a cut-off escape as it stands: "%41" has its last digit at index
                // 2 and is decoded, "%4" is copied.
                if (s[i] == '%' && i + 2 < s.size()) {
                    o += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    o += s[i];
                }
            }
            return o;
        };
        // A field without "=" counts as a name with an empty value.
        out.emplace_back(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        at = amp + 1;
    }
    return out;
}

// base64url without padding of the length.
bool isBase64url(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                           "0123456789-_") == std::string::npos;
}

// An upper-case version-4 GUID of the RFC 4122 variant, 8-4-4-4-12 digits, without braces.
bool isGuid4(const std::string& text) {
    if (text.size() != 36)
        return false;
    // The third group starts at 14 and the fourth at 19: the dashes are at 8, 13, 18 and 23. The
    // digit at 14 is the version, and the one at 19 holds the variant bits 10, hence 8, 9, A or B.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return text[14] == '4' && std::string("89AB").find(text[19]) != std::string::npos;
}

// Every file below the folder whose bytes hold the text in UTF-8 or UTF-16LE.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& text) {
    // "Pw" becomes the bytes 50 00 77 00. This holds for ASCII texts only.
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    std::vector<std::string> out;
    // A folder that was not made holds no file; without this test the iterator would throw.
    if (!std::filesystem::exists(folder))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = readFile(entry.path());
        if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
            out.push_back(entry.path().string());
    }
    return out;
}

// Every test here gets a folder, a key source, certificates and a settings store of its own. The
// hooks set in `SetUp` point at members of the fixture, so `TearDown` takes them back before the
// members go.
class SignOnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, since the settings written below go where the environment points.
        helpertest::isolateEnvironment(dir.path(), record);
        helperlib::setProtectionKeySource(&keys);
        helperlib::setSignOnClock([] { return gNow; });
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::createKey(helperlib::ONLINE_KEY);
        // The servers' certificates come from this test authority, so the library must be told of
        // it before any https request.
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
        settingsstore::createKey(CONNECTION);
        settingsstore::writeDword(CONNECTION, "Portal Check Wait", 10000);
        // Off by default here; a test of an OAuth portal turns it on itself.
        settingsstore::writeDword(CONNECTION, "Supports OAuth", 0);
        // Low, because most tests run without a companion and would otherwise wait for one; a test
        // that installs one raises it.
        settingsstore::writeDword(CONNECTION, "Companion Wait", 300);
        settingsstore::createKey(SIGN_IN);
        ++gGeneration;
    }
    void TearDown() override {
        // An empty factory brings the library's own browser host back for the next test. The
        // factories set by the tests refer to their locals and must not outlive them.
        helperlib::setBrowserHostFactory({});
        helperlib::setSignOnClock({});
        helperlib::setProtectionKeySource(nullptr);
        // Secrets are kept only protected: no clear copy in the settings or temporary files.
        for (const char* secret : {SECRET_PASSWORD, SECRET_REFRESH}) {
            // Runs while the temporary folder still exists, as the members are destroyed after
            // `TearDown`. The comparison with an empty list prints the offending paths.
            EXPECT_EQ(filesHolding(settingsstore::storePath(settingsstore::Hive::CurrentUser).parent_path(), secret),
                      std::vector<std::string>{});
            EXPECT_EQ(filesHolding(dir / "tmp", secret), std::vector<std::string>{});
        }
    }

    // The returned reference stays good while further servers are added, since the vector holds
    // pointers. `servers.clear()` ends it, and with it what `tokens` points to.
    WebServer& serve(json routes, bool https = true) {
        WebServer::Options o;
        o.routes = std::move(routes);
        if (https) {
            o.cert = certs.serverCert;
            o.key = certs.serverKey;
        }
        servers.push_back(std::make_unique<WebServer>(dir.path(), o));
        return *servers.back();
    }
    // The token service answering `answer` (or the status) and the portal whose list names it as
    // the secure URL; empty `secure`: the list names none.
    void startPortal(const std::string& answer, int status = 200, bool secure = true) {
        // The token service starts first because its port has to go into the list that the portal
        // serves. The two are separate servers, so `posts` sees token requests only.
        tokens = &serve({{OAUTH_TOKEN, {{"body", answer}, {"status", status}}}});
        // The path "/portal/" here and the route's "sharing/oauth2/token" have to fit together.
        const std::string url = "https://portal.test:" + std::to_string(tokens->port()) + "/portal/";
        // Without a secure URL the list has an empty element, not a missing one as in
        // `listPortal`.
        const std::string list = "<?xml version=\"1.0\"?>\n<TervixOnlineURIList><Name>Loopback</Name>" +
                                 (secure ? "<Secure>" + url + "</Secure>" : std::string("<Secure/>")) +
                                 "</TervixOnlineURIList>\n";
        WebServer& portal = serve({{LIST, {{"body", list}}}});
        setPortal("https://portal.test:" + std::to_string(portal.port()) + "/portal/");
    }
    // A portal answering its list at "/portal/" and "/other/arcgis/" (no secure URL); its origin.
    std::string listPortal() {
        const std::string list = "<?xml version=\"1.0\"?>\n<TervixOnlineURIList><Name>Loopback</Name>"
                                 "</TervixOnlineURIList>\n";
        // Both paths give the same list from one host and port, so a test can change the portal's
        // path and stay on its host.
        WebServer& s = serve({{LIST, {{"body", list}}}, {"/other/arcgis/tervixuris.xml", {{"body", list}}}});
        const std::string origin = "https://portal.test:" + std::to_string(s.port());
        setPortal(origin + "/portal/");
        return origin;
    }
    std::string hostKey(const std::string& origin) const {
        return std::string(SIGN_IN) + origin.substr(std::string("https://").size()) + "\\";
    }
    // Changing the setting alone is not enough; the raised number makes the library look at it
    // again.
    void setPortal(const std::string& url) {
        settingsstore::writeString(SIGN_IN, "HomeServerURIFile", url);
        ++gGeneration;
    }
    // The POST requests the present token server received, in order. A test without one gets an
    // empty list.
    std::vector<json> posts() const {
        std::vector<json> out;
        if (tokens != nullptr)
            for (const json& r : tokens->requests())
                if (r["method"] == "POST")
                    out.push_back(r);
        return out;
    }
    // Looks through subfolders too, since a process has a temporary folder of its own below "tmp".
    // Returns names, so that a failure tells which file was left.
    std::vector<std::string> leftFiles(const char* prefix) {
        std::vector<std::string> left;
        if (!std::filesystem::is_directory(dir / "tmp"))
            return left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                left.push_back(entry.path().filename().string());
        return left;
    }

    // Declared first: `record` and `keys` are built from it, and it is destroyed after the servers
    // that use the folder.
    gnrtest::TempDir dir;
    std::filesystem::path record = dir / "record.txt";
    helperlib::KeyFileSource keys{dir / "keys"};
    // Takes the place of the real dialogs from its construction to its end. Without a script a
    // dialog that was not ended counts as cancelled.
    helperlibtest::ScriptedProvider ui;
    helpertest::TestCertificates certs;
    std::vector<std::unique_ptr<WebServer>> servers;
    // Points into `servers` and owns nothing; set by `startPortal` only.
    WebServer* tokens = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The session

using Session = SignOnTest;

TEST_F(Session, AnExpiredCachedTokenStartsSignedOnUntilItsFirstTest) {
    listPortal();
    // The token ran out ten seconds ago, but with its user, password and referer it goes into the
    // cache like a good one.
    ASSERT_TRUE(CURLTokenManager().WriteTokenToCache(u"ann", u16(SECRET_PASSWORD).c_str(), u"https://r.test/x", u"TOK",
                                                     static_cast<std::int32_t>(gNow - 10), u"org", true, u"Ann"));
    // A running companion hears of the soft sign-out.
    std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
    // With a program to answer, the wait is raised from the fixture's 300. The notification then
    // starts it, so that it is running when the session signs out.
    std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection");
    settingsstore::writeDword(CONNECTION, "Companion Wait", 10000);
    ASSERT_TRUE(NotifyTervixConnection(true));

    CSignOn session;
    // The constructor takes over what the cache holds without looking at the expiry.
    EXPECT_EQ(SignOnAccess::token(session), u"TOK");
    EXPECT_EQ(SignOnAccess::username(session), u"ann");
    EXPECT_EQ(SignOnAccess::password(session), u16(SECRET_PASSWORD));
    EXPECT_EQ(SignOnAccess::referer(session), u"https://r.test/x");
    EXPECT_EQ(SignOnAccess::organization(session), u"org");
    EXPECT_TRUE(SignOnAccess::useSSL(session));
    EXPECT_EQ(SignOnAccess::currentUser(session), u"Ann");
    // Expired, yet not signed out by asking the time left.
    EXPECT_EQ(session.TokenTimeRemaining(), -10);
    EXPECT_EQ(SignOnAccess::token(session), u"TOK");

    // Validation finds the token run out and clears it with its referer, organization, SSL flag
    // and expiry. The user name stays, ready for the next sign-on.
    EXPECT_EQ(SignOnAccess::validate(session), 0);
    EXPECT_EQ(SignOnAccess::token(session), u"");
    EXPECT_EQ(SignOnAccess::referer(session), u"");
    EXPECT_EQ(SignOnAccess::organization(session), u"");
    EXPECT_FALSE(SignOnAccess::useSSL(session));
    EXPECT_EQ(SignOnAccess::expires(session), 0);
    EXPECT_EQ(SignOnAccess::username(session), u"ann");
    // -1 means that there is no token to measure, as against -10 above, seconds past the expiry.
    EXPECT_EQ(session.TokenTimeRemaining(), -1);
    // The cache now holds no token: a new session starts signed out.
    CSignOn next;
    EXPECT_EQ(SignOnAccess::token(next), u"");
    // Only the one number is looked for, since the record also holds the lines of the start and of
    // the first notification.
    const std::string seen = readFile(record);
    EXPECT_NE(seen.find("TervixConnection 998"), std::string::npos) << seen;
}

TEST_F(Session, ATokenIsValidUntilSixtySecondsBeforeItsExpiry) {
    listPortal();
    // Seconds left and the expected answer. The limit belongs to the valid side: 60 passes, 59
    // does not, though that token has not run out yet.
    const std::pair<std::int64_t, int> cases[] = {{59, 0}, {60, 1}, {61, 1}, {3600, 1}, {0, 0}, {-5, 0}};
    for (const auto& [left, valid] : cases) {
        SCOPED_TRACE(left);
        CSignOn session;
        SignOnAccess::token(session) = u"TOK";
        SignOnAccess::expires(session) = static_cast<std::int32_t>(gNow + left);
        EXPECT_EQ(session.TokenTimeRemaining(), left);
        EXPECT_EQ(SignOnAccess::validate(session), valid);
        // A refused token is cleared by the validation itself, not left for the caller to drop.
        EXPECT_EQ(SignOnAccess::token(session), valid ? u"TOK" : u"");
    }
    // No token, or no expiry known.
    CSignOn session;
    EXPECT_EQ(session.TokenTimeRemaining(), -1);
    EXPECT_EQ(SignOnAccess::validate(session), 0);
    // The expiry is 0 here, which counts as unknown and gives -1 like a missing token, not the
    // huge negative number that subtracting the time would give.
    SignOnAccess::token(session) = u"TOK";
    EXPECT_EQ(session.TokenTimeRemaining(), -1);
    EXPECT_EQ(SignOnAccess::validate(session), 0);
    // 2 is no known option; the call answers 0.
    EXPECT_EQ(SignOnAccess::softSignOut(session, static_cast<velkTokenOption>(2)), 0);
}

TEST_F(Session, EveryRefererIsNew) {
    CSignOn session;
    const std::u16string a = SignOnAccess::referer(session, u"TVO");
    const std::u16string b = SignOnAccess::referer(session, u"TVO");
    EXPECT_NE(a, b);
    const std::string prefix = "https://www.velk.example/TVO/";
    // Both must be the fixed address followed by a GUID. The GUID is made anew for each call,
    // which is why the two differ.
    for (const std::string& r : {u8(a), u8(b)}) {
        ASSERT_EQ(r.rfind(prefix, 0), 0u) << r;
        EXPECT_TRUE(isGuid4(r.substr(prefix.size()))) << r;
    }
}

TEST_F(Session, SignOut) {
    const std::string key = hostKey(listPortal());
    // Fills the session, the host's stored flag and the saved session state, so each block below
    // starts from the same full sign-on and can tell which of them a sign-out touched.
    auto signedOn = [&](CSignOn& s) {
        SignOnAccess::token(s) = u"TOK";
        SignOnAccess::expires(s) = static_cast<std::int32_t>(gNow + 3600);
        SignOnAccess::referer(s) = u"https://r.test/";
        SignOnAccess::organization(s) = u"org";
        SignOnAccess::username(s) = u"ann";
        SignOnAccess::password(s) = u16(SECRET_PASSWORD);
        SignOnAccess::autoSign(s) = true;
        settingsstore::createKey(key);
        settingsstore::writeDword(key, "AutoSign", 1);
        ASSERT_TRUE(SaveSessionState(u"ann", u16(SECRET_PASSWORD).c_str(), u"https://r.test/"));
    };
    // Tells only whether a saved sign-in can be read; the texts are freed unseen.
    auto sessionState = [] {
        BSTR a = nullptr, b = nullptr, c = nullptr;
        const bool ok = ReadSessionState(&a, &b, &c);
        SysFreeString(a);
        SysFreeString(b);
        SysFreeString(c);
        return ok;
    };
    {
        CSignOn s;
        signedOn(s);
        // An unknown option is refused before anything changes: the token, the stored flag and the
        // session state are still there.
        EXPECT_EQ(s.SignOut(static_cast<velkTokenOption>(2)), E_INVALIDARG);
        EXPECT_EQ(SignOnAccess::token(s), u"TOK");
        EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, key, "AutoSign"), 1u);
        EXPECT_TRUE(sessionState());
    }
    {
        // The web tier keeps its sign-in.
        settingsstore::writeDword(CONNECTION, "Authentication", 1);
        CSignOn s;
        signedOn(s);
        // Answers S_OK although nothing was signed out, so the result alone does not tell a caller
        // that the token is gone.
        EXPECT_EQ(s.SignOut(velkTokenOptionPortal), S_OK);
        EXPECT_EQ(SignOnAccess::token(s), u"TOK");
        EXPECT_TRUE(SignOnAccess::autoSign(s));
        EXPECT_TRUE(sessionState());
        // Set back because the next block shares the settings.
        settingsstore::writeDword(CONNECTION, "Authentication", 0);
    }
    {
        CSignOn s;
        signedOn(s);
        EXPECT_EQ(s.SignOut(velkTokenOptionPortal), S_OK);
        EXPECT_EQ(SignOnAccess::token(s), u"");
        EXPECT_EQ(SignOnAccess::referer(s), u"");
        EXPECT_EQ(SignOnAccess::organization(s), u"");
        EXPECT_EQ(SignOnAccess::expires(s), 0);
        // Both the session's flag and the stored one go off. User name and password stay in the
        // session, so the user need not type them again.
        EXPECT_FALSE(SignOnAccess::autoSign(s));
        EXPECT_EQ(SignOnAccess::username(s), u"ann");
        EXPECT_EQ(SignOnAccess::password(s), u16(SECRET_PASSWORD));
        EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, key, "AutoSign"), 0u);
        EXPECT_FALSE(sessionState());
    }
}

TEST_F(Session, ClearingTheSessionStateDropsTheServerCredentials) {
    listPortal();
    // Any bytes will do, since only the value's removal is checked.
    settingsstore::writeBinary(SIGN_IN, "ServerSessionCache", {1, 2, 3});
    ASSERT_TRUE(SaveSessionState(u"ann", u16(SECRET_PASSWORD).c_str(), u"https://r.test/"));
    CSignOn s;
    SignOnAccess::token(s) = u"TOK";
    SignOnAccess::expires(s) = static_cast<std::int32_t>(gNow + 3600);
    // Without this the new session at the end would have no cached token to find, and its empty
    // token would prove nothing.
    SignOnAccess::cache(s);
    EXPECT_EQ(s.ClearSessionState(), S_OK);
    EXPECT_EQ(SignOnAccess::token(s), u"");
    EXPECT_FALSE(settingsstore::readBinary(settingsstore::Hive::CurrentUser, SIGN_IN, "ServerSessionCache"));
    BSTR a = nullptr, b = nullptr, c = nullptr;
    EXPECT_FALSE(ReadSessionState(&a, &b, &c));
    EXPECT_EQ(SignOnAccess::token(*std::make_unique<CSignOn>()), u"");
}

TEST_F(Session, GettersCopiesAndThePortalObject) {
    const std::string origin = listPortal();
    CSignOn s;
    SignOnAccess::organization(s) = u"org";
    SignOnAccess::useSSL(s) = true;
    VARIANT_BOOL ssl = 0;
    EXPECT_EQ(s.GetUseSSL(&ssl), S_OK);
    // VARIANT_TRUE is -1; a getter that passed a C++ `true` through would give 1 and fail here.
    EXPECT_EQ(ssl, VARIANT_TRUE);
    BSTR organization = nullptr;
    EXPECT_EQ(s.GetUsersOrganization(&organization), S_OK);
    EXPECT_EQ(take(organization), u"org");
    BSTR url = nullptr;
    EXPECT_EQ(s.GetURI(velkURLTypePortal, &url), S_OK);
    EXPECT_EQ(take(url), u16(origin + "/portal/"));
    // Set to null so that the next check shows the output untouched: an unknown kind of URL is
    // S_OK without a text.
    url = nullptr;
    EXPECT_EQ(s.GetURI(static_cast<velkURLType>(42), &url), S_OK);
    EXPECT_EQ(url, nullptr);

    // Copies share the host's portal object and duplicate the rest.
    CPortal portal;
    s.SetPortal(&portal);
    CSignOn copy(s);
    EXPECT_EQ(SignOnAccess::portal(copy), &portal);
    EXPECT_EQ(SignOnAccess::organization(copy), u"org");
    // Changing the copy must not reach the original, while the portal pointer stays the same in
    // both.
    SignOnAccess::organization(copy) = u"other";
    EXPECT_EQ(SignOnAccess::organization(s), u"org");
    CSignOn assigned;
    assigned = copy;
    EXPECT_EQ(SignOnAccess::organization(assigned), u"other");
    EXPECT_EQ(SignOnAccess::portal(assigned), &portal);
    s.SetPortal(nullptr);
    EXPECT_EQ(SignOnAccess::portal(s), nullptr);

    // The OAuth test reads the settings, with or without a portal object.
    EXPECT_FALSE(SignOnAccess::isOAuthPortal(s));
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    // `s` has no portal object by now and `copy` still has one; both follow the setting at once.
    EXPECT_TRUE(SignOnAccess::isOAuthPortal(s));
    EXPECT_TRUE(SignOnAccess::isOAuthPortal(copy));
}

// ---------------------------------------------------------------------------------------------
// Stored sign-in values

using SignInValues = SignOnTest;

// The flags start out true, so an output that the call left alone would show wherever false is
// expected.
struct Loaded {
    std::u16string user, password;
    bool hasUser = true, hasPassword = true, autoSign = true;
};

// Loads the stored sign-in values of the present portal's host into one result, for comparison
// with a case.
Loaded load(CSignOn& s) {
    Loaded l;
    BSTR user = nullptr, password = nullptr;
    s.CheckLoadTVOSignInInfo(&user, &password, &l.hasUser, &l.hasPassword, &l.autoSign);
    l.user = take(user);
    l.password = take(password);
    return l;
}

TEST_F(SignInValues, StoredAndReadBack) {
    const std::string key = hostKey(listPortal());
    const std::u16string pw = u16(SECRET_PASSWORD);
    struct Case {
        const char* what;
        const char16_t* user;
        VARIANT_BOOL saveUser, savePassword, autoSign;
        Loaded expected;
        // 0 and none differ: a user name saved empty is a value of no bytes, not a missing one.
        std::optional<std::size_t> userBytes; // the stored Username's size, none when missing
    } cases[] = {
        {"all", u"ann", VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, {u"ann", pw, true, true, true}, std::nullopt},
        {"empty user stored empty", u"", VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, {u"", pw, false, true, false}, 0},
        {"flag 1 is off", u"ann", 1, 1, 1, {u"", u"", false, false, false}, std::nullopt},
        {"nothing saved",
         u"ann",
         VARIANT_FALSE,
         VARIANT_FALSE,
         VARIANT_TRUE,
         {u"", u"", false, false, true},
         std::nullopt},
    };
    // The cases share one host key, so each starts from what the one before stored. The third
    // therefore also shows that saving with a flag off removes the older password.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSignOn s;
        EXPECT_EQ(
            s.SetSignonProperties(velkTokenOptionPortal, c.user, pw.c_str(), c.saveUser, c.savePassword, c.autoSign),
            S_OK);
        // The session takes the name over even when nothing of it is to be stored.
        EXPECT_EQ(SignOnAccess::currentUser(s), c.user);
        const Loaded l = load(s);
        EXPECT_EQ(l.user, c.expected.user);
        EXPECT_EQ(l.password, c.expected.password);
        EXPECT_EQ(l.hasUser, c.expected.hasUser);
        EXPECT_EQ(l.hasPassword, c.expected.hasPassword);
        EXPECT_EQ(l.autoSign, c.expected.autoSign);
        const auto stored = settingsstore::readBinary(settingsstore::Hive::CurrentUser, key, "Username");
        if (c.userBytes) {
            // 99 stands for a missing value, so that it cannot pass as one of no bytes.
            EXPECT_EQ(stored ? stored->size() : 99u, *c.userBytes);
        }
        // Stored as 1 or 0, not as the -1 of VARIANT_TRUE. The flag is kept even if neither name
        // nor password is, as in the last case.
        EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, key, "AutoSign"),
                  c.autoSign == VARIANT_TRUE ? 1u : 0u);
    }

    // AutoSign other than 1 is off; a value of another type or that does not unprotect is empty.
    settingsstore::writeDword(key, "AutoSign", 2);
    // Three ways to spoil a value: a number other than 1, a string where bytes belong, and bytes
    // that were not protected by the library.
    settingsstore::writeString(key, "Username", "ann");
    settingsstore::writeBinary(key, "Password", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    CSignOn s;
    Loaded l = load(s);
    EXPECT_FALSE(l.autoSign);
    EXPECT_FALSE(l.hasUser);
    EXPECT_FALSE(l.hasPassword);
    // An overlong value counts as absent as well.
    settingsstore::writeBinary(key, "Password", std::vector<std::uint8_t>(2049, 7));
    EXPECT_FALSE(load(s).hasPassword);

    // The properties: the session's user, the stored password and flags.
    EXPECT_EQ(
        s.SetSignonProperties(velkTokenOptionPortal, u"bob", pw.c_str(), VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE),
        S_OK);
    // Set apart from the stored "bob", so that the result tells the two sources: the name comes
    // from the session, the password and flags from the store.
    SignOnAccess::currentUser(s) = u"Bob B.";
    BSTR user = nullptr, password = nullptr;
    // 5 is neither of the two VARIANT_BOOL values, so a flag that was not written would show.
    VARIANT_BOOL saveUser = 5, savePassword = 5, autoSign = 5;
    EXPECT_EQ(s.GetSignonProperties(velkTokenOptionPortal, &user, &password, &saveUser, &savePassword, &autoSign),
              S_OK);
    EXPECT_EQ(take(user), u"Bob B.");
    EXPECT_EQ(take(password), pw);
    EXPECT_EQ(saveUser, VARIANT_TRUE);
    EXPECT_EQ(savePassword, VARIANT_TRUE);
    EXPECT_EQ(autoSign, VARIANT_FALSE);
    // The web tier signs on by itself.
    settingsstore::writeDword(CONNECTION, "Authentication", 1);
    EXPECT_EQ(s.GetSignonProperties(velkTokenOptionPortal, &user, &password, &saveUser, &savePassword, &autoSign),
              S_OK);
    SysFreeString(user);
    SysFreeString(password);
    // True although VARIANT_FALSE was stored a few lines above: the web tier overrides the flag.
    EXPECT_EQ(autoSign, VARIANT_TRUE);
    settingsstore::writeDword(CONNECTION, "Authentication", 0);
    // Both calls serve the portal option only.
    EXPECT_EQ(s.GetSignonProperties(velkTokenOptionImagery, &user, &password, &saveUser, &savePassword, &autoSign),
              E_INVALIDARG);
    EXPECT_EQ(s.SetSignonProperties(velkTokenOptionImagery, u"x", u"y", 0, 0, 0), E_INVALIDARG);
}

TEST_F(SignInValues, AnOAuthPortalKeepsTheCallersOutputs) {
    listPortal();
    CSignOn s;
    // Stored before OAuth is turned on, since afterwards the call is refused.
    ASSERT_EQ(s.SetSignonProperties(velkTokenOptionPortal, u"ann", u"pw", VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE),
              S_OK);
    settingsstore::writeDword(CONNECTION, "Supports OAuth", 1);
    // The caller's strings are kept in variables of their own, so the pointers can be compared and
    // the strings freed whatever the call does.
    BSTR callerUser = SysAllocString(u"mine");
    BSTR callerPassword = SysAllocString(u"mine too");
    BSTR user = callerUser, password = callerPassword;
    VARIANT_BOOL saveUser = 7, savePassword = 7, autoSign = 7;
    EXPECT_EQ(s.GetSignonProperties(velkTokenOptionPortal, &user, &password, &saveUser, &savePassword, &autoSign),
              S_FALSE);
    EXPECT_EQ(user, callerUser);
    EXPECT_EQ(password, callerPassword);
    EXPECT_EQ(saveUser, 7);
    EXPECT_EQ(savePassword, 7);
    // The one output that is written on an OAuth portal; the other four still hold what the caller
    // put in.
    EXPECT_EQ(autoSign, VARIANT_TRUE);
    SysFreeString(callerUser);
    SysFreeString(callerPassword);
    EXPECT_EQ(s.SetSignonProperties(velkTokenOptionPortal, u"bob", u"x", 0, 0, 0), E_INVALIDARG);
    // The refused call left the earlier values as they were; loading them directly still finds
    // them.
    EXPECT_EQ(load(s).user, u"ann");
}

TEST_F(SignInValues, PortalsOnOneHostShareTheirValues) {
    const std::string origin = listPortal();
    {
        // The writing session ends with this block, so the one below can have the name only from
        // the store.
        CSignOn s;
        ASSERT_EQ(s.SetSignonProperties(velkTokenOptionPortal, u"ann", u16(SECRET_PASSWORD).c_str(), VARIANT_TRUE,
                                        VARIANT_TRUE, VARIANT_TRUE),
                  S_OK);
    }
    EXPECT_TRUE(settingsstore::readBinary(settingsstore::Hive::CurrentUser, hostKey(origin), "Username"));
    // Another path on the same host and port uses the same key and finds the name.
    setPortal(origin + "/other/arcgis/");
    CSignOn s;
    EXPECT_EQ(load(s).user, u"ann");
    setPortal("https://other.test:" + origin.substr(origin.rfind(':') + 1) + "/portal/");
    EXPECT_EQ(load(s).user, u"");
}

TEST_F(SignInValues, ProxyCredentials) {
    // Stores the text protected, as bytes copied out of the record before `VariantClear` frees it.
    // It replaces the value of the step before.
    auto store = [](const char16_t* text) {
        VARIANT record;
        VariantInit(&record);
        ASSERT_EQ(EncryptString(helperlib::CALLER_KEY, text, &record), S_OK);
        const auto* data = static_cast<const std::uint8_t*>(record.parray->pvData);
        settingsstore::writeBinary(SIGN_IN, "ProxyCache",
                                   std::vector<std::uint8_t>(data, data + record.parray->rgsabound[0].cElements));
        VariantClear(&record);
    };
    CSignOn s;
    BSTR user = nullptr, password = nullptr;
    EXPECT_EQ(s.GetProxyCredentials(&user, nullptr), E_POINTER);
    EXPECT_EQ(s.GetProxyCredentials(nullptr, &password), E_POINTER);
    EXPECT_EQ(s.GetProxyCredentials(&user, &password), S_FALSE); // nothing stored
    store(u"u|p|q");
    EXPECT_EQ(s.GetProxyCredentials(&user, &password), S_OK);
    EXPECT_EQ(take(user), u"u");
    // The first bar divides: "u|p|q" is user "u" and password "p|q", so a password may hold bars
    // and a user name may not.
    EXPECT_EQ(take(password), u"p|q");
    // Set to null so that the refusals below show that they leave the outputs alone.
    user = password = nullptr;
    store(u"up");
    EXPECT_EQ(s.GetProxyCredentials(&user, &password), S_FALSE);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(password, nullptr);
    // An overlong value is refused like a missing one, with S_FALSE and not as an error.
    settingsstore::writeBinary(SIGN_IN, "ProxyCache", std::vector<std::uint8_t>(1025, 1));
    EXPECT_EQ(s.GetProxyCredentials(&user, &password), S_FALSE);
    // The text would divide well, but it is a plain string and not a protected record, so it is
    // not used.
    settingsstore::writeString(SIGN_IN, "ProxyCache", "u|p");
    EXPECT_EQ(s.GetProxyCredentials(&user, &password), S_FALSE);
    EXPECT_EQ(user, nullptr);
}

TEST_F(SignInValues, TheRefreshTokenAndPasswordAreStoredOnlyProtected) {
    listPortal();
    CSignOn s;
    SignOnAccess::username(s) = u"AT-access";
    SignOnAccess::password(s) = u16(SECRET_REFRESH);
    SignOnAccess::token(s) = u"AT-access";
    SignOnAccess::expires(s) = static_cast<std::int32_t>(gNow + 3600);
    // Without these flags the sign-on values would be written without the name and the password,
    // and the search at the end would miss that place.
    SignOnAccess::saveUsername(s) = true;
    SignOnAccess::savePassword(s) = true;
    // The secret goes into three places: the host's sign-in values, the token cache and the
    // session state.
    SignOnAccess::writeSignOnInfo(s);
    SignOnAccess::cache(s);
    ASSERT_TRUE(SaveSessionState(u"AT-access", u16(SECRET_REFRESH).c_str(), u"https://r.test/"));
    // Reading it back from the sign-in values, and from the cache through a new session, shows
    // that it really was stored; otherwise finding no clear copy would mean nothing.
    EXPECT_EQ(load(s).password, u16(SECRET_REFRESH));
    CSignOn next;
    EXPECT_EQ(SignOnAccess::password(next), u16(SECRET_REFRESH));
    // TearDown scans the settings and the temporary folder.
}

// ---------------------------------------------------------------------------------------------
// The OAuth dialog with a scripted browser

// A browser that plays its steps when the dialog starts, and records what it opened.
class ScriptedBrowser final : public BrowserHost {
public:
    // Kept outside the browser, since the dialog gets the browser as its own and may destroy it
    // before the test looks.
    struct Log {
        std::vector<std::u16string> opened;
        int closed = 0;
    };
    using Step = std::function<void(BrowserEvents&)>;
    ScriptedBrowser(std::vector<Step> steps, Log& log, std::u16string redirect)
        : steps_(std::move(steps)), log_(log), redirect_(std::move(redirect)) {}
    std::u16string RedirectURI() const override { return redirect_; }
    bool Open(std::u16string_view url) override {
        log_.opened.emplace_back(url);
        return true;
    }
    void Run(BrowserEvents& events) override {
        for (const Step& step : steps_) {
            // Asked before each step, so the steps left over when the dialog has ended are not
            // played. Running out of steps returns with the dialog still open.
            if (events.Ended())
                return;
            step(events);
        }
    }
    // Counted and not just noted, since closing may come more than once.
    void Close() override { ++log_.closed; }

private:
    std::vector<Step> steps_;
    Log& log_;
    std::u16string redirect_;
};

// Makes a step that reports a finished page load; `top` false stands for a load inside a frame of
// the page.
ScriptedBrowser::Step navigate(std::u16string url, bool top = true) {
    return [url = std::move(url), top](BrowserEvents& e) { e.NavigationComplete(url, top); };
}

class OAuthDialog : public SignOnTest {
protected:
    // What the dialog gave back, gathered whether it was completed or cancelled, so a test can
    // also check what a failed run left in the outputs.
    struct Run {
        int result = 0;
        std::u16string access, refresh, user;
        bool ssl = false;
        std::int32_t expires = 0;
        bool autoSign = false;
    };
    // Runs the dialog with the browser's steps (`$S` in a URL is the request's state).
    Run run(std::vector<std::function<ScriptedBrowser::Step(const OAuthRequest&)>> steps, bool autoSign = false,
            std::u16string redirect = REDIRECT) {
        // The steps need the request's state, which `CreateRequest` makes only later. They share
        // this object and read it when played, by which time it is filled.
        std::shared_ptr<OAuthRequest> made = std::make_shared<OAuthRequest>();
        // Set before the request is made, since `CreateRequest` needs a browser for its redirect
        // address. It refers to `steps` and `browser`, so it is for use during this call only.
        helperlib::setBrowserHostFactory([&, made, redirect] {
            std::vector<ScriptedBrowser::Step> played;
            for (auto& make : steps)
                played.push_back([make, made](BrowserEvents& e) { make (*made)(e); });
            return std::make_unique<ScriptedBrowser>(std::move(played), browser, redirect);
        });
        COAuthSignOnDlg dialog;
        dialog.SetAutoSignIn(autoSign);
        EXPECT_TRUE(dialog.CreateRequest(made.get()));
        // Kept in the fixture so that the test can compare the verifier and state with what was
        // sent.
        request = *made;
        // The client id holds a space and an ampersand, to show that it is escaped in the
        // request's body.
        dialog.SetRequest(u"https://portal.test/portal/sharing/oauth2/authorize?x=1", u"client id&1",
                          made->redirect_uri.c_str(), *made);
        Run r;
        r.result = dialog.DoModal(nullptr);
        BSTR a = nullptr, b = nullptr, c = nullptr;
        // Succeeds after a cancelled or failed dialog too; the values are then what had been read
        // up to that point.
        EXPECT_TRUE(dialog.GetResults(&a, &b, &c, &r.ssl, &r.expires));
        r.access = take(a);
        r.refresh = take(b);
        r.user = take(c);
        dialog.GetAutoSignIn(&r.autoSign);
        // Holds for each run, whatever its outcome: the exchange leaves no temporary file behind.
        EXPECT_TRUE(leftFiles("OAT").empty());
        return r;
    }
    static std::function<ScriptedBrowser::Step(const OAuthRequest&)> to(std::u16string url, bool top = true) {
        return [url, top](const OAuthRequest& req) {
            std::u16string u = url;
            const std::size_t at = u.find(u"$S");
            // "$S" is replaced once, while the step is made for the given request, so a URL
            // written before the state exists can carry it.
            if (at != std::u16string::npos)
                u.replace(at, 2, req.state);
            return navigate(u, top);
        };
    }
    static std::function<ScriptedBrowser::Step(const OAuthRequest&)> failLoad() {
        return [](const OAuthRequest&) { return [](BrowserEvents& e) { e.NavigationError(); }; };
    }
    std::string body(std::size_t i = 0) {
        const auto p = posts();
        return i < p.size() ? decode64(p[i]["body"].get<std::string>()) : std::string("<none>");
    }

    ScriptedBrowser::Log browser;
    OAuthRequest request;
};

TEST_F(OAuthDialog, TheCodeIsExchangedWithItsVerifier) {
    startPortal(GOOD_ANSWER);
    // The code arrives escaped as "C%2B1%20x" and means "C+1 x". It must be decoded once and
    // escaped anew, which gives "C%2b1%20x" in the body; escaping it undecoded would double the
    // percent signs.
    const Run r = run({to(u"http://127.0.0.1:5555/oauth2/callback?code=C%2B1%20x&state=$S&extra=1")}, true);
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(r.access, u"AT");
    EXPECT_EQ(r.refresh, u"RT");
    EXPECT_EQ(r.user, u"ann");
    EXPECT_TRUE(r.ssl);
    // The lifetime in the answer is turned into a point in time: 7200 seconds from the fixed
    // clock's now.
    EXPECT_EQ(r.expires, gNow + 7200);
    EXPECT_TRUE(r.autoSign);
    ASSERT_TRUE(ui.afterInit);
    EXPECT_EQ(ui.afterInit->title(), u"Tervix 登录");
    EXPECT_TRUE(ui.afterInit->checked(COAuthSignOnDlg::IDC_AUTO_SIGN_IN));
    EXPECT_EQ(ui.afterInit->text(COAuthSignOnDlg::IDC_AUTO_SIGN_IN), u"自动登录");
    EXPECT_FALSE(ui.afterInit->visible(COAuthSignOnDlg::IDC_ERROR_TEXT));
    EXPECT_EQ(ui.dialogs, std::vector<int>{293});
    EXPECT_EQ(browser.opened, std::vector<std::u16string>{u"https://portal.test/portal/sharing/oauth2/authorize?x=1"});

    ASSERT_EQ(posts().size(), 1u);
    const json post = posts()[0];
    EXPECT_EQ(post["path"], OAUTH_TOKEN);
    EXPECT_EQ(post["headers"]["User-Agent"], "Tervix Single Signon");
    // The exchange sends no referer, so the address of the sign-in page is not passed on.
    EXPECT_FALSE(post["headers"].contains("Referer"));
    const std::string verifier = u8(request.code_verifier);
    // The whole body is compared, which fixes the order of the fields and the lower-case escapes
    // as well as the values.
    EXPECT_EQ(body(), "client_id=client%20id%261&redirect_uri=http%3a%2f%2f127.0.0.1%3a5555%2foauth2%2fcallback"
                      "&expiration=720&grant_type=authorization_code&code=C%2b1%20x&code_verifier=" +
                          verifier);
    const auto fields = formFields(body());
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"client_id", "client id&1"}));
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"code", "C+1 x"}));
    EXPECT_EQ(fields[5].first, "code_verifier");
    // The challenge announced earlier has to be the hash of the verifier sent now; a token service
    // refuses the code if the two do not fit.
    EXPECT_EQ(challengeOf(fields[5].second), u8(request.code_challenge));
    // 32 and 16 random bytes in base64url.
    EXPECT_TRUE(isBase64url(verifier, 43));
    EXPECT_TRUE(isBase64url(u8(request.state), 22));
    EXPECT_EQ(request.redirect_uri, REDIRECT);
}

TEST_F(OAuthDialog, OnlyTheRedirectWithItsStateCounts) {
    startPortal(GOOD_ANSWER);
    // The first two have a wrong state and none. The next four keep the right state and differ
    // from the redirect in host, port, path or scheme alone; the last two are pages of the portal
    // itself.
    const std::u16string planted[] = {
        u"http://127.0.0.1:5555/oauth2/callback?code=X&state=wrong",
        u"http://127.0.0.1:5555/oauth2/callback?code=X",
        u"http://localhost:5555/oauth2/callback?code=X&state=$S",
        u"http://127.0.0.1:5556/oauth2/callback?code=X&state=$S",
        u"http://127.0.0.1:5555/oauth2/other?code=X&state=$S",
        u"https://127.0.0.1:5555/oauth2/callback?code=X&state=$S",
        u"https://portal.test/portal/home/page.html?code=X&state=$S",
        u"https://portal.test/portal/sharing/oauth2/approval?x=1&code=X",
    };
    for (const std::u16string& url : planted) {
        SCOPED_TRACE(u8(url));
        const Run r = run({to(url)});
        // No step ended the window, and the scripted provider reports such a window as IDCANCEL.
        // The empty request list is what shows that the code was not taken.
        EXPECT_EQ(r.result, IDCANCEL); // still open until closed
        EXPECT_TRUE(posts().empty());
    }
    // In a subframe the real redirect does not count either.
    const Run r = run({to(u"http://127.0.0.1:5555/oauth2/callback?code=X&state=$S", false)});
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_TRUE(posts().empty());
}

TEST_F(OAuthDialog, ErrorsOfTheRedirect) {
    startPortal(GOOD_ANSWER);
    // Only "access_denied" counts as the user's cancelling. Another error, or a redirect with
    // neither code nor error, fails the dialog with 3.
    struct Case {
        const char16_t* url;
        int result;
        std::size_t posts;
    } cases[] = {
        {u"http://127.0.0.1:5555/oauth2/callback?error=access_denied&state=$S", IDCANCEL, 0},
        {u"http://127.0.0.1:5555/oauth2/callback?error=server_error&state=$S", 3, 0},
        {u"http://127.0.0.1:5555/oauth2/callback?state=$S", 3, 0},
        // Both: the code counts.
        {u"http://127.0.0.1:5555/oauth2/callback?code=C&error=access_denied&state=$S", IDOK, 1},
    };
    // The server keeps its requests over all cases, so the count is compared with a running sum.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.url));
        const Run r = run({to(c.url)});
        EXPECT_EQ(r.result, c.result);
        sent += c.posts;
        EXPECT_EQ(posts().size(), sent);
    }
    // The only request of this test comes from the last case, hence index 0.
    EXPECT_NE(body(0).find("&code=C&code_verifier="), std::string::npos);
}

TEST_F(OAuthDialog, AnswersLackingAMemberFailTheExchange) {
    // `access` is what is left in the output. The access token is reported if it was there,
    // although the exchange failed for want of another member, so a caller has to go by the result
    // and not by the token.
    struct Case {
        std::string answer;
        int status;
        std::u16string access;
    } cases[] = {
        {R"({"refresh_token": "RT", "username": "ann", "expires_in": 7200})", 200, u""},
        {R"({"access_token": "", "refresh_token": "RT", "username": "ann", "expires_in": 7200})", 200, u""},
        {R"({"access_token": 5, "refresh_token": "RT", "username": "ann", "expires_in": 7200})", 200, u""},
        {R"({"access_token": "AT", "username": "ann", "expires_in": 7200})", 200, u"AT"},
        {R"({"access_token": "AT", "refresh_token": "", "username": "ann", "expires_in": 7200})", 200, u"AT"},
        {R"({"access_token": "AT", "refresh_token": "RT", "expires_in": 7200})", 200, u"AT"},
        {R"({"access_token": "AT", "refresh_token": "RT", "username": true, "expires_in": 7200})", 200, u"AT"},
        {R"({"access_token": "AT", "refresh_token": "RT", "username": "ann"})", 200, u"AT"},
        {R"({"access_token": "AT", "refresh_token": "RT", "username": "ann", "expires_in": "7200"})", 200, u"AT"},
        {"not json", 200, u""},
        {"", 500, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + " " + std::to_string(c.status));
        // Removes the servers of the case before, so `posts` starts from zero again. `tokens` is
        // not used until `startPortal` sets it anew.
        servers.clear();
        startPortal(c.answer, c.status);
        const Run r = run({to(u"http://127.0.0.1:5555/oauth2/callback?code=C&state=$S")});
        EXPECT_EQ(r.result, 3);
        EXPECT_EQ(r.access, c.access);
        // No expiry is given out on failure, even where the answer held a good `expires_in`.
        EXPECT_EQ(r.expires, 0);
        // One request was sent: the failure lies in the answer, and the exchange is not tried
        // again.
        EXPECT_EQ(posts().size(), 1u);
    }
    // "ssl" is optional.
    servers.clear();
    startPortal(R"({"access_token": "AT", "refresh_token": "RT", "username": "ann", "expires_in": 60})");
    const Run r = run({to(u"http://127.0.0.1:5555/oauth2/callback?code=C&state=$S")});
    EXPECT_EQ(r.result, IDOK);
    // A missing "ssl" reads as false.
    EXPECT_FALSE(r.ssl);
    EXPECT_EQ(r.expires, gNow + 60);
}

TEST_F(OAuthDialog, NoTemporaryFileFailsTheExchange) {
    startPortal(GOOD_ANSWER);
    BSTR sharing = nullptr; // the portal's list is read now, while files can be made
    ASSERT_TRUE(CURLTokenManager().GetBaseURL(velkURLTypeSecure, &sharing));
    EXPECT_NE(take(sharing), u"");
    std::string folder = u8(std::u16string_view(VelkOSDir::GetTempPathW()));
    // With a slash at its end the path could not be opened as a file below.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A file in place of the process's temporary folder: no file can be made in it.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "x";
    const Run r = run({to(u"http://127.0.0.1:5555/oauth2/callback?code=C&state=$S")});
    // The folder is put back before the checks, as later tests in this process need it.
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(r.result, 3);
    // The temporary file comes before the request, so without it the code is not spent.
    EXPECT_TRUE(posts().empty());
}

TEST_F(OAuthDialog, TokenTimeAndTheSharingURL) {
    startPortal(GOOD_ANSWER);
    const auto redirect = to(u"http://127.0.0.1:5555/oauth2/callback?code=C&state=$S");
    // A number stored as a string is not taken, and the value falls back to 720.
    settingsstore::writeString(SIGN_IN, "Token Time", "60");
    EXPECT_EQ(run({redirect}).result, IDOK);
    EXPECT_NE(body(0).find("&expiration=720&"), std::string::npos);
    settingsstore::writeDword(SIGN_IN, "Token Time", 60);
    EXPECT_EQ(run({redirect}).result, IDOK);
    // Index 1, since the second exchange went to the same server as the first.
    EXPECT_NE(body(1).find("&expiration=60&"), std::string::npos);

    // Without a sharing URL nothing is sent and the dialog waits to be closed.
    servers.clear();
    startPortal(GOOD_ANSWER, 200, false);
    ui.script = [](helperlibtest::ScriptedDialog& d) { d.click(0xF060); };
    EXPECT_EQ(run({redirect}).result, IDCANCEL);
    EXPECT_TRUE(posts().empty());
}

TEST_F(OAuthDialog, ALoadErrorLeavesOnlyClosing) {
    startPortal(GOOD_ANSWER);
    // Set to the opposite of what is expected, so a script that was not run would fail the checks.
    bool visible[3] = {true, true, false};
    ui.script = [&](helperlibtest::ScriptedDialog& d) {
        visible[0] = d.window().visible(COAuthSignOnDlg::IDC_BROWSER);
        visible[1] = d.window().visible(COAuthSignOnDlg::IDC_AUTO_SIGN_IN);
        visible[2] = d.window().visible(COAuthSignOnDlg::IDC_ERROR_TEXT);
        // The box is hidden by now, yet its last state is still reported after cancelling.
        d.check(COAuthSignOnDlg::IDC_AUTO_SIGN_IN, true);
        d.click(IDCANCEL);
    };
    const Run r = run({failLoad()});
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_FALSE(visible[0]);
    EXPECT_FALSE(visible[1]);
    EXPECT_TRUE(visible[2]);
    EXPECT_TRUE(r.autoSign);
    EXPECT_TRUE(posts().empty());
    // The browser is closed even though the dialog was not completed.
    EXPECT_GE(browser.closed, 1);
}

TEST_F(OAuthDialog, OneDialogAtATime) {
    startPortal(GOOD_ANSWER);
    int inner = 0;
    const Run r = run({[&](const OAuthRequest&) {
        // Plays as a browser step, that is while the first dialog is running. The second can still
        // make a request; only its `DoModal` is refused with -1.
        return [&](BrowserEvents&) {
            COAuthSignOnDlg second;
            OAuthRequest req;
            ASSERT_TRUE(second.CreateRequest(&req));
            second.SetRequest(u"https://portal.test/", u"c", req.redirect_uri.c_str(), req);
            inner = second.DoModal(nullptr);
        };
    }});
    EXPECT_EQ(inner, -1);
    // The refused dialog did not end the first, which stayed open and is reported as cancelled.
    EXPECT_EQ(r.result, IDCANCEL);
    // Without a browser, or with a request made for another one, there is no dialog.
    helperlib::setBrowserHostFactory([] { return nullptr; });
    COAuthSignOnDlg none;
    OAuthRequest req;
    EXPECT_FALSE(none.CreateRequest(&req));
    none.SetRequest(u"https://portal.test/", u"c", REDIRECT, req);
    EXPECT_EQ(none.DoModal(nullptr), -1);
}

TEST_F(OAuthDialog, OutOfBandOnlyWhenAllowedAndOnThePortal) {
    startPortal(GOOD_ANSWER);
    // Names no address but a form of OAuth in which the code is shown on a page of the portal, so
    // there is no redirect to wait for.
    const std::u16string oob = u"urn:ietf:wg:oauth:2.0:oob";
    helperlib::setBrowserHostFactory(
        [&] { return std::make_unique<ScriptedBrowser>(std::vector<ScriptedBrowser::Step>{}, browser, oob); });
    COAuthSignOnDlg refused;
    OAuthRequest req;
    // Refused while the setting is missing: this form has to be allowed explicitly.
    EXPECT_FALSE(refused.CreateRequest(&req));

    settingsstore::writeDword(SIGN_IN, "OAuth Out Of Band", 1);
    // The token service's origin, which the portal's list gives as the secure URL; the approval
    // page has to lie there.
    const std::string origin = "https://portal.test:" + std::to_string(tokens->port());
    const std::u16string approval = u16(origin) + u"/portal/sharing/oauth2/approval?code=C&state=$S";
    const std::u16string elsewhere = u"https://other.test:" + u16(std::to_string(tokens->port())) +
                                     u"/portal/sharing/oauth2/approval?code=C&state=$S";
    // The first step has the right path, port and state on another host, the second the right page
    // inside a frame. Neither counts.
    EXPECT_EQ(run({to(elsewhere), to(approval, false)}, false, oob).result, IDCANCEL);
    EXPECT_TRUE(posts().empty());
    // The same approval page, now as the top page, completes the exchange.
    EXPECT_EQ(run({to(approval)}, false, oob).result, IDOK);
    EXPECT_NE(body(0).find("&redirect_uri=urn%3aietf%3awg%3aoauth%3a2.0%3aoob&"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The system browser's loopback redirect

struct Fetched {
    // Tells a connection that failed from one that was answered; `status` stays 0 without an
    // answer.
    CURLcode code;
    long status = 0;
    std::string body;
};

Fetched fetch(const std::string& url) {
    Fetched f{CURLE_OK, 0, {}};
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The loopback address must be reached directly, whatever proxy the environment names.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Bounds a request that is not answered, so the thread running it can be joined.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // The plus turns the lambda into a plain function pointer, which a variadic call like this
    // needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            // The whole size has to be returned; for any other number curl ends the transfer with
            // an error.
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
    f.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(curl);
    return f;
}

using LoopbackRedirect = SignOnTest;

TEST_F(LoopbackRedirect, OneRedirectCompletesTheDialog) {
    startPortal(GOOD_ANSWER);
    const std::filesystem::path opened = dir / "opened.txt";
    const std::filesystem::path opener = dir / "opener.sh";
    {
        // The block closes the script before it is run, so it is complete on disk. It writes its
        // first argument as it came, without a newline.
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", opener.string());
    settingsstore::writeDword(SIGN_IN, "OAuth Wait", 30);

    COAuthSignOnDlg dialog;
    OAuthRequest req;
    ASSERT_TRUE(dialog.CreateRequest(&req));
    const std::string redirect = u8(req.redirect_uri);
    EXPECT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(redirect.substr(redirect.size() - 16), "/oauth2/callback");
    EXPECT_GT(std::stoi(redirect.substr(17)), 0);
    // Holds an ampersand, a dollar sign with brackets and a semicolon: a shell would cut or change
    // this text on its way to the opener.
    const std::string authorize = "https://portal.test/portal/sharing/oauth2/authorize?a=1&b=$(true);x";
    dialog.SetRequest(u16(authorize).c_str(), u"cid", req.redirect_uri.c_str(), req);

    Fetched other, first;
    // The requests may come before `DoModal` has started, so the address has to be taken from
    // `CreateRequest` on.
    std::thread browserThread([&] {
        // A browser also asks for other paths. Such a request gets 404 and does not end the wait,
        // or the redirect after it would find nobody.
        other = fetch(redirect.substr(0, redirect.find("/oauth2")) + "/favicon.ico");
        first = fetch(redirect + "?code=LOOP&state=" + u8(req.state));
    });
    const int result = dialog.DoModal(nullptr);
    // Joined before `other` and `first` are read, since the thread writes them.
    browserThread.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(first.code, CURLE_OK);
    EXPECT_EQ(first.status, 200);
    EXPECT_NE(first.body.find("You may close this window"), std::string::npos);
    // The opener got the URL as one argument, untouched by any shell.
    EXPECT_EQ(readFile(opened), authorize);
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_NE(decode64(posts()[0]["body"].get<std::string>()).find("&code=LOOP&"), std::string::npos);
    // Nothing listens any more.
    const Fetched second = fetch(redirect + "?code=AGAIN&state=" + u8(req.state));
    // The listener is gone with the dialog, so a late or repeated redirect meets a closed port and
    // no second code is exchanged.
    EXPECT_EQ(second.code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(LoopbackRedirect, CallbacksWithAnotherStateChangeNothing) {
    startPortal(GOOD_ANSWER);
    // An opener that succeeds and does nothing; the thread below stands in for the browser.
    settingsstore::writeString(SIGN_IN, "OAuth Browser", "/bin/true");
    settingsstore::writeDword(SIGN_IN, "OAuth Wait", 30);
    COAuthSignOnDlg dialog;
    OAuthRequest req;
    ASSERT_TRUE(dialog.CreateRequest(&req));
    dialog.SetRequest(u"https://portal.test/portal/sharing/oauth2/authorize", u"cid", req.redirect_uri.c_str(), req);
    const std::string redirect = u8(req.redirect_uri);
    const std::string state = u8(req.state);
    // Each comes first and gets an error page; the listener waits on for the real redirect.
    const std::string planted[] = {
        "?code=PLANTED&state=wrong",          "?code=PLANTED",
        "?code=PLANTED&state=" + state + "x", "?code=PLANTED&state=" + state.substr(1),
        "?error=access_denied&state=other",   "?state=",
    };
    std::vector<Fetched> answers;
    Fetched real;
    // One after another, with the real redirect last: each planted one has to be answered and
    // leave the listener waiting, or the last would fail.
    std::thread browserThread([&] {
        for (const std::string& query : planted)
            answers.push_back(fetch(redirect + query));
        real = fetch(redirect + "?code=LOOP&state=" + state);
    });
    const int result = dialog.DoModal(nullptr);
    browserThread.join();
    // Asserted before the loop, which uses the same index for both lists.
    ASSERT_EQ(answers.size(), std::size(planted));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(planted[i]);
        EXPECT_EQ(answers[i].code, CURLE_OK);
        EXPECT_EQ(answers[i].status, 400);
        EXPECT_NE(answers[i].body.find("not the sign-in this program is waiting for"), std::string::npos);
    }
    EXPECT_EQ(real.status, 200);
    EXPECT_EQ(result, IDOK);
    // One exchange, with the real code: none of the planted ones was sent on.
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_NE(decode64(posts()[0]["body"].get<std::string>()).find("&code=LOOP&"), std::string::npos);
}

TEST_F(LoopbackRedirect, TheWaitIsBoundedAndTheOpenerChecked) {
    startPortal(GOOD_ANSWER);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", "/bin/true");
    // Short, since no redirect comes and the first run has to wait it out.
    settingsstore::writeDword(SIGN_IN, "OAuth Wait", 1);
    auto runWith = [](const char16_t* authorize) {
        COAuthSignOnDlg dialog;
        OAuthRequest req;
        EXPECT_TRUE(dialog.CreateRequest(&req));
        dialog.SetRequest(authorize, u"cid", req.redirect_uri.c_str(), req);
        return dialog.DoModal(nullptr);
    };
    const auto start = std::chrono::steady_clock::now();
    // A wait that runs out ends like a cancelled dialog, not like the failures below, where no
    // dialog was shown and the result is -1.
    EXPECT_EQ(runWith(u"https://portal.test/authorize"), IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Only https pages are opened; an opener that cannot run gives no dialog.
    EXPECT_EQ(runWith(u"http://portal.test/authorize"), -1);
    EXPECT_EQ(runWith(u"file:///etc/passwd"), -1);
    settingsstore::writeString(SIGN_IN, "OAuth Browser", (dir / "no-such-opener").string());
    EXPECT_EQ(runWith(u"https://portal.test/authorize"), -1);
    // None of the four runs reached the exchange.
    EXPECT_TRUE(posts().empty());
}

} // namespace
