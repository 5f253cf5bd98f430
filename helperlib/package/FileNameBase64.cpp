#include <TervixFileHelperLibEx/Package.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Text.h"

#include <string>

namespace TervixFileHelperLibEx {

BSTR EncodeFileNameBase64(LPCWSTR text, long count) {
    try {
        const std::size_t n = text == nullptr || count <= 0 ? 0 : static_cast<std::size_t>(count);
        const std::u16string& alphabet = helperlib::fileNameAlphabet();
        std::u16string out;
        out.reserve((n + 2) / 3 * 4);
        for (std::size_t i = 0; i < n; i += 3) {
            const std::size_t left = n - i;
            const unsigned b0 = text[i] & 0xFFu;
            const unsigned b1 = left > 1 ? text[i + 1] & 0xFFu : 0;
            const unsigned b2 = left > 2 ? text[i + 2] & 0xFFu : 0;
            out += alphabet[b0 >> 2];
            out += alphabet[((b0 & 3u) << 4) | (b1 >> 4)];
            out += left > 1 ? alphabet[((b1 & 15u) << 2) | (b2 >> 6)] : u')';
            out += left > 2 ? alphabet[b2 & 63u] : u')';
        }
        return helperlib::newBSTR(out);
    } catch (...) {
        return nullptr;
    }
}

} // namespace TervixFileHelperLibEx
