/*
 * Orders two wide strings as their UTF-16 forms would sort, without building those forms. A reader
 * over each text hands out one code unit per call, and the comparison steps both readers together
 * until two units differ or a text ends; a text that is a prefix of the other comes first.
 */
#include "util/base/UTF16.h"

namespace util {

namespace {

// Reads a wide text one UTF-16 code unit at a time.
class UnitReader {
public:
    explicit UnitReader(std::wstring_view text) : mText(text) {}

    bool atEnd() const { return mPos == mText.size() && mPending == 0; }

    char16_t next() {
        if (mPending != 0) {
            const char16_t unit = mPending;
            mPending = 0;
            return unit;
        }
        const auto cp = static_cast<std::uint32_t>(mText[mPos++]);
        if (cp < 0x10000u)
            return static_cast<char16_t>(cp);
        if (cp > 0x10FFFFu)
            return static_cast<char16_t>(0xFFFDu);
        const std::uint32_t v = cp - 0x10000u;
        // The low surrogate waits for the next call: U+1F600 gives v = 0xF600, so 0xD83D is
        // returned now and 0xDE00 next.
        mPending = static_cast<char16_t>(0xDC00u + (v & 0x3FFu));
        return static_cast<char16_t>(0xD800u + (v >> 10));
    }

private:
    std::wstring_view mText;
    std::size_t mPos = 0;
    // Zero can mean that nothing waits, since a low surrogate is at least 0xDC00.
    char16_t mPending = 0;
};

} // namespace

int compareUTF16(std::wstring_view a, std::wstring_view b) {
    UnitReader ra(a);
    UnitReader rb(b);
    while (!ra.atEnd() && !rb.atEnd()) {
        const char16_t ua = ra.next();
        const char16_t ub = rb.next();
        // This is where the order departs from code points: U+1F600 comes before U+FFFD, because
        // 0xD83D is less than 0xFFFD.
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (ra.atEnd() && rb.atEnd())
        return 0;
    return ra.atEnd() ? -1 : 1;
}

} // namespace util
