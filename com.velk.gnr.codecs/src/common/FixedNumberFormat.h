#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ios>
#include <locale>
#include <ostream>
#include <sstream>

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

// As the stream writes an unsigned integer, into a writer of ASCII text.
template <class Writer> void putUnsigned(Writer& out, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.writeAscii(digits, result.ptr);
}

// Coordinates snapped to the decimals of a precision and written in fixed notation, as the
// classic-locale stream writes them with std::ios_base::fixed and that many decimals.
class FixedFormat {
public:
    explicit FixedFormat(double precision)
        : mDecimals(decimalsForPrecision(precision)), mScale(std::pow(10.0, mDecimals)),
          mStep(std::pow(10.0, -mDecimals)) {}

    int decimals() const { return mDecimals; }

    // The coordinate rounded to the nearest step (ties to even); a value that rounds to 0, that
    // is one within half a step of 0, becomes positive zero.
    double snap(double c) const {
        const double v = std::rint(c * mScale) * mStep;
        return v == 0.0 ? 0.0 : v;
    }

    // The snapped coordinate's text into [first, last); its end, or nullptr when it does not fit.
    char* format(double c, char* first, char* last) const {
        const double steps = std::rint(c * mScale);
        if (mDecimals >= 0 && mDecimals <= MAX_FAST_DECIMALS && std::fabs(steps) < MAX_FAST_STEPS && last - first >= 32)
            return formatSteps(steps, first);
        const auto result = std::to_chars(first, last, snap(c), std::chars_format::fixed, mDecimals);
        return result.ec == std::errc() ? result.ptr : nullptr;
    }

    // Writes the snapped coordinate into a writer of ASCII and wide text.
    template <class Writer> void put(Writer& out, double c) const {
        char text[400];
        if (const char* end = format(c, text, text + sizeof text)) {
            out.writeAscii(text, end);
            return;
        }
        std::wostringstream stream;
        stream.imbue(std::locale::classic());
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
        stream.precision(mDecimals);
        stream << snap(c);
        out.write(stream.str());
    }

private:
    // Below 2^40 steps the snapped double lies within 2^-12 steps of the whole number of steps,
    // so its fixed text with mDecimals decimals is that number's digits with the point set in.
    static constexpr int MAX_FAST_DECIMALS = 9;
    static constexpr double MAX_FAST_STEPS = 1099511627776.0;

    // The text of steps × 10^-mDecimals into first (at least 32 characters); its end.
    char* formatSteps(double steps, char* first) const {
        char digits[24];
        const auto count = static_cast<std::uint64_t>(std::fabs(steps));
        const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        auto n = static_cast<int>(end - digits);
        char* out = first;
        if (steps < 0.0)
            *out++ = '-';
        const int whole = n - mDecimals;
        if (whole <= 0) {
            *out++ = '0';
            if (mDecimals > 0)
                *out++ = '.';
            for (int i = whole; i < 0; ++i)
                *out++ = '0';
            for (int i = 0; i < n; ++i)
                *out++ = digits[i];
            return out;
        }
        for (int i = 0; i < whole; ++i)
            *out++ = digits[i];
        if (mDecimals > 0) {
            *out++ = '.';
            for (int i = whole; i < n; ++i)
                *out++ = digits[i];
        }
        return out;
    }

    int mDecimals;
    double mScale;
    double mStep;
};

// Sets fixed notation with the decimals of a precision for one block of coordinates and
// restores the stream's previous format when it ends.
class FixedCoordinates {
public:
    FixedCoordinates(std::wostream& out, double precision)
        : mOut(out), mFlags(out.flags()), mPrecision(out.precision()), mFormat(precision) {
        mOut.setf(std::ios_base::fixed, std::ios_base::floatfield);
        mOut.precision(mFormat.decimals());
    }
    FixedCoordinates(const FixedCoordinates&) = delete;
    FixedCoordinates& operator=(const FixedCoordinates&) = delete;
    ~FixedCoordinates() {
        mOut.flags(mFlags);
        mOut.precision(mPrecision);
    }

    // Writes the snapped coordinate in fixed notation, as the stream's own formatting would.
    void put(double c) const {
        char text[400];
        if (const char* end = mFormat.format(c, text, text + sizeof text))
            putAscii(mOut, text, end);
        else
            mOut << snap(c);
    }

    double snap(double c) const { return mFormat.snap(c); }

private:
    std::wostream& mOut;
    std::ios_base::fmtflags mFlags;
    std::streamsize mPrecision;
    FixedFormat mFormat;
};

} // namespace objformat
