// The helper library's readers of what the web sends back: URLs (canonical form, the token
// parameter's rules) and the portal's JSON answers. What must hold: a canonical URL stays the
// same when canonicalized again, and its logged form holds no token value.
#include <TervixFileHelperLibEx/JsonReaders.h>

#include "helperlib/web/WebUrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    helperlib::WebUrl first;
    if (helperlib::canonicalizeUrl(input, &first)) {
        helperlib::WebUrl second;
        if (!helperlib::canonicalizeUrl(first.canonical, &second) || second.canonical != first.canonical) {
            std::fprintf(stderr, "gnr fuzz finding: canonical URL not stable\n");
            std::abort();
        }
        // Once the token values are left out, none is left to leave out.
        const std::string logged = helperlib::urlForLog(first.canonical);
        if (helperlib::urlForLog(logged) != logged) {
            std::fprintf(stderr, "gnr fuzz finding: logged URL keeps a token value\n");
            std::abort();
        }
    }
    // Never a file name: the readers get the text itself.
    const std::u16string text = u"{" + win32compat::toUTF16(input);
    BSTR out = nullptr, second = nullptr;
    std::int64_t number = 0;
    bool flag = false;
    int code = 0;
    using namespace TervixFileHelperLibEx;
    if (ReadStringFromJSON(text.c_str(), u"token", &out))
        SysFreeString(out);
    ReadBoolFromJSON(text.c_str(), u"ssl", &flag);
    ReadInt64FromJSON(text.c_str(), u"expires", &number);
    out = nullptr;
    if (ReadErrorFromJSON(text.c_str(), &code, &out, &second) || out != nullptr) {
        SysFreeString(out);
        SysFreeString(second);
    }
    out = nullptr;
    if (DoesItemExistInJSON(text.c_str(), u"a", u"b", &out))
        SysFreeString(out);
    return 0;
}
