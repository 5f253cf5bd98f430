#include <TervixFileHelperLibEx/WinInet.h>

#include <TervixFileHelperLibEx/Utilities.h>

#include "Credentials.h"
#include "SignOnSeam.h"
#include "WebEnvironment.h"
#include "WebUrl.h"
#include "WinInetDlg.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"

#include <http/Http.h>
#include <ui/UIProvider.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace TervixFileHelperLibEx {

bool CWinInetHelper::m_bSessionProxyRequest = false;

namespace {

constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr UINT TEXT_ACCESS_DENIED_CAPTION = 115;
constexpr UINT TEXT_ACCESS_DENIED = 116;
constexpr UINT TEXT_INVALID_TOKEN_CAPTION = 117;
constexpr UINT TEXT_INVALID_TOKEN = 118;
constexpr std::size_t READ_SIZE = 1023;
constexpr std::int64_t BYTE_UNITS_LIMIT = 10485760;
constexpr const char* CONNECTION_SETTINGS_KEY = "Software\\VELK\\Tervix Connection\\Settings";
// Eleven "0" and a base64 constant.
constexpr const char16_t* DEFAULT_STATUS = u"00000000000VGVydml4IENvbm5lY3Rpb24gc3RhdHVzOiB1bmtub3duLg";

std::optional<std::uint32_t> onlineDword(const char* name) {
    return settingsstore::readDword(settingsstore::Hive::CurrentUser, helperlib::ONLINE_KEY, name);
}

// Puts the process-wide time-outs back when it goes.
struct ProcessTimeoutsGuard {
    http::Timeouts saved = http::processTimeouts();
    ~ProcessTimeoutsGuard() { http::setProcessTimeouts(saved); }
};

bool writeFile(LPCWSTR path, const std::string& bytes) {
    std::FILE* f = std::fopen(helperlib::toPath(helperlib::view(path)).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Reads the answer in pieces of at most 1023 bytes; false on a failed read.
bool readAnswer(http::Request& request, std::string* answer) {
    char buffer[READ_SIZE];
    for (;;) {
        std::size_t got = 0;
        if (!request.read(buffer, sizeof buffer, &got))
            return false;
        if (got == 0)
            return true;
        answer->append(buffer, got);
    }
}

std::u16string takeBSTR(BSTR text) {
    std::u16string s(helperlib::view(text));
    SysFreeString(text);
    return s;
}

// The end of a transfer's progress on the callback or the window.
struct Progress {
    CWinInetInternetFileCallback* callback = nullptr;
    std::unique_ptr<CWinInetDlg> window;
    bool started = false;

    void start(LPCWSTR url, LPCWSTR file, std::int64_t total) {
        started = true;
        if (callback != nullptr) {
            callback->Start(url, file, total);
            return;
        }
        window = std::make_unique<CWinInetDlg>(true, total <= BYTE_UNITS_LIMIT);
        if (window->Create(nullptr))
            window->Start(url, file, total);
    }
    void update(std::int64_t done, long secondsLeft, long rate, bool* carryOn) {
        if (callback != nullptr)
            callback->Update(done, secondsLeft, rate, carryOn);
        else if (window)
            window->Update(done, secondsLeft, rate, carryOn);
    }
    void finish(bool success) {
        if (!started)
            return;
        started = false;
        if (callback != nullptr)
            callback->Finish(success);
        else if (window) {
            window->Hide();
            window.reset();
        }
    }
};

} // namespace

CWinInetHelper::CWinInetHelper() : m_szCallerKey(helperlib::CALLER_KEY), m_strAfCoreStatus(DEFAULT_STATUS) {}

CWinInetHelper::~CWinInetHelper() {
    SysFreeString(m_bstrPartError);
}

CWinInetHelper::CWinInetHelper(const CWinInetHelper& other)
    : m_szCallerKey(other.m_szCallerKey), m_liUploadStart(other.m_liUploadStart),
      m_liCounterFrequency(other.m_liCounterFrequency), m_lSecondsLeft(other.m_lSecondsLeft),
      m_llBytesSent(other.m_llBytesSent),
      m_bstrPartError(other.m_bstrPartError ? helperlib::newBSTR(helperlib::view(other.m_bstrPartError)) : nullptr),
      m_llPartSize(other.m_llPartSize), m_iBufferSize(other.m_iBufferSize), m_strAfCoreStatus(other.m_strAfCoreStatus),
      m_lastTransferError(other.m_lastTransferError) {}

CWinInetHelper& CWinInetHelper::operator=(const CWinInetHelper& other) {
    if (this != &other) {
        CWinInetHelper copy(other);
        std::swap(m_szCallerKey, copy.m_szCallerKey);
        m_liUploadStart = copy.m_liUploadStart;
        m_liCounterFrequency = copy.m_liCounterFrequency;
        m_lSecondsLeft = copy.m_lSecondsLeft;
        m_llBytesSent = copy.m_llBytesSent;
        std::swap(m_bstrPartError, copy.m_bstrPartError);
        m_llPartSize = copy.m_llPartSize;
        m_iBufferSize = copy.m_iBufferSize;
        std::swap(m_strAfCoreStatus, copy.m_strAfCoreStatus);
        std::swap(m_lastTransferError, copy.m_lastTransferError);
    }
    return *this;
}

int CWinInetHelper::GetTransferBufferSize() {
    const std::uint32_t kib = onlineDword("Upload Buffer Size").value_or(16);
    // Reads of 1023 bytes need that room.
    return static_cast<int>(std::min<std::uint64_t>(std::max<std::uint32_t>(kib, 1), 1u << 20) * 1024);
}

std::int64_t CWinInetHelper::GetUploadPartSize() {
    return static_cast<std::int64_t>(onlineDword("Upload File Part Size").value_or(50)) * 1048576;
}

void CWinInetHelper::SetAfCoreStatus(std::u16string status) {
    m_strAfCoreStatus = std::move(status);
}

void CWinInetHelper::ResetProxySessionTestFlag() {
    CWinInetRequest::m_bSessionProxyRequest = false;
}

void CWinInetHelper::ResetToken() {
    if (!settingsstore::createKey(SIGN_IN_KEY))
        return;
    settingsstore::deleteValue(SIGN_IN_KEY, "TokenCache");
    settingsstore::writeDword(SIGN_IN_KEY, "AutoSign", 0);
}

void CWinInetHelper::ShowErrorMessage(LPCWSTR text) {
    try {
        settingsstore::createKey(helperlib::ONLINE_KEY);
        const bool show = onlineDword("Show Error Messages").value_or(0) != 0;
        const std::u16string given(helperlib::view(text));
        if (!m_lastTransferError.empty()) {
            const std::u16string message = win32compat::toUTF16(m_lastTransferError);
            helperlib::replaceBSTR(&m_bstrPartError, message);
            if (show)
                ui::provider().messageBox(message, u"Internet Error Message - " + given, MB_ICONERROR);
        } else {
            helperlib::replaceBSTR(&m_bstrPartError, given);
            if (show)
                ui::provider().messageBox(given, u"Internet Error Message", MB_ICONERROR);
        }
    } catch (...) {
    }
}

int CWinInetHelper::MakeHeadRequest(LPCWSTR agent, LPCWSTR url, LPCWSTR referer) {
    CWinInetRequest request;
    return request.OpenRequest(url, agent, referer, velkRequestTypeHead, nullptr);
}

int CWinInetHelper::TestProxyConnection(LPCWSTR agent, LPCWSTR url) {
    CWinInetRequest request;
    if (request.OpenRequest(url, agent, u"", velkRequestTypeHead, nullptr) != 1)
        return 0;
    return request.GetProxyStatus();
}

int CWinInetHelper::MakePostRequest(CWinInetRequest& request, std::string* response) {
    int result = 0;
    http::Request* r = request.GetRequest();
    m_lastTransferError.clear();
    if (r != nullptr && r->send()) {
        result = readAnswer(*r, response) && !response->empty() ? 1 : 0;
        if (!response->empty() && result == 0)
            return 0; // a failed read, without message
    } else if (r != nullptr) {
        m_lastTransferError = r->errorText();
    }
    if (result != 1)
        ShowErrorMessage(u"Error making Post request");
    return result;
}

int CWinInetHelper::MakePostRequest(LPCWSTR agent, LPCWSTR url, LPCWSTR referer, LPCWSTR parameters, LPCWSTR file) {
    try {
        CWinInetRequest request;
        const std::u16string full = std::u16string(helperlib::view(url)) + std::u16string(helperlib::view(parameters));
        const int opened = request.OpenRequest(full.c_str(), agent, referer, velkRequestTypePost, nullptr);
        if (opened != 1)
            return opened;
        std::string response;
        const int result = MakePostRequest(request, &response);
        if (result == 1)
            writeFile(file, response);
        return result;
    } catch (...) {
        return 0;
    }
}

int CWinInetHelper::MakePostRequestWithBody(LPCWSTR agent, LPCWSTR url, LPCWSTR referer, LPCWSTR body, LPCWSTR file) {
    try {
        CWinInetRequest request;
        const int opened = request.OpenRequest(url, agent, referer, velkRequestTypePost, nullptr);
        if (opened != 1)
            return opened;
        const std::string data = win32compat::toUTF8(helperlib::view(body));
        http::Request& r = *request.GetRequest();
        m_lastTransferError.clear();
        if (!r.send(data)) {
            m_lastTransferError = r.errorText();
            ShowErrorMessage(u"Error making Post Body request");
            return 0;
        }
        std::string response;
        if (!readAnswer(r, &response) || response.empty())
            return 0;
        writeFile(file, response);
        return 1;
    } catch (...) {
        return 0;
    }
}

bool CWinInetHelper::IsConnectedToURL(LPCWSTR url, long timeoutSeconds) {
    try {
        const std::optional<std::uint32_t> setting = onlineDword("Connection Timeout");
        const std::uint32_t ms = setting && *setting != 0 ? *setting
                                 : timeoutSeconds != 0    ? static_cast<std::uint32_t>(timeoutSeconds) * 1000u
                                                          : 4000u;
        ProcessTimeoutsGuard guard;
        http::setProcessTimeouts({ms, ms, ms});
        settingsstore::createKey(CONNECTION_SETTINGS_KEY);
        const std::uint32_t local =
            settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_SETTINGS_KEY, "Support Local Portal")
                .value_or(0);
        if (local == 0 && !helperlib::internetConnected()) {
            ShowErrorMessage(u"Connection State call failed.");
            return false;
        }
        const std::u16string version = m_strAfCoreStatus != DEFAULT_STATUS ? u"(Build 29629)" : u"10.9.2.29629";
        const std::u16string tail = version + u" (" + m_strAfCoreStatus + u")";
        {
            CWinInetRequest head;
            const std::u16string agent = u"Tervix Connection HEAD : " + tail;
            if (head.OpenRequest(url, agent.c_str(), u"", velkRequestTypeHead, nullptr) == 1 &&
                head.GetHttpStatusCode() == 200)
                return true;
        }
        CWinInetRequest get;
        const std::u16string agent = u"Tervix Connection GET : " + tail;
        return get.OpenRequest(url, agent.c_str(), u"", velkRequestTypeGet, nullptr) == 1 &&
               get.GetHttpStatusCode() == 200;
    } catch (...) {
        return false;
    }
}

int CWinInetHelper::Download(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR url, LPCWSTR referer,
                             std::int64_t expectedSize, LPCWSTR file, long* elapsedMilliseconds, bool) {
    try {
        // The box names the URL as the caller gave it, never with a token.
        auto accessDenied = [&] {
            ui::provider().messageBox(formatResource(TEXT_ACCESS_DENIED, {helperlib::view(url)}),
                                      helperlib::resourceText(TEXT_ACCESS_DENIED_CAPTION), MB_ICONWARNING | MB_TOPMOST);
            return 3;
        };
        auto request = std::make_unique<CWinInetRequest>();
        if (request->OpenRequest(url, agent, referer, velkRequestTypeGet, nullptr) != 1)
            return 0;
        if (request->GetHttpStatusCode() == 403) {
            request->CloseRequest();
            // The token goes only to the portal's own https origin.
            BSTR portal = nullptr;
            std::string portalOrigin;
            if (helperlib::signOn().GetBaseURL(helperlib::URL_TYPE_PORTAL, &portal))
                portalOrigin = helperlib::originOf(win32compat::toUTF8(takeBSTR(portal)));
            const std::string target = win32compat::toUTF8(helperlib::view(url));
            const std::string targetOrigin = helperlib::originOf(target);
            // Anywhere else the 403 stands: the portal's sign-in is not involved.
            if (portalOrigin.empty() || targetOrigin != portalOrigin || targetOrigin.rfind("https://", 0) != 0)
                return accessDenied();
            BSTR token = nullptr, tokenReferer = nullptr, message = nullptr;
            long expiry = 0;
            const HRESULT hr = helperlib::signOn().GetToken(0, 0, &token, &tokenReferer, &expiry, &message);
            const std::string tokenText = win32compat::toUTF8(takeBSTR(token));
            const std::u16string refererText = takeBSTR(tokenReferer);
            SysFreeString(message);
            if (hr < 0) {
                ResetToken();
                return 3;
            }
            if (hr != 0)
                return 2;
            const std::size_t hash = target.find('#');
            std::string withToken = target.substr(0, hash);
            withToken += withToken.find('?') == std::string::npos ? "?token=" : "&token=";
            withToken += helperlib::encodeQueryValue(tokenText);
            request = std::make_unique<CWinInetRequest>();
            request->OpenRequest(win32compat::toUTF16(withToken).c_str(), agent, refererText.c_str(),
                                 velkRequestTypeGet, nullptr);
            if (request->GetHttpStatusCode() == 403) {
                ResetToken();
                ui::provider().messageBox(helperlib::resourceText(TEXT_INVALID_TOKEN),
                                          helperlib::resourceText(TEXT_INVALID_TOKEN_CAPTION),
                                          MB_ICONWARNING | MB_TOPMOST);
            }
        }
        http::Request* r = request->GetRequest();
        if (r == nullptr)
            return 0;
        if (!r->send()) {
            m_lastTransferError = r->errorText();
            return 0;
        }
        const unsigned long status = request->GetHttpStatusCode();
        if (status == 404)
            return 5;
        if (status == 403) {
            ResetToken();
            return accessDenied();
        }
        if (status != 200)
            return 0;
        const std::int64_t declared = r->contentLength();
        std::int64_t total = expectedSize >= 1 ? expectedSize : declared > 0 ? declared : -1;

        helperlib::Clock& clock = helperlib::clock();
        const double startTime = clock.seconds();
        long secondsLeft = -1;
        long rate = 0;
        std::vector<char> buffer(static_cast<std::size_t>(GetTransferBufferSize()), 0);
        std::FILE* out = std::fopen(helperlib::toPath(helperlib::view(file)).c_str(), "wb");
        if (out == nullptr)
            return 0;
        Progress progress;
        progress.callback = callback;
        std::int64_t done = 0;
        double t = 0, lastUpdate = 0, lastRate = 0;
        ui::UIProvider& ui = ui::provider();
        // A failed read or write, or a body short of its declared length, is a failed download:
        // the caller must never take the cut file for the resource.
        auto failed = [&] {
            m_lastTransferError = r->errorText();
            std::fclose(out);
            progress.finish(false);
            return 0;
        };
        for (;;) {
            std::size_t got = 0;
            if (!r->read(buffer.data(), READ_SIZE, &got))
                return failed();
            if (got == 0)
                break;
            if (std::fwrite(buffer.data(), 1, got, out) != got)
                return failed();
            done += static_cast<std::int64_t>(got);
            t = clock.seconds() - startTime;
            if (t > lastUpdate + 0.25) {
                lastUpdate = t;
                if (t > lastRate + 5) {
                    rate = static_cast<long>(static_cast<double>(done) / t);
                    lastRate = t;
                }
                if (total > 0 && rate != 0)
                    secondsLeft = static_cast<long>((total - done) / rate);
                bool carryOn = true;
                if (t > 1.5 && !progress.started)
                    progress.start(url, file, total);
                if (progress.started)
                    progress.update(done, secondsLeft, rate, &carryOn);
                ui.dispatchPendingMessage();
                if (!carryOn) {
                    std::fclose(out);
                    progress.finish(false);
                    return 2;
                }
            }
            ui.dispatchPendingMessage();
        }
        if (declared >= 0 && done != declared)
            return failed();
        progress.finish(true);
        if (std::fclose(out) != 0)
            return 0;
        if (elapsedMilliseconds != nullptr)
            *elapsedMilliseconds = static_cast<long>(t * 1000);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace TervixFileHelperLibEx
