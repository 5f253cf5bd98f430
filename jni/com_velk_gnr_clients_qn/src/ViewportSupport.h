#pragma once

// The VM-free pieces of the renderer, picker and intersector natives: the packed counters of a
// frame, queue sizes as Java ints, the picker's id buffer with its one retry, the process-wide
// lasso raster cache, and the length checks of Java arrays.

#include "qnjni/JNIHelper.h"

#include "util/base/TestSeam.h"

#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace testseams {
// Called after the lasso raster cache copied a raster of `count` ints.
GNR_TEST_SEAM void rasterCopied(std::size_t count);
} // namespace testseams

namespace qnbridge {

// The ENABLED total in the low 32 bits, the SELECTED and SELECTED2 total in the high 32 bits.
inline jlong packCounters(std::uint32_t enabled, std::uint32_t selected) {
    return static_cast<jlong>((static_cast<std::uint64_t>(selected) << 32) | enabled);
}

// A queue size as a Java int, saturating at its maximum.
inline jint queueSizeToJava(std::uint64_t size) {
    constexpr auto MAX = static_cast<std::uint64_t>(std::numeric_limits<jint>::max());
    return static_cast<jint>(size > MAX ? MAX : size);
}

inline constexpr std::size_t PICKER_BUFFER_IDS = 512;

// The ids a picker query writes: `query(ids, capacity)` returns their number, or minus the number
// when they do not fit. Starts with 512 zeroed ids, retries once with the size asked for, and
// throws std::runtime_error "bufsize error" when that is still too small.
template <class Query> std::vector<std::int32_t> collectIntersectingShapes(Query&& query) {
    std::vector<std::int32_t> ids(PICKER_BUFFER_IDS, 0);
    std::int64_t found = query(ids.data(), static_cast<std::uint64_t>(ids.size()));
    if (found < 0) {
        ids.assign(static_cast<std::size_t>(-found), 0);
        found = query(ids.data(), static_cast<std::uint64_t>(ids.size()));
        if (found < 0) {
            throw std::runtime_error("bufsize error");
        }
    }
    ids.resize(std::min(static_cast<std::size_t>(found), ids.size()));
    return ids;
}

// The last lasso raster, kept between queries under its key; one per process. The mutex is held
// for a refresh and the query that reads the pixels.
class RasterCache {
public:
    std::mutex& mutex() { return mMutex; }
    // True when a raster of width x height ints under `key` must be copied (the caller holds the
    // mutex).
    bool stale(std::uint64_t key, std::int64_t ints) const {
        return mKey != key || static_cast<std::int64_t>(mPixels.size()) != ints;
    }
    // Replaces the content by `count` ints under `key`; the storage is reused and grows as needed.
    void store(std::uint64_t key, const std::int32_t* pixels, std::size_t count);
    const std::int32_t* pixels() const { return mPixels.data(); }
    std::size_t size() const { return mPixels.size(); }
    // Frees the storage; the key becomes 0.
    void clear();

private:
    std::mutex mMutex;
    std::uint64_t mKey = 0;
    std::vector<std::int32_t> mPixels;
};

RasterCache& rasterCache();

// std::out_of_range "<native>: <argument> is null" or "... holds fewer than <n> elements".
[[noreturn]] void refuseArgument(const char* native, const char* argument, std::int64_t needed, bool isNull);

// The array's length after checking that it is not null and holds at least `needed` elements.
jsize requireLength(JNIEnv* env, jarray array, std::int64_t needed, const char* native, const char* argument);
// As requireLength, for an array that may be null (the result is then 0).
jsize requireLengthOrNull(JNIEnv* env, jarray array, std::int64_t needed, const char* native, const char* argument);

// A Java array argument pinned for the native's call (the caller keeps its reference), released
// with `mode`.
template <class T> class PinnedArgument : public qnjni::Array<T> {
public:
    using Java = typename qnjni::Array<T>::Java;
    PinnedArgument(typename qnjni::Array<T>::Traits::JavaArray array, std::int32_t mode)
        : qnjni::Array<T>(array, mode, qnjni::NOT_OWNED) {}
    // The elements; std::bad_alloc when the VM could not pin them.
    Java* elements() const {
        if (this->data() == nullptr) {
            throw std::bad_alloc();
        }
        return this->data();
    }
};

// The 16 elements of a matrix argument, or the identity for null.
template <class T, class JavaArray> void matrixOrIdentity(JavaArray array, T* out) {
    if (array == nullptr) {
        for (int i = 0; i < 16; ++i) {
            out[i] = i % 5 == 0 ? T(1) : T(0);
        }
        return;
    }
    PinnedArgument<T> pinned(array, qnjni::FREE_WITHOUT_COPY);
    std::copy_n(pinned.elements(), 16, out);
}

} // namespace qnbridge
