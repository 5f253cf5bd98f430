/*
 * Maps pixel formats to their names and back, and tells their size, channel count and alpha. One
 * name table serves both directions, and both answer an unknown format with a status exception.
 */
#include "gnrx/Texture.h"

#include "gnrx/StatusException.h"

#include "util/TextureHeader.h"
#include "util/base/StringConversion.h"

#include <array>
#include <string_view>

namespace gnrx {

namespace {

// Entry i names the format with value i + 1, so the order must follow the enum: RGB8 stands at
// index 2 and has value 3.
constexpr std::array<std::wstring_view, 5> FORMAT_NAMES = {L"GREY8", L"GREY16", L"RGB8", L"RGBA8", L"FLOAT32"};

std::wstring_view formatName(Texture::PixelFormat format) {
    // Checked before the lookup, since operator[] on the table does not test its index.
    if (format < Texture::GREY8 || format > Texture::FLOAT32)
        throw StatusException(gnr::STATUS_UNKNOWN_FORMAT);
    return FORMAT_NAMES[static_cast<std::size_t>(format) - 1];
}

} // namespace

Texture::Texture() = default;
Texture::~Texture() = default;

std::uint8_t Texture::getBytesPerPixel(PixelFormat format) {
    return util::getBytesPerPixel(format);
}

std::uint8_t Texture::getChannelCount(PixelFormat format) {
    switch (format) {
    case RGB8:
        return 3;
    case RGBA8:
        return 4;
    case GREY8:
    case GREY16:
    case FLOAT32:
        return 1;
    }
    throw std::invalid_argument("invalid pixel format");
}

bool Texture::hasAlpha(PixelFormat format) {
    formatName(format); // checks the format
    return format == RGBA8;
}

template <typename S> S Texture::getFormatAsString(PixelFormat format) {
    const std::wstring_view name = formatName(format);
    return S(name.begin(), name.end()); // ASCII names
}

template GNR_API std::wstring Texture::getFormatAsString<std::wstring>(PixelFormat format);
template GNR_API std::string Texture::getFormatAsString<std::string>(PixelFormat format);

// Matches the whole name, case included; null, like an unknown name, ends in the exception.
Texture::PixelFormat Texture::getFormatFromString(const wchar_t* name) {
    if (name != nullptr) {
        for (std::size_t i = 0; i < FORMAT_NAMES.size(); ++i) {
            if (FORMAT_NAMES[i] == name)
                return static_cast<PixelFormat>(i + 1);
        }
    }
    throw StatusException(gnr::STATUS_UNKNOWN_FORMAT);
}

} // namespace gnrx
