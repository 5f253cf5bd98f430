// The natives of EnumRows and Row.

#include "Natives.h"

#include <cstring>

using namespace KovabaseAPI;
using namespace jnikovabase;

#define ENUMROWS_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_EnumRows_##name
#define ROW_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Row_##name

namespace {

template <class F> jint onRow(JNIEnv* env, jobject self, F&& body) {
    return withReceiver<Row>(env, self, std::forward<F>(body));
}

// A call naming a field (char[]) with one more argument that must be there.
template <class F> jint fieldCall(JNIEnv* env, jobject self, jcharArray field, jobject other, F&& call) {
    return onRow(env, self, [&](Row& r) -> jint {
        return present(field, other) ? call(r, toWideString(env, field)) : E_INVALID_ARGUMENT;
    });
}

// A numeric getter: the library's value, widened to double, goes to the Num whatever the status.
template <class T, class F> jint numberOut(JNIEnv* env, jobject self, jcharArray field, jobject num, F&& call) {
    return fieldCall(env, self, field, num, [&](Row& r, const WString& name) -> jint {
        T value{};
        const int status = call(r, name, value);
        setNum(env, num, static_cast<double>(value));
        return status;
    });
}

template <class F> jint setter(JNIEnv* env, jobject self, jcharArray field, F&& call) {
    return onRow(env, self, [&](Row& r) -> jint {
        return present(field) ? call(r, toWideString(env, field)) : E_INVALID_ARGUMENT;
    });
}

template <class O, class F> jint fieldsOut(JNIEnv* env, jobject self, jobject list, F&& body) {
    return withReceiver<O>(env, self, [&](O& object) -> jint {
        if (!present(list)) {
            return E_INVALID_ARGUMENT;
        }
        std::vector<FieldDef> fields;
        const int status = body(object, fields);
        addFieldDefs(env, list, fields, self);
        return status;
    });
}

template <class O> jint fieldInformation(JNIEnv* env, jobject self, jobject info) {
    return withReceiver<O>(env, self, [&](O& object) -> jint {
        if (!present(info)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<FieldInfo>(env, info, [&](FieldInfo& i) { return object.GetFieldInformation(i); });
    });
}

} // namespace

extern "C" {

ENUMROWS_NATIVE(Next)(JNIEnv* env, jobject self, jobject row) {
    return withReceiver<EnumRows>(env, self, [&](EnumRows& rows) -> jint {
        if (!present(row)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<Row>(env, row, [&](Row& r) { return rows.Next(r); });
    });
}

JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_EnumRows_Close(JNIEnv* env, jobject self) {
    withReceiver<EnumRows>(env, self, [](EnumRows& rows) -> jint {
        rows.Close();
        return S_OK;
    });
}

ENUMROWS_NATIVE(GetFields)(JNIEnv* env, jobject self, jobject list) {
    return fieldsOut<EnumRows>(env, self, list,
                               [](EnumRows& rows, std::vector<FieldDef>& fields) { return rows.GetFields(fields); });
}

ENUMROWS_NATIVE(GetFieldInformation)(JNIEnv* env, jobject self, jobject info) {
    return fieldInformation<EnumRows>(env, self, info);
}

ROW_NATIVE(GetFields)(JNIEnv* env, jobject self, jobject list) {
    return fieldsOut<Row>(env, self, list, [](Row& r, std::vector<FieldDef>& fields) { return r.GetFields(fields); });
}

ROW_NATIVE(GetFieldInformation)(JNIEnv* env, jobject self, jobject info) {
    return fieldInformation<Row>(env, self, info);
}

ROW_NATIVE(IsNull)(JNIEnv* env, jobject self, jcharArray field, jobject num) {
    return numberOut<bool>(env, self, field, num, [](Row& r, const WString& n, bool& v) { return r.IsNull(n, v); });
}

ROW_NATIVE(SetNull)(JNIEnv* env, jobject self, jcharArray field) {
    return setter(env, self, field, [](Row& r, const WString& n) { return r.SetNull(n); });
}

ROW_NATIVE(GetOID)(JNIEnv* env, jobject self, jobject num) {
    return onRow(env, self, [&](Row& r) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        int32_t oid = 0;
        const int status = r.GetOID(oid);
        setNum(env, num, oid);
        return status;
    });
}

ROW_NATIVE(GetGlobalID)(JNIEnv* env, jobject self, jintArray guid) {
    return onRow(env, self, [&](Row& r) -> jint {
        if (!present(guid)) {
            return E_INVALID_ARGUMENT;
        }
        Guid value;
        const int status = r.GetGlobalID(value);
        writeGuid(env, guid, value);
        return status;
    });
}

ROW_NATIVE(GetGUID)(JNIEnv* env, jobject self, jcharArray field, jintArray guid) {
    return fieldCall(env, self, field, guid, [&](Row& r, const WString& name) -> jint {
        Guid value;
        const int status = r.GetGUID(name, value);
        writeGuid(env, guid, value);
        return status;
    });
}

ROW_NATIVE(SetGUID)(JNIEnv* env, jobject self, jcharArray field, jintArray guid) {
    return fieldCall(env, self, field, guid, [&](Row& r, const WString& name) -> jint {
        Guid value;
        return readGuid(env, guid, value) ? r.SetGUID(name, value) : E_INVALID_ARGUMENT;
    });
}

ROW_NATIVE(GetShort)(JNIEnv* env, jobject self, jcharArray field, jobject num) {
    return numberOut<int16_t>(env, self, field, num,
                              [](Row& r, const WString& n, int16_t& v) { return r.GetShort(n, v); });
}

ROW_NATIVE(SetShort)(JNIEnv* env, jobject self, jcharArray field, jshort value) {
    return setter(env, self, field, [&](Row& r, const WString& n) { return r.SetShort(n, value); });
}

ROW_NATIVE(GetInteger)(JNIEnv* env, jobject self, jcharArray field, jobject num) {
    return numberOut<int32_t>(env, self, field, num,
                              [](Row& r, const WString& n, int32_t& v) { return r.GetInteger(n, v); });
}

ROW_NATIVE(SetInteger)(JNIEnv* env, jobject self, jcharArray field, jint value) {
    return setter(env, self, field, [&](Row& r, const WString& n) { return r.SetInteger(n, value); });
}

ROW_NATIVE(GetFloat)(JNIEnv* env, jobject self, jcharArray field, jobject num) {
    return numberOut<float>(env, self, field, num, [](Row& r, const WString& n, float& v) { return r.GetFloat(n, v); });
}

ROW_NATIVE(SetFloat)(JNIEnv* env, jobject self, jcharArray field, jfloat value) {
    return setter(env, self, field, [&](Row& r, const WString& n) { return r.SetFloat(n, value); });
}

ROW_NATIVE(GetDouble)(JNIEnv* env, jobject self, jcharArray field, jobject num) {
    return numberOut<double>(env, self, field, num,
                             [](Row& r, const WString& n, double& v) { return r.GetDouble(n, v); });
}

ROW_NATIVE(SetDouble)(JNIEnv* env, jobject self, jcharArray field, jdouble value) {
    return setter(env, self, field, [&](Row& r, const WString& n) { return r.SetDouble(n, value); });
}

ROW_NATIVE(GetString)(JNIEnv* env, jobject self, jcharArray field, jobject builder) {
    return fieldCall(env, self, field, builder, [&](Row& r, const WString& name) -> jint {
        WString value;
        const int status = r.GetString(name, value);
        appendWide(env, builder, value);
        return status;
    });
}

ROW_NATIVE(SetString)(JNIEnv* env, jobject self, jcharArray field, jcharArray value) {
    return fieldCall(env, self, field, value,
                     [&](Row& r, const WString& name) { return r.SetString(name, toWideString(env, value)); });
}

ROW_NATIVE(GetDate)(JNIEnv* env, jobject self, jcharArray field, jintArray date) {
    return fieldCall(env, self, field, date, [&](Row& r, const WString& name) -> jint {
        std::tm value{};
        const int status = r.GetDate(name, value);
        writeDate(env, date, value);
        return status;
    });
}

ROW_NATIVE(SetDate)(JNIEnv* env, jobject self, jcharArray field, jintArray date) {
    return fieldCall(env, self, field, date, [&](Row& r, const WString& name) -> jint {
        std::tm value{};
        return readDate(env, date, value) ? r.SetDate(name, value) : E_INVALID_ARGUMENT;
    });
}

ROW_NATIVE(GetXML)(JNIEnv* env, jobject self, jcharArray field, jobject builder) {
    return fieldCall(env, self, field, builder, [&](Row& r, const WString& name) -> jint {
        std::string value;
        const int status = r.GetXML(name, value);
        appendUtf8(env, builder, value);
        return status;
    });
}

ROW_NATIVE(SetXML)(JNIEnv* env, jobject self, jcharArray field, jstring value) {
    return fieldCall(env, self, field, value,
                     [&](Row& r, const WString& name) { return r.SetXML(name, toUtf8String(env, value)); });
}

ROW_NATIVE(GetBinary)(JNIEnv* env, jobject self, jcharArray field, jobjectArray out) {
    return fieldCall(env, self, field, out, [&](Row& r, const WString& name) -> jint {
        if (env->GetArrayLength(out) < 1) {
            reportPendingException(env);
            return E_INVALID_ARGUMENT;
        }
        ByteArray value(0);
        const int status = r.GetBinary(name, value);
        const auto length = static_cast<jsize>(value.length);
        jbyteArray bytes = env->NewByteArray(length);
        if (bytes == nullptr) {
            reportPendingException(env);
            return E_OUT_OF_MEMORY;
        }
        if (length != 0) {
            env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(value.bytes));
        }
        env->SetObjectArrayElement(out, 0, bytes);
        reportPendingException(env);
        env->DeleteLocalRef(bytes);
        return status;
    });
}

ROW_NATIVE(SetBinary)(JNIEnv* env, jobject self, jcharArray field, jbyteArray bytes) {
    return fieldCall(env, self, field, bytes, [&](Row& r, const WString& name) -> jint {
        const jsize length = env->GetArrayLength(bytes);
        ByteArray value(static_cast<uint64_t>(length));
        if (length != 0) {
            env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(value.bytes));
        }
        value.length = static_cast<uint64_t>(length);
        return r.SetBinary(name, value);
    });
}

// A new plain native shape buffer, attached whatever the status.
ROW_NATIVE(GetGeometry)(JNIEnv* env, jobject self, jobject shape) {
    return onRow(env, self, [&](Row& r) -> jint {
        if (!present(shape)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<ShapeBuffer>(env, shape, [&](ShapeBuffer& s) { return r.GetGeometry(s); });
    });
}

ROW_NATIVE(SetGeometry)(JNIEnv* env, jobject self, jobject shape) {
    return onRow(env, self, [&](Row& r) -> jint {
        if (!present(shape)) {
            return E_INVALID_ARGUMENT;
        }
        const ShapeBuffer* buffer = objectOf<ShapeBuffer>(env, shape);
        return buffer == nullptr ? E_INVALID_HANDLE : r.SetGeometry(*buffer);
    });
}

} // extern "C"
