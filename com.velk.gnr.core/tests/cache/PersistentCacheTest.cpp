// Persistent blobs: private copies, lock and use counts, sharing of equal bytes.
#include "CacheTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cachetest::CachePtr;
using cachetest::makeCache;

// The four calls a table step can make on the persistent layer.
enum Op { INSERT, GET, RELEASE, UNLOCK };

// The two counts of an entry. An insert adds a lock and a get adds a use; unlock and release take
// them back, and the entry goes when both are 0.
struct Counts {
    std::int64_t lockCount;
    std::int64_t useCount;
};

// One call and the state it must leave, looked up under the step's own key. With shared entries
// that state also includes the locks and uses taken through other keys.
struct Step {
    Op op;
    const wchar_t* key;
    std::string bytes;              // INSERT: the bytes filed; GET: the bytes expected
    std::optional<Counts> expected; // the key's entry afterwards; nullopt: removed
};

// A scenario: its steps run in order on a fresh cache, once for each variant listed. Behaviour in
// which the variants differ has a row for each of them.
struct Row {
    const char* name;
    std::vector<gnr::CacheObject::CacheType> variants;
    std::vector<Step> steps;
};

constexpr auto DEFAULT = gnr::CacheObject::CACHE_TYPE_DEFAULT;
constexpr auto NONREDUNDANT = gnr::CacheObject::CACHE_TYPE_NONREDUNDANT;

TEST(PersistentCache, RowsOfLockAndUseCounts) {
    // The last row traces sharing: a and b hold equal bytes, so the insert under b brings the one
    // entry to 2 locks, while c with "abd" gets its own. The get through b adds a use. Unlocking a
    // leaves 1 lock and 1 use, unlocking b leaves 0 and 1, and the release removes the entry.
    const std::vector<Row> rows = {
        {"a second insert keeps the first bytes and counts a lock",
         {DEFAULT, NONREDUNDANT},
         {{INSERT, L"k", "abc", Counts{1, 0}},
          {INSERT, L"k", "xyz", Counts{2, 0}},
          {GET, L"k", "abc", Counts{2, 1}},
          {RELEASE, L"k", "", Counts{2, 0}},
          {UNLOCK, L"k", "", Counts{1, 0}},
          {UNLOCK, L"k", "", std::nullopt}}},
        {"a use keeps the entry after its last unlock",
         {DEFAULT, NONREDUNDANT},
         {{INSERT, L"k", "abc", Counts{1, 0}},
          {GET, L"k", "abc", Counts{1, 1}},
          {UNLOCK, L"k", "", Counts{0, 1}},
          {RELEASE, L"k", "", std::nullopt}}},
        {"a zero-length blob is stored",
         {DEFAULT, NONREDUNDANT},
         {{INSERT, L"k", "", Counts{1, 0}}, {GET, L"k", "", Counts{1, 1}}, {RELEASE, L"k", "", Counts{1, 0}}}},
        {"unknown keys are ignored by release and unlock",
         {DEFAULT, NONREDUNDANT},
         {{RELEASE, L"k", "", std::nullopt}, {UNLOCK, L"k", "", std::nullopt}, {INSERT, L"k", "a", Counts{1, 0}}}},
        {"equal bytes under two keys are two entries",
         {DEFAULT},
         {{INSERT, L"a", "abc", Counts{1, 0}},
          {INSERT, L"b", "abc", Counts{1, 0}},
          {UNLOCK, L"b", "", std::nullopt},
          {GET, L"a", "abc", Counts{1, 1}}}},
        {"equal bytes under two keys share one entry until both are gone",
         {NONREDUNDANT},
         {{INSERT, L"a", "abc", Counts{1, 0}},
          {INSERT, L"b", "abc", Counts{2, 0}},
          {INSERT, L"c", "abd", Counts{1, 0}},
          {GET, L"b", "abc", Counts{2, 1}},
          {UNLOCK, L"a", "", Counts{1, 1}},
          {UNLOCK, L"b", "", Counts{0, 1}},
          {RELEASE, L"b", "", std::nullopt}}},
    };
    for (const Row& row : rows) {
        for (const auto variant : row.variants) {
            // The table runs in nested loops, so a failure is reported with row, variant and step.
            SCOPED_TRACE(std::string(row.name) + (variant == DEFAULT ? " (default)" : " (non-redundant)"));
            CachePtr cache = makeCache(variant);
            // Layer 1 is used throughout; the state lookup after each step has to name the same
            // layer.
            const auto type = static_cast<gnr::ContentType>(1);
            for (std::size_t i = 0; i < row.steps.size(); ++i) {
                const Step& step = row.steps[i];
                SCOPED_TRACE("step " + std::to_string(i));
                switch (step.op) {
                case INSERT: {
                    // A local copy that can be overwritten after the insert. Had the cache kept
                    // the pointer, a later get would not find the original bytes.
                    std::string bytes = step.bytes;
                    cache->insertPersistentBlobAndLock(type, step.key, bytes.data(), bytes.size());
                    bytes.assign(bytes.size(), '#'); // the cache keeps a copy of its own
                    break;
                }
                case GET: {
                    // Starts at a value no row expects, so the zero-length row passes only if the
                    // call really writes the size.
                    size_t size = 99;
                    const void* bytes = cache->getPersistentBlob(type, step.key, &size);
                    // Holds for the zero-length blob too: a stored entry has an address even when
                    // it has no bytes.
                    ASSERT_NE(bytes, nullptr);
                    // The string is built from pointer and size, since the stored bytes need not
                    // end in a terminator.
                    EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), step.bytes);
                    break;
                }
                case RELEASE:
                    cache->releasePersistentBlob(type, step.key);
                    break;
                case UNLOCK:
                    cache->unlockPersistentBlob(type, step.key);
                    break;
                }
                const auto state = cache->persistentState(1, step.key);
                // Stops the test on a mismatch, because the counts below are read from both
                // optionals once one of them is set.
                ASSERT_EQ(state.has_value(), step.expected.has_value());
                if (state) {
                    EXPECT_EQ(state->lockCount, step.expected->lockCount);
                    EXPECT_EQ(state->useCount, step.expected->useCount);
                }
            }
        }
    }
}

// Follows one entry shared by two keys until it is gone, and checks that no key is left pointing
// at it.
TEST(PersistentCache, SharedEntryLeavesWithAllItsKeys) {
    CachePtr cache = makeCache(NONREDUNDANT);
    const auto type = static_cast<gnr::ContentType>(0);
    cache->insertPersistentBlobAndLock(type, L"a", "abc", 3);
    cache->insertPersistentBlobAndLock(type, L"b", "abc", 3);
    EXPECT_EQ(cache->persistentState(0, L"a")->id, cache->persistentState(0, L"b")->id);
    // Takes one of the two locks, so the entry stays; only the unlock under b brings it to 0 and
    // removes both keys.
    cache->unlockPersistentBlob(type, L"a");
    cache->unlockPersistentBlob(type, L"b");
    EXPECT_FALSE(cache->persistentState(0, L"a"));
    EXPECT_FALSE(cache->persistentState(0, L"b"));
    // Equal bytes filed again make a new entry.
    cache->insertPersistentBlobAndLock(type, L"a", "abc", 3);
    // The first entry had id 1 and the insert under b used no number, so the new entry gets 2. Ids
    // of removed entries are not given out again.
    EXPECT_EQ(cache->persistentState(0, L"a")->id, 2u);
}

TEST(PersistentCache, UnknownKeysAndTypes) {
    for (const auto variant : {DEFAULT, NONREDUNDANT}) {
        CachePtr cache = makeCache(variant);
        size_t size = 7;
        try {
            // In a valid layer an unknown key makes get throw, whereas release and unlock ignore
            // it. Callers have to file the blob before they ask for it.
            cache->getPersistentBlob(static_cast<gnr::ContentType>(0), L"missing", &size);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Unable to find key in unordered_map.");
        }
        // Persistent blobs have just the layers 0 and 1. For any other type insert, release and
        // unlock do nothing, and get answers null with size 0 instead of throwing.
        for (const int bad : {-1, 2, 3}) {
            const auto type = static_cast<gnr::ContentType>(bad);
            cache->insertPersistentBlobAndLock(type, L"k", "abc", 3);
            // Set again on each round, as the call before has left it at 0.
            size = 7;
            EXPECT_EQ(cache->getPersistentBlob(type, L"k", &size), nullptr);
            EXPECT_EQ(size, 0u);
            cache->releasePersistentBlob(type, L"k");
            cache->unlockPersistentBlob(type, L"k");
        }
        // The inserts with a bad type must not have ended up in one of the real layers.
        EXPECT_FALSE(cache->persistentState(0, L"k"));
        EXPECT_FALSE(cache->persistentState(1, L"k"));
        // The default cache never claims to hold a texture's bytes.
        cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), L"k", "abc", 3);
        EXPECT_FALSE(cache->tryLockPersistentBlob(gnr::CT_TEXTURE, L"k"));
        // Bytes that are not there are refused instead of read.
        EXPECT_THROW(cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(1), L"n", nullptr, 4),
                     std::invalid_argument);
        // The refusal comes before anything is filed, so the key stays unknown. A null pointer is
        // a problem only together with a length above 0.
        EXPECT_FALSE(cache->persistentState(1, L"n"));
    }
}

// Pins the hash to fixed values, so a change to the algorithm is noticed even if equal bytes still
// hash alike.
TEST(PersistentCache, ContentHashFollowsItsDefinition) {
    const unsigned char nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // one full word and one byte
    // With length 0 the pointer is not read and the hash is 0, the value an empty blob shows in
    // the dump.
    EXPECT_EQ(core::DefaultCache::PersistentCacheNR::contentHash(nullptr, 0), 0u);
    EXPECT_EQ(core::DefaultCache::PersistentCacheNR::contentHash(nine, sizeof(nine)), 0xc2e03fc2cf564d31ULL);
    // Three bytes are less than one word, so this input goes through the handling of leftover
    // bytes alone.
    EXPECT_EQ(core::DefaultCache::PersistentCacheNR::contentHash("abc", 3), 0x591bb2c715e44a7bULL);
}

} // namespace
