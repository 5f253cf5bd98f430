#include <TervixFileHelperLibEx/WinInet.h>

#include <TervixFileHelperLibEx/SessionState.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "Credentials.h"
#include "WebUrl.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/Text.h"

#include <http/Http.h>

#include <cstdio>
#include <cstring>

namespace TervixFileHelperLibEx {

std::atomic<bool> CWinInetRequest::m_bSessionProxyRequest{false};
std::atomic<bool> CWinInetRequest::m_bSessionServerRequest{false};

namespace {

constexpr std::uint32_t DEFAULT_AUTHENTICATION_TIMEOUT_MS = 10000;
constexpr std::uint32_t DEFAULT_HTTP_TIMEOUT_MS = 120000;
constexpr int MAX_PROBE_SENDS = 4;

void log(const char16_t* text) {
    WriteToLog(text, true, true);
}

std::uint32_t secondsSetting(const char* name, std::uint32_t fallbackMs) {
    const std::optional<std::uint32_t> v =
        settingsstore::readDword(settingsstore::Hive::CurrentUser, helperlib::ONLINE_KEY, name);
    return v ? *v * 1000u : fallbackMs;
}

std::string stringSetting(const char* name) {
    return settingsstore::readString(settingsstore::Hive::CurrentUser, helperlib::ONLINE_KEY, name).value_or("");
}

http::TlsSettings tlsSettings() {
    return {stringSetting("CA Bundle"), stringSetting("Client Certificate"), stringSetting("Client Key")};
}

bool hasChallenge(const http::Request& request, std::string_view scheme, bool caseSensitive) {
    std::string value;
    for (std::size_t i = 0; request.header("WWW-Authenticate", i, &value); ++i) {
        if (caseSensitive ? value.find(scheme) != std::string::npos
                          : helperlib::startsWithIgnoreCase(helperlib::fromASCII(value), helperlib::fromASCII(scheme)))
            return true;
    }
    return false;
}

bool hasNegotiateChallenge(const http::Request& request) {
    return hasChallenge(request, "Negotiate", true);
}

// Over plain http only schemes that do not carry the password are answered.
bool offersSchemeWithoutPassword(const http::Request& request) {
    return hasChallenge(request, "Digest", false) || hasChallenge(request, "NTLM", false) ||
           hasChallenge(request, "Negotiate", false);
}

const char16_t* connectionErrorLine(http::Error error) {
    switch (error) {
    case http::Error::Timeout:
        return u"Send Error : Unhandled connection error (timeout) - FAIL";
    case http::Error::CannotConnect:
        return u"Send Error : Unhandled connection error (cannot connect) - FAIL";
    case http::Error::ConnectionAborted:
        return u"Send Error : Unhandled connection error (connection aborted) - FAIL";
    case http::Error::ConnectionReset:
        return u"Send Error : Unhandled connection error (connection reset) - FAIL";
    case http::Error::Disconnected:
        return u"Send Error : Unhandled connection error (disconnected) - FAIL";
    case http::Error::ServerUnreachable:
        return u"Send Error : Unhandled connection error (server unreachable) - FAIL";
    case http::Error::NameNotResolved:
        return u"Send Error : Unhandled connection error (name not resolved) - FAIL";
    default:
        return nullptr;
    }
}

struct SecretPair {
    BSTR user = nullptr;
    BSTR password = nullptr;
    ~SecretPair() {
        for (BSTR s : {user, password}) {
            if (s != nullptr) {
                ::explicit_bzero(s, SysStringLen(s) * sizeof(char16_t));
                SysFreeString(s);
            }
        }
    }
};

void drain(http::Request& request) {
    char buffer[50];
    std::size_t got = 0;
    while (request.read(buffer, sizeof buffer, &got) && got > 0) {
    }
}

} // namespace

void CInternetTimeouts::Save(http::Handle* handle, std::uint32_t milliseconds) {
    const http::Timeouts now = handle != nullptr ? handle->timeouts() : http::processTimeouts();
    m_dwConnect = now.connect;
    m_dwSend = now.send;
    m_dwReceive = now.receive;
    m_hHandle = handle;
    m_bSaved = handle != nullptr;
    const http::Timeouts fresh{milliseconds, milliseconds, milliseconds};
    if (handle != nullptr)
        handle->setTimeouts(fresh);
    else
        http::setProcessTimeouts(fresh);
}

void CInternetTimeouts::Restore() {
    if (m_bSaved && m_hHandle != nullptr)
        m_hHandle->setTimeouts({m_dwConnect, m_dwSend, m_dwReceive});
    Drop();
}

CWinInetRequest::CWinInetRequest() : m_szCallerKey(helperlib::CALLER_KEY) {}

CWinInetRequest::~CWinInetRequest() {
    CloseRequest();
}

void CWinInetRequest::closeRequestHandle() {
    m_requestTimeouts.Drop();
    delete m_hRequest;
    m_hRequest = nullptr;
}

void CWinInetRequest::CloseRequest() {
    m_requestTimeouts.Drop();
    m_connectTimeouts.Drop();
    m_sessionTimeouts.Drop();
    delete m_hRequest;
    delete m_hConnect;
    delete m_hSession;
    m_hRequest = nullptr;
    m_hConnect = nullptr;
    m_hSession = nullptr;
    m_pszBoundary.clear();
    m_eAuthenticationType = velkAuthenticationTypeNone;
    m_eProxyStatus = velkProxyTypeNoChallenge;
    m_dwHttpStatusCode = 200;
}

void CWinInetRequest::SetTimeouts(long milliseconds) {
    const auto ms = static_cast<std::uint32_t>(milliseconds);
    m_sessionTimeouts.Restore();
    m_sessionTimeouts.Save(m_hSession, ms);
    m_connectTimeouts.Restore();
    m_connectTimeouts.Save(m_hConnect, ms);
    m_requestTimeouts.Restore();
    m_requestTimeouts.Save(m_hRequest, ms);
}

bool CWinInetRequest::openHandle(const char* verb, const std::string& path, bool secure) {
    try {
        m_hRequest = new http::Request(*m_hConnect, verb, path, secure, tlsSettings());
        return true;
    } catch (...) {
        m_hRequest = nullptr;
        return false;
    }
}

// The probe: a HEAD request that settles proxy and server credentials before the real request.
int CWinInetRequest::probe(const std::string& host, bool secure, const std::string& path, HWND) {
    if (!openHandle("HEAD", path, secure))
        return 0;
    SetTimeouts(static_cast<long>(secondsSetting("Authentication Timeout", DEFAULT_AUTHENTICATION_TIMEOUT_MS)));
    CCredentials credentials(m_szCallerKey, m_bSessionProxyRequest, m_bSessionServerRequest);
    bool proxySupplied = false;
    bool serverSupplied = false;
    for (int sends = 0;; ++sends) {
        if (sends == MAX_PROBE_SENDS)
            return 0;
        http::Request& request = *m_hRequest;
        if (request.send()) {
            drain(request);
            const long status = request.status();
            if (status == 407) {
                log(u"HTTP Proxy Authentication Required - initiating Proxy challenge");
                if (proxySupplied) {
                    if (!settingsstore::createKey(SIGN_IN_KEY))
                        return 0;
                    settingsstore::deleteValue(SIGN_IN_KEY, PROXY_CACHE_VALUE);
                }
                const std::u16string server = win32compat::toUTF16(http::proxyHost(secure, host));
                SecretPair pair;
                if (!credentials.GetCredentials(true, server.c_str(), &pair.user, &pair.password)) {
                    m_eProxyStatus = velkProxyTypeNoCredentials;
                    return 0;
                }
                proxySupplied = true;
                {
                    std::string offer;
                    bool basic = false, other = false;
                    for (std::size_t i = 0; request.header("Proxy-Authenticate", i, &offer); ++i)
                        (helperlib::startsWithIgnoreCase(helperlib::fromASCII(offer), u"Basic") ? basic : other) = true;
                    m_hConnect->proxyBasicOnly = basic && !other;
                }
                m_hConnect->proxyCredentials = {win32compat::toUTF8(helperlib::view(pair.user)),
                                                win32compat::toUTF8(helperlib::view(pair.password))};
                m_eProxyStatus = velkProxyTypeCredentialsSupplied;
                if (sends >= 2)
                    m_bSessionProxyRequest = true;
                log(u"Attempting to resend with Proxy Info Set");
                continue;
            }
            if (status == 401 && hasNegotiateChallenge(request)) {
                log(u"Send Error : Access Denied, retrying with IWA");
                m_hConnect->negotiate = true;
                request.send();
                m_eAuthenticationType = velkAuthenticationTypeIWA;
                break;
            }
            if (status == 401) {
                log(u"Send Error : Access Denied, retrying with user supplied credentials");
                // A password goes to a server over TLS only.
                if (!secure && !offersSchemeWithoutPassword(request))
                    return 0;
                if (serverSupplied) {
                    if (!settingsstore::createKey(SIGN_IN_KEY))
                        return 0;
                    settingsstore::deleteValue(SIGN_IN_KEY, SERVER_CACHE_VALUE);
                }
                const std::u16string server = win32compat::toUTF16(host);
                SecretPair pair;
                if (!credentials.GetCredentials(false, server.c_str(), &pair.user, &pair.password))
                    return 0;
                serverSupplied = true;
                m_hConnect->serverCredentials = {win32compat::toUTF8(helperlib::view(pair.user)),
                                                 win32compat::toUTF8(helperlib::view(pair.password))};
                if (sends >= 2)
                    m_bSessionServerRequest = true;
                continue;
            }
            break;
        }
        const http::Error error = request.error();
        if (error == http::Error::Certificate) {
            // Certificates are always verified: there is nothing the user could accept.
            log(u"Send Error : Certificate Error");
            m_eAuthenticationType = velkAuthenticationTypeCertificate;
            log(u"Send Error : Certificate Error - User did not recover error via UX");
            return 0;
        }
        if (const char16_t* line = connectionErrorLine(error)) {
            log(line);
            if (hasNegotiateChallenge(request)) {
                log(u"Windows Authentication detected - trying again");
                continue;
            }
            NotifyTervixConnection(false);
            return 20;
        }
        log(u"Send Error : Unknown - FAIL");
        return 0;
    }
    m_dwHttpStatusCode = static_cast<unsigned long>(m_hRequest->status());
    if (m_dwHttpStatusCode == 200)
        m_bProbePending = false;
    return 1;
}

int CWinInetRequest::OpenRequest(LPCWSTR url, LPCWSTR agent, LPCWSTR referer, velkRequestType kind, HWND parent) {
    try {
        WriteToLog(u"Opening Request to URI : ", false, true);
        const char* verb = kind == velkRequestTypePost || kind == velkRequestTypeMultipartPost ? "POST"
                           : kind == velkRequestTypeGet                                        ? "GET"
                                                                                               : "HEAD";
        m_eProxyStatus = velkProxyTypeNoChallenge;
        std::u16string headers;
        if (url == nullptr)
            return 0;
        std::string text = win32compat::toUTF8(helperlib::view(url));
        helperlib::replaceLegacyHost(text, stringSetting("Legacy Portal Host"), stringSetting("Portal Host"));
        helperlib::WebUrl parts;
        if (!helperlib::canonicalizeUrl(text, &parts))
            return 4;
        WriteToLog(win32compat::toUTF16(helperlib::urlForLog(parts.canonical)).c_str(), true, false);
        if (m_hSession == nullptr)
            m_hSession = new http::Session(win32compat::toUTF8(helperlib::view(agent)));
        const bool secure = parts.scheme == "https";
        if (!secure && parts.scheme != "http")
            return 10;
        // A token never travels in the clear.
        if (!secure && helperlib::hasTokenParameter(parts.path))
            return 0;
        const int port = parts.port != 0 ? parts.port : secure ? 443 : 80;
        if (m_hConnect == nullptr)
            m_hConnect = new http::Connection(*m_hSession, parts.host, port);
        closeRequestHandle();
        if (m_bProbePending) {
            if (const int result = probe(parts.host, secure, parts.path, parent); result != 1)
                return result;
        } else {
            m_dwHttpStatusCode = 200;
        }
        if (kind == velkRequestTypePost || kind == velkRequestTypeMultipartPost || kind == velkRequestTypeGet) {
            m_requestTimeouts.Restore();
            closeRequestHandle();
            if (!openHandle(verb, parts.path, secure))
                return 0;
            if (kind == velkRequestTypePost) {
                headers += u"Content-Type: application/x-www-form-urlencoded\r\n";
            } else if (kind == velkRequestTypeMultipartPost) {
                m_pszBoundary = helperlib::newGuidText(true);
                if (m_pszBoundary.empty())
                    return 0;
                headers += u"Content-Type: multipart/form-data; Charset=UTF-8; boundary=" + m_pszBoundary + u"\r\n";
            }
        } else if (m_hRequest == nullptr && !openHandle("HEAD", parts.path, secure)) {
            // A HEAD request after a probe that answered 200: opened without a probe.
            return 0;
        }
        SetTimeouts(static_cast<long>(secondsSetting("HTTP Timeout", DEFAULT_HTTP_TIMEOUT_MS)));
        if (const std::u16string_view r = helperlib::view(referer); !r.empty())
            headers += u"Referer: " + std::u16string(r) + u"\r\n";
        if (!headers.empty())
            m_hRequest->addHeaders(win32compat::toUTF8(headers));
        log(u"Request Initialization - SUCCESS");
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace TervixFileHelperLibEx
