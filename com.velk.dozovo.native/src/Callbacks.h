#pragma once

#include <jni.h>

#include <cstddef>

namespace dozovo {

// The instance methods of com/velk/dozovo/Chromium the library calls, in the order JNI_OnLoad
// looks them up.
enum class JavaMethod : std::size_t {
    ON_AFTER_CREATED,
    ON_WINDOW_CLOSE,
    ON_URL_CHANGE,
    ON_TITLE_CHANGE,
    ON_STATUS_CHANGE,
    ON_CURSOR_CHANGE,
    ON_PROGRESS_CHANGE,
    ON_POPUP_REQUEST,
    ON_AUTH_REQUEST,
    ON_EVALUATION_RESULT,
    ON_FUNCTION_CALL,
    ON_OSR_PAINT,
};

struct JavaMethodSpec {
    const char* name;
    const char* signature;
};

inline constexpr const char* CHROMIUM_CLASS = "com/velk/dozovo/Chromium";

inline constexpr JavaMethodSpec JAVA_METHODS[] = {
    {"on_after_created", "(J)V"},
    {"on_window_close", "()V"},
    {"on_url_change", "(Ljava/lang/String;Z)Z"},
    {"on_title_change", "(Ljava/lang/String;)V"},
    {"on_status_change", "(Ljava/lang/String;)V"},
    {"on_cursor_change", "(I)Z"},
    {"on_progress_change", "(I)V"},
    {"on_popup_request", "(Ljava/lang/String;ZIIZII)V"},
    {"on_auth_request", "()Ljava/lang/String;"},
    {"on_evaluation_result", "(Lcom/velk/dozovo/Chromium$Callback;Ljava/lang/String;I)V"},
    {"on_function_call", "([B)[B"},
    {"on_osr_paint", "(II[B)V"},
};
inline constexpr std::size_t JAVA_METHOD_COUNT = sizeof JAVA_METHODS / sizeof JAVA_METHODS[0];
static_assert(static_cast<std::size_t>(JavaMethod::ON_OSR_PAINT) + 1 == JAVA_METHOD_COUNT);

// What JNI_OnLoad answers when the class and every method were found.
inline constexpr jint LOADED_VERSION = 0x00010006;

// Fills the callback table (a global reference to the class, the method ids) from the VM; the
// JNI_OnLoad answer: LOADED_VERSION, or -1 after the message naming the first method missing.
jint loadCallbacks(JavaVM* vm);

// The table; valid after a successful load.
jmethodID javaMethod(JavaMethod method);

} // namespace dozovo
