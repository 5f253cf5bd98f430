// A native that makes a JNI call with an exception pending, which -Xcheck:jni reports as a
// warning: the JVM test runner must fail the Java test that calls it.
#include <jni.h>

extern "C" JNIEXPORT jint JNICALL Java_jvmprobe_WarningProbe_callWithPendingException(JNIEnv* env, jclass type) {
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "pending");
    // Deliberately unchecked: this is the call the VM warns about.
    const jint version = env->GetVersion();
    env->ExceptionClear();
    (void)type;
    return version;
}
