#include "RCPLogger.h"

#include "org_tarnwick_util/JNI.h"
#include "org_tarnwick_util/JavaString.h"
#include "org_tarnwick_util/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace rcp {

namespace {

constexpr const char* JAVA_LOG_CLASS = "org/tarnwick/rcp/Log";
constexpr std::size_t RECORD_SIZE = 16384;
constexpr std::size_t CONSOLE_FIRST_SIZE = 64 * 1024;
constexpr std::size_t CONSOLE_MAX_SIZE = 8 * 1024 * 1024;
constexpr const char* RECORD_TOO_LONG = "Error Message too long, dropped";
constexpr const char* OUTPUT_TOO_LONG = "[ERROR] Output too long, dropped.";

// One static method of the Java log class, looked up at its first use. A failed look-up leaves
// it unset, so the next call tries again; once set, it lives until the process ends.
class JavaCallback {
public:
    JavaCallback(const char* method, const char* signature) : mMethod(method), mSignature(signature) {}

    // Null when the class or method cannot be found (the VM has described its exception).
    jni::Class* get(int& index) {
        jni::Class* found = mClass.load(std::memory_order_acquire);
        if (found == nullptr) {
            std::lock_guard<std::mutex> lock(mMutex);
            found = mClass.load(std::memory_order_relaxed);
            if (found == nullptr) {
                try {
                    auto made = std::make_unique<jni::Class>(JAVA_LOG_CLASS);
                    mIndex = made->addStaticMethod(mMethod, mSignature);
                    found = made.release();
                    mClass.store(found, std::memory_order_release);
                } catch (const std::exception&) {
                    return nullptr;
                }
            }
        }
        index = mIndex;
        return found;
    }

private:
    const char* mMethod;
    const char* mSignature;
    std::mutex mMutex;
    std::atomic<jni::Class*> mClass{nullptr};
    int mIndex = -1; // written before mClass is published
};

JavaCallback& logCallback() {
    static JavaCallback callback("log", "(ILjava/lang/String;Ljava/lang/String;Z)V");
    return callback;
}

JavaCallback& consoleOutCallback() {
    static JavaCallback callback("consoleOut", "(Ljava/lang/String;Ljava/lang/String;)V");
    return callback;
}

JavaCallback& consoleErrCallback() {
    static JavaCallback callback("consoleErr", "(Ljava/lang/String;Ljava/lang/String;)V");
    return callback;
}

// Formats into `buffer` of `size` bytes; false when formatting fails or the text does not fit.
bool formatInto(char* buffer, std::size_t size, const char* format, va_list args, int& needed) {
    va_list copy;
    va_copy(copy, args); // a consumed va_list may not be read again
    needed = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    return needed >= 0 && static_cast<std::size_t>(needed) < size;
}

void copyText(char* buffer, const char* text) {
    std::memcpy(buffer, text, std::strlen(text) + 1);
}

struct ArrayDelete {
    void operator()(char* p) const { detail::DLLSAllocator::delete_operator_array(p); }
};
using Buffer = std::unique_ptr<char, ArrayDelete>;

Buffer allocate(std::size_t size) {
    return Buffer(static_cast<char*>(detail::DLLSAllocator::new_operator_array(size)));
}

// Calls a (String, String) console method with the tag and the text.
void callConsole(JavaCallback& callback, const char* tag, const char* text) {
    JNIEnv* e = jni::env();
    if (e == nullptr) {
        return;
    }
    int index = -1;
    jni::Class* type = callback.get(index);
    if (type == nullptr) {
        return;
    }
    const jni::JavaString javaTag(e, tag);
    const jni::JavaString javaText(e, text);
    if (javaTag.get() == nullptr || javaText.get() == nullptr) {
        return;
    }
    type->callStatic(index, javaTag.get(), javaText.get());
}

} // namespace

RCPLogger::RCPLogger(const std::string& id) : taxx::Logger(id) {}

taxx::Logger* RCPLogger::createLogger(const std::string& id) {
    return new RCPLogger(id);
}

void RCPLogger::log(bool flag, int severity, const char* format, va_list args) {
    try {
        JNIEnv* e = jni::env();
        if (e == nullptr) {
            return;
        }
        int index = -1;
        jni::Class* type = logCallback().get(index);
        if (type == nullptr) {
            return;
        }
        char message[RECORD_SIZE];
        int needed = 0;
        if (!formatInto(message, sizeof message, format, args, needed)) {
            copyText(message, RECORD_TOO_LONG);
        }
        const jni::JavaString javaId(e, id().c_str());
        const jni::JavaString javaMessage(e, message);
        if (javaId.get() == nullptr || javaMessage.get() == nullptr) {
            return;
        }
        type->callStatic(index, static_cast<jint>(severity), javaId.get(), javaMessage.get(),
                         static_cast<jboolean>(flag ? JNI_TRUE : JNI_FALSE));
    } catch (...) {
        // A record that cannot be delivered is dropped.
    }
}

void RCPLogger::consoleOut(const char* tag, const char* format, va_list args) {
    try {
        if (jni::env() == nullptr) {
            return;
        }
        std::size_t size = CONSOLE_FIRST_SIZE;
        Buffer buffer = allocate(size);
        int needed = 0;
        if (!formatInto(buffer.get(), size, format, args, needed)) {
            // The buffer doubles from 64 KiB up to 8 MiB: straight to the size the text asked
            // for. A text that fails to format, or needs more, is replaced.
            if (needed < 0 || static_cast<std::size_t>(needed) + 1 > CONSOLE_MAX_SIZE) {
                copyText(buffer.get(), OUTPUT_TOO_LONG);
            } else {
                while (size < static_cast<std::size_t>(needed) + 1) {
                    size *= 2;
                }
                buffer.reset();
                buffer = allocate(size);
                if (!formatInto(buffer.get(), size, format, args, needed)) {
                    copyText(buffer.get(), OUTPUT_TOO_LONG);
                }
            }
        }
        callConsole(consoleOutCallback(), tag, buffer.get());
    } catch (...) {
    }
}

void RCPLogger::consoleErr(const char* tag, const char* format, va_list args) {
    try {
        if (jni::env() == nullptr) {
            return;
        }
        char text[RECORD_SIZE];
        int needed = 0;
        if (!formatInto(text, sizeof text, format, args, needed)) {
            copyText(text, OUTPUT_TOO_LONG);
        }
        callConsole(consoleErrCallback(), tag, text);
    } catch (...) {
    }
}

} // namespace rcp
