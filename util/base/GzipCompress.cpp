#include "util/base/GzipCompress.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace util {

namespace {

constexpr std::size_t CHUNK = 131072;

[[noreturn]] void fail(z_stream& stream, int code) {
    const std::string message = stream.msg != nullptr ? stream.msg : zError(code);
    deflateEnd(&stream);
    throw std::runtime_error("gzip compression failed: " + message);
}

} // namespace

void gzipCompress(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint8_t>& out,
                  std::optional<std::uint8_t> osByte) {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    int code = deflateInit2(&stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) {
        const std::string message = stream.msg != nullptr ? stream.msg : zError(code);
        throw std::runtime_error("gzip compression failed: " + message);
    }
    gz_header header;
    if (osByte) {
        std::memset(&header, 0, sizeof(header));
        header.os = *osByte;
        code = deflateSetHeader(&stream, &header);
        if (code != Z_OK)
            fail(stream, code);
    }

    // The result grows chunk by chunk; deflate writes straight into its tail.
    std::vector<std::uint8_t> result;
    result.reserve(deflateBound(&stream, size) + CHUNK);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    std::size_t used = 0;
    for (int flush = Z_NO_FLUSH;;) {
        if (stream.avail_in == 0)
            flush = Z_FINISH;
        result.resize(used + CHUNK);
        stream.next_out = result.data() + used;
        stream.avail_out = static_cast<uInt>(CHUNK);
        code = deflate(&stream, flush);
        used += CHUNK - stream.avail_out;
        if (code == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only means no progress was possible; with room in the chunk that cannot
        // happen, so any code but Z_OK is a refused stream.
        if (code != Z_OK && !(code == Z_BUF_ERROR && stream.avail_out == 0))
            fail(stream, code);
    }
    result.resize(used);
    deflateEnd(&stream);
    out = std::move(result);
}

} // namespace util
