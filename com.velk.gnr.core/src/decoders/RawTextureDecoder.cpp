/*
 * Reads a raw pixel block whose dimensions come from the key's URI. Decoding first parses and
 * checks width, height and format, then computes the byte count, and only then touches the stream.
 * The pixels are gathered in a buffer that grows as data arrives, and a complete buffer is handed
 * to the texture builder. Failures after parsing are logged with the URI and thrown as a status.
 */
#include "decoders/RawTextureDecoder.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>

namespace core {

namespace {

using Buffer = std::unique_ptr<std::uint8_t[]>;

// Reads up to `count` bytes, growing the buffer by at most the chunk size ahead of what arrived.
// Stops at the first read that fails; `filled` tells how far it came.
Buffer readPixels(std::istream& stream, std::uint64_t count, std::uint64_t& filled) {
    Buffer buffer;
    std::uint64_t capacity = 0;
    filled = 0;
    while (filled < count) {
        if (filled == capacity) {
            // Capacity doubles from one chunk up to the full count: for 5 MiB it goes 1, 2, 4,
            // then 5 MiB. Each single read still asks for one chunk at most.
            const std::uint64_t grown = std::min(count, std::max(capacity * 2, RawTextureDecoder::READ_CHUNK));
            Buffer larger(new std::uint8_t[grown]()); // zero-filled
            if (filled > 0)
                std::memcpy(larger.get(), buffer.get(), filled);
            buffer = std::move(larger);
            capacity = grown;
        }
        const std::uint64_t wanted = std::min(capacity - filled, RawTextureDecoder::READ_CHUNK);
        try {
            stream.read(reinterpret_cast<char*>(buffer.get() + filled), static_cast<std::streamsize>(wanted));
        } catch (...) {
            // An exception without failbit or badbit set is not a reported read failure, so it
            // travels on to the caller.
            if (!stream.fail())
                throw;
            // a stream whose exception mask is set: reported below like any failed read
        }
        // Added before the state test, so the bytes of a partial last read are counted too.
        filled += static_cast<std::uint64_t>(stream.gcount());
        if (!stream)
            break;
    }
    return buffer;
}

} // namespace

void RawTextureDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                               const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring&) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    const int width = util::stoi(uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_WIDTH));
    const int height = util::stoi(uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_HEIGHT));
    const auto format =
        static_cast<gnrx::Texture::PixelFormat>(util::stoi(uri->getQueryValue(gnrx::URI::QUERY_TEXTURE_FORMAT)));
    const std::uint8_t bytesPerPixel = gnrx::Texture::getBytesPerPixel(format);

    // Tested before the range check, so a size of 0 x -5 reports an empty file and not a failed
    // read.
    if (width == 0 || height == 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to decode texture %1%, buffer size is zero!") % uri->getTextUTF8();
        throw gnrx::StatusException(gnr::STATUS_EMPTY_FILE);
    }
    // Computed in 64 bits: the texture must never describe more pixels than its buffer holds.
    const std::uint64_t count = width < 0 || height < 0 ? 0
                                                        : static_cast<std::uint64_t>(height) * bytesPerPixel *
                                                              static_cast<std::uint64_t>(width);
    // A negative dimension has become a count of 0 and is caught here. At one byte per pixel,
    // 65536 x 65536 gives 4294967296, one more than the limit.
    if (count == 0 || count > MAX_BYTE_COUNT) {
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           "Failed to decode texture %1%, size %2% x %3% with %4% bytes per pixel is out of range!") %
            uri->getTextUTF8() % width % height % static_cast<unsigned int>(bytesPerPixel);
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    }

    std::uint64_t filled = 0;
    Buffer pixels = readPixels(stream, count, filled);
    // A stream that ends early lands here as well, because a read that gets fewer bytes than it
    // asked for sets failbit together with eofbit.
    if (stream.fail()) { // badbit too
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to decode texture %1%, error reading from input stream!") %
            uri->getTextUTF8();
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    }
    if (filled != count) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Error while reading from URI %1%. Read %2% bytes instead of %3% bytes.") %
            uri->getTextUTF8() % static_cast<unsigned long long>(filled) % static_cast<unsigned long long>(count);
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    }

    gnrx::TextureBuilder builder; // the default metadata of a new builder
    // release() gives up the buffer without deleting it; from this call on, this function no
    // longer owns the pixels.
    auto texture = builder.createTexture(uri, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                         format, pixels.release());
    // Earlier results are kept, since this decoder appends and does not clear.
    results.push_back(std::move(texture));
}

} // namespace core
