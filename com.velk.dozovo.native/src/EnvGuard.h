#pragma once

#include <jni.h>

namespace dozovo {

// The process's Java VM (found at run time: the library does not link the VM), or null.
JavaVM* javaVM();

// Writes "fatal: cannot get jni env" and ends the process with status 1.
[[noreturn]] void fatalNoEnv();

// The environment of every call into Java: the calling thread's own when it is attached, else the
// thread is attached for the guard's life and detached at its end. Without a VM, or when the
// thread cannot be attached, the process ends (fatalNoEnv).
class EnvGuard {
public:
    EnvGuard();
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    JNIEnv* env() const { return mEnv; }

private:
    JavaVM* mVM = nullptr;
    JNIEnv* mEnv = nullptr;
    bool mAttached = false;
};

// The engine thread's attachment for its whole life: as a daemon, so that it never holds up the
// VM's exit; nothing when no VM exists.
class ThreadAttachment {
public:
    ThreadAttachment();
    ~ThreadAttachment();
    ThreadAttachment(const ThreadAttachment&) = delete;
    ThreadAttachment& operator=(const ThreadAttachment&) = delete;

private:
    JavaVM* mVM = nullptr;
};

// After a call into Java: a pending exception is described and cleared, so that the thread's next
// JNI call is defined. True when one was pending.
bool clearJavaException(JNIEnv* env);

} // namespace dozovo
