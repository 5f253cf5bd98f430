// The raw texture decoder: size and format from the URI's query, pixels from the stream.
#include "decoders/RawTextureDecoder.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Results = std::vector<std::shared_ptr<gnrx::Content>>;

// Checks that a raw texture takes its size and format from the query of its URI and its pixels
// from the stream, and how it fails. The failure table pins down an order: the query is parsed and
// the format and size are checked before anything is read. A bad query or size therefore leaves
// the stream untouched, whereas too few bytes leave it failed, and in both cases the results stay
// empty. The last tests cover a block larger than one read chunk and a stream that reports errors
// by throwing.
std::shared_ptr<gnrx::Texture> decode(const std::wstring& key, std::istream& stream,
                                      const gnrx::ResolveMap* map = nullptr) {
    Results results;
    std::wstring warnings;
    core::RawTextureDecoder().decode(results, stream, nullptr, key, map, warnings);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    // An empty list gives null instead of touching front(), so the null check in the calling test
    // reports it.
    return results.empty() ? nullptr : std::dynamic_pointer_cast<gnrx::Texture>(results.front());
}

// Counts up from 1, so at the small sizes used here no byte is 0 and a buffer left zeroed cannot
// pass the comparison.
std::string pixelBytes(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i + 1);
    return bytes;
}

TEST(RawTextureDecoder, ReadsThePixelsTheQueryDescribes) {
    std::istringstream stream(pixelBytes(20));
    const std::wstring key = L"file:/tex/p.raw?width=2&height=3&format=3";
    const auto texture = decode(key, stream);
    ASSERT_NE(texture, nullptr);
    // 2 x 3 pixels of 3 bytes are 18 bytes, so the two surplus bytes must stay in the stream.
    EXPECT_EQ(stream.tellg(), 18);
    EXPECT_EQ(texture->getWidth(), 2u);
    EXPECT_EQ(texture->getHeight(), 3u);
    EXPECT_EQ(texture->getFormat(), gnrx::Texture::RGB8);
    EXPECT_EQ(texture->getBufferSize(), 18u);
    EXPECT_EQ(std::memcmp(texture->getBuffer(), pixelBytes(18).data(), 18), 0);
    EXPECT_EQ(texture->getURI()->getText(), key);

    // Every other metadata value is a new builder's.
    gnrx::TextureBuilder builder;
    // Serves only for its metadata; its zeroed pixels are not compared. Using a built texture
    // avoids repeating the default values here.
    const auto reference =
        builder.createTexture(gnrx::URI::create(key), 2, 3, gnrx::Texture::RGB8, new std::uint8_t[18]());
    for (const std::wstring& name : {gnrx::Texture::METADATA_KEY_OFFSET, gnrx::Texture::METADATA_KEY_SCALE,
                                     gnrx::Texture::METADATA_KEY_NODATAVALUE, gnrx::Texture::METADATA_KEY_GEOTRANSFORM})
        EXPECT_EQ(texture->getFloatArray(name), reference->getFloatArray(name));
    for (const std::wstring& name : {gnrx::Texture::METADATA_KEY_UNIT, gnrx::Texture::METADATA_KEY_PROJECTIONREF,
                                     gnrx::Texture::METADATA_KEY_FORMAT})
        EXPECT_EQ(texture->getString(name), reference->getString(name));
    EXPECT_EQ(texture->getInt(gnrx::Texture::METADATA_KEY_BYTESPERPIXEL), 3);
}

// The key itself has no query, so without the map entry its size could not be parsed, as in the
// "no query" case below. The entry's URI supplies 1 x 2 pixels of 1 byte, which the two bytes "ab"
// fill.
TEST(RawTextureDecoder, TheKeyIsLookedUpInTheResolveMapFirst) {
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    const std::wstring uri = L"file:/tex/q.raw?width=1&height=2&format=1";
    builder->addEntry(L"assets/q.raw", uri.c_str(), true);
    const gnr::ResolveMap* map = builder->createResolveMapAndReset();
    // The builder goes before the map is used, so the map has to stand without it.
    builder->destroy();
    ASSERT_NE(map, nullptr);
    {
        std::istringstream stream("ab");
        // A failed cast would give null, and the decoder would then run without a map and fail on
        // the bare key.
        const auto texture = decode(L"assets/q.raw", stream, dynamic_cast<const gnrx::ResolveMap*>(map));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getURI()->getText(), uri);
        EXPECT_EQ(texture->getFormat(), gnrx::Texture::GREY8);
        EXPECT_EQ(texture->getHeight(), 2u);
    }
    // Comes after the block, so the texture decoded with the map has already been released.
    map->destroy();
}

enum class Failure { STATUS, INVALID_ARGUMENT, OUT_OF_RANGE };

struct FailureCase {
    const char* name;
    std::wstring query;
    std::size_t bytes;
    Failure failure;
    gnr::Status status; // for Failure::STATUS
    const char* text;   // the exception's text, for the others
    std::wstring log;   // the error line after the URI, or empty for none
    // 0 demands that nothing was read. -1 marks a stream that must have failed; it needs its own
    // check because tellg() on a failed stream returns -1 and no position.
    std::streamoff readTo;
};

// Format 6 with width 0 ends in the format error, which shows that the format is checked before
// the size.
TEST(RawTextureDecoder, FailuresComeInTheirOrderAndAppendNothing) {
    const std::wstring zero = L", buffer size is zero!";
    const std::wstring short_ = L", error reading from input stream!";
    // The sizes lie around the range check. -2 x -3 has the positive product 6, so looking at the
    // product alone would let it through. 65536 x 65536 x 4 is 2^34 and would wrap to 0 in 32
    // bits. 30000 x 30000 x 4 is 3,600,000,000, below the 4,294,967,296 of 4 GiB, so it passes the
    // check and fails only when the stream ends after 10 bytes.
    const std::vector<FailureCase> cases = {
        {"width 0", L"width=0&height=3&format=3", 20, Failure::STATUS, gnr::STATUS_EMPTY_FILE, "", zero, 0},
        {"height 0", L"width=2&height=0&format=1", 20, Failure::STATUS, gnr::STATUS_EMPTY_FILE, "", zero, 0},
        {"17 of 18 bytes", L"width=2&height=3&format=3", 17, Failure::STATUS, gnr::STATUS_FILE_READ_FAILED, "", short_,
         -1},
        {"format 6", L"width=2&height=3&format=6", 20, Failure::INVALID_ARGUMENT, gnr::STATUS_OK,
         "invalid pixel format", L"", 0},
        {"format 6 with width 0", L"width=0&height=3&format=6", 20, Failure::INVALID_ARGUMENT, gnr::STATUS_OK,
         "invalid pixel format", L"", 0},
        {"no height", L"width=2&format=3", 20, Failure::INVALID_ARGUMENT, gnr::STATUS_OK, "invalid stoi argument", L"",
         0},
        {"no query", L"", 20, Failure::INVALID_ARGUMENT, gnr::STATUS_OK, "invalid stoi argument", L"", 0},
        {"height too large", L"width=2&height=99999999999&format=3", 20, Failure::OUT_OF_RANGE, gnr::STATUS_OK,
         "stoi argument out of range", L"", 0},
        {"negative size", L"width=-2&height=-3&format=1", 20, Failure::STATUS, gnr::STATUS_FILE_READ_FAILED, "",
         L", size -2 x -3 with 1 bytes per pixel is out of range!", 0},
        {"negative width", L"width=-2&height=3&format=1", 20, Failure::STATUS, gnr::STATUS_FILE_READ_FAILED, "",
         L", size -2 x 3 with 1 bytes per pixel is out of range!", 0},
        {"above 4 GiB", L"width=65536&height=65536&format=4", 20, Failure::STATUS, gnr::STATUS_FILE_READ_FAILED, "",
         L", size 65536 x 65536 with 4 bytes per pixel is out of range!", 0},
        {"3.6 GB over 10 bytes", L"width=30000&height=30000&format=4", 10, Failure::STATUS,
         gnr::STATUS_FILE_READ_FAILED, "", short_, -1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The question mark goes in only together with a query, so the "no query" case yields a
        // key without one.
        const std::wstring key = L"memory://1/2.raw" + (c.query.empty() ? L"" : L"?" + c.query);
        const std::string uriText(key.begin(), key.end());
        std::istringstream stream(pixelBytes(c.bytes));
        Results results;
        std::wstring warnings;
        // One recorder per case, so that the error count below belongs to this case alone.
        gnrtest::ScopedLogRecorder log;
        try {
            core::RawTextureDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
            // Reached only if decode returns. An exception of a type without a handler here leaves
            // the test body, and GoogleTest reports it as a failure.
            ADD_FAILURE() << "no failure";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(c.failure, Failure::STATUS);
            EXPECT_EQ(e.getStatus(), c.status);
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.failure, Failure::INVALID_ARGUMENT);
            EXPECT_STREQ(e.what(), c.text);
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(c.failure, Failure::OUT_OF_RANGE);
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_TRUE(results.empty());
        const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
        // Parse and format errors arrive as plain standard exceptions without a log line; the
        // status failures each log exactly one.
        if (c.log.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front(), L"Failed to decode texture " + key + c.log);
        }
        if (c.readTo >= 0)
            EXPECT_EQ(stream.tellg(), c.readTo); // untouched
        else
            EXPECT_TRUE(stream.fail());
    }
}

} // namespace

namespace {

TEST(RawTextureDecoder, ReadsBlocksLargerThanOneChunk) {
    // 1200 x 1000 RGB8: 3.6 MB, read in several chunks into a growing buffer.
    const std::size_t size = 1200u * 1000u * 3u;
    // The pattern repeats every 251 bytes. As 251 is prime, a chunk placed a power of two away
    // from its position would not match.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    // The four extra bytes show that reading stops at the computed size and does not run to the
    // end of the stream.
    std::istringstream stream(bytes + "tail");
    const auto texture = decode(L"file:/big.raw?width=1200&height=1000&format=3", stream);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getBufferSize(), size);
    EXPECT_EQ(std::memcmp(texture->getBuffer(), bytes.data(), size), 0);
    EXPECT_EQ(stream.tellg(), static_cast<std::streamoff>(size));
}

TEST(RawTextureDecoder, AStreamThatThrowsOnFailureGivesTheReadStatus) {
    std::istringstream stream(pixelBytes(5));
    // 2 x 3 pixels of 1 byte need 6 bytes and only 5 are there, so the short read makes the stream
    // itself throw std::ios_base::failure. The decoder has to turn that into its own status,
    // because the handler below takes nothing else.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    Results results;
    std::wstring warnings;
    gnrtest::ScopedLogRecorder log;
    try {
        core::RawTextureDecoder().decode(results, stream, nullptr, L"file:/s.raw?width=2&height=3&format=1", nullptr,
                                         warnings);
        ADD_FAILURE();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_FILE_READ_FAILED);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log.lines(gnr::LOG_ERROR).size(), 1u);
}

} // namespace
