// A cached texture over the runtime's own cache: its blobs are filed in the texture layer's
// persistent layers, the texture itself as a transient entry of the texture layer. Flushing that
// entry runs the texture's destructor under the transient layer's mutex, and the destructor takes
// the persistent layers' mutexes: the lock order of the cache, exercised end to end.
#include "cache/DefaultCache.h"
#include "cache/TypedTransientCacheEntry.h"
#include "texture/CachedTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr gnr::ContentType HEADER = static_cast<gnr::ContentType>(core::CachedDatablock::HEADER_BLOB);
constexpr gnr::ContentType PIXELS = static_cast<gnr::ContentType>(core::CachedDatablock::PIXEL_BLOB);

const std::array<std::uint8_t, 8> HEADER_BYTES = {4, 0, 0, 0, 2, 0, 0, 0};
const std::array<std::uint8_t, 3> PIXEL_BYTES = {1, 2, 3};

using TextureEntry = core::TypedTransientCacheEntry<util::Texture>;

// Files the two blobs under `key`, locked once each, as the data backend does before it makes
// the texture, and the texture as the transient entry of the key (released: only a flush keeps
// or deletes it now); hands back the texture.
std::shared_ptr<util::Texture> fileTexture(core::DefaultCache& cache, const std::wstring& key) {
    cache.insertPersistentBlobAndLock(HEADER, key.c_str(), HEADER_BYTES.data(), HEADER_BYTES.size());
    cache.insertPersistentBlobAndLock(PIXELS, key.c_str(), PIXEL_BYTES.data(), PIXEL_BYTES.size());
    auto texture = std::make_shared<core::CachedTexture>(&cache, key);
    auto entry = std::make_unique<TextureEntry>(texture, L"");
    // A non-redundant cache may hand back an entry filed before with equal bytes: ours then goes.
    if (cache.insertAndGetTransientBlob(gnr::CT_TEXTURE, key.c_str(), entry->asBlob()) == entry->asBlob())
        entry.release(); // the cache owns it now
    cache.releaseTransientBlob(gnr::CT_TEXTURE, key.c_str());
    return texture;
}

class CachedTextureCache : public testing::TestWithParam<bool> {
protected:
    core::DefaultCache cache{GetParam()};
};

TEST_P(CachedTextureCache, FlushingTheEntryReleasesTheBlobsOnceTheTextureIsGone) {
    const std::wstring key = L"file:///t.png";
    std::shared_ptr<util::Texture> texture = fileTexture(cache, key);
    // The texture holds its header (one use); both blobs keep the lock the backend took.
    EXPECT_EQ(cache.persistentState(0, key)->lockCount, 1);
    EXPECT_EQ(cache.persistentState(0, key)->useCount, 1);
    EXPECT_EQ(cache.persistentState(1, key)->useCount, 0);

    {
        const auto pixels = texture->getData();
        ASSERT_EQ(pixels->size, PIXEL_BYTES.size());
        EXPECT_EQ(std::vector<std::uint8_t>(pixels->data, pixels->data + pixels->size),
                  std::vector<std::uint8_t>(PIXEL_BYTES.begin(), PIXEL_BYTES.end()));
        EXPECT_EQ(cache.persistentState(1, key)->useCount, 1);
    }
    EXPECT_EQ(cache.persistentState(1, key)->useCount, 0);

    // A flush deletes the entry, but the texture lives on with its other owner.
    cache.flushAll();
    EXPECT_FALSE(cache.transientState(gnr::CT_TEXTURE, key).has_value());
    ASSERT_TRUE(cache.persistentState(0, key).has_value());
    const auto pixels = texture->getData();

    // The last owner goes: the blobs are unlocked; the pixels stay while the block lives.
    texture.reset();
    EXPECT_FALSE(cache.persistentState(0, key).has_value());
    ASSERT_TRUE(cache.persistentState(1, key).has_value());
    EXPECT_EQ(cache.persistentState(1, key)->lockCount, 0);
    EXPECT_EQ(pixels->data[2], 3);
}

TEST_P(CachedTextureCache, TextureDestroyedByTheFlushUnlocksUnderTheTransientLayersMutex) {
    const std::wstring key = L"file:///only.png";
    fileTexture(cache, key); // the entry is the texture's only owner
    cache.flushContentType(gnr::CT_TEXTURE);
    EXPECT_FALSE(cache.transientState(gnr::CT_TEXTURE, key).has_value());
    EXPECT_FALSE(cache.persistentState(0, key).has_value());
    EXPECT_FALSE(cache.persistentState(1, key).has_value());
    EXPECT_EQ(cache.transientEntryCount(gnr::CT_TEXTURE), 0u);
}

INSTANTIATE_TEST_SUITE_P(DefaultAndNonRedundant, CachedTextureCache, testing::Bool());

// Flushes that destroy textures (transient, then persistent mutex) run while other threads use
// the persistent layers directly and file new textures; the thread sanitizer reports any
// inversion of the lock order, a deadlock would hang the test.
TEST(CachedTextureCacheConcurrency, FlushesAndBlobUsersRunTogether) {
    for (const bool nonRedundant : {false, true}) {
        core::DefaultCache cache(nonRedundant);
        constexpr int kRounds = 200;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kRounds; ++i) {
                    const std::wstring key = L"file:///t" + std::to_wstring(t) + L"_" + std::to_wstring(i) + L".png";
                    if (t == 0) {
                        cache.flushAll();
                        continue;
                    }
                    std::shared_ptr<util::Texture> texture = fileTexture(cache, key);
                    const auto pixels = texture->getData();
                    EXPECT_EQ(pixels->size, PIXEL_BYTES.size());
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        cache.flushAll();
        EXPECT_EQ(cache.transientEntryCount(gnr::CT_TEXTURE), 0u);
    }
}

} // namespace
