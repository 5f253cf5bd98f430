// The OAuth sign-on's readers of the redirect, which comes from outside: the request head the
// loopback listener receives and the URL of a navigation. Arbitrary bytes must neither crash them
// nor make them read past the input.
#include "helperlib/signon/OAuthRedirect.h"

#include <win32compat/Win32Compat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string method, target;
    helperlib::RedirectURL redirect;
    if (helperlib::parseRequestHead(bytes, method, target))
        (void)helperlib::parseRedirectURL(win32compat::toUTF16("http://127.0.0.1:5555" + target), redirect);
    // The bytes as a navigated URL.
    (void)helperlib::parseRedirectURL(win32compat::toUTF16(std::string(bytes)), redirect);
    return 0;
}
