#pragma once

// The LERC texture encoder: each texture of a list as one LERC1 or Lerc2 blob under the option
// "textureName"; its options validator; the LERC texture decoder and its factory.

#include "textures/LercConverter.h"

#include "gnr/CacheObject.h"
#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/Encoder.h"

#include <memory>
#include <string>
#include <vector>

class LercEncoder : public gnrx::TextureEncoder {
public:
    LercEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~LercEncoder() override;

    // gnrx::StatusException 27 for callbacks that are not output callbacks, before any texture;
    // then every texture in order (Converter::convert, textures::writeTextureEntity), all under
    // the same name. The first failure ends the call; textures written before it stay.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;

    // The options of one call as the encoder reads them.
    static LercEncoderOptions readOptions(const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
};

// Completes "textureName" ("texture.ext" for an empty one) and writes "lercVersion" as the
// enumerant it names, "LERC_V1" for an unknown or missing one.
class LercEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    ~LercEncoderOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

// A LERC1 or Lerc2 blob as one FLOAT32 texture of its first band, invalid pixels NaN, the last
// blob row first unless the URI's query value "flipH" is "false".
class LercDecoder : public gnrx::TextureDecoder {
public:
    LercDecoder();
    ~LercDecoder() override;

    // std::runtime_error "lerc decoder: failed to decode metadata" (no blob, or a raster above
    // 4 GiB - 1 bytes of floats), "lerc decoder: unsupported datatype", "lerc decoder: failed to
    // decode encoded lerc data"; textures::DecodeBudgetError (a std::runtime_error) for a blob
    // whose decode needs a buffer above the cache's decode budget (decodeLercFloats).
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class LercDecoderFactory : public gnrx::DecoderFactory {
public:
    LercDecoderFactory();
    ~LercDecoderFactory() override;

    gnrx::Extension* create() const override; // a new LercDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // texture
};

namespace textures {

inline const std::wstring LERC_ENCODER_ID = L"com.velk.gnr.codecs.LercEncoder";
inline const std::wstring LERC_DECODER_ID = L"com.velk.gnr.codecs.LercDecoder";

// The blob's pixels as W x H x bands floats (band after band), NaN where invalid, rows reversed
// when flipped; a blob of no band gives W x H zeros. Fails as LercDecoder::decode does. Before
// anything is allocated, each buffer of the decode is held to `budget`: the floats (W x H x
// bands x 4), the values of an integer or double blob in their own type, and for a LERC1 blob the
// decoder's raster of counts and values (W x H x 8).
struct LercFloats {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bands = 0;
    std::unique_ptr<std::uint8_t[]> floats; // width x height x max(bands, 1) floats
};
LercFloats decodeLercFloats(const std::uint8_t* blob, std::size_t size, bool flip,
                            std::uint64_t budget = gnr::CacheObject::DEFAULT_DECODE_BUDGET);

// The stream from its position to its end; std::runtime_error "lerc decoder: failed to decode
// metadata" once it holds more than 4 GiB - 1 bytes.
std::vector<std::uint8_t> readLercStream(std::istream& stream);

} // namespace textures
