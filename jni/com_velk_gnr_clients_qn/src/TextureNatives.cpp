// The texture natives of QNClient: raw pixels encoded by a texture encoder into a callbacks
// object, and the pixels and metadata of an image named by URI or held in a direct buffer.
#include "src/Frame.h"
#include "src/GenerateSupport.h"
#include "src/InfoSupport.h"
#include "src/QNCallbacks.h"
#include "src/TextureSupport.h"

#include "qnjni/AttributeArrays.h"
#include "qnjni/Conversions.h"
#include "qnjni/JNIHelper.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Cache.h"
#include "gnr/Textures.h"

#include <jni.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

using namespace qnbridge;

namespace {

// The readers' own handler: the two messages of frame A, naming the handler.
template <class R, class F> R handleExceptions(const char* symbol, R neutral, F&& body) {
    // The readers convert their arguments inside body, so a failing conversion is caught here as
    // well. No C++ exception may pass through a JNI function into the JVM, hence the catch-all;
    // what it catches has no text, so null is logged.
    try {
        beforeBody(symbol);
        return body();
    } catch (const std::exception& e) {
        logFatal("handleExceptions", e.what());
    } catch (...) {
        logFatal("handleExceptions", nullptr);
    }
    return neutral;
}

gnr::Cache* cacheOf(jlong handle) {
    return reinterpret_cast<gnr::Cache*>(handle);
}

// A direct buffer's bytes; nothing for a buffer that is not direct (null address, capacity -1).
struct DirectBuffer {
    std::uint8_t* address = nullptr;
    std::uint64_t capacity = 0;
};
std::optional<DirectBuffer> directBuffer(JNIEnv* env, jobject buffer) {
    // A null reference may not be handed to the direct buffer functions, so it is sorted out
    // first.
    if (buffer == nullptr) {
        return std::nullopt;
    }
    void* address = env->GetDirectBufferAddress(buffer);
    const jlong capacity = env->GetDirectBufferCapacity(buffer);
    if (address == nullptr || capacity < 0) {
        return std::nullopt;
    }
    // The range is the buffer's whole memory from its start; the position and limit of the Java
    // ByteBuffer play no part. A capacity of 0 passes.
    return DirectBuffer{static_cast<std::uint8_t*>(address), static_cast<std::uint64_t>(capacity)};
}

// The URI of an image held in a direct buffer under its extension; nothing when either is refused.
std::optional<std::wstring> bufferURI(JNIEnv* env, jobject data, jcharArray name) {
    const std::optional<DirectBuffer> bytes = directBuffer(env, data);
    if (!bytes) {
        return std::nullopt;
    }
    // The URI names the memory by address and length and copies nothing into this function's
    // keeping, so the buffer must stay reachable while the URI is in use. As an argument of the
    // running native, it does.
    return memoryURI(bytes->address, bytes->capacity, qnjni::wstringFromCharArray(name));
}

jint readPixels(JNIEnv* env, const std::optional<std::wstring>& uri, jobject target, jlong cache) {
    const std::optional<DirectBuffer> pixels = directBuffer(env, target);
    // Both the source and the target must have been accepted before the runtime is called; if
    // either was refused, the cache is not touched.
    if (!uri || !pixels) {
        return gnr::STATUS_UNSPECIFIED_ERROR;
    }
    // The target's capacity goes along with its address, so the runtime is told how much room
    // there is.
    return gnr::getTexturePixeldata(uri->c_str(), pixels->address, static_cast<std::size_t>(pixels->capacity),
                                    cacheOf(cache));
}

jbyteArray readMetadata(const std::optional<std::wstring>& uri, jlong cache) {
    if (!uri) {
        return nullptr;
    }
    gnr::Status status = gnr::STATUS_OK;
    const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> metadata(
        gnr::createTextureMetadata(uri->c_str(), cacheOf(cache), &status));
    // The status and the pointer are both tested, since *metadata.get() is dereferenced next.
    if (status != gnr::STATUS_OK || metadata.get() == nullptr) {
        return nullptr;
    }
    const std::string document = documentOf(*metadata.get(), status);
    // documentOf is handed the same status variable, so it needs a second test: a document that
    // failed to serialise gives null, not a partial array.
    if (status != gnr::STATUS_OK) {
        return nullptr;
    }
    // The length comes from the string and not from a terminator, and the bytes are copied before
    // document goes away.
    return qnjni::byteArrayFromValues(reinterpret_cast<const jbyte*>(document.data()),
                                      static_cast<jsize>(document.size()));
}

qnjni::Span<std::int32_t> intsOf(const qnjni::Array<int>& a) {
    return {reinterpret_cast<const std::int32_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

// The same arrays with the first n attributes of each type left out; the ranges run on.
qnjni::AttributeArrays withoutFirst(const qnjni::AttributeArrays& a, const std::size_t (&first)[4]) {
    qnjni::AttributeArrays rest = a;
    for (int t = 0; t < 4; ++t) {
        qnjni::AttributeGroup& g = rest.groups[t];
        const std::size_t n = first[t];
        // Requires n to be no greater than either size, or the subtraction would wrap;
        // _encodeTexture checks this beforehand. With 5 keys and n = 2, the keys 2 to 4 remain and
        // count becomes 3. The values are not shifted, because the ranges that remain still refer
        // to the full values array.
        g.keys = {g.keys.data + n, g.keys.size - n};
        g.ranges = {g.ranges.data + n, g.ranges.size - n};
        g.count = g.keys.size;
    }
    return rest;
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1encodeTexture(
    JNIEnv* env, jclass, jcharArray encoderId, jobject pixels, jcharArray chars, jintArray offsets, jint boolCount,
    jint intCount, jint floatCount, jint stringCount, jintArray boolKeys, jbyteArray boolValues, jintArray boolRanges,
    jintArray intKeys, jintArray intValues, jintArray intRanges, jintArray floatKeys, jdoubleArray floatValues,
    jintArray floatRanges, jintArray stringKeys, jintArray stringValues, jintArray stringRanges, jlong callbacks) {
    return framed<FrameKind::A>(env, __func__, jint(1), [&]() -> jint {
        using qnjni::Array;
        // The arrays stay held for the whole body, because everything below works on pointers into
        // them. They are only read, so nothing has to be copied back on release.
        const Array<unsigned short> c(chars, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> o(offsets, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> bk(boolKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<unsigned char> bv(boolValues, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> br(boolRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> ik(intKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> iv(intValues, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> ir(intRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> fk(floatKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<double> fv(floatValues, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> fr(floatRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> sk(stringKeys, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> sv(stringValues, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const Array<int> sr(stringRanges, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const std::wstring encoder = qnjni::wstringFromCharArray(encoderId);

        qnjni::AttributeArrays arrays;
        arrays.chars = {reinterpret_cast<const std::uint16_t*>(c.data()), static_cast<std::size_t>(c.size())};
        arrays.offsets = intsOf(o);
        // Index t ties keys, ranges, values and counts together, so all four lists must keep the
        // order bool, int, float, string.
        const Array<int>* keys[4] = {&bk, &ik, &fk, &sk};
        const Array<int>* ranges[4] = {&br, &ir, &fr, &sr};
        // The element type differs by group (bytes, ints, doubles, ints), hence the void spans;
        // the sizes count elements, not bytes.
        const qnjni::Span<void> values[4] = {{bv.data(), static_cast<std::size_t>(bv.size())},
                                             {iv.data(), static_cast<std::size_t>(iv.size())},
                                             {fv.data(), static_cast<std::size_t>(fv.size())},
                                             {sv.data(), static_cast<std::size_t>(sv.size())}};
        const jint counts[4] = {boolCount, intCount, floatCount, stringCount};
        std::size_t first[4] = {};
        for (int t = 0; t < 4; ++t) {
            // Each count splits its group in two: with intCount 2 and 5 int keys, the first 2
            // describe the image and the other 3 are encoder options. A count of 6 would be
            // refused here.
            if (counts[t] < 0 || counts[t] > keys[t]->size() || counts[t] > ranges[t]->size()) {
                throw std::out_of_range("_encodeTexture: a metadata count outside its keys or ranges");
            }
            first[t] = static_cast<std::size_t>(counts[t]);
            arrays.groups[t].keys = intsOf(*keys[t]);
            arrays.groups[t].values = values[t];
            arrays.groups[t].ranges = intsOf(*ranges[t]);
            // The keys span covers the whole group; this count is what limits the first reading to
            // the metadata part.
            arrays.groups[t].count = first[t];
        }

        const qnjni::GNRObjectDestroyer<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        qnjni::readAttributes(arrays, *builder.get());
        // The reset empties the builder, so the metadata does not turn up again among the options
        // read next with the same builder.
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> metadata(builder->createAttributeMapAndReset());
        // The second reading takes what the first left over. removeStateKeys then filters that map
        // before it reaches the encoder.
        qnjni::readAttributes(withoutFirst(arrays, first), *builder.get());
        const qnjni::GNRObjectDestroyer<const gnr::AttributeMap> options(
            removeStateKeys(builder->createAttributeMap()));

        // The runtime copies width x height x bytes per pixel from the address: a shorter buffer
        // is refused before it reads.
        const std::uint8_t* address = nullptr;
        // Null pixels, or a buffer that is not direct, leave the address null; the size check is
        // then skipped and the null goes on to encodeTexture.
        if (pixels != nullptr) {
            address = static_cast<const std::uint8_t*>(env->GetDirectBufferAddress(pixels));
        }
        if (address != nullptr && metadata.get() != nullptr) {
            const std::optional<std::uint64_t> needed = pixelBytesNeeded(*metadata.get());
            const jlong capacity = env->GetDirectBufferCapacity(pixels);
            // A 4 x 4 image at 4 bytes per pixel needs 64 bytes, so a capacity of 63 is refused.
            // The negative test must come before the cast, which would turn -1 into a huge number
            // that passes. Where no size can be worked out, the check does not apply.
            if (needed && (capacity < 0 || static_cast<std::uint64_t>(capacity) < *needed)) {
                return gnr::STATUS_BUFFER_TO_SMALL;
            }
        }
        // The handle is the address of a QNCallbacks, so it must be cast to that type first; the
        // static_cast then finds the base inside it. Casting the number straight to the base would
        // be wrong whenever the base does not lie at the start.
        auto* output = static_cast<gnr::SimpleOutputCallbacks*>(reinterpret_cast<QNCallbacks*>(callbacks));
        return gnr::encodeTexture(metadata.get(), address, encoder.c_str(), options.get(), output);
    });
}

// The Java method is overloaded, so JNI appends the argument types to the symbol: here a char
// array, a ByteBuffer and a long. Changing a parameter type on the Java side means changing this
// name too, or the method will not link.
JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1readTexturePixelData___3CLjava_nio_ByteBuffer_2J(
    JNIEnv* env, jclass, jcharArray uri, jobject target, jlong cache) {
    return handleExceptions(__func__, jint(gnr::STATUS_UNSPECIFIED_ERROR),
                            [&] { return readPixels(env, qnjni::wstringFromCharArray(uri), target, cache); });
}

JNIEXPORT jint JNICALL
Java_com_velk_gnr_clients_qn_QNClient__1readTexturePixelData__Ljava_nio_ByteBuffer_2_3CLjava_nio_ByteBuffer_2J(
    JNIEnv* env, jclass, jobject data, jcharArray name, jobject target, jlong cache) {
    // bufferURI runs inside the handler's body. If it yields nothing, readPixels returns the same
    // status that an exception would give.
    return handleExceptions(__func__, jint(gnr::STATUS_UNSPECIFIED_ERROR),
                            [&] { return readPixels(env, bufferURI(env, data, name), target, cache); });
}

JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1readTextureMetaData___3CJ(JNIEnv*, jclass,
                                                                                               jcharArray uri,
                                                                                               jlong cache) {
    // The string converts to a filled optional, so this overload shares readMetadata with the
    // buffer one.
    return handleExceptions(__func__, jbyteArray(nullptr),
                            [&] { return readMetadata(qnjni::wstringFromCharArray(uri), cache); });
}

JNIEXPORT jbyteArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1readTextureMetaData__Ljava_nio_ByteBuffer_2_3CJ(
    JNIEnv* env, jclass, jobject data, jcharArray name, jlong cache) {
    // Java sees null alike for a refused buffer, a failed read and an exception; only the
    // exception is logged by this handler.
    return handleExceptions(__func__, jbyteArray(nullptr),
                            [&] { return readMetadata(bufferURI(env, data, name), cache); });
}

} // extern "C"
