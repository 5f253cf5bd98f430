#pragma once

// Strings, colours, enums, shared pointers and the utilities of the stand-in scene SDK. Every text
// and colour rule here is the layer's own (README.md); none depends on the process locale.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <typename T> using TSharedRef = std::shared_ptr<T>;
template <typename T> using TSharedPtr = std::shared_ptr<T>;

using TCHAR = wchar_t;

// A wide string (one code point per wchar_t).
class FString {
public:
    FString() = default;
    FString(const TCHAR* text) : mText(text ? text : L"") {}
    FString(std::wstring text) : mText(std::move(text)) {}

    const TCHAR* operator*() const { return mText.c_str(); }
    int32_t Len() const { return static_cast<int32_t>(mText.size()); }
    bool IsEmpty() const { return mText.empty(); }
    const std::wstring& str() const { return mText; }
    bool operator==(const FString& other) const { return mText == other.mText; }

    // The shortest fixed-notation text that reads back to value, with at least minFractionalDigits
    // digits after the point. NaN gives "nan", infinities "inf" and "-inf", -0.0 gives "-0.0...".
    static FString SanitizeFloat(double value, int32_t minFractionalDigits = 1);
    // printf over %f (six fractional digits, double), %d (int), %s (const TCHAR*) and %%, in the
    // C locale. Any other conversion throws std::invalid_argument.
    static FString PrintfImpl(const TCHAR* format, ...);

private:
    std::wstring mText;
};

struct FColor {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    FColor() = default;
    FColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : R(r), G(g), B(b), A(a) {}
    bool operator==(const FColor& o) const { return R == o.R && G == o.G && B == o.B && A == o.A; }
};

struct FVector4 {
    double X = 0, Y = 0, Z = 0, W = 0;
    FVector4() = default;
    FVector4(double x, double y, double z, double w) : X(x), Y(y), Z(z), W(w) {}
};

struct FLinearColor {
    float R = 0, G = 0, B = 0, A = 0;
    FLinearColor() = default;
    FLinearColor(float r, float g, float b, float a = 1.0f) : R(r), G(g), B(b), A(a) {}
    // Decodes the sRGB bytes; alpha is the byte / 255.
    explicit FLinearColor(const FColor& color);
    // Copies the four components (narrowed to float).
    explicit FLinearColor(const FVector4& vector);
    // Without sRGB: every component clamped to [0, 1], times 255, rounded to nearest. With sRGB the
    // colour components are encoded first.
    FColor ToFColor(bool sRGB) const;
};

// Lightmap UV generation of a mesh export; the stand-in records the mode only.
enum class EDSExportLightmapUV : uint8_t { Never = 0, Always = 1, IfNotPresent = 2 };
// Texture resizing and the path of resized textures; recorded only.
enum class EDSResizeTextureMode : uint8_t {
    NoResize = 0,
    NearestPowerOfTwo = 1,
    PreviousPowerOfTwo = 2,
    NextPowerOfTwo = 3
};
enum class EDSResizedTexturesPath : uint8_t { OriginalFolder = 0, ExportFolder = 1 };

struct FDatasmithExportOptions {
    static EDSResizeTextureMode ResizeTexturesMode;
    static EDSResizedTexturesPath PathTexturesMode;
};

struct FDatasmithUtils {
    // "<major>.<minor>.<patch> (stand-in)" of the stand-in format.
    static FString GetEnterpriseVersionAsString();
    // Letters, digits, "_", "-" and every non-ASCII character stay; anything else becomes "_".
    static FString SanitizeObjectName(const FString& name);
    // SanitizeObjectName's rule, applied to the characters illegal in file names (separators, ":",
    // control characters, "*?\"<>|"); "", "." and ".." become "_"; at most 200 UTF-8 bytes, cut at a
    // character boundary.
    static FString SanitizeFileName(const FString& name);
};

struct FGenericPlatformString {
    // Records the bytes (the stand-in's call record, DatasmithExport.h).
    static void LogBogusChars(const char* bytes, int32_t count);
};

namespace datasmith {

// The version of the stand-in scene format, written on every scene file's root element.
inline constexpr const char* STANDIN_FORMAT = "gnr-datasmith-standin";
inline constexpr int STANDIN_FORMAT_VERSION = 1;

// FDatasmithUtils::SanitizeFileName keeps at most this many bytes of a name, counted as UTF-8 (a
// character of U+0800 to U+FFFF is three bytes); fileNameBytes counts a name that way.
inline constexpr std::size_t FILE_NAME_BYTES = 200;
std::size_t fileNameBytes(const std::wstring& name);

} // namespace datasmith
