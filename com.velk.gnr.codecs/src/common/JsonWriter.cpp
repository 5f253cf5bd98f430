/*
 * Builds compact JSON by driving a rapidjson writer over a string buffer, while floating-point
 * numbers and base64 are turned into text here and put into the same buffer. A double passes
 * through formatDouble, which settles the non-finite forms and the optional rounding, and then
 * formatFinite, which lays out the digits in an array the caller supplies. Value calls run
 * beforeValue first, so that a finished root value does not block the next one; writeDouble and
 * the End calls do without it. Text put straight into the buffer is unknown to the writer unless
 * its separator step has run before.
 */
#include "common/JsonWriter.h"

#include "util/base/Base64.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The doubles nearest to 10^0 ... 10^308, written as literals: products or std::pow drift in the
// last bit for large exponents, which changes the digits written.
constexpr std::array<double, 309> POW10 = {
    1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,
    1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,
    1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,
    1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,
    1e64,  1e65,  1e66,  1e67,  1e68,  1e69,  1e70,  1e71,  1e72,  1e73,  1e74,  1e75,  1e76,  1e77,  1e78,  1e79,
    1e80,  1e81,  1e82,  1e83,  1e84,  1e85,  1e86,  1e87,  1e88,  1e89,  1e90,  1e91,  1e92,  1e93,  1e94,  1e95,
    1e96,  1e97,  1e98,  1e99,  1e100, 1e101, 1e102, 1e103, 1e104, 1e105, 1e106, 1e107, 1e108, 1e109, 1e110, 1e111,
    1e112, 1e113, 1e114, 1e115, 1e116, 1e117, 1e118, 1e119, 1e120, 1e121, 1e122, 1e123, 1e124, 1e125, 1e126, 1e127,
    1e128, 1e129, 1e130, 1e131, 1e132, 1e133, 1e134, 1e135, 1e136, 1e137, 1e138, 1e139, 1e140, 1e141, 1e142, 1e143,
    1e144, 1e145, 1e146, 1e147, 1e148, 1e149, 1e150, 1e151, 1e152, 1e153, 1e154, 1e155, 1e156, 1e157, 1e158, 1e159,
    1e160, 1e161, 1e162, 1e163, 1e164, 1e165, 1e166, 1e167, 1e168, 1e169, 1e170, 1e171, 1e172, 1e173, 1e174, 1e175,
    1e176, 1e177, 1e178, 1e179, 1e180, 1e181, 1e182, 1e183, 1e184, 1e185, 1e186, 1e187, 1e188, 1e189, 1e190, 1e191,
    1e192, 1e193, 1e194, 1e195, 1e196, 1e197, 1e198, 1e199, 1e200, 1e201, 1e202, 1e203, 1e204, 1e205, 1e206, 1e207,
    1e208, 1e209, 1e210, 1e211, 1e212, 1e213, 1e214, 1e215, 1e216, 1e217, 1e218, 1e219, 1e220, 1e221, 1e222, 1e223,
    1e224, 1e225, 1e226, 1e227, 1e228, 1e229, 1e230, 1e231, 1e232, 1e233, 1e234, 1e235, 1e236, 1e237, 1e238, 1e239,
    1e240, 1e241, 1e242, 1e243, 1e244, 1e245, 1e246, 1e247, 1e248, 1e249, 1e250, 1e251, 1e252, 1e253, 1e254, 1e255,
    1e256, 1e257, 1e258, 1e259, 1e260, 1e261, 1e262, 1e263, 1e264, 1e265, 1e266, 1e267, 1e268, 1e269, 1e270, 1e271,
    1e272, 1e273, 1e274, 1e275, 1e276, 1e277, 1e278, 1e279, 1e280, 1e281, 1e282, 1e283, 1e284, 1e285, 1e286, 1e287,
    1e288, 1e289, 1e290, 1e291, 1e292, 1e293, 1e294, 1e295, 1e296, 1e297, 1e298, 1e299, 1e300, 1e301, 1e302, 1e303,
    1e304, 1e305, 1e306, 1e307, 1e308,
};

// The last index of POW10. Exponents are checked against it or split before they index the table,
// so it has to change together with the array.
constexpr int MAX_POW10 = 308;
// These two belong together: the scale is 10 to the power of FRACTION_DIGITS, and the zero padding
// in formatFinite relies on that.
constexpr double FRACTION_SCALE = 1e16;
constexpr int FRACTION_DIGITS = 16;

char* putLiteral(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

// Twenty characters hold the largest 64-bit value. The bound given to to_chars is that fixed size,
// not the real end of the caller's buffer, so the caller must have the room. No terminating zero
// is written.
char* putUnsigned(char* out, std::uint64_t value) {
    return std::to_chars(out, out + 20, value).ptr;
}

// 16 fractional digits, trailing zeros dropped; scientific outside [0.001, 100000).
char* formatFinite(char* out, double value) {
    // The sign is taken from the sign bit and the rest works on the magnitude. The value must be
    // finite, because the conversions to integers below have no defined result for NaN or
    // infinity.
    const bool negative = std::signbit(value);
    double a = std::fabs(value);
    bool scientific = false;
    int exponent = 0;
    if (a != 0.0 && !(a >= 0.001 && a < 100000.0)) {
        scientific = true;
        const double d = std::log10(a);
        if (d > 0.0) {
            // Truncation gives the power of ten to divide out: 250000 has a logarithm of about
            // 5.4, so exponent is 5, a becomes 2.5 and the text is 2.5e05.
            exponent = static_cast<int>(d);
            a /= POW10[static_cast<std::size_t>(exponent)];
        } else {
            // The power is rounded up, so that small values are scaled to a mantissa with a
            // nonzero integer digit. For 0.0009765625, -d is about 3.01, k goes from 3 to 4, a
            // becomes 9.765625 and the text is 9.765625e-04.
            int k = static_cast<int>(-d);
            if (static_cast<double>(k) != -d)
                ++k;
            // Subnormals need more than the table's largest power: scale in two steps.
            if (k > MAX_POW10) {
                a *= POW10[MAX_POW10];
                a *= POW10[static_cast<std::size_t>(k - MAX_POW10)];
            } else {
                a *= POW10[static_cast<std::size_t>(k)];
            }
            exponent = -k;
        }
    }

    double integerPart = 0.0;
    const double fraction = std::modf(a, &integerPart);
    double scaled = std::floor(fraction * FRACTION_SCALE + 0.5);
    // A fraction that rounds to a whole unit is carried into the integer part, which keeps scaled
    // below 10^16 and so within sixteen digits.
    if (scaled >= FRACTION_SCALE) {
        scaled -= FRACTION_SCALE;
        integerPart += 1.0;
    }
    // Both are exact integers below 10^16; above 2^53 the fraction's last digit is whatever the
    // double holds, which integer printing keeps.
    const auto integer = static_cast<std::uint64_t>(integerPart);
    auto digits = static_cast<std::uint64_t>(scaled);

    // Negative zero has no nonzero digit and is written as 0.0, without a sign.
    if (negative && (integer != 0 || digits != 0))
        *out++ = '-';
    out = putUnsigned(out, integer);
    *out++ = '.';
    if (digits == 0) {
        *out++ = '0';
    } else {
        // count is the number of decimal places still to be shown. For 1.0625 the scaled fraction
        // is 625000000000000; twelve zeros are dropped, leaving digits 625 and count 4. The loop
        // ends because digits is not zero here.
        int count = FRACTION_DIGITS;
        while (digits % 10 == 0) {
            digits /= 10;
            --count;
        }
        char text[20];
        const char* end = putUnsigned(text, digits);
        const auto written = static_cast<int>(end - text);
        // Leading zeros of the fraction are lost in the integer and are put back here: 625 has
        // three digits for four places, so one zero goes in front and the result is .0625.
        for (int i = written; i < count; ++i)
            *out++ = '0';
        out = putLiteral(out, text, static_cast<std::size_t>(written));
    }
    if (scientific) {
        *out++ = 'e';
        if (exponent < 0)
            *out++ = '-';
        const auto magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
        // The exponent has at least two digits, and a positive one gets no plus sign.
        if (magnitude < 10)
            *out++ = '0';
        out = putUnsigned(out, magnitude);
    }
    return out;
}

} // namespace

JsonWriter::RoundingStep JsonWriter::RoundingStep::fromPrecision(double precision) {
    // The small subtraction keeps a logarithm that lands just above a whole number from being
    // rounded up to one more decimal. The result is always a power of ten: 0.05 has a logarithm of
    // about -1.3, which gives two decimals, an inverse of 100 and a step of 0.01.
    const double decimals = std::ceil(std::fabs(std::log10(precision)) - 1e-8);
    // A precision so small (or not a number) that no table power fits rounds nothing: the
    // infinite inverse makes every rounded value non-finite, and those are written unrounded.
    const double inverse =
        decimals <= MAX_POW10 ? POW10[static_cast<std::size_t>(decimals)] : std::numeric_limits<double>::infinity();
    return RoundingStep{1.0 / inverse, inverse};
}

// POW10 is a compile-time constant and therefore ready when these are built. Static initialisers
// in other source files must not read them, since the order between files is not fixed.
const JsonWriter::RoundingStep JsonWriter::ROUNDING_0_001 = JsonWriter::RoundingStep::fromPrecision(0.001);
const JsonWriter::RoundingStep JsonWriter::ROUNDING_0_0001 = JsonWriter::RoundingStep::fromPrecision(0.0001);

char* JsonWriter::formatDouble(char* out, double value, const RoundingStep* step) {
    // NaN and the infinities leave here, before the rounding and before formatFinite. The lengths
    // include the quotes.
    if (std::isnan(value))
        return putLiteral(out, "\"nan\"", 5);
    if (std::isinf(value))
        return putLiteral(out, value > 0 ? "\"+inf\"" : "\"-inf\"", 6);
    if (step != nullptr && step->step != 1e-16) {
        // Anything smaller in magnitude than one full step becomes zero instead of going to the
        // nearest multiple: with a step of 0.001, 0.0007 is written as 0.0. Larger values use
        // rint, which in the default rounding mode takes halves to the even neighbour, so 1.0625
        // becomes 1062.5, then 1062, then about 1.062.
        if (-step->step < value && value < step->step) {
            value = 0.0;
        } else {
            // Near the largest doubles value * inverse overflows; such a value is written as it
            // is rather than as an infinity.
            const double rounded = std::rint(value * step->inverse) * step->step;
            if (std::isfinite(rounded))
                value = rounded;
        }
    }
    return formatFinite(out, value);
}

// The writer keeps a pointer to the buffer, so mBuffer has to stay declared ahead of mWriter in
// the class.
JsonWriter::JsonWriter() : mBuffer(), mWriter(mBuffer) {}

JsonWriter& JsonWriter::StartObject() {
    beforeValue();
    mWriter.StartObject();
    return *this;
}

// Closing a level is not a new value, so beforeValue is not called. Closing the outermost level
// completes the root, and the next value then makes beforeValue reset the writer.
JsonWriter& JsonWriter::EndObject() {
    mWriter.EndObject();
    return *this;
}

JsonWriter& JsonWriter::StartArray() {
    beforeValue();
    mWriter.StartArray();
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    mWriter.EndArray();
    return *this;
}

JsonWriter& JsonWriter::String(const char* text, std::uint32_t length) {
    beforeValue();
    mWriter.String(text, length);
    return *this;
}

// Needs a non-null, zero-terminated text. Strings with zero bytes inside have to use the overload
// that takes a length.
JsonWriter& JsonWriter::String(const char* text) {
    return String(text, static_cast<std::uint32_t>(std::strlen(text)));
}

JsonWriter& JsonWriter::Bool(bool value) {
    beforeValue();
    mWriter.Bool(value);
    return *this;
}

JsonWriter& JsonWriter::Null() {
    beforeValue();
    mWriter.Null();
    return *this;
}

// At the root, nothing is put between consecutive values: Int(1) followed by Int(2) leaves the
// text 12. Inside an array or object the writer adds the separators.
JsonWriter& JsonWriter::Int(std::int32_t value) {
    beforeValue();
    mWriter.Int(value);
    return *this;
}

JsonWriter& JsonWriter::Uint(std::uint32_t value) {
    beforeValue();
    mWriter.Uint(value);
    return *this;
}

JsonWriter& JsonWriter::Int64(std::int64_t value) {
    beforeValue();
    mWriter.Int64(value);
    return *this;
}

JsonWriter& JsonWriter::Uint64(std::uint64_t value) {
    beforeValue();
    mWriter.Uint64(value);
    return *this;
}

JsonWriter& JsonWriter::Double(double value, const RoundingStep* step) {
    char text[MAX_NUMBER_TEXT];
    const char* end = formatDouble(text, value, step);
    beforeValue();
    // The non-finite forms are strings: typed so, a debug build accepts them where a key is due.
    mWriter.RawValue(text, static_cast<std::size_t>(end - text),
                     std::isfinite(value) ? rapidjson::kNumberType : rapidjson::kStringType);
    return *this;
}

// The writer does not learn of this text, so it neither counts it as a value nor adds a comma or
// colon for it. The caller places whatever separators are needed around it.
JsonWriter& JsonWriter::writeDouble(double value, const RoundingStep* step) {
    char text[MAX_NUMBER_TEXT];
    const char* end = formatDouble(text, value, step);
    const auto length = static_cast<std::size_t>(end - text);
    std::memcpy(mBuffer.Push(length), text, length);
    return *this;
}

JsonWriter& JsonWriter::writeDoubleArray(const std::string& key, const std::vector<double>& values,
                                         const RoundingStep* step) {
    return writeDoubleArray(key, values.data(), values.size(), step);
}

JsonWriter& JsonWriter::writeDoubleArray(const std::string& key, const double* values, std::size_t count,
                                         const RoundingStep* step) {
    // An empty key leaves out the name, which suits an array nested in another array or standing
    // at the root. A count of zero gives an empty array and never reads the values pointer.
    if (!key.empty())
        String(key.c_str());
    StartArray();
    for (std::size_t i = 0; i < count; ++i)
        Double(values[i], step);
    return EndArray();
}

JsonWriter& JsonWriter::writeDouble3(const std::string& key, double x, double y, double z) {
    const double values[3] = {x, y, z};
    return writeDoubleArray(key, values, 3, &ROUNDING_0_001);
}

JsonWriter& JsonWriter::writeBase64(const std::uint8_t* bytes, std::size_t count) {
    beforeValue();
    // Writes the comma or colon and counts the string as one value. It has to come before Push,
    // because it appends to the same buffer and could move the memory that Push returned.
    mWriter.Prefix(rapidjson::kStringType);
    // The two extra characters are the quotes: three bytes become four characters, so six are
    // pushed. The encoder must fill exactly the length computed here, or the closing quote would
    // not be the last character.
    char* out = mBuffer.Push(util::base64Length(count) + 2);
    *out++ = '"';
    out = util::encodeBase64(bytes, count, out);
    *out = '"';
    return *this;
}

void JsonWriter::reserve(std::size_t bytes) {
    mBuffer.Reserve(bytes);
}
