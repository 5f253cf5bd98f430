/*
 * Keeps the process-wide raster and checks Java arrays before a native uses them. The cache
 * methods take no lock themselves, so callers hold its mutex, while a failed array check leaves by
 * a C++ exception.
 */
#include "src/ViewportSupport.h"

#include <algorithm>

namespace qnbridge {

namespace {

RasterCache cache;

} // namespace

void RasterCache::store(std::uint64_t key, const std::int32_t* pixels, std::size_t count) {
    mPixels.resize(count);
    std::copy_n(pixels, count, mPixels.data());
    // Set only after the copy: if resize throws for lack of memory, the old key still belongs to
    // the old pixels.
    mKey = key;
    if (&testseams::rasterCopied != nullptr) {
        testseams::rasterCopied(count);
    }
}

void RasterCache::clear() {
    // Swapping with an empty temporary gives the memory back, whereas the vector's own clear would
    // keep its capacity.
    std::vector<std::int32_t>().swap(mPixels);
    mKey = 0;
}

RasterCache& rasterCache() {
    return cache;
}

void refuseArgument(const char* native, const char* argument, std::int64_t needed, bool isNull) {
    std::string text = std::string(native) + ": " + argument;
    text += isNull ? " is null" : " holds fewer than " + std::to_string(needed) + " elements";
    throw std::out_of_range(text);
}

jsize requireLength(JNIEnv* env, jarray array, std::int64_t needed, const char* native, const char* argument) {
    if (array == nullptr) {
        refuseArgument(native, argument, needed, true);
    }
    const jsize length = env->GetArrayLength(array);
    if (static_cast<std::int64_t>(length) < needed) {
        refuseArgument(native, argument, needed, false);
    }
    return length;
}

jsize requireLengthOrNull(JNIEnv* env, jarray array, std::int64_t needed, const char* native, const char* argument) {
    return array == nullptr ? 0 : requireLength(env, array, needed, native, argument);
}

} // namespace qnbridge
