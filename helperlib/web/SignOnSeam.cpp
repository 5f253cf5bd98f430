#include "SignOnSeam.h"

#include <TervixFileHelperLibEx/SignOn.h>
#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Text.h"

#include <atomic>

namespace helperlib {

namespace {

std::atomic<SignOnService*> gInstalled{nullptr};

} // namespace

bool SignOnService::GetBaseURL(int type, BSTR* url) {
    TervixFileHelperLibEx::CURLTokenManager manager;
    return manager.GetBaseURL(static_cast<TervixFileHelperLibEx::velkURLType>(type), url);
}

void SignOnService::LoadURIList() {
    TervixFileHelperLibEx::CURLTokenManager manager;
}

// A session of its own for each call: it starts from the token cache.
HRESULT SignOnService::GetToken(long parent, int option, BSTR* token, BSTR* referer, long* expiry, BSTR* message) {
    TervixFileHelperLibEx::CSignOn session;
    std::int32_t expires = 0;
    const HRESULT hr =
        session.GetToken(static_cast<std::int32_t>(parent), static_cast<TervixFileHelperLibEx::velkTokenOption>(option),
                         token, referer, &expires, message);
    if (expiry != nullptr)
        *expiry = expires;
    return hr;
}

long SignOnService::GetCurrentUser(BSTR* user) {
    TervixFileHelperLibEx::CSignOn session;
    return session.GetCurrentUser(user);
}

HRESULT SignOnService::GetTokenWithCredentials(long parent, int option, LPCWSTR user, LPCWSTR password, BSTR* token,
                                               BSTR* referer, long* expiry, BSTR* message) {
    TervixFileHelperLibEx::CSignOn session;
    std::int32_t expires = 0;
    const HRESULT hr = session.GetTokenWithCredentials(static_cast<std::int32_t>(parent),
                                                       static_cast<TervixFileHelperLibEx::velkTokenOption>(option),
                                                       user, password, token, referer, &expires, message);
    if (expiry != nullptr)
        *expiry = expires;
    return hr;
}

HRESULT SignOnService::SignOut(int option) {
    TervixFileHelperLibEx::CSignOn session;
    return session.SignOut(static_cast<TervixFileHelperLibEx::velkTokenOption>(option));
}

SignOnService& signOn() {
    static SignOnService fallback;
    SignOnService* installed = gInstalled.load();
    return installed != nullptr ? *installed : fallback;
}

void setSignOn(SignOnService* service) {
    gInstalled.store(service);
}

} // namespace helperlib
