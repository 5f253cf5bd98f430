/*
 * Builds the XML entries of API objects directly on a stream, using helpers for opening tags,
 * looping over array items and turning numbers into text. Each writer emits its own line break and
 * tab, then a complete element, and returns the stream so that calls can be chained. Wide keys and
 * values pass through one helper that escapes them first and converts them to UTF-8 afterwards.
 * Numbers become strings here instead of going through the stream's own number formatting, so the
 * stream's locale and precision settings don't change them.
 */
#include "xml/XMLWriters.h"

#include "util/base/StringConversion.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace util {

namespace {

// Needs a non-null, terminated string, because escapeXML reads up to the terminator.
std::string escaped(const wchar_t* text) {
    return toUTF8FromUTF16(escapeXML(text));
}

// Leaves the start tag open after a trailing space. The caller must add the remaining attributes
// and close the tag.
std::ostream& openAttribute(std::ostream& out, const wchar_t* key) {
    return out << "\n\t<attribute key=\"" << escaped(key) << "\" ";
}

// Calls writeItem between the item tags, so it must write to the same stream as out. The type goes
// out unescaped and has to be plain XML text. With a count of 0, values isn't read and the element
// has no items.
template <typename T, typename WriteItem>
std::ostream& writeArray(std::ostream& out, const wchar_t* key, const char* type, const T* values, std::size_t count,
                         WriteItem writeItem) {
    openAttribute(out, key) << "type=\"" << type << "\">";
    for (std::size_t i = 0; i < count; ++i) {
        out << "<item>";
        writeItem(values[i]);
        out << "</item>";
    }
    return out << "</attribute>";
}

// Decimal digits of an unsigned value, no grouping (independent of the stream's locale).
std::string decimal(std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so 21 characters are enough. Digits are filled in
    // from the end, since the lowest comes first. The do loop runs at least once, which makes 0
    // come out as "0".
    char digits[21];
    char* p = digits + sizeof(digits);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return std::string(p, digits + sizeof(digits));
}

// Negation happens in unsigned arithmetic because -v would overflow for the smallest value. That
// one correctly gives 9223372036854775808 behind the minus sign.
std::string decimalSigned(std::int64_t v) {
    if (v < 0)
        return "-" + decimal(0 - static_cast<std::uint64_t>(v));
    return decimal(static_cast<std::uint64_t>(v));
}

} // namespace

// The names other than "void" and "?" are repeated as literals in the attribute writers below, so
// a renamed type has to change in both places.
const char* annotationTypeName(gnr::AnnotationArgumentType type) {
    switch (static_cast<std::int32_t>(type)) {
    case gnr::AAT_VOID:
        return "void";
    case gnr::AAT_BOOL:
        return "bool";
    case gnr::AAT_FLOAT:
        return "float";
    case gnr::AAT_STR:
        return "str";
    case gnr::AAT_BOOL_ARRAY:
        return "bool_array";
    case gnr::AAT_FLOAT_ARRAY:
        return "float_array";
    case gnr::AAT_STR_ARRAY:
        return "str_array";
    default:
        return "?";
    }
}

// Works in one pass over the input, so the ampersands of inserted entities aren't escaped again.
// Calling it twice on the same text would turn < into &amp;lt;.
std::wstring escapeXML(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        switch (*c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        default:
            out.push_back(*c);
        }
    }
    return out;
}

// Scales large and small magnitudes to a mantissa, splits that into an integer part and a 16-digit
// fraction, and prints both as integers. For example, 250000 has exponent 5 and mantissa 2.5,
// giving "2.5e05".
std::string floatToXMLText(double value) {
    // NaN and infinity must return before the scaling, as they can't be converted to integers. The
    // sign comes from signbit because a NaN compares false with everything.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return std::signbit(value) ? "-inf" : "inf";

    double magnitude = std::fabs(value);
    const bool scientific = magnitude != 0.0 && (magnitude < 0.001 || magnitude >= 100000.0);
    int exponent = 0;
    if (scientific) {
        if (magnitude >= 100000.0) {
            exponent = static_cast<int>(std::floor(std::log10(magnitude)));
            magnitude /= std::pow(10.0, exponent);
        } else {
            // Rounding up brings the mantissa to at least 1: for 0.00025, -log10 is about 3.6, so
            // e is 4, the mantissa 2.5 and the exponent -4.
            const int e = static_cast<int>(std::ceil(-std::log10(magnitude)));
            // 10^e overflows for the smallest subnormals: scale in two steps there.
            if (e > std::numeric_limits<double>::max_exponent10)
                magnitude = magnitude * 1e300 * std::pow(10.0, e - 300);
            else
                magnitude *= std::pow(10.0, e);
            exponent = -e;
        }
    }

    constexpr double kFractionScale = 1e16;
    double integerPart = std::floor(magnitude);
    // Adding 0.5 before floor rounds to the nearest unit of the 16th digit.
    double fraction = std::floor((magnitude - integerPart) * kFractionScale + 0.5);
    // A fraction rounded up to a full unit carries into the integer part. Without this it would
    // have 17 digits and the padding count below would wrap around.
    if (fraction >= kFractionScale) {
        integerPart += 1.0;
        fraction -= kFractionScale;
    }

    std::string out;
    // Negative zero fails value < 0 and is written as "0.0".
    if (value < 0 && (integerPart != 0.0 || fraction != 0.0))
        out += '-';
    out += decimal(static_cast<std::uint64_t>(integerPart));
    out += '.';
    std::string digits = decimal(static_cast<std::uint64_t>(fraction));
    // Restores the leading zeros lost in the integer form: 0.0625 gives 625000000000000, which has
    // 15 digits, and is padded to 0625000000000000 before the trailing zeros go.
    digits.insert(0, 16 - digits.size(), '0');
    const auto last = digits.find_last_not_of('0');
    // An all-zero fraction keeps one digit, so whole numbers still read as floats, such as "1.0".
    out += last == std::string::npos ? std::string("0") : digits.substr(0, last + 1);
    if (scientific) {
        out += 'e';
        if (exponent < 0)
            out += '-';
        // The exponent has at least two digits: 5 becomes "05", while 100 stays "100".
        const std::string e = decimal(static_cast<std::uint64_t>(std::abs(exponent)));
        if (e.size() < 2)
            out += '0';
        out += e;
    }
    return out;
}

// Only the value is escaped; name must already be a valid tag name.
std::ostream& xmlWriteElement(std::ostream& out, const char* name, const wchar_t* value) {
    return out << "\n\t<" << name << '>' << escaped(value) << "</" << name << '>';
}

std::ostream& xmlWritePointer(std::ostream& out, const char* name, const void* pointer) {
    auto v = reinterpret_cast<std::uintptr_t>(pointer);
    char hex[16];
    // Fills from the right, lowest four bits first, so short addresses are padded with zeros: 0xAB
    // ends in "AB" after fourteen zeros.
    for (int i = 15; i >= 0; --i, v >>= 4)
        hex[i] = hexDigitsUpper()[v & 0xF];
    out << "\n\t<" << name << ">0x";
    // The array has no terminator, so its length must be passed explicitly.
    out.write(hex, sizeof(hex));
    return out << "</" << name << '>';
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, bool value) {
    return openAttribute(out, key) << "value=\"" << (value ? "true" : "false") << "\" type=\"bool\"/>";
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, std::int32_t value) {
    return openAttribute(out, key) << "value=\"" << decimalSigned(value) << "\" type=\"int\"/>";
}

std::ostream& xmlWriteAttribute(std::ostream& out, std::int64_t handle) {
    return openAttribute(out, L"handle") << "value=\"" << decimalSigned(handle) << "\" type=\"int64\"/>";
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, double value) {
    return openAttribute(out, key) << "value=\"" << floatToXMLText(value) << "\" type=\"float\"/>";
}

// Without this overload a wide string pointer would convert to bool and be written as "true".
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value) {
    return openAttribute(out, key) << "value=\"" << escaped(value) << "\" type=\"str\"/>";
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const bool* values, std::size_t count) {
    return writeArray(out, key, "bool_array", values, count, [&](bool v) { out << (v ? "true" : "false"); });
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values, std::size_t count) {
    return writeArray(out, key, "int_array", values, count, [&](std::int32_t v) { out << decimalSigned(v); });
}

std::ostream& xmlWriteAttribute(std::ostream& out, const std::int64_t* values, std::size_t count) {
    return writeArray(out, L"persistentIds", "int64_array", values, count,
                      [&](std::int64_t v) { out << decimalSigned(v); });
}

std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const double* values, std::size_t count) {
    return writeArray(out, key, "float_array", values, count, [&](double v) { out << floatToXMLText(v); });
}

// Each item is escaped separately, so every pointer in the array must be non-null.
std::ostream& xmlWriteAttribute(std::ostream& out, const wchar_t* key, const wchar_t* const* values,
                                std::size_t count) {
    return writeArray(out, key, "str_array", values, count, [&](const wchar_t* v) { out << escaped(v); });
}

} // namespace util
