#include "JNIHelper.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

namespace jnikovabase {

using KovabaseAPI::WString;

Class::Class(JNIEnv* env, const char* name) {
    env->GetJavaVM(&vm_);
    jclass local = env->FindClass(name);
    if (local != nullptr) {
        class_ = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    if (class_ == nullptr) {
        reportPendingException(env);
    }
}

Class::~Class() {
    JNIEnv* env = nullptr;
    if (class_ != nullptr && vm_ != nullptr && vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK &&
        env != nullptr) {
        env->DeleteGlobalRef(class_);
    }
}

size_t Class::registerMethod(JNIEnv* env, const char* name, const char* signature) {
    jmethodID id = class_ != nullptr ? env->GetMethodID(class_, name, signature) : nullptr;
    if (id == nullptr) {
        reportPendingException(env);
    }
    ids_.push_back(reinterpret_cast<void*>(id));
    return ids_.size() - 1;
}

size_t Class::registerField(JNIEnv* env, const char* name, const char* signature) {
    jfieldID id = class_ != nullptr ? env->GetFieldID(class_, name, signature) : nullptr;
    if (id == nullptr) {
        reportPendingException(env);
    }
    ids_.push_back(reinterpret_cast<void*>(id));
    return ids_.size() - 1;
}

template <>
Array<int>::Array(JNIEnv* env, jarray array, jint releaseMode, int referenceKind)
    : env_(env), array_(array), releaseMode_(releaseMode), referenceKind_(referenceKind) {
    elements_ = reinterpret_cast<int*>(env->GetIntArrayElements(static_cast<jintArray>(array), nullptr));
    length_ = env->GetArrayLength(array);
    reportPendingException(env);
}

template <> Array<int>::~Array() {
    if (env_ == nullptr) {
        return;
    }
    if (elements_ != nullptr) {
        env_->ReleaseIntArrayElements(static_cast<jintArray>(array_), reinterpret_cast<jint*>(elements_), releaseMode_);
    }
    if (referenceKind_ == 0) {
        env_->DeleteLocalRef(array_);
    } else if (referenceKind_ == 1) {
        env_->DeleteGlobalRef(array_);
    }
}

template <>
Array<unsigned short int>::Array(JNIEnv* env, jarray array, jint releaseMode, int referenceKind)
    : env_(env), array_(array), releaseMode_(releaseMode), referenceKind_(referenceKind) {
    elements_ =
        reinterpret_cast<unsigned short int*>(env->GetCharArrayElements(static_cast<jcharArray>(array), nullptr));
    length_ = env->GetArrayLength(array);
    reportPendingException(env);
}

template <> Array<unsigned short int>::~Array() {
    if (env_ == nullptr) {
        return;
    }
    if (elements_ != nullptr) {
        env_->ReleaseCharArrayElements(static_cast<jcharArray>(array_), reinterpret_cast<jchar*>(elements_),
                                       releaseMode_);
    }
    if (referenceKind_ == 0) {
        env_->DeleteLocalRef(array_);
    } else if (referenceKind_ == 1) {
        env_->DeleteGlobalRef(array_);
    }
}

String::String(JNIEnv* env, jstring string) : env_(env), string_(string) {
    chars_ = env->GetStringUTFChars(string, nullptr);
    if (chars_ == nullptr) {
        reportPendingException(env);
    }
}

String::~String() {
    if (chars_ != nullptr) {
        env_->ReleaseStringUTFChars(string_, chars_);
    }
}

JavaBindings::JavaBindings(JNIEnv* env)
    : kovabaseObject(env, "com/velk/kovabaseapi/KovabaseObject"),
      setHandle(kovabaseObject.method(kovabaseObject.registerMethod(env, "setHandle", "(J)V"))),
      getHandle(kovabaseObject.method(kovabaseObject.registerMethod(env, "getHandle", "()J"))),
      list(env, "java/util/List"), listAdd(list.method(list.registerMethod(env, "add", "(Ljava/lang/Object;)Z"))),
      stringBuilder(env, "java/lang/StringBuilder"),
      append(stringBuilder.method(
          stringBuilder.registerMethod(env, "append", "(Ljava/lang/String;)Ljava/lang/StringBuilder;"))),
      num(env, "com/velk/kovabase/Num"), numValue(num.field(num.registerField(env, "value", "D"))),
      fieldDef(env, "com/velk/kovabaseapi/FieldDef"),
      fieldDefInit(
          fieldDef.method(fieldDef.registerMethod(env, "<init>", "(Lcom/velk/kovabaseapi/KovabaseObject;)V"))) {}

const JavaBindings& javaBindings(JNIEnv* env) {
    // Lives until the process ends; its class references stay global.
    static const JavaBindings* const bindings = new JavaBindings(env);
    return *bindings;
}

jlong handleOf(JNIEnv* env, jobject wrapper) {
    const jlong handle = env->CallLongMethod(wrapper, javaBindings(env).getHandle);
    reportPendingException(env);
    return handle;
}

void attachHandle(JNIEnv* env, jobject wrapper, jlong handle) {
    env->CallVoidMethod(wrapper, javaBindings(env).setHandle, handle);
    reportPendingException(env);
}

WString toWideString(JNIEnv* env, jcharArray array) {
    Array<unsigned short int> chars(env, array, JNI_ABORT, 0);
    WString out;
    if (chars.elements() == nullptr) {
        return out;
    }
    out.reserve(static_cast<size_t>(chars.length()) + 1);
    out.assign(chars.elements(), chars.elements() + chars.length());
    return out;
}

std::string toUtf8String(JNIEnv* env, jstring string) {
    String chars(env, string);
    return chars.chars() != nullptr ? std::string(chars.chars()) : std::string();
}

jcharArray newCharArray(JNIEnv* env, const WString& text) {
    const size_t length = std::min(text.find(u'\0'), text.size());
    jcharArray array = env->NewCharArray(static_cast<jsize>(length));
    if (array == nullptr) {
        reportPendingException(env);
        return nullptr;
    }
    if (length > 0) {
        env->SetCharArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jchar*>(text.data()));
    }
    return array;
}

jstring newJavaString(JNIEnv* env, const WString& text) {
    if (env->EnsureLocalCapacity(2) < 0) {
        reportPendingException(env);
        return nullptr;
    }
    const size_t length = std::min(text.find(u'\0'), text.size());
    // One copy of the units, without the char[] detour.
    jstring string = env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(length));
    if (string == nullptr) {
        reportPendingException(env);
    }
    return string;
}

namespace {

jstring newUtf8String(JNIEnv* env, const std::string& text) {
    jstring string = env->NewStringUTF(text.c_str());
    if (string == nullptr) {
        reportPendingException(env);
    }
    return string;
}

void append(JNIEnv* env, jobject builder, jstring text) {
    jobject self = env->CallObjectMethod(builder, javaBindings(env).append, text);
    reportPendingException(env);
    if (self != nullptr) {
        env->DeleteLocalRef(self);
    }
    if (text != nullptr) {
        env->DeleteLocalRef(text);
    }
}

void add(JNIEnv* env, jobject list, jobject element) {
    env->CallBooleanMethod(list, javaBindings(env).listAdd, element);
    reportPendingException(env);
    if (element != nullptr) {
        env->DeleteLocalRef(element);
    }
}

} // namespace

void setNum(JNIEnv* env, jobject num, double value) {
    env->SetDoubleField(num, javaBindings(env).numValue, value);
}

void appendWide(JNIEnv* env, jobject builder, const WString& text) {
    append(env, builder, newJavaString(env, text));
}

void appendUtf8(JNIEnv* env, jobject builder, const std::string& text) {
    append(env, builder, newUtf8String(env, text));
}

void addWideStrings(JNIEnv* env, jobject list, const std::vector<WString>& texts) {
    for (const WString& text : texts) {
        add(env, list, newJavaString(env, text));
    }
}

void addUtf8Strings(JNIEnv* env, jobject list, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        add(env, list, newUtf8String(env, text));
    }
}

jobject newJavaFieldDef(JNIEnv* env, jobject parent) {
    const JavaBindings& bindings = javaBindings(env);
    jobject object = env->NewObject(bindings.fieldDef.get(), bindings.fieldDefInit, parent);
    if (object == nullptr) {
        reportPendingException(env);
    }
    return object;
}

} // namespace jnikovabase

#include "Handles.h"

namespace jnikovabase {

void addFieldDefs(JNIEnv* env, jobject list, const std::vector<KovabaseAPI::FieldDef>& fields, jobject parent) {
    for (const KovabaseAPI::FieldDef& field : fields) {
        auto* copy = new KovabaseAPI::FieldDef(field);
        registerObject(copy, Kind::FieldDef);
        jobject wrapper = newJavaFieldDef(env, parent);
        if (wrapper == nullptr) {
            unregisterObject(copy, Kind::FieldDef);
            delete copy;
            continue;
        }
        attachHandle(env, wrapper, toHandle(copy));
        add(env, list, wrapper);
    }
}

bool readDate(JNIEnv* env, jintArray array, std::tm& date) {
    Array<int> fields(env, array, JNI_ABORT, 2);
    if (fields.elements() == nullptr || fields.length() < 9) {
        return false;
    }
    const int* f = fields.elements();
    date = std::tm{};
    date.tm_sec = f[0], date.tm_min = f[1], date.tm_hour = f[2], date.tm_mday = f[3], date.tm_mon = f[4];
    date.tm_year = f[5], date.tm_wday = f[6], date.tm_yday = f[7], date.tm_isdst = f[8];
    return true;
}

void writeDate(JNIEnv* env, jintArray array, const std::tm& date) {
    Array<int> fields(env, array, 0, 2);
    if (fields.elements() == nullptr || fields.length() < 9) {
        return;
    }
    int* f = fields.elements();
    f[0] = date.tm_sec, f[1] = date.tm_min, f[2] = date.tm_hour, f[3] = date.tm_mday, f[4] = date.tm_mon;
    f[5] = date.tm_year, f[6] = date.tm_wday, f[7] = date.tm_yday, f[8] = date.tm_isdst;
}

bool readGuid(JNIEnv* env, jintArray array, KovabaseAPI::Guid& guid) {
    Array<int> parts(env, array, JNI_ABORT, 2);
    if (parts.elements() == nullptr || parts.length() < 11) {
        return false;
    }
    const int* p = parts.elements();
    guid.data1 = static_cast<uint32_t>(p[0]);
    guid.data2 = static_cast<uint16_t>(p[1]);
    guid.data3 = static_cast<uint16_t>(p[2]);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = static_cast<uint8_t>(p[3 + i]);
    }
    return true;
}

void writeGuid(JNIEnv* env, jintArray array, const KovabaseAPI::Guid& guid) {
    Array<int> parts(env, array, 0, 2);
    if (parts.elements() == nullptr || parts.length() < 11) {
        return;
    }
    int* p = parts.elements();
    p[0] = static_cast<int>(guid.data1);
    p[1] = guid.data2;
    p[2] = guid.data3;
    for (int i = 0; i < 8; ++i) {
        p[3 + i] = guid.data4[i];
    }
}

namespace {

template <class A, class E, class F> jint copyRegion(JNIEnv* env, A array, uint64_t values, F&& copy) {
    if (array == nullptr) {
        return KovabaseAPI::E_INVALID_ARGUMENT;
    }
    const jsize length = env->GetArrayLength(array);
    if (static_cast<uint64_t>(length) > values) {
        return KovabaseAPI::E_INVALID_ARGUMENT;
    }
    if (length > 0) {
        copy(length);
        reportPendingException(env);
    }
    return KovabaseAPI::S_OK;
}

} // namespace

jint copyToJava(JNIEnv* env, jintArray array, const void* source, uint64_t values) {
    return copyRegion<jintArray, jint>(
        env, array, values, [&](jsize n) { env->SetIntArrayRegion(array, 0, n, static_cast<const jint*>(source)); });
}

jint copyToJava(JNIEnv* env, jbyteArray array, const void* source, uint64_t values) {
    return copyRegion<jbyteArray, jbyte>(
        env, array, values, [&](jsize n) { env->SetByteArrayRegion(array, 0, n, static_cast<const jbyte*>(source)); });
}

jint copyToJava(JNIEnv* env, jfloatArray array, const void* source, uint64_t values) {
    return copyRegion<jfloatArray, jfloat>(env, array, values, [&](jsize n) {
        env->SetFloatArrayRegion(array, 0, n, static_cast<const jfloat*>(source));
    });
}

jint copyToJava(JNIEnv* env, jdoubleArray array, const void* source, uint64_t values) {
    return copyRegion<jdoubleArray, jdouble>(env, array, values, [&](jsize n) {
        env->SetDoubleArrayRegion(array, 0, n, static_cast<const jdouble*>(source));
    });
}

jint copyFromJava(JNIEnv* env, jintArray array, void* target, uint64_t values) {
    return copyRegion<jintArray, jint>(
        env, array, values, [&](jsize n) { env->GetIntArrayRegion(array, 0, n, static_cast<jint*>(target)); });
}

jint copyFromJava(JNIEnv* env, jdoubleArray array, void* target, uint64_t values) {
    return copyRegion<jdoubleArray, jdouble>(
        env, array, values, [&](jsize n) { env->GetDoubleArrayRegion(array, 0, n, static_cast<jdouble*>(target)); });
}

void setShapeBytes(JNIEnv* env, KovabaseAPI::ShapeBuffer& shape, jbyteArray bytes) {
    const jsize length = env->GetArrayLength(bytes);
    shape.SetEmpty();
    if (!shape.Allocate(static_cast<uint64_t>(length))) {
        // No storage at all: the buffer's own destructor frees what it had.
        KovabaseAPI::ShapeBuffer old;
        std::swap(old.bytes, shape.bytes);
        std::swap(old.capacity, shape.capacity);
        shape.length = 0;
        return;
    }
    shape.length = static_cast<uint64_t>(length);
    if (length > 0) {
        env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(shape.bytes));
        reportPendingException(env);
    }
}

jbyteArray shapeBytes(JNIEnv* env, const KovabaseAPI::ShapeBuffer& shape) {
    const uint64_t length = std::min(shape.length, shape.capacity);
    if (length > static_cast<uint64_t>(std::numeric_limits<jsize>::max())) {
        return nullptr;
    }
    jbyteArray out = env->NewByteArray(static_cast<jsize>(length));
    if (out == nullptr) {
        reportPendingException(env);
        return nullptr;
    }
    if (length > 0) {
        env->SetByteArrayRegion(out, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte*>(shape.bytes));
    }
    return out;
}

} // namespace jnikovabase
