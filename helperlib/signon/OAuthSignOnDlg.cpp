/*
 * Drives one sign-on from a fresh request to the tokens. CreateRequest makes the browser and the
 * random values for its redirect URI, SetRequest stores what the caller built from them, DoModal
 * runs the nested Logic, and GetResults copies out what Logic left in the dialog. During the run
 * the browser calls Logic back with navigations; Logic matches the redirect and its state against
 * the request, posts the code to the portal and ends the window with a result. The functions at
 * the end split URLs for that match and choose the browser.
 */
#include "helperlib/signon/OAuthSignOnDlg.h"

#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/portal/TemporaryFile.h"
#include "helperlib/portal/URLSet.h"
#include "helperlib/signon/OAuthRedirect.h"
#include "helperlib/signon/SignOnClock.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/WebUrl.h"

#include <settingsstore/SettingsStore.h>
#include <ui/UIProvider.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>

namespace TervixFileHelperLibEx {

using namespace helperlib;

namespace {

// A redirect URI equal to this text makes accepts compare the origin alone, and it is refused
// unless the out-of-band setting is 1.
constexpr const char16_t* OUT_OF_BAND_REDIRECT = u"urn:ietf:wg:oauth:2.0:oob";
constexpr const char* TOKEN_TIME_VALUE = "Token Time";
// Set to 1: a browser that reports its navigations may take the code out of band, from a
// top-frame page of the portal's own https origin.
constexpr const char* OUT_OF_BAND_VALUE = "OAuth Out Of Band";
// Used when the setting is missing; exchange treats it as minutes, so 12 hours.
constexpr std::uint32_t DEFAULT_TOKEN_TIME = 720;
// The system menu's close command in Windows; onCommand treats it like Cancel.
constexpr int SC_CLOSE = 0xF060;

// One OAuth dialog per process.
std::atomic<bool> gDialogRunning{false};

const ui::DialogTemplate& oauthResource() {
    static const ui::DialogTemplate resource{
        COAuthSignOnDlg::IDD,
        u"Tervix 登录",
        {
            {COAuthSignOnDlg::IDC_AUTO_SIGN_IN, ui::ControlKind::CheckBox, u"自动登录"},
            {COAuthSignOnDlg::IDC_BROWSER, ui::ControlKind::Static, u""},
            {COAuthSignOnDlg::IDC_ERROR_TEXT, ui::ControlKind::Static, u"发生错误。请检查网络连接，然后重试。"},
        }};
    return resource;
}

// Bytes enter value at the right and leave it from the left in groups of six. The last two letters
// of the alphabet and the lack of padding let the text stand in a URL unescaped. 16 bytes give 22
// characters, 32 bytes give 43.
std::u16string base64url(const unsigned char* bytes, std::size_t size) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::u16string out;
    std::uint32_t value = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Older bits may fall off the top of the unsigned value without loss, since at most 12
        // bits are still waiting to be written after a byte is added.
        value = (value << 8) | bytes[i];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += static_cast<char16_t>(ALPHABET[(value >> bits) & 63]);
        }
    }
    // The 2 or 4 bits left over are filled up with zeros on the right: the single byte 0xFF gives
    // "_" for its first six bits and "w" for the binary 110000 made of the last two.
    if (bits > 0)
        out += static_cast<char16_t>(ALPHABET[(value << (6 - bits)) & 63]);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A query component, its "+" a space and its "%xx" bytes decoded (UTF-8).
std::u16string percentDecode(std::string_view text) {
    // Bytes are gathered first and converted once at the end, because one character may span
    // several escapes: "%C3%A9" is a single letter.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            // A percent sign without two hex digits after it also lands here and stays as it is,
            // so "50%" remains "50%".
            bytes += c;
        }
    }
    return win32compat::toUTF16(bytes);
}

// The first value of each parameter of the query.
std::map<std::string, std::u16string> queryParameters(std::string_view query) {
    std::map<std::string, std::u16string> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Only the first equals sign splits, so "state=ab=" has the value "ab="; a pair without
        // one becomes a name with an empty value.
        const std::size_t eq = pair.find('=');
        std::string name = win32compat::toUTF8(percentDecode(pair.substr(0, eq)));
        std::u16string value = eq == std::string_view::npos ? std::u16string() : percentDecode(pair.substr(eq + 1));
        // emplace leaves an existing entry alone, which is why "code=a&code=b" yields a.
        out.emplace(std::move(name), std::move(value));
    }
    return out;
}

// Read anew on each call; a missing value counts as not allowed.
bool outOfBandAllowed() {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, OUT_OF_BAND_VALUE) == 1u;
}

// Gives an empty text when the portal has no secure URL, which callers must treat as no
// destination. The BSTR is freed on both paths; SysFreeString accepts null.
std::u16string sharingURL() {
    BSTR url = nullptr;
    CURLTokenManager manager;
    if (!manager.GetBaseURL(velkURLTypeSecure, &url) || url == nullptr) {
        SysFreeString(url);
        return {};
    }
    std::u16string out(url, SysStringLen(url));
    SysFreeString(url);
    return out;
}

// The sizes are compared first because CRYPTO_memcmp reads the same length from both sides; its
// time does not depend on where they differ. Two empty texts do not match, so a request without a
// state accepts nothing.
bool sameSecret(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Without a display the dialog still does its work: the system browser shows the page and the
// loopback listener takes the redirect, so the logic runs over the controls' states alone until
// it ends (the code exchanged, refused, or the wait over).
int runWithoutDisplay(ui::DialogLogic& logic) {
    ui::DialogState window(oauthResource());
    logic.onInit(window);
    // The browser's Run has returned by now. A run that never ended the window, as when exchange
    // finds no https URL, counts as cancelled.
    return window.ended() ? window.result() : IDCANCEL;
}

} // namespace

// Works on a local request and moves it out last, so a failure leaves the caller's object
// unchanged.
bool OAuthRequest::Make(std::u16string_view redirectURI, OAuthRequest* request) {
    if (request == nullptr)
        return false;
    unsigned char state[16];
    unsigned char verifier[32];
    if (RAND_bytes(state, sizeof state) != 1 || RAND_bytes(verifier, sizeof verifier) != 1)
        return false;
    OAuthRequest made;
    made.state = base64url(state, sizeof state);
    made.code_verifier = base64url(verifier, sizeof verifier);
    // The challenge must be the hash of the 43 ASCII characters later sent as code_verifier, not
    // of the 32 raw bytes, or the portal's S256 comparison would fail.
    const std::string ascii = win32compat::toUTF8(made.code_verifier);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (EVP_Digest(ascii.data(), ascii.size(), digest, &digestSize, EVP_sha256(), nullptr) != 1)
        return false;
    made.code_challenge = base64url(digest, digestSize);
    made.redirect_uri = redirectURI;
    OPENSSL_cleanse(verifier, sizeof verifier);
    *request = std::move(made);
    return true;
}

// The dialog's window logic and the browser's events, for one modal run.
class COAuthSignOnDlg::Logic final : public ui::DialogLogic, public BrowserEvents {
public:
    explicit Logic(COAuthSignOnDlg& dialog) : dialog_(dialog) {}

    void onInit(ui::DialogWindow& window) override {
        // Kept because the browser's callbacks bring no window with them.
        window_ = &window;
        // Results of an earlier run are dropped first, so that a cancelled run does not leave old
        // tokens for GetResults.
        dialog_.m_bsAccessToken.clear();
        dialog_.m_bsRefreshToken.clear();
        dialog_.m_bsOAuthUser.clear();
        dialog_.m_bOAuthSSL = false;
        dialog_.m_lOAuthExpires = 0;
        window.setChecked(IDC_AUTO_SIGN_IN, dialog_.m_bAutoSignIn);
        window.setVisible(IDC_ERROR_TEXT, false);
        if (!dialog_.m_spBrowser->Open(dialog_.m_bsAuthorizeURL)) {
            end(-1);
            return;
        }
        // Navigations are reported through this object while Run is active, so the exchange and
        // the end of the dialog can happen inside this call.
        dialog_.m_spBrowser->Run(*this);
    }

    void onCommand(ui::DialogWindow& window, int id) override {
        window_ = &window;
        // The choice is stored at each click, so GetAutoSignIn returns it even when the dialog is
        // cancelled afterwards.
        if (id == IDC_AUTO_SIGN_IN)
            dialog_.m_bAutoSignIn = window.checked(IDC_AUTO_SIGN_IN);
        else if (id == IDCANCEL || id == SC_CLOSE)
            end(IDCANCEL);
    }

    // Pages that are not the redirect are ordinary steps of the sign-in and are passed over. On
    // the redirect a non-empty code takes precedence over an error; "error=access_denied" ends as
    // a cancel, another error or an empty code as a failed exchange.
    void NavigationComplete(std::u16string_view url, bool topFrame) override {
        if (ended_ || !topFrame)
            return;
        RedirectURL where;
        if (!parseRedirectURL(url, where) || !isRedirect(where))
            return;
        auto& params = where.parameters;
        const auto code = params.find("code");
        const auto error = params.find("error");
        if (code != params.end() && !code->second.empty()) {
            exchange(code->second);
            // Wipes the parsed copy of the code once the exchange has returned.
            ui::wipe(code->second);
        } else if (error != params.end() && error->second == u"access_denied") {
            end(IDCANCEL);
        } else {
            // The redirect is used up: nothing more can come.
            end(RESULT_EXCHANGE_FAILED);
        }
    }

    // Only swaps the page for the error text. The dialog is not ended, so it waits for the user to
    // close it or for a later navigation to succeed.
    void NavigationError() override {
        if (ended_ || window_ == nullptr)
            return;
        window_->setVisible(IDC_BROWSER, false);
        window_->setVisible(IDC_ERROR_TEXT, true);
        window_->setVisible(IDC_AUTO_SIGN_IN, false);
    }

    void Closed() override { end(IDCANCEL); }
    bool Ended() const override { return ended_; }

    // The test NavigationComplete applies, without its effects: a browser can ask about a URL
    // before reporting it.
    bool IsRedirect(std::u16string_view url) const override {
        RedirectURL where;
        return parseRedirectURL(url, where) && isRedirect(where);
    }

private:
    bool isRedirect(const RedirectURL& where) const {
        if (!accepts(where))
            return false;
        // The state ties the answer to this one request. A redirect with a missing or different
        // state is ignored and the dialog goes on waiting.
        const auto state = where.parameters.find("state");
        return state != where.parameters.end() && sameSecret(state->second, dialog_.m_request.state);
    }

    // The redirect URI exactly (origin and path), or out of band a page of the sharing URL's
    // https origin.
    bool accepts(const RedirectURL& where) const {
        RedirectURL expected;
        if (dialog_.m_request.redirect_uri == OUT_OF_BAND_REDIRECT) {
            // The setting is tested here again, so switching it off after CreateRequest still
            // takes effect. The https prefix is checked on the normalized origin of the portal,
            // which the page must then equal.
            return outOfBandAllowed() && parseRedirectURL(sharingURL(), expected) &&
                   expected.origin.rfind("https://", 0) == 0 && where.origin == expected.origin;
        }
        // Both sides pass through the same parser, so an implied and a written default port
        // compare equal. The query is left out, since the portal adds the code and state there.
        return parseRedirectURL(dialog_.m_request.redirect_uri, expected) && where.origin == expected.origin &&
               where.path == expected.path;
    }

    void exchange(const std::u16string& code) {
        const std::uint32_t minutes =
            settingsstore::readDword(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, TOKEN_TIME_VALUE)
                .value_or(DEFAULT_TOKEN_TIME);
        char expiration[24];
        // The unsigned setting is sent as a signed number: 720 gives "720", 4294967295 gives "-1".
        // The buffer holds every 32-bit value with its sign and terminator.
        std::snprintf(expiration, sizeof expiration, "%ld", static_cast<long>(static_cast<std::int32_t>(minutes)));
        const std::u16string sharing = sharingURL();
        // Codes go only over https to the portal's vetted sharing URL; without one the dialog
        // stays open.
        if (sharing.empty() || !startsWithIgnoreCase(sharing, u"https://"))
            return;
        const std::u16string url = sharing + u"sharing/oauth2/token";
        // OAuth requires the redirect URI here to equal the one in the authorization request, and
        // the portal hashes the verifier to compare it with the challenge it was given there.
        // Values are encoded because "&" or "=" in them would split the form.
        std::u16string body = u"client_id=" + urlEncodeValue(dialog_.m_bsClientID) + u"&redirect_uri=" +
                              urlEncodeValue(dialog_.m_bsRedirectURI) + u"&expiration=" + fromASCII(expiration) +
                              u"&grant_type=authorization_code&code=" + urlEncodeValue(code) + u"&code_verifier=" +
                              urlEncodeValue(dialog_.m_request.code_verifier);
        const int result = post(url, body);
        // The body contains the code and the verifier, so it is wiped before the dialog ends.
        ui::wipe(body);
        end(result);
    }

    // Returns IDOK or RESULT_EXCHANGE_FAILED. The reply goes to a temporary file because the JSON
    // readers take a file name; the file object must stay in scope until the last member is read.
    int post(const std::u16string& url, const std::u16string& body) {
        TemporaryFile file("OAT");
        if (!file.made())
            return RESULT_EXCHANGE_FAILED;
        const std::u16string name = file.name();
        CWinInetHelper helper;
        if (helper.MakePostRequestWithBody(u"Tervix Single Signon", url.c_str(), u"", body.c_str(), name.c_str()) !=
                1 ||
            !FileExists(name.c_str()))
            return RESULT_EXCHANGE_FAILED;
        // Each text is stored as soon as it is read, so a reply lacking a later member leaves the
        // earlier ones set. The result code, not a filled token, tells whether the exchange
        // succeeded.
        if (!readString(name, u"access_token", dialog_.m_bsAccessToken) ||
            !readString(name, u"refresh_token", dialog_.m_bsRefreshToken) ||
            !readString(name, u"username", dialog_.m_bsOAuthUser))
            return RESULT_EXCHANGE_FAILED;
        std::int64_t expiresIn = 0;
        if (!ReadInt64FromJSON(name.c_str(), u"expires_in", &expiresIn))
            return RESULT_EXCHANGE_FAILED;
        // Turns a duration into a point on the sign-on clock: 3600 at clock value 1000 gives 4600.
        // The sum is unsigned because a signed overflow would be undefined.
        dialog_.m_lOAuthExpires =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(expiresIn) + static_cast<std::uint32_t>(signOnNow()));
        // This member is optional; without it the flag keeps the false set in onInit.
        bool ssl = false;
        if (ReadBoolFromJSON(name.c_str(), u"ssl", &ssl))
            dialog_.m_bOAuthSSL = ssl;
        return IDOK;
    }

    // False for a missing member and for an empty one, so an empty token fails the exchange.
    static bool readString(const std::u16string& file, LPCWSTR member, std::u16string& out) {
        BSTR value = nullptr;
        if (!ReadStringFromJSON(file.c_str(), member, &value) || value == nullptr) {
            SysFreeString(value);
            return false;
        }
        // Wiped before assigning, since assign may move to new storage and leave the old
        // characters behind.
        ui::wipe(out);
        out.assign(value, SysStringLen(value));
        std::fill(value, value + SysStringLen(value), u'\0');
        SysFreeString(value);
        return !out.empty();
    }

    // The first result wins: a Closed that follows a successful exchange cannot turn IDOK into a
    // cancel. The flag is set before the window is told, so a callback made from there already
    // finds the dialog ended.
    void end(int result) {
        if (ended_)
            return;
        ended_ = true;
        if (window_ != nullptr)
            window_->end(result);
    }

    COAuthSignOnDlg& dialog_;
    // Not owned; null until onInit.
    ui::DialogWindow* window_ = nullptr;
    bool ended_ = false;
};

COAuthSignOnDlg::COAuthSignOnDlg() = default;

// DoModal has closed the browser after a completed run, so a host must accept a second Close.
COAuthSignOnDlg::~COAuthSignOnDlg() {
    if (m_spBrowser)
        m_spBrowser->Close();
    ui::wipe(m_bsAccessToken);
    ui::wipe(m_bsRefreshToken);
    ui::wipe(m_request.code_verifier);
}

void COAuthSignOnDlg::SetAutoSignIn(bool autoSignIn) {
    m_bAutoSignIn = autoSignIn;
}

// The browser is made once and kept; a repeated call gives a new state and verifier for the same
// redirect URI. An exception becomes false.
bool COAuthSignOnDlg::CreateRequest(OAuthRequest* request) {
    try {
        if (!m_spBrowser)
            m_spBrowser = makeBrowserHost();
        if (!m_spBrowser)
            return false;
        const std::u16string redirect = m_spBrowser->RedirectURI();
        if (redirect.empty() || (redirect == OUT_OF_BAND_REDIRECT && !outOfBandAllowed()))
            return false;
        return OAuthRequest::Make(redirect, request);
    } catch (...) {
        return false;
    }
}

// Only stores the values; DoModal checks that the redirect URIs agree.
void COAuthSignOnDlg::SetRequest(LPCWSTR authorizeURL, LPCWSTR clientID, LPCWSTR redirectURI,
                                 const OAuthRequest& request) {
    m_bsAuthorizeURL = view(authorizeURL);
    m_bsClientID = view(clientID);
    m_bsRedirectURI = view(redirectURI);
    m_request = request;
    m_bRequestSet = true;
}

int COAuthSignOnDlg::DoModal(HWND /*owner*/) {
    // exchange sets the flag and returns its old value in one step, so two threads cannot both get
    // past this line.
    if (gDialogRunning.exchange(true))
        return -1;
    // Created only after the flag was won, so a refused call does not clear the flag of the
    // running dialog. The destructor resets it on every return and after an exception.
    struct Running {
        ~Running() { gDialogRunning.store(false); }
    } running;
    try {
        // The browser must be the one the request was made for, and report on that redirect.
        if (!m_spBrowser || !m_bRequestSet || m_request.redirect_uri != m_spBrowser->RedirectURI() ||
            m_bsRedirectURI != m_request.redirect_uri)
            return -1;
        Logic logic(*this);
        const int result =
            ui::hasInstalledProvider() ? ui::provider().runModal(oauthResource(), logic) : runWithoutDisplay(logic);
        // Reached only when the run returns; after an exception the destructor closes the browser.
        m_spBrowser->Close();
        return result;
    } catch (...) {
        return -1;
    }
}

void COAuthSignOnDlg::GetAutoSignIn(bool* autoSignIn) const {
    if (autoSignIn != nullptr)
        *autoSignIn = m_bAutoSignIn;
}

// A null pointer skips that result. True does not mean that tokens exist; a cancelled run gives
// empty texts.
bool COAuthSignOnDlg::GetResults(BSTR* accessToken, BSTR* refreshToken, BSTR* user, bool* ssl,
                                 std::int32_t* expires) const {
    if (accessToken != nullptr)
        *accessToken = newBSTR(m_bsAccessToken);
    if (refreshToken != nullptr)
        *refreshToken = newBSTR(m_bsRefreshToken);
    if (user != nullptr)
        *user = newBSTR(m_bsOAuthUser);
    if (ssl != nullptr)
        *ssl = m_bOAuthSSL;
    if (expires != nullptr)
        *expires = m_lOAuthExpires;
    return true;
}

} // namespace TervixFileHelperLibEx

namespace helperlib {

namespace {
// A local static is constructed on first use, so a factory can be installed even from another
// file's static initializer.
BrowserHostFactory& installedFactory() {
    static BrowserHostFactory factory;
    return factory;
}
} // namespace

// Leaves out unchanged on failure.
bool parseRedirectURL(std::u16string_view url, RedirectURL& out) {
    WebUrl parts;
    if (!canonicalizeUrl(win32compat::toUTF8(url), &parts))
        return false;
    const int port = parts.port != 0 ? parts.port : parts.scheme == "https" ? 443 : parts.scheme == "http" ? 80 : 0;
    out.origin = parts.scheme + "://" + parts.host + ":" + std::to_string(port);
    const std::size_t question = parts.path.find('?');
    out.path = parts.path.substr(0, question);
    out.parameters = question == std::string::npos
                         ? std::map<std::string, std::u16string>()
                         : TervixFileHelperLibEx::queryParameters(std::string_view(parts.path).substr(question + 1));
    return true;
}

void setBrowserHostFactory(BrowserHostFactory factory) {
    installedFactory() = std::move(factory);
}

std::unique_ptr<TervixFileHelperLibEx::BrowserHost> makeBrowserHost() {
    // An empty std::function tests false, which brings back the system browser. An installed
    // factory may return null; CreateRequest then fails.
    if (const BrowserHostFactory& factory = installedFactory())
        return factory();
    return makeSystemBrowserHost();
}

} // namespace helperlib
