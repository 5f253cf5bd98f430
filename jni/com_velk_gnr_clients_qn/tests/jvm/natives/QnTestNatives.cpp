// Natives of qntest.Natives: the bridge's frames, JNI layer and preference natives, called in a
// real VM.
#include "RecordingLogger.h"

#include "src/Frame.h"

#include "qnjni/Conversions.h"
#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/JavaString.h"
#include "org_tarnwick_util/Log.h"
#include "org_tarnwick_util/Logger.h"

#include "gnr/Version.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" {
// Declared here so that setBooleanByte() can call the exported natives as plain functions. In such
// names `_1` stands for an underscore of the Java method name.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1setBooleanPref(JNIEnv*, jclass, jstring, jboolean);
JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getBooleanPref(JNIEnv*, jclass, jstring);
}

namespace {

// Lets Java tell a native that never ran its body from one whose body threw.
std::atomic<int> bodyCount{0};

// Covers a std::exception with a message, a thrown value that is no std::exception, and
// std::bad_alloc for every other number.
[[noreturn]] void throwKind(jint what) {
    switch (what) {
    case 0:
        throw std::runtime_error("broken on purpose");
    case 1:
        throw 42;
    default:
        throw std::bad_alloc();
    }
}

// The native the frame seam fails, and how (throwKind); none while the symbol is empty.
std::mutex seamMutex;
// Both values are read and written under seamMutex, so a symbol is never paired with the failure
// meant for another.
std::string seamSymbol;
jint seamWhat = 0;

// Counts before it throws, so failed runs count too. A `what` outside 0 to 2 returns 7, which
// cannot be confused with the -1 that frame() passes along.
jint body(jint what) {
    ++bodyCount;
    if (what >= 0 && what <= 2) {
        throwKind(what);
    }
    return 7;
}

// A table over qntest.Natives: a static method, a missing method and a field.
struct ProbeTable {
    // Must stay the first member: the initializers below call it, and members are initialized in
    // the order of declaration.
    qnjni::Class natives{"qntest/Natives"};
    int bodies = natives.addStaticMethod("bodies", "()I");
    int missing = natives.addMethod("noSuchMethod", "()V");
    int field = natives.addField("probeField", "I");
};

std::atomic<int> tablesBuilt{0};
// Counts constructions, so that classTable() can show that two requests build the table once.
struct CountedTable : ProbeTable {
    CountedTable() { ++tablesBuilt; }
};

} // namespace

// Throws only inside the native whose name equals the armed symbol and returns quietly elsewhere.
// The failure stays armed until failInside() replaces or clears it.
void testseams::insideNative(const char* symbol) {
    jint what = 0;
    {
        std::lock_guard<std::mutex> lock(seamMutex);
        if (seamSymbol.empty() || seamSymbol != symbol) {
            return;
        }
        what = seamWhat;
    }
    throwKind(what);
}

using namespace qnbridge;

extern "C" {

JNIEXPORT void JNICALL Java_qntest_Natives_installRecorder(JNIEnv*, jclass) {
    Log::setDefaultLogger(std::make_shared<qntest::RecordingLogger>("recorder"));
}

JNIEXPORT jobjectArray JNICALL Java_qntest_Natives_takeRecords(JNIEnv* env, jclass) {
    const std::vector<std::string> taken = qntest::RecordingLogger::take();
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(taken.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        jni::JavaString s(env, taken[i].c_str());
        env->SetObjectArrayElement(out, static_cast<jsize>(i), s.get());
    }
    env->DeleteLocalRef(stringClass);
    return out;
}

// Runs body() in the frame that `kind` names; any unlisted name takes the toolbox frame. Only the
// two H kinds receive the handle. `__func__` passes this function's exported name.
JNIEXPORT jint JNICALL Java_qntest_Natives_frame(JNIEnv* env, jclass, jstring kind, jlong handle, jint what) {
    const qnjni::String k(kind);
    const std::string name = k.chars();
    const auto run = [what] { return body(what); };
    if (name == "A") {
        return framed<FrameKind::A>(env, __func__, jint(-1), run);
    }
    if (name == "B") {
        return framed<FrameKind::B>(env, __func__, jint(-1), run);
    }
    if (name == "HA") {
        return framed<FrameKind::H_A>(env, __func__, handle, jint(-1), run);
    }
    if (name == "HB") {
        return framed<FrameKind::H_B>(env, __func__, handle, jint(-1), run);
    }
    return framedToolbox(env, "toolboxMethod", jint(-1), run);
}

// Arms the seam for one native; a null symbol leaves the name empty, which disarms it.
JNIEXPORT void JNICALL Java_qntest_Natives_failInside(JNIEnv*, jclass, jstring symbol, jint what) {
    std::string name;
    if (symbol != nullptr) {
        name = qnjni::String(symbol).chars();
    }
    std::lock_guard<std::mutex> lock(seamMutex);
    seamSymbol = name;
    seamWhat = what;
}

JNIEXPORT jint JNICALL Java_qntest_Natives_bodies(JNIEnv*, jclass) {
    return bodyCount.load();
}

JNIEXPORT jcharArray JNICALL Java_qntest_Natives_roundTrip(JNIEnv*, jclass, jcharArray units) {
    const std::wstring wide = qnjni::wstringFromCharArray(units);
    // The text is passed on without its length, so it ends at the first NUL. wideLength() takes
    // size() instead and does not depend on a terminator.
    return qnjni::charArrayFromWString(wide.c_str());
}

JNIEXPORT jint JNICALL Java_qntest_Natives_wideLength(JNIEnv*, jclass, jcharArray units) {
    return static_cast<jint>(qnjni::wstringFromCharArray(units).size());
}

// A thread new to the VM asks for its environment twice. "attached,found" means that GetEnv failed
// before the first request and succeeded after it, and that the second request gave the same
// pointer.
JNIEXPORT jstring JNICALL Java_qntest_Natives_attachFromNativeThread(JNIEnv* env, jclass, jboolean keep) {
    std::string result;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    // `keep` and `vm` are captured by value because `keep` is read after the result is handed
    // over, when this native may already have returned.
    std::thread worker([&, keep, vm] {
        void* before = nullptr;
        const bool seenBefore = vm->GetEnv(&before, JNI_VERSION_1_4) == JNI_OK;
        JNIEnv* first = qnjni::env();
        void* now = nullptr;
        const bool attached = vm->GetEnv(&now, JNI_VERSION_1_4) == JNI_OK;
        JNIEnv* second = qnjni::env();
        {
            std::lock_guard<std::mutex> lock(m);
            result = std::string(!seenBefore && first != nullptr && attached ? "attached" : "not attached") + "," +
                     (second == first ? "found" : "not found");
            done = true;
        }
        cv.notify_all();
        if (keep) {
            // Alive, attached, until the process ends.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        }
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a worker that finishes before the wait begins, as well as spurious
        // wakeups.
        cv.wait(lock, [&] { return done; });
    }
    if (keep) {
        worker.detach();
    } else {
        worker.join();
    }
    jni::JavaString s(env, result.c_str());
    // A local reference of its own, so the returned string does not hang on `s`, which goes out of
    // scope here.
    return static_cast<jstring>(env->NewLocalRef(s.get()));
}

// Puts the fields together in the layout of formatVersion(), but without the cut at 1023
// characters, as a text to compare with.
JNIEXPORT jstring JNICALL Java_qntest_Natives_versionFields(JNIEnv* env, jclass) {
    const gnr::Version* v = gnr::getVersion();
    const std::string text = std::string(v->fullName) + " SRLC " + v->srlcVersion + " SRL " + v->srlVersion + " " +
                             v->buildConfig + " " + v->buildDate;
    jni::JavaString s(env, text.c_str());
    return static_cast<jstring>(env->NewLocalRef(s.get()));
}

// A Java boolean carries only true or false, so the value comes as a byte: 2 stays 2 and -1
// becomes 255 as a jboolean. The result is what the getter then reads back.
JNIEXPORT jboolean JNICALL Java_qntest_Natives_setBooleanByte(JNIEnv* env, jclass cls, jstring name, jbyte value) {
    Java_com_velk_gnr_clients_qn_QNClient__1setBooleanPref(env, cls, name, static_cast<jboolean>(value));
    return Java_com_velk_gnr_clients_qn_QNClient__1getBooleanPref(env, cls, name);
}

JNIEXPORT jstring JNICALL Java_qntest_Natives_classTable(JNIEnv* env, jclass) {
    const CountedTable& first = qnjni::classTable<CountedTable>();
    const CountedTable& second = qnjni::classTable<CountedTable>();
    std::string text =
        std::to_string(first.bodies) + "," + std::to_string(first.missing) + "," + std::to_string(first.field);
    text += first.natives.method(first.missing) == nullptr ? ",null" : ",id";
    text += first.natives.field(first.field) != nullptr ? ",id" : ",null";
    // A failed JNI lookup leaves an exception pending, and the missing method provokes one;
    // "clear" shows that none is left by now.
    text += env->ExceptionCheck() ? ",pending" : ",clear";
    // The count is kept for the whole process, so "once" must also hold when Java calls this
    // native again.
    text += &first == &second && tablesBuilt.load() == 1 ? ",once" : ",twice";
    // Only a global reference stays valid after the native call in which the table was built.
    text += env->GetObjectRefType(first.natives.get()) == JNIGlobalRefType ? ",global" : ",not global";
    {
        // The frame ends with this block, before the result string is made, since local references
        // created inside a frame die with it.
        qnjni::LocalFrame frame(env);
        text += frame.pushed() ? ",frame" : ",no frame";
    }
    jni::JavaString s(env, text.c_str());
    return static_cast<jstring>(env->NewLocalRef(s.get()));
}

} // extern "C"
