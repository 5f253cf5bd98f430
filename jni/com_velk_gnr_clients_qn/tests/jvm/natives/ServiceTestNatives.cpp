// Natives of qntest.ServiceNatives: the Java-backed cache and log handler driven as the runtime's
// worker threads drive them.
#include "gnr/Cache.h"
#include "gnr/ContentType.h"
#include "gnr/Log.h"

#include <jni.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

gnr::Cache* cacheOf(jlong handle) {
    return reinterpret_cast<gnr::Cache*>(handle);
}

// Runs one key through both kinds of blob and returns the text of the first step that disagrees,
// or "ok". The key and bytes contain t, so workers with different t do not touch one another's
// entries.
std::string roundTrip(gnr::Cache* cache, int t) {
    // U+1F600 lies outside the basic plane and becomes a surrogate pair in Java's UTF-16, so a key
    // cut or converted by single units would not be found again.
    const std::wstring key = L"k\u00e9\U0001F600" + std::to_wstring(t);
    const std::string bytes = "blob \xC3\xA9 " + std::to_string(t);
    cache->insertPersistentBlobAndLock(gnr::CT_TEXTURE, key.c_str(), bytes.data(), bytes.size());
    std::size_t size = 0;
    const void* blob = cache->getPersistentBlob(gnr::CT_TEXTURE, key.c_str(), &size);
    if (blob == nullptr || size != bytes.size() || std::memcmp(blob, bytes.data(), size) != 0) {
        return "persistent blob lost";
    }
    if (cache->getPersistentBlob(gnr::CT_TEXTURE, key.c_str(), nullptr) != blob) {
        return "address without size";
    }
    if (!cache->tryLockPersistentBlob(gnr::CT_TEXTURE, key.c_str())) {
        return "not locked";
    }
    // The content type is part of what identifies an entry, so the same key must miss here.
    if (cache->getPersistentBlob(gnr::CT_GEOMETRY, key.c_str(), &size) != nullptr) {
        return "found under another type";
    }
    // An invented address, 0x1003 for t = 3: it is compared and handed over, not read through.
    void* transient = reinterpret_cast<void*>(std::uintptr_t(0x1000 + t));
    if (cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, key.c_str(), transient) != transient ||
        cache->getTransientBlob(gnr::CT_GEOMETRY, key.c_str()) != transient) {
        return "transient blob lost";
    }
    cache->releaseTransientBlob(gnr::CT_GEOMETRY, key.c_str());
    cache->unlockPersistentBlob(gnr::CT_TEXTURE, key.c_str());
    cache->releasePersistentBlob(gnr::CT_TEXTURE, key.c_str());
    return "ok";
}

std::atomic<bool> logging{false};
// Filled by startLogging and joined by stopLogging without a lock. Destroying a joinable
// std::thread ends the process, so a start needs its stop.
std::vector<std::thread> loggers;

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_qntest_ServiceNatives_roundTrip(JNIEnv* env, jclass, jlong handle, jint threads) {
    std::vector<std::string> results(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (jint t = 0; t < threads; ++t) {
        // Each worker writes its own slot of the presized vector, so no lock is needed. A
        // std::exception is caught inside the thread because one that leaves a std::thread's
        // function calls std::terminate.
        workers.emplace_back([&results, handle, t] {
            try {
                results[static_cast<std::size_t>(t)] = roundTrip(cacheOf(handle), t);
            } catch (const std::exception& e) {
                results[static_cast<std::size_t>(t)] = e.what();
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    std::string text = "ok";
    // A later failure replaces an earlier one; zero threads leave "ok".
    for (const std::string& r : results) {
        if (r != "ok") {
            text = r;
        }
    }
    return env->NewStringUTF(text.c_str());
}

// What an empty cache answers, and the insert's failure text.
JNIEXPORT jstring JNICALL Java_qntest_ServiceNatives_failures(JNIEnv* env, jclass, jlong handle) {
    gnr::Cache* cache = cacheOf(handle);
    std::string text;
    void* blob = reinterpret_cast<void*>(std::uintptr_t(0x2000));
    text += cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, L"k", blob) == blob ? "given" : "other";
    text += cache->getTransientBlob(gnr::CT_GEOMETRY, L"k") == nullptr ? ",null" : ",blob";
    text += cache->tryLockPersistentBlob(gnr::CT_TEXTURE, L"k") ? ",locked" : ",false";
    std::size_t size = 7;
    text += cache->getPersistentBlob(gnr::CT_TEXTURE, L"k", &size) == nullptr ? ",null" : ",blob";
    cache->flushAll();
    try {
        cache->insertPersistentBlobAndLock(gnr::CT_TEXTURE, L"k", "abc", 3);
        text += ",stored";
    } catch (const std::exception& e) {
        text += std::string(",") + e.what();
    }
    return env->NewStringUTF(text.c_str());
}

JNIEXPORT void JNICALL Java_qntest_ServiceNatives_startLogging(JNIEnv*, jclass, jint threads) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    // Set before the threads exist; a thread that read false first would leave its loop at once.
    logging = true;
    for (jint t = 0; t < threads; ++t) {
        loggers.emplace_back([] {
            while (logging) {
                gnr::log(L"spin \U0001F600", gnr::LOG_WARNING);
            }
        });
    }
}

JNIEXPORT void JNICALL Java_qntest_ServiceNatives_stopLogging(JNIEnv*, jclass) {
    // Cleared before joining, or the loops would not end and join would block for good. The vector
    // is emptied afterwards because joining a joined thread again throws.
    logging = false;
    for (std::thread& t : loggers) {
        t.join();
    }
    loggers.clear();
}

} // extern "C"
