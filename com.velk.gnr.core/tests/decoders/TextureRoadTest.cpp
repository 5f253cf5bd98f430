// Textures through the data backend: raw textures in memory and built-in textures, with the
// default cache, the non-redundant cache and no cache.
#include "attributes/ForwardingExtAttributable.h"
#include "cache/DefaultCache.h"
#include "decoders/RawTextureDecoder.h"
#include "extension/ExtensionManagerImpl.h"
#include "extension/MemoryAdaptor.h"
#include "texture/CachedTexture.h"
#include "texture/TextureImpl.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/TypedDecoderFactory.h"

#include "gnr/CacheObject.h"
#include "gnrx/DataBackend.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Follows textures from a URI through the data backend into a cache and checks where their bytes
// end up. For a raw or built-in texture the default cache keeps persistent blobs under the
// texture's key, index 0 for the header and 1 for the pixels, and the returned texture wraps a
// CachedTexture. Without a cache the decoded texture comes back with its own bytes. A texture of a
// foreign class is shared through the cache too but gets no blobs. The fixture publishes its
// extension manager globally before the first request, since the backend calls do not name one.
class RawFactory final : public gnrx::DecoderFactory {
public:
    RawFactory()
        : gnrx::DecoderFactory(gnr::CT_TEXTURE, L"test.Raw", L"test.Raw", L"test.Raw",
                               gnrx::FileExtensions(std::vector<std::wstring>{L".raw"}), nullptr,
                               NO_EMBEDDED_RESOURCES) {}
    gnrx::Extension* create() const override { return new core::RawTextureDecoder(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    gnr::ContentType getContentType() const override { return gnr::CT_TEXTURE; }

private:
    // The base constructor gets literals because it runs before this member exists. The getters
    // return references to it, which are valid as long as the factory lives.
    const std::wstring mID = L"test.Raw";
};

// The cache comes from a create function and is released by its own destroy(), so the unique_ptr
// must not fall back on delete.
struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};
using CachePtr = std::unique_ptr<gnr::CacheObject, CacheDeleter>;

// Gives the tests access to the blob states and entry counts. Casting to a reference throws
// std::bad_cast for a cache of another class, so it is meant for caches made with
// CACHE_TYPE_DEFAULT.
core::DefaultCache& defaultCache(const CachePtr& cache) {
    return dynamic_cast<core::DefaultCache&>(*cache);
}

// The tests create their caches as local variables, so a cache is destroyed before the fixture and
// its manager.
class TextureRoad : public testing::Test {
protected:
    TextureRoad() {
        manager.addFactory(new core::MemoryAdaptorFactory());
        manager.addFactory(new RawFactory());
        gnrx::ExtensionManager::setInstance(&manager);
    }
    // Clears the global pointer before the manager member is destroyed, so that it does not
    // outlive the object it points to.
    ~TextureRoad() override { gnrx::ExtensionManager::setInstance(nullptr); }

    // A 3 x 2 RGB8 raw texture in memory; the pixels must outlive the URI's use.
    std::wstring rawKey(const std::vector<std::uint8_t>& pixels) {
        return gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels.data(), pixels.size(), L".raw"),
                                        L"width=2&height=2&format=3")
            ->getText();
    }

    core::ExtensionManagerImpl manager;
    // Twelve bytes, exactly the 2 x 2 pixels of 3 bytes that the query in rawKey() states.
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};

TEST_F(TextureRoad, BytesMoveIntoTheDefaultCacheAndLeaveWithTheTexture) {
    CachePtr cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    const std::wstring key = rawKey(pixels);
    {
        // Declared in an inner block so that the test's own share of the texture ends there and
        // the cache's share can be checked alone afterwards.
        const auto texture = gnrx::DataBackend::resolveTexture(cache.get(), key, nullptr, nullptr);
        ASSERT_NE(texture, nullptr);
        const auto* impl = dynamic_cast<const core::TextureImpl*>(texture.get());
        ASSERT_NE(impl, nullptr);
        // Shows that the pixels were handed over: the core texture is now the one backed by the
        // cache and not the one the decoder built.
        EXPECT_NE(dynamic_cast<const core::CachedTexture*>(impl->getCoreTexture().get()), nullptr);
        const auto header = defaultCache(cache).persistentState(0, key);
        const auto body = defaultCache(cache).persistentState(1, key);
        ASSERT_TRUE(header.has_value());
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(header->lockCount, 1);
        EXPECT_EQ(header->useCount, 1); // the header block the texture keeps
        EXPECT_EQ(body->lockCount, 1);
        EXPECT_EQ(body->size, pixels.size());
        EXPECT_EQ(texture->getWidth(), 2u);
        EXPECT_EQ(texture->getFormat(), gnrx::Texture::RGB8);
        ASSERT_EQ(texture->getBufferSize(), pixels.size());
        EXPECT_EQ(std::memcmp(texture->getBuffer(), pixels.data(), pixels.size()), 0);
        // Asked again while the first texture is alive, the backend must return the same object,
        // not a second one over the same blobs.
        EXPECT_EQ(gnrx::DataBackend::resolveTexture(cache.get(), key, nullptr, nullptr), texture);
    }
    // The cache entry still shares the texture; flushing it lets the bytes go.
    EXPECT_TRUE(defaultCache(cache).persistentState(0, key).has_value());
    cache->flushAll();
    EXPECT_FALSE(defaultCache(cache).persistentState(0, key).has_value());
    EXPECT_FALSE(defaultCache(cache).persistentState(1, key).has_value());
}

TEST_F(TextureRoad, NonRedundantCacheSharesOneTextureForEqualBytes) {
    CachePtr cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_NONREDUNDANT));
    // A second buffer with equal bytes at another address, so the two requests can meet only by
    // content. It has to live until the second request is done.
    const std::vector<std::uint8_t> copy = pixels;
    const auto first = gnrx::DataBackend::resolveTexture(cache.get(), rawKey(pixels), nullptr, nullptr);
    const auto second = gnrx::DataBackend::resolveTexture(cache.get(), rawKey(copy), nullptr, nullptr);
    EXPECT_EQ(first, second);
}

TEST_F(TextureRoad, WithoutACacheTheDecodedTexture) {
    const auto texture = gnrx::DataBackend::resolveTexture(nullptr, rawKey(pixels), nullptr, nullptr);
    const auto* impl = dynamic_cast<const core::TextureImpl*>(texture.get());
    ASSERT_NE(impl, nullptr);
    // Here a null cast is the wanted result: with no cache to take the bytes, the core texture
    // must be of another class.
    EXPECT_EQ(dynamic_cast<const core::CachedTexture*>(impl->getCoreTexture().get()), nullptr);
    EXPECT_EQ(std::memcmp(texture->getBuffer(), pixels.data(), pixels.size()), 0);
}

TEST_F(TextureRoad, BuiltinTexturesTakeTheSameRoad) {
    CachePtr cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    const auto texture = gnrx::DataBackend::resolveTexture(cache.get(), L"builtin:default", nullptr, nullptr);
    EXPECT_EQ(texture->getWidth(), 128u);
    // The built-in URI itself serves as the key of the pixel blob.
    EXPECT_TRUE(defaultCache(cache).persistentState(1, L"builtin:default").has_value());
    EXPECT_EQ(texture->getBuffer()[8 * 3], 255);
    // Even without a cache two requests give one object, so built-in textures are shared
    // independently of it. Holding the first result rules out that the equal pointer is a reused
    // address.
    const auto plain = gnrx::DataBackend::resolveTexture(nullptr, L"builtin:default", nullptr, nullptr);
    EXPECT_EQ(gnrx::DataBackend::resolveTexture(nullptr, L"builtin:default", nullptr, nullptr), plain);
}

TEST_F(TextureRoad, FailuresPublishNothing) {
    CachePtr cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    // Turns a thrown status into a value and gives STATUS_OK when nothing is thrown. Any exception
    // other than StatusException leaves the lambda and fails the test. The lambda states no return
    // type, so both returns must have the same one.
    auto statusOf = [&](const std::wstring& key) {
        try {
            gnrx::DataBackend::resolveTexture(cache.get(), key, nullptr, nullptr);
        } catch (const gnrx::StatusException& e) {
            return e.getStatus();
        }
        return gnr::STATUS_OK;
    };
    {
        // The block limits the recorder to this one lookup, so whatever the decode failure further
        // down logs cannot disturb the comparison with a single line.
        gnrtest::ScopedLogRecorder log;
        EXPECT_EQ(statusOf(L"builtin:nothing.png"), gnr::STATUS_KEY_NOT_FOUND);
        EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                  std::vector<std::wstring>{L"Builtin URI 'builtin:nothing.png' not found."});
    }
    // A raw texture without its size fails to decode.
    const std::wstring unsized = gnrx::URIUtils::createMemoryURI(pixels.data(), pixels.size(), L".raw")->getText();
    // Any standard exception will do. What counts are the checks after it: neither a texture entry
    // nor a header blob may be left in the cache under the failed key.
    EXPECT_THROW(gnrx::DataBackend::resolveTexture(cache.get(), unsized, nullptr, nullptr), std::exception);
    EXPECT_EQ(defaultCache(cache).transientEntryCount(gnr::CT_TEXTURE), 0u);
    EXPECT_FALSE(defaultCache(cache).persistentState(0, unsized).has_value());
}

// A texture class of an extension's own, over a runtime texture it keeps inside.
class ForeignTexture final : public core::ForwardingExtAttributable<ForeignTexture, gnrx::Texture> {
public:
    explicit ForeignTexture(std::shared_ptr<gnrx::Texture> inner) : mInner(std::move(inner)) {}
    // Names the inner texture as the source of the attributes for the forwarding base, which
    // receives ForeignTexture as its first template argument.
    const gnrx::Texture& attributes() const { return *mInner; }
    // Equality is identity, not content: two objects over the same pixels are unequal. The
    // operators follow this, and the order goes by address, so it can differ from run to run.
    bool equals(const gnrx::ComparableContent& other) const override { return this == &other; }
    bool operator==(const gnrx::ComparableContent& other) const override { return equals(other); }
    bool operator!=(const gnrx::ComparableContent& other) const override { return !equals(other); }
    bool operator<(const gnrx::ComparableContent& other) const override { return this < &other; }
    std::shared_ptr<gnrx::URI> getURI() const override { return mInner->getURI(); }
    bool isValid() const override { return mInner->isValid(); }
    // The pointer belongs to the inner texture, which this object keeps alive through its shared
    // pointer.
    const std::uint8_t* getBuffer() const override { return mInner->getBuffer(); }
    std::uint64_t getBufferSize() const override { return mInner->getBufferSize(); }
    std::uint32_t getWidth() const override { return mInner->getWidth(); }
    std::uint32_t getHeight() const override { return mInner->getHeight(); }
    PixelFormat getFormat() const override { return mInner->getFormat(); }
    const std::wstring& getName() const override { return mInner->getName(); }

private:
    std::shared_ptr<gnrx::Texture> mInner;
};

// Decodes any stream into a 1 x 1 GREY8 ForeignTexture and counts its decodes.
class ForeignTextureDecoder final : public gnrx::TextureDecoder {
public:
    // Static because the factory creates the decoders out of the test's reach. The count runs on
    // for the whole process, so a test has to reset it before it relies on a number.
    static inline int decodes = 0;
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream&, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap*, std::wstring&) override {
        ++decodes;
        gnrx::TextureBuilder builder;
        // Appends to the list without reading the stream. The single pixel value 42 lets the test
        // recognise this texture.
        results.push_back(std::make_shared<ForeignTexture>(
            builder.createTexture(gnrx::URI::create(key), 1, 1, gnrx::Texture::GREY8, new std::uint8_t[1]{42})));
    }
};

TEST_F(TextureRoad, ATextureOfAnotherClassIsCachedAsDecodedWithoutPersistentBlobs) {
    // Added after the manager was published. The global pointer refers to this same object, so
    // later requests find the new decoder too.
    manager.addFactory(
        new gnrtest::TypedDecoderFactory<ForeignTextureDecoder>(L"test.Foreign", gnr::CT_TEXTURE, {L".foreign"}));
    ForeignTextureDecoder::decodes = 0;
    CachePtr cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    // The decoder ignores the stream, so the content is irrelevant; the .foreign extension is what
    // leads to it.
    const std::string bytes = "any";
    const std::wstring key = gnrx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".foreign")->getText();
    const auto first = gnrx::DataBackend::resolveTexture(cache.get(), key, nullptr, nullptr);
    // The texture must come back as its own class and not wrapped in a TextureImpl, as the raw
    // textures above are.
    ASSERT_NE(dynamic_cast<const ForeignTexture*>(first.get()), nullptr);
    EXPECT_EQ(first->getBuffer()[0], 42);
    EXPECT_EQ(defaultCache(cache).transientEntryCount(gnr::CT_TEXTURE), 1u);
    EXPECT_FALSE(defaultCache(cache).persistentState(0, key).has_value());
    EXPECT_FALSE(defaultCache(cache).persistentState(1, key).has_value());
    EXPECT_EQ(gnrx::DataBackend::resolveTexture(cache.get(), key, nullptr, nullptr), first);
    // One decode for two requests proves that the second was served from the cache.
    EXPECT_EQ(ForeignTextureDecoder::decodes, 1);
}

} // namespace
