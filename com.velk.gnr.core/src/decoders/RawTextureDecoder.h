#pragma once

#include "gnrx/Decoder.h"

#include <cstdint>

namespace core {

// Turns headerless pixel bytes into a texture. Size and format come from the query items
// "width", "height" and "format" of the key's URI; the pixels are width x height x bytes per
// pixel bytes read from the stream as they are.
class RawTextureDecoder final : public gnrx::TextureDecoder {
public:
    // The largest pixel block a raw texture may describe.
    static constexpr std::uint64_t MAX_BYTE_COUNT = 0xFFFFFFFFu;
    // The stream is read in pieces of this size, the buffer growing with what arrives: the size
    // comes from the URI, so a short stream must not cost the whole block up front.
    static constexpr std::uint64_t READ_CHUNK = 1u << 20;

    // Appends one texture, or throws and appends nothing: std::invalid_argument / out_of_range
    // for query values that are no int, std::invalid_argument "invalid pixel format", status 15
    // for zero pixels, status 11 for a negative or too large size and for a short stream.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

} // namespace core
