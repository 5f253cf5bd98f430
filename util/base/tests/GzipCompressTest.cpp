/*
 * Compresses buffers into gzip members and has two independent readers restore them: zlib in this
 * process and the gzip command through a shell. Further tests compare members byte by byte to pin
 * down repeatable output and the ten header bytes. The command tests need gzip on the path and a
 * writable /tmp.
 */
#include "util/base/GzipCompress.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty `os` asks for the default header. The size is narrowed to 32 bits, so inputs must stay
// below 4 GiB.
Bytes gzip(const Bytes& input, std::optional<std::uint8_t> os = std::nullopt) {
    Bytes out;
    util::gzipCompress(input.data(), static_cast<std::uint32_t>(input.size()), out, os);
    return out;
}

// zlib's own reading of one gzip member.
Bytes inflateGzip(const Bytes& member) {
    z_stream stream{};
    // 31 is the largest window, 15 bits, plus 16, which makes zlib accept only the gzip wrapper
    // and check its trailer.
    EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
    stream.next_in = const_cast<Bytef*>(member.data());
    stream.avail_in = static_cast<uInt>(member.size());
    Bytes out;
    std::uint8_t chunk[65536];
    int code = Z_OK;
    // A truncated member cannot loop forever: once inflate can make no progress it returns
    // Z_BUF_ERROR, which ends the loop and fails the check below.
    while (code == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        code = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
    }
    EXPECT_EQ(code, Z_STREAM_END);
    // Input left over here would mean bytes after the member's trailer.
    EXPECT_EQ(stream.avail_in, 0u);
    inflateEnd(&stream);
    return out;
}

// Owns an empty file from construction until destruction. The descriptor is closed at once, since
// callers reopen the file by path.
class TempFile {
public:
    TempFile() {
        // This must be a writable array, because mkstemp puts the chosen name over the X
        // characters.
        char name[] = "/tmp/gnr_gzip_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        mPath = name;
    }
    ~TempFile() { std::filesystem::remove(mPath); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// Runs a command and returns its standard output; the exit status goes to `status`.
Bytes run(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    Bytes out;
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // pclose waits for the command and returns its wait status, which is 0 only for a normal exit
    // with code 0.
    status = pclose(pipe);
    return out;
}

Bytes sampleInput(std::size_t size, std::uint32_t seed) {
    // Compressible text-like bytes mixed with noise, so that deflate uses several block kinds.
    std::mt19937 random(seed);
    Bytes bytes(size);
    // Stretches of 512 bytes alternate, starting with letters from 'a' to 'm': i = 0, 1, 2 give
    // 'a', 'h', 'b'. The same size and seed give the same bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] =
            (i / 512) % 2 == 0 ? static_cast<std::uint8_t>('a' + (i * 7) % 13) : static_cast<std::uint8_t>(random());
    return bytes;
}

} // namespace

TEST(GzipCompressTest, MembersReadBackWithGzipAndInflate) {
    // Sizes around the output chunk so that the chunk loop runs 0, 1 and several times.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{131072}, std::size_t{600000}}) {
        SCOPED_TRACE(size);
        const Bytes input = sampleInput(size, static_cast<std::uint32_t>(size) + 1);
        const Bytes member = gzip(input);
        // Even an empty input needs the 10-byte header and the 8-byte trailer of checksum and
        // length.
        ASSERT_GE(member.size(), 18u);
        EXPECT_EQ(inflateGzip(member), input);

        TempFile file;
        {
            // The inner scope closes the stream, so all bytes are in the file before gzip reads
            // it.
            std::ofstream stream(file.path(), std::ios::binary);
            stream.write(reinterpret_cast<const char*>(member.data()), static_cast<std::streamsize>(member.size()));
        }
        int status = 0;
        // Reading from standard input spares the file the .gz suffix that gzip expects of a named
        // file.
        run("gzip -t < " + file.path(), status);
        EXPECT_EQ(status, 0);
        const Bytes back = run("gzip -dc < " + file.path(), status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(back, input);
    }
}

TEST(GzipCompressTest, SameInputGivesSameBytesAndReplacesTheVector) {
    const Bytes input = sampleInput(300000, 7);
    // The five stale bytes must vanish, or the comparison with a fresh vector fails.
    Bytes out(5, 0xAB);
    util::gzipCompress(input.data(), static_cast<std::uint32_t>(input.size()), out);
    EXPECT_EQ(out, gzip(input));
    // zlib's default header: magic, deflate, no flags, time 0, then the platform's OS byte.
    const std::uint8_t start[] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(out.data(), start, sizeof(start)), 0);
    // Byte 9 is the OS field, where 3 stands for Unix.
    EXPECT_EQ(out[9], 0x03);
}

TEST(GzipCompressTest, GivenOSByteChangesOnlyTheHeader) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{50000}}) {
        SCOPED_TRACE(size);
        const Bytes input = sampleInput(size, 3);
        const Bytes plain = gzip(input);
        const Bytes marked = gzip(input, 255);
        const std::uint8_t header[] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
        ASSERT_EQ(marked.size(), plain.size());
        EXPECT_EQ(std::memcmp(marked.data(), header, sizeof(header)), 0);
        // Past the header everything must agree, including the trailer, whose checksum covers the
        // uncompressed input and not the header.
        EXPECT_TRUE(std::equal(marked.begin() + 10, marked.end(), plain.begin() + 10));
        EXPECT_EQ(inflateGzip(marked), input);
    }
}
