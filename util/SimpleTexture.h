#pragma once

#include "util/Texture.h"
#include "util/UInt8ArrayDatablock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace util {

// A texture that owns its header and pixel arrays in memory. The pixel byte count is
// width x bytes-per-pixel x height; the header records the MD5 digest of exactly those bytes,
// computed once, when the header block is first asked for (getHeader): a decode that only makes
// the texture, and readers of its size and format (getHeaderFields), never pay for it.
//
// Both constructors throw std::invalid_argument before taking anything over when the format is
// unknown ("invalid pixel format"), when the byte count does not fit 32 bits ("texture byte
// count does not fit 32 bits") or when the pixels are null with a non-zero count ("null pixel
// data with non-zero size"). The valid flag is: name not empty and pixels not null.
class SimpleTexture : public Texture {
public:
    SimpleTexture(const std::wstring& name, std::uint32_t width, std::uint32_t height, std::int32_t format,
                  std::unique_ptr<std::uint8_t[]> pixels);
    // header: TextureHeader::SIZE bytes prepared by a texture builder; its digest is rewritten.
    SimpleTexture(const std::wstring& name, std::unique_ptr<std::uint8_t[]> header,
                  std::unique_ptr<std::uint8_t[]> pixels);

    std::shared_ptr<const Datablock> getData() const override { return mPixels; }
    TextureHeader getHeaderFields() const override { return mFields; }

    // The checked pixel byte count of a texture of that size and format.
    static std::uint32_t byteCount(std::uint32_t width, std::uint32_t height, std::int32_t format);

protected:
    void completeHeader() const override;

private:
    void init(const std::wstring& name, std::unique_ptr<std::uint8_t[]> header, std::unique_ptr<std::uint8_t[]> pixels);

    std::shared_ptr<const UInt8ArrayDatablock> mPixels;
    TextureHeader mFields;                // the header as constructed, digest bytes zero
    std::uint8_t* mHeaderBytes = nullptr; // the header block's bytes, its digest written once
    mutable std::once_flag mDigested;
};

} // namespace util
