#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Token acquisition's parts: the imagery token provider, an outside component that hands the
// caller, proven by its caller key, the imagery service's session token; the OAuth authorize URL.
namespace TervixFileHelperLibEx {

struct OAuthRequest;

class ImageryTokenProvider {
public:
    virtual ~ImageryTokenProvider() = default;
    // The token for the caller (empty: none).
    virtual std::u16string GetToken(std::u16string_view callerKey) = 0;
};

} // namespace TervixFileHelperLibEx

namespace helperlib {

using ImageryTokenProviderFactory = std::function<std::unique_ptr<TervixFileHelperLibEx::ImageryTokenProvider>()>;
// The provider made for each request, the one installed last; by default there is none (no
// token). An empty function restores the default. Not guarded: set it before use.
void setImageryTokenProviderFactory(ImageryTokenProviderFactory factory);

// The client id the OAuth requests name (a build setting).
extern const char16_t* const OAUTH_CLIENT_ID;

// The current portal's authorize URL for the request: the portal URL under the https sharing
// URL's scheme, then the client, redirect, state, PKCE challenge and UI locale, each
// percent-encoded. Empty when a URL is missing or not understood.
std::u16string authorizeURL(std::u16string_view clientID, const TervixFileHelperLibEx::OAuthRequest& request);

} // namespace helperlib
