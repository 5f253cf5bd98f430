// How the data backend fails: statuses, log lines, nothing filed, locks given back.
#include "BackendTestSupport.h"

#include "backend/DataBackendLocks.h"
#include "cache/DefaultCache.h"
#include "gnr/CacheObject.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using backendtest::BackendTest;
namespace DataBackend = gnrx::DataBackend;

struct CacheDeleter {
    void operator()(core::DefaultCache* cache) const { cache->destroy(); }
};

// Fixture for resolves that must fail: the tests make the scripted decoder misbehave, read the
// status off the exception, then look into the cache and at the backend's locks for anything left
// behind.
class DataBackendFailure : public BackendTest {
protected:
    // The status of the exception the call raises; 0 when it raises none.
    static gnr::Status statusOf(const std::function<void()>& call, std::string* what = nullptr) {
        // Only a StatusException is turned into a status; any other exception passes through to
        // the calling test. The text is written only when one is caught, so `what` keeps its old
        // value after a call that succeeds.
        try {
            call();
        } catch (const gnrx::StatusException& e) {
            if (what != nullptr)
                *what = e.what();
            return e.getStatus();
        }
        return gnr::STATUS_OK;
    }

    // Tries the lock without blocking and gives it back at once, so the probe itself leaves the
    // mutex free for the next resolve.
    static bool lockIsFree(std::mutex& lock) {
        if (!lock.try_lock())
            return false;
        lock.unlock();
        return true;
    }

    // Held as the concrete class because the tests read entry counts and persistent states from
    // it. The cast relies on CACHE_TYPE_DEFAULT creating a DefaultCache.
    std::unique_ptr<core::DefaultCache, CacheDeleter> cache{
        static_cast<core::DefaultCache*>(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT))};
};

TEST_F(DataBackendFailure, ContentThatCannotBeMadeGives21AndFilesNothing) {
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"srb with two contents",
         [&] {
             // A rule file has to decode to exactly one content: two are refused here just as none
             // are in the next row.
             script.contents = 2;
             DataBackend::resolveSRB(cache.get(), L"test:/r.tst", nullptr);
         }},
        {"srb with none",
         [&] {
             script.contents = 0;
             DataBackend::resolveSRB(cache.get(), L"test:/r.tst", nullptr);
         }},
        {"empty text",
         [&] {
             script.contents = 0;
             DataBackend::resolveText(cache.get(), L"test:/r.tst", nullptr, nullptr);
         }},
        {"empty table",
         [&] {
             script.contents = 0;
             DataBackend::resolveTable(cache.get(), L"test:/r.tst", nullptr, nullptr);
         }},
        {"geometry of another class",
         [&] {
             script.foreign = true;
             DataBackend::resolveGeometry(cache.get(), L"test:/r.tst", nullptr, nullptr);
         }},
        {"material of another class",
         [&] {
             script.foreign = true;
             std::vector<std::shared_ptr<gnrx::Material>> materials;
             DataBackend::resolveMaterial(cache.get(), materials, L"test:/r.tst", nullptr, nullptr);
             EXPECT_TRUE(materials.empty());
         }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        // Back to one content of the right class before each row, since the rows change the script
        // and would otherwise leak into the next one. The row's own change comes later, when the
        // call runs.
        script.contents = 1;
        script.foreign = false;
        EXPECT_EQ(statusOf(call), gnr::STATUS_UNABLE_TO_RESOLVE);
        // Looks at every content type and not just the row's own, so an entry filed under a wrong
        // type shows up too.
        for (std::size_t type = 0; type < core::DefaultCache::CONTENT_TYPE_COUNT; ++type)
            EXPECT_EQ(cache->transientEntryCount(static_cast<gnr::ContentType>(type)), 0u);
    }
}

TEST_F(DataBackendFailure, EmptyGeometryGives49WithTheWarnings) {
    script.contents = 0;
    script.warnings = L"no faces";
    std::wstring warnings = L"kept";
    std::string what;
    // The warnings travel in the exception's text, "No geometry. " followed by "no faces", while
    // the caller's string is left at "kept": it is appended to only when the resolve succeeds.
    EXPECT_EQ(statusOf([&] { DataBackend::resolveGeometry(cache.get(), L"test:/g.tst", nullptr, &warnings); }, &what),
              gnr::STATUS_NO_GEOMETRY);
    EXPECT_EQ(what, "No geometry. no faces");
    EXPECT_EQ(warnings, L"kept");
    EXPECT_EQ(cache->transientEntryCount(gnr::CT_GEOMETRY), 0u);
}

TEST_F(DataBackendFailure, UriWithoutAdaptorGives17AndTheManagersText) {
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"resolveSRB", [&] { DataBackend::resolveSRB(cache.get(), L"none:/x.tst", nullptr); }},
        {"resolveBinaryData", [&] { DataBackend::resolveBinaryData(cache.get(), L"none:/x.tst", nullptr, nullptr); }},
        {"readURI",
         [&] {
             std::vector<std::uint8_t> bytes;
             DataBackend::readURI(gnrx::URI::create(L"none:/x.tst"), bytes);
         }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        // A recorder per row, so the comparison below sees one row's lines and demands exactly one
        // error line from each entry point.
        gnrtest::ScopedLogRecorder log;
        std::string what;
        EXPECT_EQ(statusOf(call, &what), gnr::STATUS_STREAMADAPTOR_NOT_FOUND);
        EXPECT_EQ(what, "StreamAdaptor not found.");
        EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                  std::vector<std::wstring>{
                      L"could not find a stream adaptor which can handle the scheme or uri: 'none:/x.tst'"});
    }
    // The lookup of the adaptor fails by exception, and the locks that rule files and binary data
    // use must be free again afterwards, or the next resolve of that kind would block.
    EXPECT_TRUE(lockIsFree(backend::dataBackendRuleFileLock));
    EXPECT_TRUE(lockIsFree(backend::dataBackendDataLock));
}

TEST_F(DataBackendFailure, OtherManagerErrorsPassUnchanged) {
    // No decoder for the URI's extension: the manager's own error.
    EXPECT_THROW(DataBackend::resolveTable(cache.get(), L"test:/x.unknown", nullptr, nullptr), std::invalid_argument);
    EXPECT_TRUE(lockIsFree(backend::dataBackendDataLock));
}

TEST_F(DataBackendFailure, UnknownBuiltinGeometryIsLoggedAndGives23) {
    gnrtest::ScopedLogRecorder log;
    EXPECT_EQ(statusOf([&] { DataBackend::resolveGeometry(cache.get(), L"builtin:nothing", nullptr, nullptr); }),
              gnr::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR), std::vector<std::wstring>{L"Builtin URI 'builtin:nothing' not found."});
    // A builtin URI is answered from the registered geometries alone; a miss does not fall back to
    // opening a stream.
    EXPECT_EQ(adaptors->streams, 0);
    EXPECT_EQ(cache->transientEntryCount(gnr::CT_GEOMETRY), 0u);
}

TEST_F(DataBackendFailure, TextureThatDecodesToNothingGives21AndPublishesNothing) {
    script.contents = 0;
    EXPECT_EQ(statusOf([&] { DataBackend::resolveTexture(cache.get(), L"test:/t.tst", nullptr, nullptr); }),
              gnr::STATUS_UNABLE_TO_RESOLVE);
    EXPECT_EQ(cache->transientEntryCount(gnr::CT_TEXTURE), 0u);
    EXPECT_FALSE(cache->persistentState(0, L"test:/t.tst").has_value());
    EXPECT_TRUE(lockIsFree(backend::dataBackendTextureLock));

    // A failed decode must not spoil the key. The same URI now decodes again, and the resolve
    // after that is a hit, which gives 1 + 1 + 0 = 2 decodes.
    script.contents = 1;
    const auto texture = DataBackend::resolveTexture(cache.get(), L"test:/t.tst", nullptr, nullptr);
    EXPECT_EQ(DataBackend::resolveTexture(cache.get(), L"test:/t.tst", nullptr, nullptr), texture);
    EXPECT_EQ(script.decodes, 2); // the failed decode and one more
    EXPECT_EQ(cache->persistentState(1, L"test:/t.tst")->size, 3u);
}

TEST_F(DataBackendFailure, DecoderExceptionLeavesTheLockFree) {
    // The hook runs inside the decode, so the exception is thrown while the geometry lock is held
    // and has to unwind through it.
    script.during = [](const std::wstring&) { throw std::domain_error("decoder failed"); };
    // The decoder's standard exception leaves the adaptor's resolve as a status, its text kept.
    try {
        DataBackend::resolveGeometry(cache.get(), L"test:/d.tst", nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_STREQ(e.what(), "decoder failed");
    }
    EXPECT_TRUE(lockIsFree(backend::dataBackendGeometryLock));
    EXPECT_EQ(cache->transientEntryCount(gnr::CT_GEOMETRY), 0u);
    // With the hook gone the same URI resolves, which shows that neither the lock nor a cached
    // failure stands in the way.
    script.during = nullptr;
    EXPECT_NE(DataBackend::resolveGeometry(cache.get(), L"test:/d.tst", nullptr, nullptr), nullptr);
}

// A nested resolve that needs a decode under a lock its own thread already holds would deadlock on
// a plain mutex; the backend has to detect this and throw instead. What counts is the lock and not
// the content type: text and table differ in type but share the data lock, so that pair is refused
// as well.
TEST_F(DataBackendFailure, DecoderResolvingUncachedContentOfItsOwnKindIsRefused) {
    struct Row {
        const char* name;
        // The outer call is made by the test, the inner one from within the outer's decoder; the
        // lock is the one both of them need.
        std::function<void()> outer;
        std::function<void()> inner;
        std::mutex* lock;
    };
    const std::vector<Row> rows = {
        {"geometry in geometry",
         [&] { DataBackend::resolveGeometry(cache.get(), L"test:/outer.tst", nullptr, nullptr); },
         [&] { DataBackend::resolveGeometry(cache.get(), L"test:/inner.tst", nullptr, nullptr); },
         &backend::dataBackendGeometryLock},
        {"table in text (one data lock)",
         [&] { DataBackend::resolveText(nullptr, L"test:/outer.tst", nullptr, nullptr); },
         [&] { DataBackend::resolveTable(nullptr, L"test:/inner.tst", nullptr, nullptr); },
         &backend::dataBackendDataLock},
        {"rule file in rule file", [&] { DataBackend::resolveSRB(cache.get(), L"test:/outer.tst", nullptr); },
         [&] { DataBackend::resolveSRB(cache.get(), L"test:/inner.tst", nullptr); }, &backend::dataBackendRuleFileLock},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row with an empty cache, because a hit on the outer URI would skip the
        // decoder and the inner call would never run.
        cache->flushAll();
        script.during = [&](const std::wstring& key) {
            // Only the outer key starts the nested call, so a nested decode that did get through
            // would not nest again without end.
            if (key == L"test:/outer.tst")
                row.inner();
        };
        try {
            row.outer();
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) { // out of the outer decoder: a status, the text kept
            EXPECT_STREQ(e.what(), "recursive resolve of the same content kind");
        }
        EXPECT_TRUE(lockIsFree(*row.lock));
        script.during = nullptr;
        // The retry runs without the nested call and needs the same lock, so it passes only if the
        // refusal left the backend usable.
        EXPECT_NO_THROW(row.outer());
    }
}

TEST_F(DataBackendFailure, WithoutAManagerEveryDecodeGives34) {
    // With no manager installed there is nothing to find an adaptor or decoder with. The cached
    // path and the plain read must both report this as a status, and the rule file lock must come
    // back free.
    gnrx::ExtensionManager::setInstance(nullptr);
    EXPECT_EQ(statusOf([&] { DataBackend::resolveSRB(cache.get(), L"test:/s.tst", nullptr); }),
              gnr::STATUS_NOT_INITIALIZED);
    EXPECT_EQ(statusOf([&] {
                  std::vector<std::uint8_t> bytes;
                  DataBackend::readURI(gnrx::URI::create(L"test:/s.tst"), bytes);
              }),
              gnr::STATUS_NOT_INITIALIZED);
    EXPECT_TRUE(lockIsFree(backend::dataBackendRuleFileLock));
}

} // namespace
