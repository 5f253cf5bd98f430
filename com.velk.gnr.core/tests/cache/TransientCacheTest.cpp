// Transient blobs: counting, flushes, re-pointed keys, and the non-redundant texture layer.
#include "CacheTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using cachetest::BlobPool;
using cachetest::CachePtr;
using cachetest::makeCache;

enum Op { INSERT, LOOKUP, RELEASE, FLUSH_ENTRY, FLUSH_ALL, FLUSH_TYPE, DESTROY };

// One operation on key "a" of a non-texture layer and what must hold afterwards.
struct Step {
    Op op;
    int blob = 0;                      // INSERT: the blob filed; LOOKUP: the blob expected (0: none)
    std::optional<std::int64_t> count; // the count the key reaches afterwards; nullopt: unchecked
    std::optional<std::uint64_t> id;   // the id the key reaches afterwards; nullopt: unchecked
    std::vector<int> deleted;          // every blob deleted so far, in order
};

struct Row {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Row>& transientRows() {
    static const std::vector<Row> rows = {
        {"released blob is found again, then flushed",
         {{INSERT, 1, 1, 1, {}},
          {RELEASE, 0, 0, {}, {}},
          {LOOKUP, 1, 1, {}, {}},
          {RELEASE, 0, 0, {}, {}},
          {FLUSH_ENTRY, 0, {}, {}, {1}},
          {LOOKUP, 0, {}, {}, {1}}}},
        {"two releases after one insert go below zero",
         {{INSERT, 1, 1, {}, {}},
          {RELEASE, 0, 0, {}, {}},
          {RELEASE, 0, -1, {}, {}},
          {FLUSH_ALL, 0, {}, {}, {1}},
          {LOOKUP, 0, {}, {}, {1}}}},
        {"a blob in use survives every flush",
         {{INSERT, 1, 1, {}, {}},
          {FLUSH_ALL, 0, 1, {}, {}},
          {FLUSH_TYPE, 0, 1, {}, {}},
          {FLUSH_ENTRY, 0, 1, {}, {}},
          {LOOKUP, 1, 2, {}, {}},
          {RELEASE, 0, 1, {}, {}},
          {FLUSH_ALL, 0, 1, {}, {}},
          {RELEASE, 0, 0, {}, {}},
          {FLUSH_TYPE, 0, {}, {}, {1}}}},
        {"the same key inserted twice gets ids 1 and 2",
         {{INSERT, 1, 1, 1, {}}, {INSERT, 2, 1, 2, {}}, {LOOKUP, 2, 2, 2, {}}}},
        {"flushAll deletes the orphan of a re-insert whatever its count",
         {{INSERT, 1, 1, 1, {}}, {INSERT, 2, 1, 2, {}}, {FLUSH_ALL, 0, 1, 2, {1}}}},
        {"flushContentType deletes the orphan of a re-insert whatever its count",
         {{INSERT, 1, {}, {}, {}}, {INSERT, 2, {}, {}, {}}, {FLUSH_TYPE, 0, 1, 2, {1}}}},
        {"flushEntry touches only the key's own entry",
         {{INSERT, 1, {}, {}, {}},
          {INSERT, 2, {}, {}, {}},
          {RELEASE, 0, 0, {}, {}},
          {FLUSH_ENTRY, 0, {}, {}, {2}},
          {FLUSH_ALL, 0, {}, {}, {2, 1}}}},
        {"destruction deletes the orphan of a re-insert whatever its count",
         {{INSERT, 1, {}, {}, {}}, {INSERT, 2, {}, {}, {}}, {RELEASE, 0, 0, {}, {}}, {DESTROY, 0, {}, {}, {2, 1}}}},
    };
    return rows;
}

class TransientRows : public testing::TestWithParam<gnr::CacheObject::CacheType> {};

TEST_P(TransientRows, FollowTheCounts) {
    constexpr gnr::ContentType type = gnr::CT_GEOMETRY;
    for (const Row& row : transientRows()) {
        SCOPED_TRACE(row.name);
        BlobPool blobs;
        CachePtr cache = makeCache(GetParam());
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (step.op) {
            case INSERT: {
                void* blob = blobs.make(step.blob);
                EXPECT_EQ(cache->insertAndGetTransientBlob(type, L"a", blob), blob);
                break;
            }
            case LOOKUP:
                EXPECT_EQ(BlobPool::idOf(cache->getTransientBlob(type, L"a")), step.blob);
                break;
            case RELEASE:
                cache->releaseTransientBlob(type, L"a");
                break;
            case FLUSH_ENTRY:
                cache->flushEntry(type, L"a");
                break;
            case FLUSH_ALL:
                cache->flushAll();
                break;
            case FLUSH_TYPE:
                cache->flushContentType(type);
                break;
            case DESTROY:
                cache.reset();
                break;
            }
            if (cache != nullptr) {
                const auto state = cache->transientState(type, L"a");
                if (step.count) {
                    ASSERT_TRUE(state.has_value());
                    EXPECT_EQ(state->refCount, *step.count);
                }
                if (step.id) {
                    ASSERT_TRUE(state.has_value());
                    EXPECT_EQ(state->id, *step.id);
                }
            }
            EXPECT_EQ(blobs.log.deaths(), step.deleted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, TransientRows,
                         testing::Values(gnr::CacheObject::CACHE_TYPE_DEFAULT,
                                         gnr::CacheObject::CACHE_TYPE_NONREDUNDANT));

TEST(TransientCache, ReleasesNeverDeleteAndTheShapeTreeLayerGoesFirst) {
    BlobPool blobs;
    CachePtr cache = makeCache(gnr::CacheObject::CACHE_TYPE_DEFAULT);
    const unsigned char header[] = {1, 2};
    cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), L"t", header, sizeof(header));
    core::DefaultCache* raw = cache.get();
    std::optional<core::DefaultCache::PersistentState> seenByShapeTree;
    // A shape tree's textures unlock their persistent blobs when it dies: the texture layer must
    // still be there.
    cache->insertAndGetTransientBlob(gnr::CT_SHAPETREE, L"tree", blobs.make(11, [&] {
        seenByShapeTree = raw->persistentState(0, L"t");
        raw->unlockPersistentBlob(static_cast<gnr::ContentType>(0), L"t");
    }));
    for (const gnr::ContentType type : {gnr::CT_UNDEFINED, gnr::CT_TEXTURE, gnr::CT_TABLE})
        cache->insertAndGetTransientBlob(type, L"k", blobs.make(static_cast<int>(type) + 100));
    for (int i = 0; i < 3; ++i) {
        for (const gnr::ContentType type : {gnr::CT_UNDEFINED, gnr::CT_TEXTURE, gnr::CT_SHAPETREE, gnr::CT_TABLE})
            cache->releaseTransientBlob(type, type == gnr::CT_SHAPETREE ? L"tree" : L"k");
    }
    EXPECT_TRUE(blobs.log.deaths().empty());
    cache.reset();
    EXPECT_EQ(blobs.log.deaths(), (std::vector<int>{11, 100, 103, 113}));
    ASSERT_TRUE(seenByShapeTree.has_value());
    EXPECT_EQ(seenByShapeTree->lockCount, 1);
}

TEST(TransientCache, TypesOutsideTheTableIndexNothing) {
    BlobPool blobs;
    CachePtr cache = makeCache(gnr::CacheObject::CACHE_TYPE_DEFAULT);
    for (const int bad : {-1, 14, 1000}) {
        const auto type = static_cast<gnr::ContentType>(bad);
        void* blob = blobs.make(bad + 2000);
        EXPECT_EQ(cache->insertAndGetTransientBlob(type, L"a", blob), nullptr); // not taken
        EXPECT_EQ(cache->getTransientBlob(type, L"a"), nullptr);
        cache->releaseTransientBlob(type, L"a");
        cache->flushEntry(type, L"a");
        cache->flushContentType(type);
    }
    cache->releaseTransientBlob(gnr::CT_GEOMETRY, L"unknown");
    cache->flushEntry(gnr::CT_GEOMETRY, L"unknown");
    EXPECT_EQ(cache->toXMLText(), "<DefaultCache>\n\t<nonRedundand>0</nonRedundand>\n</DefaultCache>");
}

TEST(TransientCache, CreateKnowsTwoTypes) {
    for (const int type : {2, -1})
        EXPECT_EQ(gnr::CacheObject::create(static_cast<gnr::CacheObject::CacheType>(type)), nullptr);
}

// The non-redundant texture layer.
class NonRedundantTextures : public testing::Test {
protected:
    void fileBytes(const wchar_t* key, const std::string& header, const std::string& pixels) {
        cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), key, header.data(), header.size());
        cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(1), key, pixels.data(), pixels.size());
    }
    // The blob the cache answers.
    int insert(const wchar_t* key, int blob) {
        void* made = blobs.make(blob);
        return BlobPool::idOf(cache->insertAndGetTransientBlob(gnr::CT_TEXTURE, key, made));
    }

    BlobPool blobs;
    CachePtr cache = makeCache(gnr::CacheObject::CACHE_TYPE_NONREDUNDANT);
};

TEST_F(NonRedundantTextures, EqualBytesShareOneEntryUntilFlushed) {
    fileBytes(L"A", "hdr", "pixels");
    fileBytes(L"B", "hdr", "pixels");
    EXPECT_EQ(insert(L"A", 1), 1);
    EXPECT_EQ(insert(L"B", 2), 1); // A's texture; ours was not taken
    const auto a = cache->transientState(gnr::CT_TEXTURE, L"A");
    const auto b = cache->transientState(gnr::CT_TEXTURE, L"B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 1u);
    EXPECT_EQ(b->id, 1u);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(cache->transientEntryCount(gnr::CT_TEXTURE), 1u);

    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"A");
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"B");
    cache->flushAll();
    EXPECT_EQ(blobs.log.deaths(), std::vector<int>{1});
    EXPECT_FALSE(cache->transientState(gnr::CT_TEXTURE, L"A"));
    EXPECT_FALSE(cache->transientState(gnr::CT_TEXTURE, L"B"));
    EXPECT_EQ(cache->toXMLText().find("Key2IDEntry"), std::string::npos) << "both keys are gone";

    // The id list went with the entry: a new insert makes a new entry.
    EXPECT_EQ(insert(L"A", 3), 3);
    EXPECT_EQ(cache->transientState(gnr::CT_TEXTURE, L"A")->id, 2u);
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"A");
}

TEST_F(NonRedundantTextures, FlushEntryOfOneKeyDeletesTheSharedEntryOnce) {
    fileBytes(L"A", "hdr", "pixels");
    fileBytes(L"B", "hdr", "pixels");
    insert(L"A", 1);
    insert(L"B", 2);
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"A");
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"B");
    cache->flushEntry(gnr::CT_TEXTURE, L"B");
    EXPECT_EQ(blobs.log.deaths(), std::vector<int>{1});
    EXPECT_EQ(cache->getTransientBlob(gnr::CT_TEXTURE, L"A"), nullptr);
    cache->flushAll();
    EXPECT_EQ(blobs.log.deaths(), std::vector<int>{1});
    EXPECT_EQ(insert(L"B", 3), 3);
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"B");
}

TEST_F(NonRedundantTextures, KeyMissingFromAPersistentLayerIsFiledWithoutSharing) {
    cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), L"C", "hdr", 3);
    cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), L"D", "hdr", 3);
    EXPECT_EQ(insert(L"C", 1), 1);
    EXPECT_EQ(insert(L"D", 2), 2);
    EXPECT_EQ(cache->transientState(gnr::CT_TEXTURE, L"C")->id, 1u);
    EXPECT_EQ(cache->transientState(gnr::CT_TEXTURE, L"D")->id, 2u);
    EXPECT_EQ(cache->toXMLText().find("persistentIds"), std::string::npos);

    // A key that left both persistent layers still flushes cleanly, and equal bytes filed again
    // get new ids and a new entry.
    fileBytes(L"E", "h", "p");
    insert(L"E", 3);
    cache->unlockPersistentBlob(static_cast<gnr::ContentType>(0), L"E");
    cache->unlockPersistentBlob(static_cast<gnr::ContentType>(1), L"E");
    for (const wchar_t* key : {L"C", L"D", L"E"})
        cache->releaseTransientBlob(gnr::CT_TEXTURE, key);
    cache->flushAll();
    EXPECT_EQ(blobs.log.deaths().size(), 3u);
    fileBytes(L"E", "h", "p");
    EXPECT_EQ(insert(L"E", 4), 4);
    cache->releaseTransientBlob(gnr::CT_TEXTURE, L"E");
}

} // namespace
