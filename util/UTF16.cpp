/*
 * Compares two wide texts by stepping a reader over each in lockstep until their units differ or
 * both end; surrogate pairs are split on the fly, so no converted string is built.
 */
#include "util/UTF16.h"

#include <cstdint>

namespace util {

namespace {

// Walks a wide text as the sequence of its UTF-16 code units.
class UnitReader {
public:
    explicit UnitReader(const std::wstring& text) : mText(text) {}

    // The next unit, or -1 at the end.
    std::int32_t next() {
        if (mPendingLow >= 0) {
            const std::int32_t low = mPendingLow;
            mPendingLow = -1;
            return low;
        }
        while (mPos < mText.size()) {
            const auto cp = static_cast<std::uint32_t>(mText[mPos++]);
            if (cp <= 0xFFFF)
                return static_cast<std::int32_t>(cp);
            if (cp <= 0x10FFFF) {
                // U+1F600 gives v = 0xF600, so 0xD83D is returned now and 0xDE00 waits for the
                // next call.
                const std::uint32_t v = cp - 0x10000;
                mPendingLow = static_cast<std::int32_t>(0xDC00 + (v & 0x3FF));
                return static_cast<std::int32_t>(0xD800 + (v >> 10));
            }
        }
        return -1;
    }

private:
    const std::wstring& mText;
    std::size_t mPos = 0;
    std::int32_t mPendingLow = -1;
};

} // namespace

int compareUTF16(const std::wstring& a, const std::wstring& b) {
    UnitReader ra(a);
    UnitReader rb(b);
    while (true) {
        const std::int32_t ua = ra.next();
        const std::int32_t ub = rb.next();
        // The end value -1 is below every unit, so a text that is a prefix of the other sorts
        // first.
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (ua < 0)
            return 0;
    }
}

} // namespace util
