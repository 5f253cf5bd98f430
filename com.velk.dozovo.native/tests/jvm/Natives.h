#pragma once

#include <jni.h>

// The library's entry points, as the VM finds them.
extern "C" {
jint JNI_OnLoad(JavaVM* vm, void* reserved);
jboolean Java_com_velk_dozovo_Chromium_browser_1initialize(JNIEnv*, jobject, jstring, jstring, jstring, jboolean, jint);
jboolean Java_com_velk_dozovo_Chromium_browser_1shutdown(JNIEnv*, jobject);
jlong Java_com_velk_dozovo_Chromium_browser_1create(JNIEnv*, jobject, jlong, jstring);
jboolean Java_com_velk_dozovo_Chromium_browser_1close(JNIEnv*, jobject, jlong, jboolean);
jboolean Java_com_velk_dozovo_Chromium_browser_1resize(JNIEnv*, jobject, jlong, jlong, jint, jint);
jboolean Java_com_velk_dozovo_Chromium_browser_1set_1url(JNIEnv*, jobject, jlong, jstring, jstring, jobjectArray);
jboolean Java_com_velk_dozovo_Chromium_browser_1set_1html(JNIEnv*, jobject, jlong, jstring);
jstring Java_com_velk_dozovo_Chromium_browser_1get_1html(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1execute(JNIEnv*, jobject, jlong, jstring);
jboolean Java_com_velk_dozovo_Chromium_browser_1evaluate(JNIEnv*, jobject, jlong, jobject, jstring);
jboolean Java_com_velk_dozovo_Chromium_browser_1back(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1back_1enabled(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1forward(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1reload(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1stop(JNIEnv*, jobject, jlong);
jboolean Java_com_velk_dozovo_Chromium_browser_1set_1cookie(JNIEnv*, jobject, jstring, jstring, jstring, jstring,
                                                            jstring, jstring, jboolean, jboolean);
jstring Java_com_velk_dozovo_Chromium_browser_1get_1cookie(JNIEnv*, jobject, jstring, jstring);
void Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(JNIEnv*, jobject);
void Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1wheel_1event(JNIEnv*, jobject, jlong, jint, jint, jint,
                                                                           jint, jint);
void Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(JNIEnv*, jobject, jlong, jint, jint, jint,
                                                                          jboolean);
void Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(JNIEnv*, jobject, jlong, jint, jint, jint,
                                                                           jint, jboolean, jint);
void Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(JNIEnv*, jobject, jlong, jint, jint, jint, jint,
                                                                  jboolean, jchar, jchar);
void Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(JNIEnv*, jobject, jlong, jboolean);
void Java_com_velk_dozovo_Chromium_browser_1osr_1was_1hidden(JNIEnv*, jobject);
}
