/*
 * Builds the decimal text of a double from integer digits, so no locale setting affects it.
 * appendFloatText settles NaN, infinities and zeros first, picks a precision from the unscaled
 * value, scales very large or small values to a mantissa with an exponent, then splits the result
 * into whole and fraction digits. The other two functions wrap it.
 */
#include "values/FloatText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace GC {

namespace {

constexpr int kMaxExponent10 = 308;
constexpr unsigned kMaxPrecision = 16;

// 10^0 to 10^308, each the correctly rounded double of its decimal literal.
struct PowersOfTen {
    std::array<double, kMaxExponent10 + 1> values{};
    PowersOfTen() {
        for (int i = 0; i <= kMaxExponent10; ++i) {
            const std::string literal = "1e" + std::to_string(i); // no decimal point: locale-free
            values[static_cast<std::size_t>(i)] = std::strtod(literal.c_str(), nullptr);
        }
    }
};

double pow10(long exponent) {
    static const PowersOfTen table; // set up once, thread-safe
    if (exponent <= 0)
        return 1.0;
    if (exponent > kMaxExponent10)
        return HUGE_VAL;
    return table.values[static_cast<std::size_t>(exponent)];
}

void appendDigits(std::wstring& out, std::uint64_t n) {
    wchar_t buffer[24];
    std::size_t i = sizeof(buffer) / sizeof(buffer[0]);
    // Fills the buffer from its end and runs once even for 0, so a digit is always written; a
    // 64-bit value needs at most 20.
    do {
        buffer[--i] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.append(buffer + i, buffer + sizeof(buffer) / sizeof(buffer[0]));
}

unsigned digitCount(std::uint64_t n) {
    unsigned count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

} // namespace

void appendFloatText(std::wstring& out, double value) {
    if (std::isnan(value)) {
        out += L"nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? L"-inf" : L"inf";
        return;
    }
    if (value == 0.0) {
        out += std::signbit(value) ? L"-0" : L"0";
        return;
    }

    const bool negative = value < 0;
    double m = std::fabs(value);
    const bool scientific = !(m > 1e-5 && m < 1e16);

    // Fraction digits before trimming, from the unscaled value.
    unsigned precision = kMaxPrecision;
    if (m >= 1.0) {
        // 123.456 has floor(log10) 2 and gets 13 fraction digits, sixteen significant in all. From
        // 1e16 the difference is negative, wraps to a huge unsigned value and is capped at 16.
        const auto p = static_cast<unsigned long>(15 - static_cast<long>(std::floor(std::log10(m))));
        precision = p > kMaxPrecision ? kMaxPrecision : static_cast<unsigned>(p);
    }

    double dim = 0.0;
    if (scientific) {
        dim = std::log10(m);
        if (dim > 0) {
            m /= pow10(static_cast<long>(dim));
        } else if (m < 1.0) {
            // The exponent is rounded away from zero to bring the mantissa up to about 1 or more:
            // for 2.5e-7 the logarithm is about -6.6, e becomes 7 and m becomes 2.5.
            long e = static_cast<long>(-dim);
            if (static_cast<double>(e) != -dim)
                ++e;
            dim = static_cast<double>(-e);
            // 10^309 and above do not fit a double, so the smallest values are scaled in two
            // steps.
            if (e > kMaxExponent10) {
                m *= pow10(kMaxExponent10);
                m *= pow10(e - kMaxExponent10);
            } else {
                m *= pow10(e);
            }
        }
    }

    double integerPart = 0.0;
    const double scale = pow10(static_cast<long>(precision));
    double fraction = std::floor(std::modf(m, &integerPart) * scale + 0.5);
    // Rounding can fill the fraction completely: 1000000000000000.5 has precision 0 and scale 1,
    // so its fraction rounds to 1 and carries into the whole part.
    if (fraction >= scale) {
        fraction = std::floor(fraction - scale);
        integerPart += 1.0;
    }
    // Below 1e16 (fixed) or 11 (scientific): both parts fit 64-bit integers.
    const auto intDigits = static_cast<std::uint64_t>(integerPart);
    auto fracDigits = static_cast<std::uint64_t>(fraction);

    unsigned kept = precision;
    if (fracDigits != 0) {
        // kept counts the fraction digits left, leading zeros included: 0.05 becomes
        // 500000000000000, trims to 5 with kept 2, and the difference restores one zero before the
        // 5.
        while (kept != 0 && fracDigits % 10 == 0) {
            fracDigits /= 10;
            --kept;
        }
    } else {
        kept = 0;
    }

    if (negative && !(intDigits == 0 && fracDigits == 0))
        out += L'-';
    appendDigits(out, intDigits);
    out += L'.';
    if (precision != 0) {
        const unsigned shown = fracDigits == 0 ? 1 : digitCount(fracDigits);
        if (kept > shown)
            out.append(kept - shown, L'0');
        appendDigits(out, fracDigits);
    }
    if (scientific) {
        // Truncates as the scaling did, so 2.5e20 is divided by 10^20 and prints exponent 20.
        const long exponent = static_cast<long>(dim);
        out += L'e';
        if (exponent < 0)
            out += L'-';
        const auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
        if (magnitude < 10)
            out += L'0';
        appendDigits(out, magnitude);
    }
    // Turns 5.0 into 5, while 1.0e16 ends in its exponent and keeps its .0.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, L".0") == 0)
        out.resize(out.size() - 2);
}

std::wstring floatToString(double value) {
    std::wstring text;
    appendFloatText(text, value);
    return text;
}

std::shared_ptr<const std::wstring> floatToSharedString(double value) {
    return std::make_shared<const std::wstring>(floatToString(value));
}

} // namespace GC
