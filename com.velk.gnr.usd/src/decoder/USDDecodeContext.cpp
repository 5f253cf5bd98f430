/*
 * Builds a decoder warning from a format and its arguments and appends it to the shared string on
 * destruction, so a temporary adds its text at the end of its statement.
 */
#include "decoder/USDDecodeContext.h"

#include "util/base/StringConversion.h"

namespace {

constexpr wchar_t LAST_PLACEHOLDER = L'3'; // "%1%" to "%3%"

} // namespace

DecodeWarning::DecodeWarning(std::wstring& warnings, const char* format)
    : mWarnings(warnings), mFormat(util::fromOSNarrow(format != nullptr ? format : "")) {}

DecodeWarning::~DecodeWarning() {
    try {
        if (!mWarnings.empty())
            mWarnings += L'\n';
        mWarnings += str();
    } catch (...) {
        // The warning is lost, never the decode.
    }
}

DecodeWarning& DecodeWarning::operator%(const std::wstring& argument) {
    mArguments.push_back(argument);
    return *this;
}

DecodeWarning& DecodeWarning::operator%(const std::string& argument) {
    mArguments.push_back(util::fromOSNarrow(argument));
    return *this;
}

std::wstring DecodeWarning::str() const {
    std::wstring text;
    for (std::size_t i = 0; i < mFormat.size(); ++i) {
        // "%N%" with 1 <= N <= 3 and an argument given for it.
        if (mFormat[i] == L'%' && i + 2 < mFormat.size() && mFormat[i + 2] == L'%' && mFormat[i + 1] >= L'1' &&
            mFormat[i + 1] <= LAST_PLACEHOLDER) {
            // "%2%" gives index 1; with a single argument the test below fails and "%2%" stays in
            // the text as written.
            const std::size_t index = static_cast<std::size_t>(mFormat[i + 1] - L'1');
            if (index < mArguments.size()) {
                // The argument goes straight to the output and is not scanned again, so a path
                // that contains "%1%" is kept as it is.
                text += mArguments[index];
                i += 2;
                continue;
            }
        }
        text += mFormat[i];
    }
    return text;
}
