// The natives of FieldDef, FieldInfo, Envelope, SpatialReferences and SpatialReferenceInfo.

#include "Natives.h"

using namespace KovabaseAPI;
using namespace jnikovabase;

#define FIELDDEF_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_FieldDef_##name
#define FIELDINFO_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_FieldInfo_##name
#define ENVELOPE_MEMBER(name, member)                                                                                  \
    JNIEXPORT jdouble JNICALL Java_com_velk_kovabaseapi_Envelope_##name(JNIEnv* env, jobject self) {                   \
        return onEnvelope(env, self, [](Envelope& e) { return e.member; });                                            \
    }
#define SRINFO_TEXT(name, member)                                                                                      \
    JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_SpatialReferenceInfo_##name(JNIEnv* env, jobject self,            \
                                                                                 jobject builder) {                    \
        onRecord(env, self, [&](SpatialReferenceInfo& info) {                                                          \
            if (present(builder)) {                                                                                    \
                appendWide(env, builder, info.member);                                                                 \
            }                                                                                                          \
            return 0;                                                                                                  \
        });                                                                                                            \
    }

namespace {

template <class O, class T, class F> jint numOut(JNIEnv* env, jobject self, jobject num, F&& call) {
    return withReceiver<O>(env, self, [&](O& object) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        T value{};
        const int status = call(object, value);
        setNum(env, num, static_cast<double>(value));
        return status;
    });
}

template <class O, class F> jint textOut(JNIEnv* env, jobject self, jobject builder, F&& call) {
    return withReceiver<O>(env, self, [&](O& object) -> jint {
        if (!present(builder)) {
            return E_INVALID_ARGUMENT;
        }
        WString value;
        const int status = call(object, value);
        appendWide(env, builder, value);
        return status;
    });
}

// The receiver's envelope, or none (0).
template <class F>
auto onEnvelope(JNIEnv* env, jobject self, F&& body) noexcept -> decltype(body(std::declval<Envelope&>())) {
    using Result = decltype(body(std::declval<Envelope&>()));
    Result result{};
    guarded([&] {
        if (Envelope* envelope = objectOf<Envelope>(env, self)) {
            result = body(*envelope);
        }
        return S_OK;
    });
    return result;
}

// A handle of 0 (or one that holds no record) answers 0 and writes nothing.
template <class F> jint onRecord(JNIEnv* env, jobject self, F&& body) noexcept {
    return guarded([&]() -> jint {
        SpatialReferenceInfo* info = objectOf<SpatialReferenceInfo>(env, self);
        return info == nullptr ? 0 : body(*info);
    });
}

// The record is attached before the lookup, so the Java object holds one whatever it finds.
template <class F> jboolean findReference(JNIEnv* env, jobject info, F&& find) noexcept {
    jboolean found = JNI_FALSE;
    guarded([&] {
        if (present(info)) {
            SpatialReferenceInfo* record = newObject<SpatialReferenceInfo>();
            attachHandle(env, info, toHandle(record));
            found = find(*record) ? JNI_TRUE : JNI_FALSE;
        }
        return S_OK;
    });
    return found;
}

} // namespace

extern "C" {

FIELDDEF_NATIVE(GetName)(JNIEnv* env, jobject self, jobject builder) {
    return textOut<FieldDef>(env, self, builder, [](FieldDef& f, WString& v) { return f.GetName(v); });
}

FIELDDEF_NATIVE(GetAlias)(JNIEnv* env, jobject self, jobject builder) {
    return textOut<FieldDef>(env, self, builder, [](FieldDef& f, WString& v) { return f.GetAlias(v); });
}

FIELDDEF_NATIVE(GetType)(JNIEnv* env, jobject self, jobject num) {
    return numOut<FieldDef, FieldType>(env, self, num, [](FieldDef& f, FieldType& v) { return f.GetType(v); });
}

FIELDDEF_NATIVE(GetLength)(JNIEnv* env, jobject self, jobject num) {
    return numOut<FieldDef, int32_t>(env, self, num, [](FieldDef& f, int32_t& v) { return f.GetLength(v); });
}

FIELDDEF_NATIVE(GetIsNullable)(JNIEnv* env, jobject self, jobject num) {
    return numOut<FieldDef, bool>(env, self, num, [](FieldDef& f, bool& v) { return f.GetIsNullable(v); });
}

FIELDINFO_NATIVE(GetFieldCount)(JNIEnv* env, jobject self, jobject num) {
    return numOut<FieldInfo, int32_t>(env, self, num, [](FieldInfo& f, int32_t& v) { return f.GetFieldCount(v); });
}

FIELDINFO_NATIVE(GetFieldName)(JNIEnv* env, jobject self, jint index, jobject builder) {
    return textOut<FieldInfo>(env, self, builder, [&](FieldInfo& f, WString& v) { return f.GetFieldName(index, v); });
}

FIELDINFO_NATIVE(GetFieldType)(JNIEnv* env, jobject self, jint index, jobject num) {
    return numOut<FieldInfo, FieldType>(env, self, num,
                                        [&](FieldInfo& f, FieldType& v) { return f.GetFieldType(index, v); });
}

FIELDINFO_NATIVE(GetFieldLength)(JNIEnv* env, jobject self, jint index, jobject num) {
    return numOut<FieldInfo, int32_t>(env, self, num,
                                      [&](FieldInfo& f, int32_t& v) { return f.GetFieldLength(index, v); });
}

FIELDINFO_NATIVE(GetFieldIsNullable)(JNIEnv* env, jobject self, jint index, jobject num) {
    return numOut<FieldInfo, bool>(env, self, num,
                                   [&](FieldInfo& f, bool& v) { return f.GetFieldIsNullable(index, v); });
}

ENVELOPE_MEMBER(XMin, xMin)
ENVELOPE_MEMBER(YMin, yMin)
ENVELOPE_MEMBER(XMax, xMax)
ENVELOPE_MEMBER(YMax, yMax)
ENVELOPE_MEMBER(ZMin, zMin)
ENVELOPE_MEMBER(ZMax, zMax)

// The arguments come in the order xMin, xMax, yMin, yMax, zMin, zMax.
JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_Envelope_Set(JNIEnv* env, jobject self, jdouble xMin, jdouble xMax,
                                                              jdouble yMin, jdouble yMax, jdouble zMin, jdouble zMax) {
    onEnvelope(env, self, [&](Envelope& e) {
        e.xMin = xMin, e.xMax = xMax, e.yMin = yMin, e.yMax = yMax, e.zMin = zMin, e.zMax = zMax;
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_Envelope_SetEmpty(JNIEnv* env, jobject self) {
    onEnvelope(env, self, [](Envelope& e) {
        e.SetEmpty();
        return 0;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_Envelope_IsEmpty(JNIEnv* env, jobject self) {
    return onEnvelope(env, self, [](Envelope& e) { return e.IsEmpty() ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_SpatialReferences_FindSpatialReferenceByName(JNIEnv* env, jobject,
                                                                                                  jcharArray name,
                                                                                                  jobject info) {
    return findReference(env, info, [&](SpatialReferenceInfo& record) {
        return name != nullptr && SpatialReferences::FindSpatialReferenceByName(toWideString(env, name), record);
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_SpatialReferences_FindSpatialReferenceBySRID(JNIEnv* env, jobject,
                                                                                                  jint srid,
                                                                                                  jobject info) {
    return findReference(env, info, [&](SpatialReferenceInfo& record) {
        return SpatialReferences::FindSpatialReferenceBySRID(srid, record);
    });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_SpatialReferenceInfo_GetAuthSRID(JNIEnv* env, jobject self) {
    return onRecord(env, self, [](SpatialReferenceInfo& info) { return info.authSRID; });
}

SRINFO_TEXT(GetAuthName, authName)
SRINFO_TEXT(GetSRText, srText)
SRINFO_TEXT(GetSRName, srName)

} // extern "C"
