#pragma once

#include <win32compat/Win32Compat.h>

#include <atomic>
#include <string>

// The user name and password a proxy (407) or server (401) asks for: from the user's protected
// cache, else from the user through the credentials prompt, which fills the cache.
namespace TervixFileHelperLibEx {

inline constexpr const char* SIGN_IN_KEY = "SOFTWARE\\VELK\\Tervix Online\\SignIn\\";
inline constexpr const char* PROXY_CACHE_VALUE = "ProxyCache";
inline constexpr const char* SERVER_CACHE_VALUE = "ServerSessionCache";
// A cached value longer than this is not read.
inline constexpr std::size_t CREDENTIAL_CACHE_LIMIT = 1024;

class CCredentials {
public:
    // The caller key for the protection and the process-wide flags, set by the request layer,
    // that stop further prompts of their kind.
    CCredentials(std::u16string callerKey, const std::atomic<bool>& sessionProxyRequest,
                 const std::atomic<bool>& sessionServerRequest)
        : m_szCallerKey(std::move(callerKey)), m_bSessionProxyRequest(sessionProxyRequest),
          m_bSessionServerRequest(sessionServerRequest) {}

    // On true both outputs are new strings the caller frees; the server text may be null.
    // The cache first; then, unless the flag of the kind is set, the user.
    bool GetCredentials(bool proxy, LPCWSTR server, BSTR* userName, BSTR* password);
    // The cached pair of the kind (the server text is not used).
    bool GetCredentialsUsingRegistry(bool proxy, LPCWSTR server, BSTR* userName, BSTR* password);
    // Asks the user; what was confirmed is handed out and cached.
    bool GetCredentialsUsingUI(bool proxy, LPCWSTR server, BSTR* userName, BSTR* password);

private:
    std::u16string m_szCallerKey;
    const std::atomic<bool>& m_bSessionProxyRequest;
    const std::atomic<bool>& m_bSessionServerRequest;
};

} // namespace TervixFileHelperLibEx
