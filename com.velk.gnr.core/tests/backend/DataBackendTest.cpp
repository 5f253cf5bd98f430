// The data backend's resolve paths with and without a cache.
#include "BackendTestSupport.h"

#include "cache/DefaultCache.h"
#include "gnr/CacheObject.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using backendtest::BackendTest;
using backendtest::Streams;
namespace DataBackend = gnrx::DataBackend;

struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};
using CachePtr = std::unique_ptr<gnr::CacheObject, CacheDeleter>;

// Fixture with a fresh default cache for each test, so no entry from another test can turn an
// expected decode into a hit. The tests tell the two apart by script.decodes, which a hit leaves
// unchanged, and by comparing the returned pointers.
class DataBackendResolve : public BackendTest {
protected:
    CachePtr cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
};

// Warnings are stored with the entry and appended to the caller's string on a hit: the second call
// decodes nothing, yet its "before " becomes "before [w]".
TEST_F(DataBackendResolve, CacheHitReturnsTheSameContentAndReplaysTheWarnings) {
    script.warnings = L"[w]";
    std::wstring first;
    std::wstring second = L"before ";
    const auto a = DataBackend::resolveGeometry(cache.get(), L"test:/a.tst", nullptr, &first);
    const auto b = DataBackend::resolveGeometry(cache.get(), L"test:/a.tst", nullptr, &second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(script.decodes, 1);
    EXPECT_EQ(first, L"[w]");
    EXPECT_EQ(second, L"before [w]");
    // The backend keeps no use of the entry: a flush can delete it, and the content lives on.
    const auto state = static_cast<core::DefaultCache*>(cache.get())->transientState(gnr::CT_GEOMETRY, L"test:/a.tst");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->refCount, 0);
    cache->flushAll();
    EXPECT_FALSE(DataBackend::isCached(cache.get(), gnr::CT_GEOMETRY, gnrx::URI::create(L"test:/a.tst")));
    // After the flush only `a` and `b` own the geometry, so a count of 2 proves that neither the
    // cache nor the backend still holds a reference.
    EXPECT_EQ(a.use_count(), 2);
}

// The cache key is the URI a resolve key maps to, not the resolve key itself. Three different keys
// end at test:/shared.tst here, so there is one decode and one entry.
TEST_F(DataBackendResolve, KeysOfOneMapWithTheSameUriShareOneEntry) {
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    builder->addEntry(L"/project/assets/a.tst", L"test:/shared.tst", true);
    builder->addEntry(L"assets/a.tst", L"test:/shared.tst", true);
    const gnr::ResolveMap* map = builder->createResolveMapAndReset();
    // The map is independent of its builder, which can go first; the map itself is destroyed at
    // the end of the test, after the last resolve that uses it.
    builder->destroy();
    ASSERT_NE(map, nullptr);
    // The backend takes the runtime's own map class, while the builder returns the public
    // interface.
    const auto* resolveMap = dynamic_cast<const gnrx::ResolveMap*>(map);
    ASSERT_NE(resolveMap, nullptr);

    const auto a = DataBackend::resolveGeometry(cache.get(), L"/project/assets/a.tst", resolveMap, nullptr);
    const auto b = DataBackend::resolveGeometry(cache.get(), L"assets/a.tst", resolveMap, nullptr);
    const auto c = DataBackend::resolveGeometry(cache.get(), L"test:/shared.tst", resolveMap, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c); // a key the map lacks is taken as a URI
    EXPECT_EQ(script.decodes, 1);
    EXPECT_EQ(static_cast<core::DefaultCache*>(cache.get())->transientEntryCount(gnr::CT_GEOMETRY), 1u);
    map->destroy();
}

TEST_F(DataBackendResolve, EveryKindIsFiledUnderItsContentTypeAndTheUriText) {
    const gnrx::URIPtr uri = gnrx::URI::create(L"test:/k.tst");
    EXPECT_NE(DataBackend::resolveSRB(cache.get(), L"test:/k.tst", nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveGeometry(cache.get(), L"test:/k.tst", nullptr, nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveText(cache.get(), L"test:/k.tst", nullptr, nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveTable(cache.get(), L"test:/k.tst", nullptr, nullptr), nullptr);
    // Binary data has no content type of its own and is filed as CT_UNDEFINED, which is why that
    // type is in the list below.
    const auto bytes = DataBackend::resolveBinaryData(cache.get(), L"test:/k.tst", nullptr, nullptr);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "payload");
    for (const gnr::ContentType type :
         {gnr::CT_SRB, gnr::CT_GEOMETRY, gnr::CT_STRING, gnr::CT_TABLE, gnr::CT_UNDEFINED})
        EXPECT_TRUE(DataBackend::isCached(cache.get(), type, uri)) << type;
    EXPECT_FALSE(DataBackend::isCached(cache.get(), gnr::CT_MATERIAL, uri));
    // Without a cache the answer is simply no, and a URI that does not parse can never be found
    // either.
    EXPECT_FALSE(DataBackend::isCached(nullptr, gnr::CT_SRB, uri));
    EXPECT_FALSE(DataBackend::isCached(cache.get(), gnr::CT_SRB, gnrx::URI::create(L"not a uri")));
    // Five resolves but four decodes: binary data is read straight from the stream and no decoder
    // takes part.
    EXPECT_EQ(script.decodes, 4);

    // The hits decode nothing.
    DataBackend::resolveSRB(cache.get(), L"test:/k.tst", nullptr);
    DataBackend::resolveText(cache.get(), L"test:/k.tst", nullptr, nullptr);
    EXPECT_EQ(script.decodes, 4);
    // The same pointer comes back, so this is a hit; the decode count could not show that for
    // binary data.
    EXPECT_EQ(DataBackend::resolveBinaryData(cache.get(), L"test:/k.tst", nullptr, nullptr), bytes);
}

TEST_F(DataBackendResolve, WithoutACacheEveryCallDecodes) {
    script.warnings = L"w";
    std::wstring warnings;
    const auto a = DataBackend::resolveTable(nullptr, L"test:/t.tst", nullptr, &warnings);
    const auto b = DataBackend::resolveTable(nullptr, L"test:/t.tst", nullptr, &warnings);
    EXPECT_NE(a, b);
    EXPECT_EQ(script.decodes, 2);
    // Each decode appends its "w" to the caller's string, so two calls leave "ww".
    EXPECT_EQ(warnings, L"ww");
}

TEST_F(DataBackendResolve, NullResolveMapAndNullWarningsAreAcceptedEverywhere) {
    script.warnings = L"ignored";
    EXPECT_NE(DataBackend::resolveSRB(nullptr, L"test:/n.tst", nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveGeometry(nullptr, L"test:/n.tst", nullptr, nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveText(nullptr, L"test:/n.tst", nullptr, nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveTable(nullptr, L"test:/n.tst", nullptr, nullptr), nullptr);
    EXPECT_NE(DataBackend::resolveBinaryData(nullptr, L"test:/n.tst", nullptr, nullptr), nullptr);
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    DataBackend::resolveMaterial(nullptr, materials, L"test:/n.tst", nullptr, nullptr);
    EXPECT_EQ(materials.size(), 1u);
}

TEST_F(DataBackendResolve, UrisThatDidNotParseAreNeverFiledTogether) {
    // Lets the test adaptors take URIs that do not parse; otherwise the resolve would end at the
    // adaptor lookup and never reach the question of filing.
    adaptors->acceptInvalid = true;
    // Such URIs all have an empty text. Filed under it, "a b.tst" and "c d.tst" would share one
    // entry and the second call would get the first one's content, so the backend skips the cache
    // for them.
    ASSERT_TRUE(gnrx::URI::create(L"a b.tst")->getText().empty());
    const auto a = DataBackend::resolveText(cache.get(), L"a b.tst", nullptr, nullptr);
    const auto b = DataBackend::resolveText(cache.get(), L"c d.tst", nullptr, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(script.decodes, 2);
    EXPECT_EQ(static_cast<core::DefaultCache*>(cache.get())->transientEntryCount(gnr::CT_STRING), 0u);
}

// Materials go into the caller's vector behind what is already there: 1 kept + 2 + 2 makes 5. Both
// calls decode although a cache is passed, and the warnings grow from ">" to ">mm".
TEST_F(DataBackendResolve, MaterialsAreAppendedAndNeverCached) {
    script.contents = 2;
    script.warnings = L"m";
    std::vector<std::shared_ptr<gnrx::Material>> materials{std::make_shared<backendtest::TestMaterial>()};
    const auto kept = materials.front();
    std::wstring warnings = L">";
    DataBackend::resolveMaterial(cache.get(), materials, L"test:/m.tst", nullptr, &warnings);
    DataBackend::resolveMaterial(cache.get(), materials, L"test:/m.tst", nullptr, &warnings);
    ASSERT_EQ(materials.size(), 5u);
    EXPECT_EQ(materials.front(), kept);
    EXPECT_EQ(script.decodes, 2);
    EXPECT_EQ(warnings, L">mm");
    // An empty result is no failure.
    script.contents = 0;
    DataBackend::resolveMaterial(cache.get(), materials, L"test:/m.tst", nullptr, nullptr);
    EXPECT_EQ(materials.size(), 5u);
}

TEST_F(DataBackendResolve, BinaryDataAndReadURI) {
    Streams::set(L"test:/empty.bin", "");
    const std::string big(10000, 'x');
    Streams::set(L"test:/big.bin", big);
    const auto empty = DataBackend::resolveBinaryData(cache.get(), L"test:/empty.bin", nullptr, nullptr);
    // An empty stream is a valid result for binary data: a non-null, empty array that is cached
    // like any other, unlike the kinds for which empty content is an error.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(DataBackend::isCached(cache.get(), gnr::CT_UNDEFINED, gnrx::URI::create(L"test:/empty.bin")));
    const auto bytes = DataBackend::resolveBinaryData(cache.get(), L"test:/big.bin", nullptr, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), big);

    // readURI appends to the vector instead of replacing its contents, so the leading '>'
    // survives.
    std::vector<std::uint8_t> appended{'>'};
    DataBackend::readURI(gnrx::URI::create(L"test:/a.bin"), appended);
    EXPECT_EQ(std::string(appended.begin(), appended.end()), ">payload");
    EXPECT_EQ(script.decodes, 0);
}

TEST_F(DataBackendResolve, RegisteredBuiltinGeometryNeedsNoAdaptorAndIsCached) {
    const auto cube = std::make_shared<backendtest::TestGeometry>(gnrx::URI::create(L"builtin:cube"));
    gnrtest::registerBuiltinGeometry(L"cube", cube);
    // The registered object itself is returned, not a copy.
    EXPECT_EQ(DataBackend::resolveGeometry(cache.get(), L"builtin:cube", nullptr, nullptr), cube);
    EXPECT_EQ(adaptors->streams, 0);
    EXPECT_EQ(script.decodes, 0);
    EXPECT_TRUE(DataBackend::isCached(cache.get(), gnr::CT_GEOMETRY, gnrx::URI::create(L"builtin:cube")));
    gnrtest::clearBuiltinGeometries();
    // The registration is gone by now, so only the cache entry can still supply the cube.
    EXPECT_EQ(DataBackend::resolveGeometry(cache.get(), L"builtin:cube", nullptr, nullptr), cube);
}

TEST_F(DataBackendResolve, DecoderMayResolveCachedContentOfItsOwnKindAndOtherKinds) {
    // Cached beforehand, so the nested geometry resolve is a hit and needs no decode under the
    // geometry lock that the outer call holds. The nested text resolve does decode, but under the
    // data lock, which is free.
    const auto inner = DataBackend::resolveGeometry(cache.get(), L"test:/inner.tst", nullptr, nullptr);
    std::shared_ptr<gnrx::Geometry> seen;
    std::shared_ptr<gnrx::CTString> text;
    script.during = [&](const std::wstring& key) {
        // The hook also runs for the nested text decode, whose key is the inner URI; returning
        // here keeps that decode from nesting further.
        if (key != L"test:/outer.tst")
            return;
        seen = DataBackend::resolveGeometry(cache.get(), L"test:/inner.tst", nullptr, nullptr);
        text = DataBackend::resolveText(cache.get(), L"test:/inner.tst", nullptr, nullptr);
    };
    EXPECT_NE(DataBackend::resolveGeometry(cache.get(), L"test:/outer.tst", nullptr, nullptr), nullptr);
    EXPECT_EQ(seen, inner);
    EXPECT_NE(text, nullptr);
}

} // namespace
