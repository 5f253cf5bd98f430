// The built-in decoders behind the extension manager: a raw texture in memory through the
// memory adaptor, and a table through the data backend and its cache.
#include "decoders/CSVDecoder.h"
#include "decoders/RawTextureDecoder.h"
#include "decoders/TextDecoder.h"
#include "extension/ExtensionManagerImpl.h"
#include "extension/MemoryAdaptor.h"

#include "gnr/CacheObject.h"
#include "gnrtest/TypedDecoderFactory.h"
#include "gnrx/CTString.h"
#include "gnrx/DataBackend.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/Table.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using gnrtest::TypedDecoderFactory;

// Runs memory URIs through the registered extensions up to the finished content. The fixture
// registers a memory adaptor and three decoders by file extension and publishes its manager as the
// global instance, which the data backend tests rely on because they do not pass a manager along.
// The first test drives the adaptor directly. The others ask the data backend and check that a
// second request for a table gives the same table, or the same warning, again.
struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};

class CodecsEndToEnd : public testing::Test {
protected:
    CodecsEndToEnd() {
        manager.addFactory(new core::MemoryAdaptorFactory());
        // The extension in a memory URI below, such as .csv, leads to the decoder registered for
        // it here.
        manager.addFactory(new TypedDecoderFactory<core::RawTextureDecoder>(L"test.Raw", gnr::CT_TEXTURE, {L".raw"}));
        manager.addFactory(new TypedDecoderFactory<core::TextDecoder>(L"test.Text", gnr::CT_STRING, {L".txt"}));
        manager.addFactory(
            new TypedDecoderFactory<core::CSVDecoder>(L"test.CSV", gnr::CT_TABLE, {L".csv", L".srlmat"}));
        gnrx::ExtensionManager::setInstance(&manager);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // manager still exists. The cache is declared after the manager and is therefore destroyed
    // before it.
    ~CodecsEndToEnd() override { gnrx::ExtensionManager::setInstance(nullptr); }

    core::ExtensionManagerImpl manager;
    std::unique_ptr<gnr::CacheObject, CacheDeleter> cache{
        gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
};

TEST_F(CodecsEndToEnd, ARawMemoryURIBecomesATexture) {
    // Twelve bytes fit the query exactly: 3 x 2 pixels with 2 bytes each for GREY16.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(
        gnrx::URIUtils::createMemoryURI(pixels.data(), pixels.size(), L".raw"), L"width=3&height=2&format=2");
    const std::wstring key = uri->getText();
    const auto adaptor = manager.createStreamAdaptor(uri);
    ASSERT_NE(adaptor, nullptr);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    adaptor->resolve(results, cache.get(), key, gnr::CT_TEXTURE, nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    const auto texture = std::dynamic_pointer_cast<gnrx::Texture>(results.front());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getFormat(), gnrx::Texture::GREY16);
    EXPECT_EQ(texture->getWidth(), 3u);
    EXPECT_EQ(texture->getHeight(), 2u);
    ASSERT_EQ(texture->getBufferSize(), pixels.size());
    EXPECT_EQ(std::memcmp(texture->getBuffer(), pixels.data(), pixels.size()), 0);
    EXPECT_EQ(texture->getURI()->getText(), key);
}

TEST_F(CodecsEndToEnd, ATableResolvesOnceAndComesFromTheCacheAfterwards) {
    const std::string bytes = "name;height\r\nA;12.5\r\nB;7\r\n";
    const std::wstring key = gnrx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".csv")->getText();
    const auto table = gnrx::DataBackend::resolveTable(cache.get(), key, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getNumRows(), 3u);
    EXPECT_EQ(table->getNumColumns(), 2u);
    ASSERT_EQ(table->getNumCells(), 6u);
    // Cells lie row by row, so with 2 columns index 3 is row 1, column 1, the value beside A.
    // Strings and floats share this index.
    EXPECT_EQ(*table->getStrings()->at(3), L"12.5");
    EXPECT_EQ(table->getFloats()->at(3), 12.5);
    // The first table is still held here, so an equal pointer cannot be a reused address.
    EXPECT_EQ(gnrx::DataBackend::resolveTable(cache.get(), key, nullptr, nullptr), table);

    const std::string text = "hello\r\n";
    const std::wstring textKey = gnrx::URIUtils::createMemoryURI(text.data(), text.size(), L".txt")->getText();
    const auto decoded = gnrx::DataBackend::resolveText(cache.get(), textKey, nullptr, nullptr);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(*decoded->getString(), L"hello\n");
}

TEST_F(CodecsEndToEnd, ARaggedTableWarnsAlsoWhenItComesFromTheCache) {
    const std::string bytes = "a,b,c\n1,2\n";
    const std::wstring key = gnrx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".csv")->getText();
    const std::wstring expected = L"CSV: line 2 has 1 ',' where line 1 has 2; the table is read without splitting.";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A new string for each round. The first round decodes and the second finds the table in
        // the cache; a string kept across rounds would still hold the first round's text and hide
        // an absent second warning.
        std::wstring warnings;
        const auto table = gnrx::DataBackend::resolveTable(cache.get(), key, nullptr, &warnings);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getNumRows(), 2u);
        // Ragged lines stay whole, so there are 2 cells and not 5.
        EXPECT_EQ(table->getNumCells(), 2u);
        EXPECT_EQ(warnings, expected);
    }
}

} // namespace
