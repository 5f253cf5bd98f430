#pragma once

#include "gnr/Export.h"
#include "gnrx/Attributable.h"
#include "gnrx/AttributableSetter.h"
#include "gnrx/Content.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace util {
struct TextureHeader;
}

namespace gnrx {

// An immutable image: a URI, width and height in pixels, a pixel format, the pixel bytes (rows
// back to back) and read-only metadata attributes under the METADATA_KEY_* keys. Besides these
// keys a texture answers the blind-data key "/core/MD5Hash": the 16-byte digest of its pixels.
// Textures compare by the identity of the image they wrap, never by pixel contents.
class GNR_API Texture : public Attributable, public ComparableContent {
public:
    enum PixelFormat : std::int32_t { GREY8 = 1, GREY16 = 2, RGB8 = 3, RGBA8 = 4, FLOAT32 = 5 };

    // GREY8 1, GREY16 2, RGB8 3, RGBA8 and FLOAT32 4; std::invalid_argument "invalid pixel
    // format" for any other value.
    static std::uint8_t getBytesPerPixel(PixelFormat format);
    // RGB8 3, RGBA8 4, the others 1; std::invalid_argument "invalid pixel format" otherwise.
    static std::uint8_t getChannelCount(PixelFormat format);
    // Only RGBA8 has alpha. gnrx::StatusException 42 for an invalid format.
    static bool hasAlpha(PixelFormat format);
    // "GREY8", "GREY16", "RGB8", "RGBA8", "FLOAT32" (as std::wstring or std::string);
    // gnrx::StatusException 42 for an invalid format.
    template <typename S> static S getFormatAsString(PixelFormat format);
    // The format whose name equals the text exactly; gnrx::StatusException 42 otherwise.
    static PixelFormat getFormatFromString(const wchar_t* name);

    static const std::wstring METADATA_KEY_WIDTH;         // "width", int
    static const std::wstring METADATA_KEY_HEIGHT;        // "height", int
    static const std::wstring METADATA_KEY_BYTESPERPIXEL; // "bytesPerPixel", int
    static const std::wstring METADATA_KEY_FORMAT;        // "format", string
    static const std::wstring METADATA_KEY_OFFSET;        // "offset", float array
    static const std::wstring METADATA_KEY_SCALE;         // "scale", float array
    static const std::wstring METADATA_KEY_NODATAVALUE;   // "noDataValue", float array
    static const std::wstring METADATA_KEY_GEOTRANSFORM;  // "geoTransform", float array
    static const std::wstring METADATA_KEY_UNIT;          // "unit", string
    static const std::wstring METADATA_KEY_PROJECTIONREF; // "projectionRef", string
    static const std::wstring METADATA_KEY_DEPTH;         // "depth", int

    // Stands for "no no-data value": the largest finite double.
    static const double METADATA_NODATAVALUE_NONE;

    ~Texture() override;

    virtual std::shared_ptr<URI> getURI() const = 0;
    virtual bool isValid() const = 0;
    // The first pixel byte; fetched on the first call and kept while the texture lives.
    virtual const std::uint8_t* getBuffer() const = 0;
    // width x height x bytes per pixel, without fetching the pixels.
    virtual std::uint64_t getBufferSize() const = 0;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual PixelFormat getFormat() const = 0;
    virtual const std::wstring& getName() const = 0;

protected:
    Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
};

extern template GNR_API std::wstring Texture::getFormatAsString<std::wstring>(PixelFormat format);
extern template GNR_API std::string Texture::getFormatAsString<std::string>(PixelFormat format);

// Makes textures from caller pixels and metadata. The metadata setters write the header of the
// next texture: setString takes "unit" (at most 31 bytes of UTF-8) and "projectionRef" (at most
// 1023), cut at a character boundary; setFloatArray takes "offset", "scale", "noDataValue" (3
// values) and "geoTransform" (6), values beyond the field ignored. Every other key and setter
// throws gnrx::StatusException 25 and changes nothing.
class GNR_API TextureBuilder : public AttributableSetter {
public:
    TextureBuilder();
    ~TextureBuilder() override;
    TextureBuilder(const TextureBuilder&) = delete;
    TextureBuilder& operator=(const TextureBuilder&) = delete;

    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

    // A texture of the builder's metadata over the pixels, which must hold width x height x
    // bytes-per-pixel bytes allocated with array new; the texture owns them from the call on (a
    // failed call frees them). std::invalid_argument for an invalid format, null pixels with a
    // non-zero size or more than 4 GiB - 1 bytes. The builder keeps its metadata.
    std::shared_ptr<Texture> createTexture(const std::shared_ptr<URI>& uri, std::uint32_t width, std::uint32_t height,
                                           const Texture::PixelFormat& format, std::uint8_t* pixels);
    // The same, after which the builder's metadata is back to the defaults.
    std::shared_ptr<Texture> createTextureAndReset(const std::shared_ptr<URI>& uri, std::uint32_t width,
                                                   std::uint32_t height, const Texture::PixelFormat& format,
                                                   std::uint8_t* pixels);

private:
    util::TextureHeader* mHeader;
};

} // namespace gnrx
