// Natives of qntest.CallbackNatives: the bridge's callbacks object driven as the runtime's worker
// threads and the application codecs drive it, through its interfaces.
#include "qn/IQNCallbacks.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnr/ExtensionQueries.h"
#include "gnr/Generate.h"
#include "gnr/InitialShape.h"

#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Java carries the callbacks object as a jlong. The cast takes no ownership, so the object must
// outlive every call and every thread that uses the handle.
IQNCallbacks* callbacksOf(jlong handle) {
    return reinterpret_cast<IQNCallbacks*>(handle);
}

// Goes through UTF-16 units and wide text because JNI's own UTF-8 functions give modified UTF-8,
// in which U+1F600 is two three-byte surrogates and U+0000 two bytes. A null string gives an empty
// one, so a caller that needs the difference has to look at the reference itself, as strings()
// does.
std::string utf8(JNIEnv* env, jstring s) {
    if (s == nullptr) {
        return {};
    }
    const jsize n = env->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    return util::toUTF8FromUTF16(util::fromUTF16Units(units));
}

// Copies a primitive Java array; the array's type picks the JNI call at compile time. T must be as
// wide as the Java element, because the buffer is only reinterpreted: a jint of -1 read as
// std::uint32_t is 4294967295. A null array and an empty one both give an empty vector.
template <class T, class A> std::vector<T> values(JNIEnv* env, A array) {
    std::vector<T> out;
    if (array == nullptr) {
        return out;
    }
    const jsize n = env->GetArrayLength(array);
    out.resize(static_cast<std::size_t>(n));
    if constexpr (std::is_same_v<A, jdoubleArray>) {
        env->GetDoubleArrayRegion(array, 0, n, reinterpret_cast<jdouble*>(out.data()));
    } else if constexpr (std::is_same_v<A, jintArray>) {
        env->GetIntArrayRegion(array, 0, n, reinterpret_cast<jint*>(out.data()));
    } else if constexpr (std::is_same_v<A, jcharArray>) {
        env->GetCharArrayRegion(array, 0, n, reinterpret_cast<jchar*>(out.data()));
    } else {
        env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(out.data()));
    }
    return out;
}

// Strings of a String[]; `present` tells null elements apart.
std::vector<std::string> strings(JNIEnv* env, jobjectArray array, std::vector<bool>* present = nullptr) {
    std::vector<std::string> out;
    const jsize n = array != nullptr ? env->GetArrayLength(array) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        out.push_back(utf8(env, s));
        if (present != nullptr) {
            present->push_back(s != nullptr);
        }
        // Local references otherwise last until the native returns, so a long array would pile up
        // one for each element.
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
    }
    return out;
}

// Every slot once, as one worker thread of a generation; the results joined by ",".
std::string driveSlots(IQNCallbacks* cb, std::int32_t t) {
    // 2^31 + 5 = 2147483653 is more than a signed 32-bit integer holds, so an index narrowed along
    // the way would arrive changed.
    const std::size_t big = (std::size_t(1) << 31) + 5;
    std::string r;
    const auto add = [&r](std::int64_t v) { r += (r.empty() ? "" : ",") + std::to_string(v); };
    add(cb->generateError(big, gnr::Status(3), L"generate"));
    add(cb->assetError(1, 1, L"key", L"uri", L"asset"));
    add(cb->srlError(2, t, 2, 7, 9, L"rule"));
    add(cb->srlPrint(3, t, L"throw"));
    // Follows the "throw" text on the same thread, so its result shows how the slot answers
    // directly after that call.
    add(cb->srlPrint(3, t, L"after"));
    add(cb->srlReportBool(4, t, L"rb", true));
    add(cb->srlReportFloat(4, t, L"rf", 1.5));
    add(cb->srlReportString(4, t, L"rs", L"v"));
    add(cb->evalBool(4, t, L"eb", false));
    add(cb->evalFloat(4, t, L"ef", -2.5));
    add(cb->evalString(4, t, L"es", L"w"));
    // An empty array is passed as a null pointer with both counts zero.
    add(cb->evalBoolArray(5, t, L"none", nullptr, 0, 0));
    const bool bools[] = {true, false};
    add(cb->evalBoolArray(5, t, L"bools", bools, 2, 1));
    const double doubles[] = {1.5, 2.5};
    add(cb->evalFloatArray(5, t, L"floats", doubles, 2, 2));
    // One text within the BMP and one above it; the second takes two chars in a Java string, so
    // lengths counted in characters and in units differ.
    const wchar_t* texts[] = {L"\u00e9", L"\U0001F600"};
    add(cb->evalStringArray(5, t, L"texts", texts, 2, 1));
    // 99 marks a status that was never written: if the call leaves it alone, 99 turns up in the
    // joined results.
    gnr::Status coordStatus = gnr::Status(99);
    add(static_cast<std::int64_t>(cb->srlGetCoord(6, gnr::Callbacks::CS_Y, 1, 2, 3, &coordStatus)));
    add(coordStatus);
    add(cb->progress(0.5f));
    add(cb->canSeek() ? 1 : 0);
    gnr::Status st = gnr::Status(99);
    add(static_cast<std::int64_t>(cb->open(L"enc", gnr::CT_GEOMETRY, L"5", gnr::SimpleOutputCallbacks::SE_UTF8,
                                           gnr::SimpleOutputCallbacks::ALWAYS, &st)));
    add(st);
    add(static_cast<std::int64_t>(cb->open(L"enc", gnr::CT_GEOMETRY, L"-7", gnr::SimpleOutputCallbacks::SE_UTF16,
                                           gnr::SimpleOutputCallbacks::IF_NOT_EXISTING, &st)));
    add(st);
    // A Java byte is signed and shows 255 as -1, so the last value tells whether the bit pattern
    // survives.
    const std::uint8_t bytes[] = {1, 2, 255};
    add(cb->write(5, bytes, 3));
    add(cb->write(5, L"text\U0001F600"));
    add(cb->seek(5, -4, gnr::SimpleOutputCallbacks::SO_END));
    // Marked afresh, since the status left by open() could otherwise pass for one written by
    // tell().
    st = gnr::Status(99);
    add(static_cast<std::int64_t>(cb->tell(100, &st)));
    add(st);
    add(static_cast<std::int64_t>(cb->tell(142, &st)));
    add(st);
    const std::uint64_t indices[] = {big, 1};
    add(cb->logStats(5, indices, 2, gnr::CT_GEOMETRY, nullptr));
    add(cb->close(5, indices, 2));
    add(cb->openSRLError(L"e"));
    add(cb->openSRLPrint(L"p"));
    add(cb->openSRLReport(L"r"));
    add(cb->closeSRLError());
    add(cb->closeSRLPrint());
    add(cb->closeSRLReport());
    const float bounds[] = {0, 1, 2, 3, 4, 5};
    add(cb->addModel(7, 11, 12, bounds));
    // Three characters but four units, as U+1F600 needs a surrogate pair; the vector passed on
    // holds the units, not the characters.
    const std::u16string read = u"a\u00e9\U0001F600";
    add(cb->addReadAttributes(8, std::vector<char16_t>(read.begin(), read.end()), {1, 2}));
    return r;
}

// These objects are given back through their own destroy() and not through delete. As a unique_ptr
// deleter this also covers the early returns below.
template <class T> struct Destroy {
    void operator()(T* p) const {
        if (p != nullptr) {
            p->destroy();
        }
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy<T>>;

// The encoder's validated default options.
Owned<const gnr::AttributeMap> defaultOptions(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    // An encoder that is not found gives null options, which the generate native turns into -2.
    if (info == nullptr) {
        return nullptr;
    }
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> empty(b->createAttributeMap());
    // The validated map comes back through this pointer and the Owned below takes it over. If the
    // call writes nothing, the pointer stays null and the caller sees the same as for an encoder
    // that is not found.
    const gnr::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(empty.get(), &validated);
    return Owned<const gnr::AttributeMap>(validated);
}

} // namespace

extern "C" {

// One 10 x 10 lot of the rule file (start rule "Default$Lot") through the geometry and the
// shape-attributes encoders of the application codecs, delivered to the callbacks object.
JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_generate(JNIEnv* env, jclass, jlong handle, jstring ruleFile) {
    const std::wstring rules = util::toUTF16FromUTF8(utf8(env, ruleFile));
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> none(b->createAttributeMap());
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    const double vertices[] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
    // The corners lie in the plane y = 0, and this order makes the face look up: from (0,0,0) to
    // (0,0,10) to (10,0,10) the normal points along +Y. The order 0, 1, 2, 3 would turn it to -Y.
    const std::uint32_t indices[] = {0, 3, 2, 1};
    const std::uint32_t counts[] = {4};
    builder->setAttributes(rules.c_str(), L"Default$Lot", 1, L"lot", none.get(), nullptr);
    // The vertex count is in doubles: 4 corners of 3 coordinates are 12. The 4 indices form the
    // single face whose size stands in `counts`.
    builder->setGeometry(vertices, 12, indices, 4, counts, 1, nullptr, 0);
    const Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset());
    // -1 means that no initial shape came out, -2 that an encoder has no default options;
    // otherwise the result is the status of gnr::generate().
    if (shape == nullptr) {
        return -1;
    }
    const wchar_t* encoders[] = {L"com.velk.gnr.codecs.qn.GeometryEncoder",
                                 L"com.velk.gnr.codecs.qn.ShapeAttributesEncoder"};
    const Owned<const gnr::AttributeMap> geometry = defaultOptions(encoders[0]);
    const Owned<const gnr::AttributeMap> attributes = defaultOptions(encoders[1]);
    if (geometry == nullptr || attributes == nullptr) {
        return -2;
    }
    // Runs parallel to `encoders`: options[0] belongs to the geometry encoder, options[1] to the
    // one for attributes. The raw pointers only borrow from the Owned objects above, which live
    // until generate() has returned.
    const gnr::AttributeMap* options[] = {geometry.get(), attributes.get()};
    const gnr::InitialShape* shapes[] = {shape.get()};
    return gnr::generate(shapes, 1, nullptr, encoders, 2, options, callbacksOf(handle), nullptr, nullptr, nullptr);
}

// Runs driveSlots() on several native threads at once against the same object. If all agree, Java
// gets the results of one thread, otherwise a text that starts with "differ: ". Zero threads give
// an empty string.
JNIEXPORT jstring JNICALL Java_qntest_CallbackNatives_slots(JNIEnv* env, jclass, jlong handle, jint threads) {
    // Sized before the first thread starts, so each worker writes an element of its own without a
    // lock and no growth moves the elements meanwhile.
    std::vector<std::string> results(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (jint t = 0; t < threads; ++t) {
        workers.emplace_back(
            [&results, handle, t] { results[static_cast<std::size_t>(t)] = driveSlots(callbacksOf(handle), t); });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    std::string text = results.empty() ? "" : results[0];
    // After the first mismatch `text` equals no plain result any more, so each later one is put in
    // front as well: results A, B, A give "differ: A / differ: B / A".
    for (const std::string& r : results) {
        if (r != text) {
            text = "differ: " + r + " / " + text;
        }
    }
    // The text holds only ASCII, for which modified UTF-8 and UTF-8 are the same.
    return env->NewStringUTF(text.c_str());
}

// Makes all calls from one native thread instead of the calling Java thread and returns how many
// gave STATUS_OK. The count needs no lock, because it is read after the join.
JNIEXPORT jlong JNICALL Java_qntest_CallbackNatives_printMany(JNIEnv*, jclass, jlong handle, jlong calls) {
    jlong ok = 0;
    std::thread worker([&] {
        for (jlong i = 0; i < calls; ++i) {
            ok += callbacksOf(handle)->srlPrint(0, 0, L"count") == gnr::STATUS_OK ? 1 : 0;
        }
    });
    worker.join();
    return ok;
}

// The order renderer, intersector, picker is what the Java side has to index by; a null pointer
// arrives as 0.
JNIEXPORT jlongArray JNICALL Java_qntest_CallbackNatives_pointers(JNIEnv* env, jclass, jlong handle) {
    IQNCallbacks* cb = callbacksOf(handle);
    const jlong p[] = {reinterpret_cast<jlong>(cb->getRenderer()), reinterpret_cast<jlong>(cb->getIntersector()),
                       reinterpret_cast<jlong>(cb->getPicker())};
    jlongArray out = env->NewLongArray(3);
    env->SetLongArrayRegion(out, 0, 3, p);
    return out;
}

// With `empty` set the callback gets a real map without entries, unlike driveSlots(), which passes
// a null map.
JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_logStats(JNIEnv*, jclass, jlong handle, jboolean empty) {
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> b(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* p) { p->destroy(); });
    if (!empty) {
        // Set out of key order: the arrays come in key order.
        const wchar_t* strs[] = {L"\U0001F600", L"x"};
        b->setStringArray(L"h_strs", strs, 2);
        b->setBool(L"a_bool", true);
        // By character code '2' comes before '_', so a2_bool sorts ahead of a_bool although it is
        // set after it.
        b->setBool(L"a2_bool", false);
        b->setInt(L"b_int", -3);
        b->setFloat(L"c_float", 2.5);
        b->setString(L"d_str", L"\u00e9");
        // The key itself lies above the BMP, so the conversion of keys is exercised along with
        // that of values.
        b->setString(L"\U0001F600", L"\U0001F600\u00e9");
        const bool bools[] = {true, false};
        b->setBoolArray(L"e_bools", bools, 2);
        const std::int32_t ints[] = {1, 2};
        b->setIntArray(L"f_ints", ints, 2);
        const double floats[] = {0.5};
        b->setFloatArray(L"g_floats", floats, 1);
        // A null pointer with length 0 under a key that sorts between e_bools and f_ints, so the
        // empty array stands among filled ones.
        b->setIntArray(L"f_empty", nullptr, 0);
    }
    const gnr::AttributeMap* map = b->createAttributeMap();
    const std::uint64_t indices[] = {3};
    const gnr::Status status = callbacksOf(handle)->logStats(4, indices, 1, gnr::CT_GEOMETRY, map);
    // The map is an object apart from its builder and needs its own destroy(), after logStats()
    // has read it.
    map->destroy();
    return status;
}

JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_startGeometry(JNIEnv*, jclass, jlong handle, jlong index) {
    return callbacksOf(handle)->startGeometry(static_cast<std::size_t>(index));
}

// Copies the Java arrays, then passes each as pointer and count. Most empty arrays become null
// pointers; `textures` and `startFaces` go by whether the Java array itself is null. Vertices are
// counted in triples and uvs in pairs: 12 vertex doubles give 4, 8 uv doubles give 4.
JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_addMesh(JNIEnv* env, jclass, jlong handle, jlong index, jstring name,
                                                           jdoubleArray vertices, jintArray indices, jdoubleArray uvs,
                                                           jintArray uvIndices, jintArray counts, jobjectArray textures,
                                                           jintArray startFaces, jintArray holes,
                                                           jboolean nativeThread) {
    const std::string n = utf8(env, name);
    const auto v = values<double>(env, vertices);
    const auto i = values<std::uint32_t>(env, indices);
    const auto uv = values<double>(env, uvs);
    const auto uvi = values<std::uint32_t>(env, uvIndices);
    const auto c = values<std::uint32_t>(env, counts);
    std::vector<bool> present;
    const auto texts = strings(env, textures, &present);
    // The pointers borrow from `texts`, which must stay unchanged until the call is over. A null
    // element stays a null pointer, while an empty string stays "".
    std::vector<const char*> names;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        names.push_back(present[k] ? texts[k].c_str() : nullptr);
    }
    const auto starts = values<std::uint32_t>(env, startFaces);
    const auto h = values<std::uint32_t>(env, holes);
    // Without a texture array the count follows the start faces, so a null texture pointer can
    // come with a count above zero: startFaces {0, 4} gives 2.
    const auto textureCount = static_cast<std::uint32_t>(textures != nullptr ? names.size() : starts.size());
    const auto call = [&] {
        return callbacksOf(handle)->addMesh(
            static_cast<std::size_t>(index), n.c_str(), v.empty() ? nullptr : v.data(),
            static_cast<std::uint32_t>(v.size() / 3), i.empty() ? nullptr : i.data(),
            static_cast<std::uint32_t>(i.size()), uv.empty() ? nullptr : uv.data(),
            static_cast<std::uint32_t>(uv.size() / 2), uvi.empty() ? nullptr : uvi.data(),
            static_cast<std::uint32_t>(uvi.size()), c.empty() ? nullptr : c.data(),
            static_cast<std::uint32_t>(c.size()), textures != nullptr ? names.data() : nullptr, textureCount,
            startFaces != nullptr ? starts.data() : nullptr, static_cast<std::uint32_t>(starts.size()),
            h.empty() ? nullptr : h.data(), static_cast<std::uint32_t>(h.size()));
    };
    if (!nativeThread) {
        return call();
    }
    // A JNIEnv and local references belong to their thread, so everything was copied out
    // beforehand. On the worker the lambda uses the copies and merely compares `textures` and
    // `startFaces` with null.
    gnr::Status status = gnr::STATUS_OK;
    std::thread worker([&] { status = call(); });
    worker.join();
    return status;
}

// Null arrays arrive as empty vectors. Chars are handed on as plain UTF-16 units and bools as raw
// bytes, so neither surrogates nor byte values other than 0 and 1 are altered here.
JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_addShapeTree(JNIEnv* env, jclass, jlong handle, jlong index,
                                                                jintArray attrDef, jintArray offsets,
                                                                jintArray shapeData, jintArray indices,
                                                                jintArray stringArrays, jdoubleArray doubles,
                                                                jcharArray strs, jbyteArray bools) {
    return callbacksOf(handle)->addShapeTree(static_cast<std::size_t>(index), values<std::int32_t>(env, attrDef),
                                             values<std::int32_t>(env, offsets), values<std::int32_t>(env, shapeData),
                                             values<std::int32_t>(env, indices),
                                             values<std::int32_t>(env, stringArrays), values<double>(env, doubles),
                                             values<char16_t>(env, strs), values<std::uint8_t>(env, bools));
}

// Null elements are not told apart here: without `present`, a null key or string value arrives as
// an empty string and keeps its position, so keys and values stay aligned.
JNIEXPORT jint JNICALL Java_qntest_CallbackNatives_addShapeAttributes(JNIEnv* env, jclass, jlong handle, jlong index,
                                                                      jint shapeId, jobjectArray boolKeys,
                                                                      jbyteArray bools, jobjectArray floatKeys,
                                                                      jdoubleArray floats, jobjectArray stringKeys,
                                                                      jobjectArray strs) {
    return callbacksOf(handle)->addShapeAttributes(
        static_cast<std::size_t>(index), shapeId, strings(env, boolKeys), values<std::uint8_t>(env, bools),
        strings(env, floatKeys), values<double>(env, floats), strings(env, stringKeys), strings(env, strs));
}

JNIEXPORT void JNICALL Java_qntest_CallbackNatives_setHandles(JNIEnv*, jclass, jlong handle, jlong index, jlong render,
                                                              jlong picker) {
    // The casts keep the bit pattern, so a negative jlong becomes a handle with its top bit set.
    callbacksOf(handle)->setShapeRenderHandle(static_cast<std::size_t>(index), static_cast<std::uint64_t>(render));
    callbacksOf(handle)->setPickerHandle(static_cast<std::size_t>(index), static_cast<std::uint64_t>(picker));
}

} // extern "C"
