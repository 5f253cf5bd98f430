// A runtime test: it checks the runtime's cached texture (texture/CachedTexture.h) over a gnrx::Texture.
#include "texture/CachedTexture.h"

#include "gnrx/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every persistent-blob call as "<operation> <index>".
class RecordingCache : public gnr::Cache {
public:
    void* insertAndGetTransientBlob(gnr::ContentType, const wchar_t*, void* blob) override { return blob; }
    void* getTransientBlob(gnr::ContentType, const wchar_t*) override { return nullptr; }
    void releaseTransientBlob(gnr::ContentType, const wchar_t*) override {}
    // Locking succeeds without an entry in calls, so the expected lists hold only get, release and
    // unlock.
    bool tryLockPersistentBlob(gnr::ContentType, const wchar_t*) override { return true; }
    void insertPersistentBlobAndLock(gnr::ContentType, const wchar_t*, const void*, size_t) override {}
    // Type 0 serves the 8 header bytes, any other type the 3 pixel bytes.
    const void* getPersistentBlob(gnr::ContentType type, const wchar_t* key, size_t* count) override {
        record("get", type, key);
        *count = type == 0 ? sizeof header : sizeof pixels;
        return type == 0 ? static_cast<const void*>(header) : pixels;
    }
    void releasePersistentBlob(gnr::ContentType type, const wchar_t* key) override { record("release", type, key); }
    void unlockPersistentBlob(gnr::ContentType type, const wchar_t* key) override { record("unlock", type, key); }
    void flushAll() override {}
    void flushContentType(gnr::ContentType) override {}
    void flushEntry(gnr::ContentType, const wchar_t*) override {}

    std::vector<std::string> calls;
    // The tests compare the texture's data pointers with these arrays, which shows that the blobs
    // are handed through and not copied.
    std::uint8_t header[8] = {};
    std::uint8_t pixels[3] = {1, 2, 3};

private:
    void record(const char* op, gnr::ContentType type, const wchar_t* key) {
        // Ties this class to one key: a recorded call with any other key fails the test.
        EXPECT_STREQ(key, L"tex.png");
        calls.push_back(std::string(op) + " " + std::to_string(int(type)));
    }
};

TEST(CachedTextureTest, BlobCallsInOrder) {
    RecordingCache cache;
    {
        // The inner block ends the texture's life before the cache's, so the calls made by its
        // destructor can be checked afterwards.
        core::CachedTexture texture(&cache, L"tex.png");
        EXPECT_TRUE(texture.isValid());
        EXPECT_EQ(texture.getName(), L"tex.png");
        EXPECT_EQ(texture.getHeader()->data, cache.header);
        // Up to here the header was fetched once, however often it was asked for, and the pixels
        // not at all.
        EXPECT_EQ(cache.calls, (std::vector<std::string>{"get 0"}));
        {
            const auto data = texture.getData();
            EXPECT_EQ(data->data, cache.pixels);
            EXPECT_EQ(data->size, 3u);
            // A second getData() fetches again instead of sharing the first result. Each returned
            // object releases its own fetch when it goes out of scope, hence two "release 1"
            // entries after the block.
            const auto again = texture.getData();
            EXPECT_EQ(cache.calls, (std::vector<std::string>{"get 0", "get 1", "get 1"}));
        }
        EXPECT_EQ(cache.calls, (std::vector<std::string>{"get 0", "get 1", "get 1", "release 1", "release 1"}));
        // Emptied so that the last list shows the destructor's calls alone.
        cache.calls.clear();
    }
    // Both types are unlocked before the header is released. The pixels need no release here, as
    // their data objects already did it.
    EXPECT_EQ(cache.calls, (std::vector<std::string>{"unlock 0", "unlock 1", "release 0"}));
}

TEST(CachedTextureTest, EmptyKeyIsNotValid) {
    // Replaces the recording methods, which insist on the key tex.png, with silent ones, and
    // reports a blob that is absent: size 0 and a null pointer.
    class Quiet : public RecordingCache {
    public:
        const void* getPersistentBlob(gnr::ContentType, const wchar_t*, size_t* count) override {
            *count = 0;
            return nullptr;
        }
        void releasePersistentBlob(gnr::ContentType, const wchar_t*) override {}
        void unlockPersistentBlob(gnr::ContentType, const wchar_t*) override {}
    } quiet;
    core::CachedTexture texture(&quiet, L"");
    EXPECT_FALSE(texture.isValid());
    // An invalid texture still returns a header object that can be dereferenced; only its data
    // pointer is null.
    EXPECT_EQ(texture.getHeader()->data, nullptr);
}

TEST(CachedTextureTest, BytesPerPixelOfTheExtensionTexture) {
    EXPECT_EQ(gnrx::Texture::getBytesPerPixel(gnrx::Texture::GREY8), 1);
    EXPECT_EQ(gnrx::Texture::getBytesPerPixel(gnrx::Texture::GREY16), 2);
    EXPECT_EQ(gnrx::Texture::getBytesPerPixel(gnrx::Texture::RGB8), 3);
    EXPECT_EQ(gnrx::Texture::getBytesPerPixel(gnrx::Texture::RGBA8), 4);
    // FLOAT32 and RGBA8 both take 4 bytes, so the size alone does not identify a format.
    EXPECT_EQ(gnrx::Texture::getBytesPerPixel(gnrx::Texture::FLOAT32), 4);
    try {
        // This relies on 0 not being the value of a real format.
        gnrx::Texture::getBytesPerPixel(static_cast<gnrx::Texture::PixelFormat>(0));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
}

} // namespace
