#pragma once

// The bridge's JNI layer: the thread's environment, the report of a pending Java exception,
// scoped wrappers that pin Java arrays and strings, class handles with cached member ids, and a
// scoped local-reference frame for calls into Java from runtime threads.

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qnjni {

// The calling thread's environment, attaching the thread (as a daemon, detached when it ends) on
// first use; null without a VM. One mechanism for the process: org_tarnwick_util's.
JNIEnv* env();

// Reference kinds of the wrappers.
enum ReferenceKind : std::int32_t { LOCAL_REFERENCE = 0, GLOBAL_REFERENCE = 1, NOT_OWNED = 2 };
// Release modes of pinned arrays: the JNI modes 0, JNI_COMMIT and JNI_ABORT.
enum ReleaseMode : std::int32_t { COPY_BACK_AND_FREE = 0, COPY_BACK_AND_KEEP = 1, FREE_WITHOUT_COPY = 2 };

namespace detail {

class JNIBase {
public:
    JNIBase() = default;
    JNIBase(const JNIBase&) = delete;
    JNIBase& operator=(const JNIBase&) = delete;
    virtual ~JNIBase();

    // Describes and clears a pending Java exception and prints where it was seen; returns normally.
    static void handleExceptions();
};

void deleteReference(JNIEnv* e, jobject ref, std::int32_t kind);

// True, with the exception described and cleared, when one is pending.
bool clearPendingException(JNIEnv* e);

} // namespace detail

// A Java class with the method, static method and field ids added so far, each addressed by the
// index its add returned. A failed lookup is reported and keeps its index with a null id.
class Class : public detail::JNIBase {
public:
    // Finds the class and keeps a global reference (null, reported, when it is missing).
    explicit Class(const char* className);
    ~Class() override;

    int addMethod(const char* name, const char* descriptor);
    int addStaticMethod(const char* name, const char* descriptor);
    int addField(const char* name, const char* descriptor);

    // Calls through the table: the result kind of the member's descriptor, arguments passed on.
    template <class... A> void callVoid(jobject receiver, int index, A... args) const {
        env()->CallVoidMethod(receiver, method(index), args...);
    }
    template <class... A> jboolean callBoolean(jobject receiver, int index, A... args) const {
        return env()->CallBooleanMethod(receiver, method(index), args...);
    }
    template <class... A> jint callInt(jobject receiver, int index, A... args) const {
        return env()->CallIntMethod(receiver, method(index), args...);
    }
    template <class... A> jlong callLong(jobject receiver, int index, A... args) const {
        return env()->CallLongMethod(receiver, method(index), args...);
    }
    template <class... A> jobject callObject(jobject receiver, int index, A... args) const {
        return env()->CallObjectMethod(receiver, method(index), args...);
    }
    template <class... A> jobject callStaticObject(int index, A... args) const {
        return env()->CallStaticObjectMethod(mClass, method(index), args...);
    }

    jclass get() const { return mClass; }
    jmethodID method(int index) const { return reinterpret_cast<jmethodID>(mIds[static_cast<std::size_t>(index)]); }
    jfieldID field(int index) const { return reinterpret_cast<jfieldID>(mIds[static_cast<std::size_t>(index)]); }

private:
    int add(void* id);

    jclass mClass;
    std::int32_t mKind;
    std::vector<void*> mIds;
};

// The modified UTF-8 characters of a java.lang.String, pinned for the wrapper's life.
class String : public detail::JNIBase {
public:
    explicit String(jstring string);
    ~String() override;
    const char* chars() const { return mChars; }

private:
    jstring mString;
    const char* mChars;
};

template <class T> struct ArrayTraits;
#define QNJNI_ARRAY_TRAITS(T, J, ARRAY, NAME)                                                                          \
    template <> struct ArrayTraits<T> {                                                                                \
        using Java = J;                                                                                                \
        using JavaArray = ARRAY;                                                                                       \
        static J* get(JNIEnv* e, ARRAY a) { return e->Get##NAME##ArrayElements(a, nullptr); }                          \
        static void release(JNIEnv* e, ARRAY a, J* p, jint mode) { e->Release##NAME##ArrayElements(a, p, mode); }      \
        static ARRAY make(JNIEnv* e, jsize n) { return e->New##NAME##Array(n); }                                       \
        static void fill(JNIEnv* e, ARRAY a, jsize n, const J* v) { e->Set##NAME##ArrayRegion(a, 0, n, v); }           \
    };
QNJNI_ARRAY_TRAITS(bool, jboolean, jbooleanArray, Boolean)
QNJNI_ARRAY_TRAITS(unsigned char, jbyte, jbyteArray, Byte)
QNJNI_ARRAY_TRAITS(unsigned short, jchar, jcharArray, Char)
QNJNI_ARRAY_TRAITS(int, jint, jintArray, Int)
QNJNI_ARRAY_TRAITS(long long, jlong, jlongArray, Long)
QNJNI_ARRAY_TRAITS(float, jfloat, jfloatArray, Float)
QNJNI_ARRAY_TRAITS(double, jdouble, jdoubleArray, Double)
#undef QNJNI_ARRAY_TRAITS

// The pinned elements of a Java array, released with the chosen mode; the reference is deleted
// by its kind.
template <class T> class Array : public detail::JNIBase {
public:
    using Traits = ArrayTraits<T>;
    using Java = typename Traits::Java;

    Array(typename Traits::JavaArray array, std::int32_t mode, std::int32_t kind = LOCAL_REFERENCE)
        : mArray(array), mMode(mode), mKind(kind), mElements(nullptr), mCount(0) {
        JNIEnv* e = env();
        if (e == nullptr || array == nullptr) {
            return;
        }
        mElements = Traits::get(e, array);
        mCount = e->GetArrayLength(array);
        handleExceptions();
    }
    ~Array() override {
        JNIEnv* e = env();
        if (e == nullptr || mArray == nullptr) {
            return;
        }
        if (mElements != nullptr) {
            Traits::release(e, mArray, mElements,
                            mMode == COPY_BACK_AND_KEEP  ? JNI_COMMIT
                            : mMode == FREE_WITHOUT_COPY ? JNI_ABORT
                                                         : 0);
        }
        detail::deleteReference(e, mArray, mKind);
    }

    Java* data() const { return mElements; }
    std::int32_t size() const { return mElements != nullptr ? mCount : 0; }
    // Releasing without copying back on an error path.
    void setMode(std::int32_t mode) { mMode = mode; }

private:
    typename Traits::JavaArray mArray;
    std::int32_t mMode;
    std::int32_t mKind;
    Java* mElements;
    std::int32_t mCount;
};

// A Java object array whose elements are fetched one by one.
template <class T> class ReferenceArray : public detail::JNIBase {
public:
    explicit ReferenceArray(jobjectArray array) : mArray(array), mKind(LOCAL_REFERENCE), mCount(0), mKept(false) {
        JNIEnv* e = env();
        if (e != nullptr && array != nullptr) {
            mCount = e->GetArrayLength(array);
        }
    }
    ~ReferenceArray() override {
        JNIEnv* e = env();
        if (e != nullptr && mArray != nullptr && !mKept) {
            detail::deleteReference(e, mArray, mKind);
        }
    }
    std::int32_t size() const { return mCount; }
    // A new local reference to element i.
    T at(std::int32_t i) const { return static_cast<T>(env()->GetObjectArrayElement(mArray, i)); }
    // The caller keeps the reference: destruction leaves it alone.
    void keep() { mKept = true; }

private:
    jobjectArray mArray;
    std::int32_t mKind;
    std::int32_t mCount;
    bool mKept;
};

// A local-reference frame for a call into Java: references made inside it are freed when it ends,
// also on a runtime thread where no native frame ever returns.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* e, jint capacity = 16)
        : mEnv(e), mPushed(e != nullptr && e->PushLocalFrame(capacity) == 0) {
        if (e != nullptr && !mPushed) {
            detail::JNIBase::handleExceptions();
        }
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    ~LocalFrame() {
        if (mPushed) {
            mEnv->PopLocalFrame(nullptr);
        }
    }
    bool pushed() const { return mPushed; }

private:
    JNIEnv* mEnv;
    bool mPushed;
};

// A class table: built once, on first use and thread-safely, and kept (with its global
// references) for the life of the process.
template <class Table> const Table& classTable() {
    static const Table* table = new Table();
    return *table;
}

} // namespace qnjni
