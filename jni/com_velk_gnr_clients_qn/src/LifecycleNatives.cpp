// _init, _exit and _getGNRVersion of QNClient.

#include "src/Frame.h"
#include "src/Lifecycle.h"

#include "qnjni/Conversions.h"
#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/JavaString.h"

#include "gnr/Object.h"
#include "gnr/Runtime.h"
#include "gnr/Version.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnbridge {

std::string formatVersion(const char* fullName, const char* srlcVersion, const char* srlVersion,
                          const char* buildConfig, const char* buildDate) {
    char buffer[1024];
    // Passing a null pointer to %s is undefined, so a null part becomes empty text. The separators
    // stay: a null buildDate leaves the result ending in a space.
    const auto text = [](const char* s) { return s != nullptr ? s : ""; };
    // snprintf cuts long text to the buffer and still writes the terminating NUL, so the
    // conversion to std::string below stays inside it.
    std::snprintf(buffer, sizeof buffer, "%s SRLC %s SRL %s %s %s", text(fullName), text(srlcVersion), text(srlVersion),
                  text(buildConfig), text(buildDate));
    return buffer;
}

} // namespace qnbridge

using namespace qnbridge;

extern "C" {

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1init(JNIEnv* env, jclass, jobjectArray pluginPaths,
                                                                    jint logLevel) {
    return framed<FrameKind::A>(env, __func__, jint(1), [&]() -> jint {
        // Refused before the runtime starts: a runtime started without plug-ins could not be
        // started again with them.
        if (pluginPaths == nullptr) {
            throw std::invalid_argument("the plug-in path array is null");
        }
        qnjni::ReferenceArray<jcharArray> paths(pluginPaths);
        paths.keep(); // the caller's argument
        std::vector<std::wstring> texts;
        texts.reserve(static_cast<std::size_t>(paths.size()));
        for (jint i = 0; i < paths.size(); ++i) {
            jcharArray element = paths.at(i);
            texts.push_back(qnjni::wstringFromCharArray(element));
            // Released on each pass, since local references otherwise pile up until the native
            // returns and a long path array could exhaust them.
            env->DeleteLocalRef(element);
        }
        // Collected only once texts is complete. The pointers refer to its strings' storage, so
        // texts must neither change nor go away before gnr::init returns.
        std::vector<const wchar_t*> pointers;
        pointers.reserve(texts.size());
        for (const std::wstring& t : texts) {
            pointers.push_back(t.c_str());
        }
        gnr::Status status = gnr::STATUS_OK;
        // An empty path array is allowed, unlike a null one, and is passed as a null pointer with
        // count 0.
        const gnr::Object* runtime = gnr::init(pointers.empty() ? nullptr : pointers.data(), pointers.size(),
                                               static_cast<gnr::LogLevel>(logLevel), &status);
        // Only the first successful start is recorded; a later successful _init leaves gRuntime as
        // it is.
        if (status == gnr::STATUS_OK && gRuntime == nullptr) {
            gRuntime = runtime;
        }
        return static_cast<jint>(status);
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1exit(JNIEnv* env, jclass) {
    framedVoid<FrameKind::A>(env, __func__, 1, [&]() {
        // Without a recorded runtime this does nothing. Clearing gRuntime also lets a later
        // successful _init record its object.
        if (gRuntime != nullptr) {
            gRuntime->destroy();
            gRuntime = nullptr; // a second _exit must not destroy it again
        }
    });
}

JNIEXPORT jstring JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getGNRVersion(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jstring(nullptr), [&]() -> jstring {
        const gnr::Version* v = gnr::getVersion();
        const std::string text =
            formatVersion(v->fullName, v->srlcVersion, v->srlVersion, v->buildConfig, v->buildDate);
        jni::JavaString string(env, text.c_str());
        // The returned local reference is a new one, so it does not depend on the wrapper, which
        // goes out of scope here.
        return static_cast<jstring>(env->NewLocalRef(string.get()));
    });
}

} // extern "C"
