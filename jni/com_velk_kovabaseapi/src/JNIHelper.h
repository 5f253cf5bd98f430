#pragma once

// What every geodatabase native shares: the Java classes and members found once, the JNI
// exception notice, handles, and the conversions of strings, numbers, lists and field
// definitions. Every helper works with the JNIEnv its native received.

#include <kovabase/KovabaseAPI.h>

#include <jni.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace jnikovabase {

// If a Java exception is pending: the VM prints it, it is cleared and the notice goes to standard
// output (this header's path and line, no line end), then every stream is flushed.
inline void reportPendingException(JNIEnv* env) {
    if (env != nullptr && env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        std::printf("JNI Exception occurred at %s:%d", __FILE__, __LINE__);
        std::fflush(nullptr);
    }
}

namespace detail {

class JNIBase {
public:
    JNIBase() = default;
    JNIBase(const JNIBase&) = delete;
    JNIBase& operator=(const JNIBase&) = delete;
    virtual ~JNIBase() = default;
};

} // namespace detail

// A Java class found by name, held through a global reference, and the ids of its members in the
// order they were registered.
class Class : public detail::JNIBase {
public:
    Class(JNIEnv* env, const char* name);
    ~Class() override;
    // The index of the new id in registration order.
    size_t registerMethod(JNIEnv* env, const char* name, const char* signature);
    size_t registerField(JNIEnv* env, const char* name, const char* signature);
    jclass get() const { return class_; }
    jmethodID method(size_t index) const { return reinterpret_cast<jmethodID>(ids_[index]); }
    jfieldID field(size_t index) const { return reinterpret_cast<jfieldID>(ids_[index]); }

private:
    JavaVM* vm_ = nullptr;
    jclass class_ = nullptr;
    std::vector<void*> ids_;
};

// The elements of a Java int[] or char[]. Release mode 0 copies them back, 2 does not; the
// reference kind says how the array's reference goes at the end (0 local, 1 global, other: kept).
template <class T> class Array : public detail::JNIBase {
public:
    Array(JNIEnv* env, jarray array, jint releaseMode, int referenceKind);
    ~Array() override;
    T* elements() const { return elements_; }
    jsize length() const { return length_; }

private:
    JNIEnv* env_;
    jarray array_;
    jint releaseMode_;
    int referenceKind_;
    T* elements_ = nullptr;
    jsize length_ = 0;
};

template <> Array<int>::Array(JNIEnv* env, jarray array, jint releaseMode, int referenceKind);
template <> Array<int>::~Array();
template <> Array<unsigned short int>::Array(JNIEnv* env, jarray array, jint releaseMode, int referenceKind);
template <> Array<unsigned short int>::~Array();

// The modified-UTF-8 characters of a Java string.
class String : public detail::JNIBase {
public:
    String(JNIEnv* env, jstring string);
    ~String() override;
    const char* chars() const { return chars_; }

private:
    JNIEnv* env_;
    jstring string_;
    const char* chars_ = nullptr;
};

struct JavaBindings {
    explicit JavaBindings(JNIEnv* env);
    Class kovabaseObject;
    jmethodID setHandle;
    jmethodID getHandle;
    Class list;
    jmethodID listAdd;
    Class stringBuilder;
    jmethodID append;
    Class num;
    jfieldID numValue;
    Class fieldDef;
    jmethodID fieldDefInit;
};

// The one record, built at the first call.
const JavaBindings& javaBindings(JNIEnv* env);

jlong handleOf(JNIEnv* env, jobject wrapper);
void attachHandle(JNIEnv* env, jobject wrapper, jlong handle);

KovabaseAPI::WString toWideString(JNIEnv* env, jcharArray array);
std::string toUtf8String(JNIEnv* env, jstring string);
jcharArray newCharArray(JNIEnv* env, const KovabaseAPI::WString& text);
jstring newJavaString(JNIEnv* env, const KovabaseAPI::WString& text);

void setNum(JNIEnv* env, jobject num, double value);
void appendWide(JNIEnv* env, jobject builder, const KovabaseAPI::WString& text);
void appendUtf8(JNIEnv* env, jobject builder, const std::string& text);
void addWideStrings(JNIEnv* env, jobject list, const std::vector<KovabaseAPI::WString>& texts);
void addUtf8Strings(JNIEnv* env, jobject list, const std::vector<std::string>& texts);
void addFieldDefs(JNIEnv* env, jobject list, const std::vector<KovabaseAPI::FieldDef>& fields, jobject parent);
jobject newJavaFieldDef(JNIEnv* env, jobject parent);

// Dates as int[9] (struct tm order) and GUIDs as int[11].
bool readDate(JNIEnv* env, jintArray array, std::tm& date);
void writeDate(JNIEnv* env, jintArray array, const std::tm& date);
bool readGuid(JNIEnv* env, jintArray array, KovabaseAPI::Guid& guid);
void writeGuid(JNIEnv* env, jintArray array, const KovabaseAPI::Guid& guid);

// Array copies between a Java array and native memory holding `values` elements (possibly
// unaligned: only the JNI region calls touch it): the Java array's length of elements from index
// 0. A null array, or one longer than `values`, is E_INVALID_ARGUMENT with nothing copied.
jint copyToJava(JNIEnv* env, jintArray array, const void* source, uint64_t values);
jint copyToJava(JNIEnv* env, jbyteArray array, const void* source, uint64_t values);
jint copyToJava(JNIEnv* env, jfloatArray array, const void* source, uint64_t values);
jint copyToJava(JNIEnv* env, jdoubleArray array, const void* source, uint64_t values);
jint copyFromJava(JNIEnv* env, jintArray array, void* target, uint64_t values);
jint copyFromJava(JNIEnv* env, jdoubleArray array, void* target, uint64_t values);

// The shape buffer's bytes replaced by the array's: emptied, grown to the array's length and
// filled; left empty (no storage) when the storage cannot grow.
void setShapeBytes(JNIEnv* env, KovabaseAPI::ShapeBuffer& shape, jbyteArray bytes);
// A new byte[] of the buffer's `length` bytes, or null.
jbyteArray shapeBytes(JNIEnv* env, const KovabaseAPI::ShapeBuffer& shape);

} // namespace jnikovabase
