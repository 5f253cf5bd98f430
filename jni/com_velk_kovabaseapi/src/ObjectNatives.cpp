// The natives of KovabaseObject and Driver.

#include "Natives.h"

using namespace KovabaseAPI;
using namespace jnikovabase;

namespace {

// The Geodatabase is attached before the call: the Java object owns it whatever the status.
template <class F> jint openOrCreate(JNIEnv* env, jcharArray path, jobject geodatabase, F&& call) {
    return guarded([&]() -> jint {
        if (!present(path, geodatabase)) {
            return E_INVALID_ARGUMENT;
        }
        const WString widePath = toWideString(env, path);
        Geodatabase* native = newObject<Geodatabase>();
        attachHandle(env, geodatabase, toHandle(native));
        return call(widePath, *native);
    });
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    guarded([] {
        releaseSpatialReferences();
        return S_OK;
    });
}

JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_KovabaseObject_Dispose(JNIEnv*, jobject, jint code, jlong handle) {
    guarded([&] {
        disposeObject(code, handle);
        return S_OK;
    });
}

JNIEXPORT jcharArray JNICALL Java_com_velk_kovabaseapi_KovabaseObject_GetErrorDescription(JNIEnv* env, jobject,
                                                                                          jint status) {
    jcharArray result = nullptr;
    guarded([&] {
        WString text;
        if (ErrorInfo::GetErrorDescription(status, text) != 1) {
            result = newCharArray(env, text);
        }
        return S_OK;
    });
    return result;
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Driver_ClearErrors(JNIEnv*, jobject) {
    guarded([] { return ErrorInfo::ClearErrors(); });
    return 0;
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Driver_DeleteGeodatabase(JNIEnv* env, jobject, jcharArray path) {
    return guarded([&]() -> jint {
        if (!present(path)) {
            return E_INVALID_ARGUMENT;
        }
        return DeleteGeodatabase(toWideString(env, path));
    });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Driver_OpenGeodatabase(JNIEnv* env, jobject, jcharArray path,
                                                                        jobject geodatabase) {
    return openOrCreate(env, path, geodatabase, [](const WString& p, Geodatabase& g) { return OpenGeodatabase(p, g); });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Driver_CreateGeodatabase(JNIEnv* env, jobject, jcharArray path,
                                                                          jobject geodatabase) {
    return openOrCreate(env, path, geodatabase,
                        [](const WString& p, Geodatabase& g) { return CreateGeodatabase(p, g); });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Driver_CloseGeodatabase(JNIEnv* env, jobject, jobject geodatabase) {
    return withReceiver<Geodatabase>(env, geodatabase, [](Geodatabase& g) { return CloseGeodatabase(g); });
}

} // extern "C"
