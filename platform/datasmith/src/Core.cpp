// Texts, colours and name rules of the stand-in SDK; all locale-independent.
#include "datasmith/DatasmithCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <stdexcept>
#include <system_error>

// Turns numbers, colours and names into the exact texts and byte values the SDK hands out. Both
// number formatters go through fixedText after dealing with NaN and infinity themselves, and the
// two colour conversions are inverses built on the same sRGB curve, with quantize as the last step
// to bytes. The two name rules differ: object names are restricted character by character, file
// names are also limited in UTF-8 bytes. The functions here keep no state between calls.
EDSResizeTextureMode FDatasmithExportOptions::ResizeTexturesMode = EDSResizeTextureMode::NoResize;
EDSResizedTexturesPath FDatasmithExportOptions::PathTexturesMode = EDSResizedTexturesPath::OriginalFolder;

namespace {

// Each char becomes one wchar_t without decoding, which is right only for ASCII, and std::to_chars
// writes nothing else.
std::wstring widen(const char* begin, const char* end) {
    return std::wstring(begin, end);
}

// Fixed notation with the given precision, or the shortest round-trip text when precision < 0.
std::wstring fixedText(double value, int precision) {
    // The largest double has 309 integer digits, so with six decimals, point and sign a text takes
    // at most 317 characters.
    char buffer[400];
    std::to_chars_result result =
        precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                      : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        throw std::runtime_error("FString: number text too long");
    return widen(buffer, result.ptr);
}

// Input and result are in 0..1. The byte 128 gives 128 / 255 = 0.502, which takes the power branch
// and becomes about 0.216.
double srgbToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double linearToSrgb(double c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Rounds to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128. The tests at both ends keep the
// cast within uint8_t.
uint8_t quantize(double c) {
    if (!(c > 0.0)) // also NaN
        return 0;
    if (c >= 1.0)
        return 255;
    return static_cast<uint8_t>(std::floor(c * 255.0 + 0.5));
}

bool isAsciiAlnum(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

size_t utf8Length(wchar_t c) {
    const auto u = static_cast<uint32_t>(c);
    return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

} // namespace

// minFractionalDigits only pads and never rounds: 2.0 with 1 gives "2.0", 1.5 with 3 gives
// "1.500", and 0.125 with 1 stays "0.125". A negative count acts as 0.
FString FString::SanitizeFloat(double value, int32_t minFractionalDigits) {
    const int digits = std::max<int32_t>(0, minFractionalDigits);
    if (std::isnan(value))
        return FString(L"nan");
    if (std::isinf(value))
        return FString(value > 0 ? L"inf" : L"-inf");
    std::wstring text = value == 0.0 && std::signbit(value) ? std::wstring(L"-0") : fixedText(value, -1);
    const size_t point = text.find(L'.');
    const size_t have = point == std::wstring::npos ? 0 : text.size() - point - 1;
    if (have < static_cast<size_t>(digits)) {
        if (point == std::wstring::npos)
            text += L'.';
        text.append(digits - have, L'0');
    }
    return FString(std::move(text));
}

// Understands %%, %f, %d and %s without flags, widths or precisions, so "%.2f" throws. The
// arguments must match the conversions in type and order, since va_arg cannot check them.
FString FString::PrintfImpl(const TCHAR* format, ...) {
    if (!format)
        throw std::invalid_argument("FString::PrintfImpl: no format");
    std::wstring out;
    va_list args;
    va_start(args, format);
    try {
        for (const TCHAR* p = format; *p; ++p) {
            if (*p != L'%') {
                out += *p;
                continue;
            }
            // A lone % at the end reads the terminator here and throws by way of default, so the
            // loop never steps past the end of the format.
            switch (*++p) {
            case L'%':
                out += L'%';
                break;
            case L'f': {
                const double value = va_arg(args, double);
                out += std::isnan(value)   ? std::wstring(L"nan")
                       : std::isinf(value) ? std::wstring(value > 0 ? L"inf" : L"-inf")
                                           : fixedText(value, 6);
                break;
            }
            case L'd':
                out += std::to_wstring(va_arg(args, int));
                break;
            case L's': {
                const TCHAR* text = va_arg(args, const TCHAR*);
                out += text ? text : L"(null)";
                break;
            }
            default:
                throw std::invalid_argument("FString::PrintfImpl: unsupported conversion in format");
            }
        }
    } catch (...) {
        // va_end must run on every way out, including a throw from an unsupported conversion or
        // from fixedText.
        va_end(args);
        throw;
    }
    va_end(args);
    return FString(std::move(out));
}

// Alpha is not gamma-encoded, so it is only scaled to 0..1 while the three colours go through the
// curve.
FLinearColor::FLinearColor(const FColor& color)
    : R(static_cast<float>(srgbToLinear(color.R / 255.0))), G(static_cast<float>(srgbToLinear(color.G / 255.0))),
      B(static_cast<float>(srgbToLinear(color.B / 255.0))), A(static_cast<float>(color.A / 255.0)) {}

FLinearColor::FLinearColor(const FVector4& v)
    : R(static_cast<float>(v.X)), G(static_cast<float>(v.Y)), B(static_cast<float>(v.Z)), A(static_cast<float>(v.W)) {}

FColor FLinearColor::ToFColor(bool sRGB) const {
    auto channel = [sRGB](float c) {
        // std::clamp passes NaN through, and quantize then turns it into 0.
        const double clamped = std::clamp(static_cast<double>(c), 0.0, 1.0);
        return quantize(sRGB ? linearToSrgb(clamped) : clamped);
    };
    return FColor(channel(R), channel(G), channel(B), quantize(std::clamp(static_cast<double>(A), 0.0, 1.0)));
}

FString FDatasmithUtils::GetEnterpriseVersionAsString() {
    return FString(L"1.0.0-standin");
}

// Replaces one character by one, so the length is kept: "Wall 01.a" becomes "Wall_01_a".
// Characters from 0x80 up stay, and an empty name stays empty.
FString FDatasmithUtils::SanitizeObjectName(const FString& name) {
    std::wstring out = name.str();
    for (wchar_t& c : out)
        if (!(isAsciiAlnum(c) || c == L'_' || c == L'-' || static_cast<uint32_t>(c) >= 0x80))
            c = L'_';
    return FString(std::move(out));
}

FString FDatasmithUtils::SanitizeFileName(const FString& name) {
    static constexpr std::wstring_view ILLEGAL = L"/\\:*?\"<>|";
    std::wstring out;
    size_t bytes = 0;
    for (wchar_t c : name.str()) {
        if (static_cast<uint32_t>(c) < 0x20 || c == 0x7F || ILLEGAL.find(c) != std::wstring_view::npos)
            c = L'_';
        // The limit is tested before a character is added, so the cut falls between characters and
        // never inside a UTF-8 sequence. An extension appended by the caller is not counted.
        if (bytes + utf8Length(c) > datasmith::FILE_NAME_BYTES)
            break;
        bytes += utf8Length(c);
        out += c;
    }
    // An empty name names no file, and "." and ".." name directories, so all three become "_".
    if (out.empty() || out == L"." || out == L"..")
        out = L"_";
    return FString(std::move(out));
}

// Measures with the same utf8Length as SanitizeFileName, so its result can be compared with
// FILE_NAME_BYTES.
std::size_t datasmith::fileNameBytes(const std::wstring& name) {
    size_t bytes = 0;
    for (wchar_t c : name)
        bytes += utf8Length(c);
    return bytes;
}
