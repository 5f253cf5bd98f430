#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dozovotest {

// Defines the stand-in of com/velk/dozovo/Chromium in the process's VM: "complete", or the
// variant without the named callback method. Once per process. Answers the calling thread's
// environment, or null (the test has failed then).
JNIEnv* defineStandIn(const std::string& variant = "complete");

// The stand-in class, a new peer object (local reference), the recorded calls one a line, and
// the static fields that script its answers.
jclass standIn();
jobject newPeer(JNIEnv* env);
std::string recordedCalls(JNIEnv* env);
void setThrowing(JNIEnv* env, bool throwing);
void setUrlAnswer(JNIEnv* env, bool cancel);
void setAuthAnswer(JNIEnv* env, const char* answer); // null: null
void clearCalls(JNIEnv* env);
// A new Chromium$Callback object (local reference).
jobject newCallback(JNIEnv* env);
// The results a Chromium$Callback received ("text status"), one a line.
std::string callbackResults(JNIEnv* env, jobject callback);
// The pixels of the last on_osr_paint (empty before one).
std::vector<std::uint8_t> lastPixels(JNIEnv* env);
// Forgets the last paint's pixels (lastPixels answers none until the next paint).
void clearPixels(JNIEnv* env);
void setCursorAnswer(JNIEnv* env, bool handled);
// What on_function_call answers from now on (nothing: null); it echoes the request until set.
void setFunctionAnswer(JNIEnv* env, const std::optional<std::string>& answer);
// browser_set_cookie with Java texts (empty domain and path, not secure), and browser_get_cookie's
// answer ("(null)" for null).
bool setCookie(JNIEnv* env, jobject peer, const std::string& url, const char* name, const char* value,
               const char* expires, bool httpOnly);
std::string getCookie(JNIEnv* env, jobject peer, const std::string& url, const char* name);
// Whether the object can still be collected: it is, after the test drops its local reference,
// only when no global reference to it remains. Takes (and deletes) the local reference.
bool collectable(JNIEnv* env, jobject local);

} // namespace dozovotest
