// The thirteen preference natives of QNClient, thin over the PreferenceStore.

#include "src/Frame.h"
#include "src/PreferenceStore.h"

#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/JavaString.h"

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace qnbridge;

namespace {

// The name's characters, released before the native returns; a string that cannot be pinned is
// reported and ends the native with its neutral result.
std::string nameOf(jstring name) {
    // The wrapper holds the characters only within this function; the return converts them to a
    // std::string before the wrapper is destroyed.
    const qnjni::String chars(name);
    if (chars.chars() == nullptr) {
        throw std::invalid_argument("preference name unavailable");
    }
    return chars.chars();
}

void implementMe(const char* symbol) {
    std::fprintf(stderr, "implement me! %s\n", symbol);
    std::fflush(stderr);
}

} // namespace

extern "C" {

// Looks in the bool section only. A name of another type counts as absent: "pivot_size" is a
// double, so this answers false for it.
JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1hasBooleanPref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jboolean(JNI_FALSE), [&]() -> jboolean {
        return preferenceStore().hasBool(nameOf(name)) ? JNI_TRUE : JNI_FALSE;
    });
}

// Covers the 64-bit section, so "texmaxwidth" is found here and not by the bool or double query.
JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1hasLongPref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jboolean(JNI_FALSE), [&]() -> jboolean {
        return preferenceStore().hasLong(nameOf(name)) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1hasDoublePref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jboolean(JNI_FALSE), [&]() -> jboolean {
        return preferenceStore().hasDouble(nameOf(name)) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1hasStringPref(JNIEnv*, jclass, jstring) {
    return JNI_FALSE;
}

// An unknown name makes the store throw, and the frame then answers false. Java cannot tell that
// from a stored false without asking _1hasBooleanPref.
JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getBooleanPref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jboolean(JNI_FALSE), [&]() -> jboolean {
        return preferenceStore().getBool(nameOf(name)) ? JNI_TRUE : JNI_FALSE;
    });
}

// The fallback 0 is also a legal value, so a 0 does not prove that the name exists.
JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getLongPref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jlong(0),
                                [&]() -> jlong { return preferenceStore().getLong(nameOf(name)); });
}

// Returns the stored double unchanged; 0.0 doubles as the answer for an unknown name.
JNIEXPORT jdouble JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getDoublePref(JNIEnv* env, jclass, jstring name) {
    return framed<FrameKind::A>(env, __func__, jdouble(0.0),
                                [&]() -> jdouble { return preferenceStore().getDouble(nameOf(name)); });
}

JNIEXPORT jstring JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getStringPref(JNIEnv*, jclass, jstring) {
    implementMe(__func__);
    return nullptr;
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setBooleanPref(JNIEnv* env, jclass, jstring name,
                                                                              jboolean value) {
    // Only the byte 1 is true.
    framedVoid<FrameKind::A>(env, __func__, 1, [&]() { preferenceStore().setBool(nameOf(name), value == 1); });
}

// The 1 fills the argument where the picker natives pass their handle; a preference has none. Any
// long is accepted, without a range check, though consumers later keep only its low 32 bits.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setLongPref(JNIEnv* env, jclass, jstring name,
                                                                           jlong value) {
    framedVoid<FrameKind::A>(env, __func__, 1, [&]() { preferenceStore().setLong(nameOf(name), value); });
}

// The value is stored as given, NaN included. An unknown name throws inside the store and changes
// nothing.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setDoublePref(JNIEnv* env, jclass, jstring name,
                                                                             jdouble value) {
    framedVoid<FrameKind::A>(env, __func__, 1, [&]() { preferenceStore().setDouble(nameOf(name), value); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setStringPref(JNIEnv*, jclass, jstring, jstring) {
    implementMe(__func__);
}

// The names come as one string, each followed by a semicolon, in the order the store built at
// construction.
JNIEXPORT jstring JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getPrefKeys(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jstring(nullptr), [&]() -> jstring {
        jni::JavaString keys(env, preferenceStore().keys().c_str());
        // A new local reference is returned because the wrapper's own reference is tied to the
        // wrapper, which ends with this scope.
        return static_cast<jstring>(env->NewLocalRef(keys.get()));
    });
}

} // extern "C"
