#pragma once

#include <jni.h>

namespace jvmtest {

// The process's Java VM, created at the first call (JNI_CreateJavaVM, once per process, with
// -Xcheck:jni, and the class path in $JVMTEST_CLASS_PATH when it is set) and never destroyed;
// the calling thread is attached. Fails the calling test
// (and returns null) when the VM cannot be created.
JavaVM* vm();

// The calling thread's environment in that VM, attaching the thread when needed.
JNIEnv* env();

} // namespace jvmtest
