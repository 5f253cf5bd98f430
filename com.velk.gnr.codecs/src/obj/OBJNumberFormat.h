#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace objformat {

// Decimals written for a merge precision in [0.00001, 1]: 0.001 and 0.002 give 3, 1 gives 0.
inline int decimalsForPrecision(double precision) {
    return static_cast<int>(std::ceil(std::fabs(std::log10(precision)) - static_cast<double>(1e-8f)));
}

// Writes the characters of [begin, end) widened; numbers are ASCII.
inline void putAscii(std::wostream& out, const char* begin, const char* end) {
    wchar_t wide[512];
    std::size_t n = 0;
    for (const char* c = begin; c != end && n < 512; ++c)
        wide[n++] = static_cast<wchar_t>(*c);
    out.write(wide, static_cast<std::streamsize>(n));
}

// As the stream writes an unsigned integer, without its per-call formatting machinery.
inline void putUnsigned(std::wostream& out, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    putAscii(out, digits, result.ptr);
}

// Sets fixed notation with the decimals of a precision for one block of coordinates and
// restores the stream's previous format when it ends.
class FixedCoordinates {
public:
    FixedCoordinates(std::wostream& out, double precision)
        : mOut(out), mFlags(out.flags()), mPrecision(out.precision()), mDecimals(decimalsForPrecision(precision)),
          mScale(std::pow(10.0, mDecimals)), mStep(std::pow(10.0, -mDecimals)) {
        mOut.setf(std::ios_base::fixed, std::ios_base::floatfield);
        mOut.precision(mDecimals);
    }
    FixedCoordinates(const FixedCoordinates&) = delete;
    FixedCoordinates& operator=(const FixedCoordinates&) = delete;
    ~FixedCoordinates() {
        mOut.flags(mFlags);
        mOut.precision(mPrecision);
    }

    // Writes the snapped coordinate in fixed notation, as the stream's own formatting would.
    void put(double c) const {
        const double v = snap(c);
        char text[400];
        const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, mDecimals);
        if (result.ec == std::errc())
            putAscii(mOut, text, result.ptr);
        else
            mOut << v;
    }

    // The coordinate rounded to the nearest step (ties to even); a value that rounds to 0, that
    // is one within half a step of 0, becomes positive zero.
    double snap(double c) const {
        const double v = std::rint(c * mScale) * mStep;
        return v == 0.0 ? 0.0 : v;
    }

private:
    std::wostream& mOut;
    std::ios_base::fmtflags mFlags;
    std::streamsize mPrecision;
    int mDecimals;
    double mScale;
    double mStep;
};

} // namespace objformat
