#include "SignOnSeam.h"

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

void SignOnService::LoadURIList() { TervixFileHelperLibEx::CURLTokenManager manager; }

HRESULT SignOnService::GetToken(long, int, BSTR*, BSTR*, long*, BSTR*) { return E_FAIL; }

long SignOnService::GetCurrentUser(BSTR*) { return E_FAIL; }

HRESULT SignOnService::GetTokenWithCredentials(long, int, LPCWSTR, LPCWSTR, BSTR*, BSTR*, long*, BSTR*) {
    return E_FAIL;
}

HRESULT SignOnService::SignOut(int) { return S_OK; }

SignOnService& signOn() {
    static SignOnService fallback;
    SignOnService* installed = gInstalled.load();
    return installed != nullptr ? *installed : fallback;
}

void setSignOn(SignOnService* service) { gInstalled.store(service); }

} // namespace helperlib
