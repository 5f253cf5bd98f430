#include "SignOnSeam.h"

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Text.h"

#include <atomic>

namespace helperlib {

namespace {

std::atomic<SignOnService*> gInstalled{nullptr};

} // namespace

bool SignOnService::GetBaseURL(int type, BSTR* url) {
    if (url == nullptr)
        return false;
    std::u16string text;
    if ((type >= 0 && type <= 8) || type == 99 || type == 100) {
        text = defaultSiteAddress();
        if (text.empty() || text.back() != u'/')
            text += u'/';
    } else if (type == URL_TYPE_SITE_NAME) {
        text = defaultSiteName();
    } else {
        return false;
    }
    *url = newBSTR(text);
    return *url != nullptr;
}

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
