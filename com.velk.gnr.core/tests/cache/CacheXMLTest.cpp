// The XML dump of the runtime cache.
#include "CacheTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/GNRUtils.h"
#include "support/ApiException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cachetest::BlobPool;
using cachetest::CachePtr;
using cachetest::makeCache;

// Writes a pointer the way the dump does, with 16 upper-case digits and leading zeros.
std::string hex(const void* pointer) {
    // "0x", 16 digits and the terminator make 19 characters.
    char text[19];
    std::snprintf(text, sizeof(text), "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

// Compares the complete text, tabs and line breaks included, so any change to the layout shows up
// here. The variants differ only in the flag, 0 or 1.
TEST(CacheXML, EmptyCachesOfBothVariants) {
    for (const auto& [variant, flag] : {std::pair{gnr::CacheObject::CACHE_TYPE_DEFAULT, "0"},
                                        std::pair{gnr::CacheObject::CACHE_TYPE_NONREDUNDANT, "1"}}) {
        CachePtr cache = makeCache(variant);
        const std::string expected =
            std::string("<DefaultCache>\n\t<nonRedundand>") + flag + "</nonRedundand>\n</DefaultCache>";
        EXPECT_EQ(gnrx::GNRUtils::objectToXML(cache.get()), expected);
        // Persistent entries alone write nothing: the texture layer has no key.
        cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), L"t", "x", 1);
        EXPECT_EQ(gnrx::GNRUtils::objectToXML(cache.get()), expected);
    }
}

// Files one key in the transient texture layer and in both persistent layers, then compares the
// whole dump. Each get and insert below leaves a count that the expected text repeats.
TEST(CacheXML, NonRedundantTextureLayerWithEscapedKey) {
    BlobPool blobs;
    CachePtr cache = makeCache(gnr::CacheObject::CACHE_TYPE_NONREDUNDANT);
    const wchar_t* key = L"memory:t?width=4&height=4";
    // An empty blob still makes an entry; it appears with size 0 and an all-zero hash.
    cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), key, "", 0);
    cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(1), key, "abc", 3);
    // The insert also counts as a use, which gives the transient entry its RefCount of 1 until the
    // release at the end.
    cache->insertAndGetTransientBlob(gnr::CT_TEXTURE, key, blobs.make(1));
    size_t size = 0;
    // The dump prints addresses, so the test needs the cache's own pointers. Each of the two gets
    // also raises its entry's refCount from 0 to 1, beside the lockCount of 1 from the insert.
    const void* header = cache->getPersistentBlob(static_cast<gnr::ContentType>(0), key, &size);
    const void* pixels = cache->getPersistentBlob(static_cast<gnr::ContentType>(1), key, &size);
    // The same fragment fits three places: the key is the first in the transient map and in both
    // persistent maps, so it has id 1 in each. The & of the key must come out as &amp;.
    const std::string k = "\n\t<Key2IDEntry>\n\t<key>memory:t?width=4&amp;height=4</key>\n\t<id>1</id>"
                          "\n\t</Key2IDEntry>";
    // The two items under persistentIds are both 1, matching the id of the entry in persistent
    // layers 0 and 1. The hash in layer 1 is the content hash of "abc".
    const std::string expected =
        "<DefaultCache>\n\t<nonRedundand>1</nonRedundand>"
        "\n<ContentTypeCache>\n\t<ContentType>3</ContentType>"
        "\n<TransientBlobCache>\n<Key2IDMap>" +
        k + "\n\t</Key2IDMap>\n<ID2TransientMap>\n\t<TransientEntry>\n\t<id>1</id>\n\t<ptr>" + hex(blobs.get(1)) +
        "</ptr>\n\t<RefCount>1</RefCount>"
        "\n\t<attribute key=\"persistentIds\" type=\"int64_array\"><item>1</item><item>1</item></attribute>"
        "\n\t</TransientEntry>\n\t</ID2TransientMap>"
        "\n<PersistentBlobCache>\n\t<PersistentBlobType>0</PersistentBlobType>\n<Key2IDMap>" +
        k + "\n\t</Key2IDMap>\n<ID2PersistentMap>\n\t<PersistentEntry>\n\t<id>1</id>\n\t<ptr>" + hex(header) +
        "</ptr>\n\t<size>0</size>\n\t<lockCount>1</lockCount>\n\t<refCount>1</refCount>"
        "\n\t<hash>0x0000000000000000</hash>\n\t</PersistentEntry>\n\t</ID2PersistentMap>\n</PersistentBlobCache>"
        "\n<PersistentBlobCache>\n\t<PersistentBlobType>1</PersistentBlobType>\n<Key2IDMap>" +
        k + "\n\t</Key2IDMap>\n<ID2PersistentMap>\n\t<PersistentEntry>\n\t<id>1</id>\n\t<ptr>" + hex(pixels) +
        "</ptr>\n\t<size>3</size>\n\t<lockCount>1</lockCount>\n\t<refCount>1</refCount>"
        "\n\t<hash>0x591BB2C715E44A7B</hash>\n\t</PersistentEntry>\n\t</ID2PersistentMap>\n</PersistentBlobCache>"
        "\n</TransientBlobCache>\n</ContentTypeCache>\n</DefaultCache>";
    EXPECT_EQ(gnrx::GNRUtils::objectToXML(cache.get()), expected);
    // Gives back the use from the insert, so that the entry is no longer counted as in use when
    // the cache is destroyed.
    cache->releaseTransientBlob(gnr::CT_TEXTURE, key);
}

TEST(CacheXML, BufferProtocol) {
    CachePtr cache = makeCache(gnr::CacheObject::CACHE_TYPE_DEFAULT);
    const std::string full = "<DefaultCache>\n\t<nonRedundand>0</nonRedundand>\n</DefaultCache>";
    // Far too short on purpose: 10 characters hold 9 of the text and the terminator.
    char buffer[10];
    // The size goes in as the capacity of the buffer and comes back as the room the full text
    // needs, terminator included.
    size_t size = sizeof(buffer);
    gnr::Status status = gnr::STATUS_OK;
    // Truncation is no failure: the buffer is returned, filled as far as it goes and terminated,
    // and the status tells that text is missing.
    EXPECT_EQ(cache->toXML(buffer, &size, &status), buffer);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(size, full.size() + 1);
    EXPECT_EQ(std::string(buffer), full.substr(0, 9));
    // A failure is reported under the cache's own call name.
    gnrtest::ScopedLogRecorder log;
    // The status still holds the truncation, so it is reset before the next call.
    status = gnr::STATUS_OK;
    // Without a size pointer the call can't even report the room it needs. The exception raised
    // inside doesn't reach the caller; it ends as a status and one log line.
    cache->toXML(nullptr, nullptr, &status);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(
        log.lines(gnr::LOG_ERROR),
        std::vector<std::wstring>{L"DefaultCache::toXML failed, exception caught: 'buffer size pointer is null'"});
}

} // namespace
