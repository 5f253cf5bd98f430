// The natives of Table.

#include "Natives.h"

using namespace KovabaseAPI;
using namespace jnikovabase;

#define TABLE_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Table_##name

namespace {

template <class F> jint onTable(JNIEnv* env, jobject self, F&& body) {
    return withReceiver<Table>(env, self, std::forward<F>(body));
}

// A call on the Row object's native row.
template <class F> jint rowCall(JNIEnv* env, jobject self, jobject row, F&& call) {
    return onTable(env, self, [&](Table& t) -> jint {
        Row* native = objectOf<Row>(env, row);
        if (native == nullptr) {
            return row == nullptr ? E_INVALID_ARGUMENT : E_INVALID_HANDLE;
        }
        return call(t, *native);
    });
}

template <class F> jint narrowCall(JNIEnv* env, jobject self, jstring text, F&& call) {
    return onTable(env, self, [&](Table& t) -> jint {
        return present(text) ? call(t, toUtf8String(env, text)) : E_INVALID_ARGUMENT;
    });
}

template <class F> jint wideCall(JNIEnv* env, jobject self, jcharArray text, F&& call) {
    return onTable(env, self, [&](Table& t) -> jint {
        return present(text) ? call(t, toWideString(env, text)) : E_INVALID_ARGUMENT;
    });
}

template <class F> jint numCall(JNIEnv* env, jobject self, jobject num, F&& call) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        double value = 0.0;
        const int status = call(t, value);
        setNum(env, num, value);
        return status;
    });
}

template <class F> jint textCall(JNIEnv* env, jobject self, jobject builder, F&& call) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(builder)) {
            return E_INVALID_ARGUMENT;
        }
        std::string out;
        const int status = call(t, out);
        appendUtf8(env, builder, out);
        return status;
    });
}

} // namespace

extern "C" {

TABLE_NATIVE(CreateRowObject)(JNIEnv* env, jobject self, jobject row) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(row)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<Row>(env, row, [&](Row& r) { return t.CreateRowObject(r); });
    });
}

TABLE_NATIVE(Insert)(JNIEnv* env, jobject self, jobject row) {
    return rowCall(env, self, row, [](Table& t, Row& r) { return t.Insert(r); });
}

TABLE_NATIVE(Update)(JNIEnv* env, jobject self, jobject row) {
    return rowCall(env, self, row, [](Table& t, Row& r) { return t.Update(r); });
}

TABLE_NATIVE(Delete)(JNIEnv* env, jobject self, jobject row) {
    return rowCall(env, self, row, [](Table& t, Row& r) { return t.Delete(r); });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Table_Search___3C_3CZLcom_velk_kovabaseapi_EnumRows_2(
    JNIEnv* env, jobject self, jcharArray subfields, jcharArray where, jboolean recycling, jobject rows) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(subfields, where, rows)) {
            return E_INVALID_ARGUMENT;
        }
        const WString fields = toWideString(env, subfields);
        const WString clause = toWideString(env, where);
        return withNewObjectAfter<EnumRows>(env, rows,
                                            [&](EnumRows& r) { return t.Search(fields, clause, recycling != 0, r); });
    });
}

JNIEXPORT jint JNICALL
Java_com_velk_kovabaseapi_Table_Search___3C_3CLcom_velk_kovabaseapi_Envelope_2ZLcom_velk_kovabaseapi_EnumRows_2(
    JNIEnv* env, jobject self, jcharArray subfields, jcharArray where, jobject envelope, jboolean recycling,
    jobject rows) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(subfields, where, envelope, rows)) {
            return E_INVALID_ARGUMENT;
        }
        const Envelope* native = objectOf<Envelope>(env, envelope);
        if (native == nullptr) {
            return E_INVALID_HANDLE;
        }
        const WString fields = toWideString(env, subfields);
        const WString clause = toWideString(env, where);
        return withNewObjectAfter<EnumRows>(
            env, rows, [&](EnumRows& r) { return t.Search(fields, clause, *native, recycling != 0, r); });
    });
}

TABLE_NATIVE(GetFields)(JNIEnv* env, jobject self, jobject list) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(list)) {
            return E_INVALID_ARGUMENT;
        }
        std::vector<FieldDef> fields;
        const int status = t.GetFields(fields);
        addFieldDefs(env, list, fields, self);
        return status;
    });
}

TABLE_NATIVE(GetFieldInformation)(JNIEnv* env, jobject self, jobject info) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(info)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<FieldInfo>(env, info, [&](FieldInfo& i) { return t.GetFieldInformation(i); });
    });
}

TABLE_NATIVE(CreateFieldDef)(JNIEnv* env, jobject, jobject field) {
    guarded([&]() -> jint {
        if (present(field)) {
            attachHandle(env, field, toHandle(newObject<FieldDef>()));
        }
        return S_OK;
    });
    return 0;
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Table_AddField__Lcom_velk_kovabaseapi_FieldDef_2(JNIEnv* env,
                                                                                                  jobject self,
                                                                                                  jobject field) {
    return onTable(env, self, [&](Table& t) -> jint {
        const FieldDef* native = objectOf<FieldDef>(env, field);
        if (native == nullptr) {
            return field == nullptr ? E_INVALID_ARGUMENT : E_INVALID_HANDLE;
        }
        return t.AddField(*native);
    });
}

JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Table_AddField__Ljava_lang_String_2(JNIEnv* env, jobject self,
                                                                                     jstring definition) {
    return narrowCall(env, self, definition, [](Table& t, const std::string& xml) { return t.AddField(xml); });
}

TABLE_NATIVE(AlterField)(JNIEnv* env, jobject self, jstring definition) {
    return narrowCall(env, self, definition, [](Table& t, const std::string& xml) { return t.AlterField(xml); });
}

TABLE_NATIVE(DeleteField)(JNIEnv* env, jobject self, jcharArray name) {
    return wideCall(env, self, name, [](Table& t, const WString& n) { return t.DeleteField(n); });
}

TABLE_NATIVE(AddIndex)(JNIEnv* env, jobject self, jstring definition) {
    return narrowCall(env, self, definition, [](Table& t, const std::string& xml) { return t.AddIndex(xml); });
}

TABLE_NATIVE(DeleteIndex)(JNIEnv* env, jobject self, jcharArray name) {
    return wideCall(env, self, name, [](Table& t, const WString& n) { return t.DeleteIndex(n); });
}

TABLE_NATIVE(GetIndexes)(JNIEnv* env, jobject self, jobject list) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(list)) {
            return E_INVALID_ARGUMENT;
        }
        std::vector<std::string> indexes;
        const int status = t.GetIndexes(indexes);
        addUtf8Strings(env, list, indexes);
        return status;
    });
}

TABLE_NATIVE(EnableSubtypes)(JNIEnv* env, jobject self, jcharArray field, jstring definition) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(field, definition)) {
            return E_INVALID_ARGUMENT;
        }
        const WString name = toWideString(env, field);
        return t.EnableSubtypes(name, toUtf8String(env, definition));
    });
}

TABLE_NATIVE(DisableSubtypes)(JNIEnv* env, jobject self) {
    return onTable(env, self, [](Table& t) { return t.DisableSubtypes(); });
}

TABLE_NATIVE(GetDefaultSubtypeCode)(JNIEnv* env, jobject self, jobject num) {
    return numCall(env, self, num, [](Table& t, double& value) {
        int32_t code = 0;
        const int status = t.GetDefaultSubtypeCode(code);
        value = code;
        return status;
    });
}

TABLE_NATIVE(SetDefaultSubtypeCode)(JNIEnv* env, jobject self, jint code) {
    return onTable(env, self, [&](Table& t) { return t.SetDefaultSubtypeCode(code); });
}

TABLE_NATIVE(CreateSubtype)(JNIEnv* env, jobject self, jstring definition) {
    return narrowCall(env, self, definition, [](Table& t, const std::string& xml) { return t.CreateSubtype(xml); });
}

TABLE_NATIVE(AlterSubtype)(JNIEnv* env, jobject self, jstring definition) {
    return narrowCall(env, self, definition, [](Table& t, const std::string& xml) { return t.AlterSubtype(xml); });
}

TABLE_NATIVE(DeleteSubtype)(JNIEnv* env, jobject self, jcharArray name) {
    return wideCall(env, self, name, [](Table& t, const WString& n) { return t.DeleteSubtype(n); });
}

TABLE_NATIVE(SetWriteLock)(JNIEnv* env, jobject self) {
    return onTable(env, self, [](Table& t) { return t.SetWriteLock(); });
}

TABLE_NATIVE(FreeWriteLock)(JNIEnv* env, jobject self) {
    return onTable(env, self, [](Table& t) { return t.FreeWriteLock(); });
}

TABLE_NATIVE(LoadOnlyMode)(JNIEnv* env, jobject self, jboolean loadOnly) {
    return onTable(env, self, [&](Table& t) { return t.LoadOnlyMode(loadOnly != 0); });
}

TABLE_NATIVE(IsEditable)(JNIEnv* env, jobject self, jobject num) {
    return numCall(env, self, num, [](Table& t, double& value) {
        bool editable = false;
        const int status = t.IsEditable(editable);
        value = editable ? 1.0 : 0.0;
        return status;
    });
}

TABLE_NATIVE(GetRowCount)(JNIEnv* env, jobject self, jobject num) {
    return numCall(env, self, num, [](Table& t, double& value) {
        int32_t count = 0;
        const int status = t.GetRowCount(count);
        value = count;
        return status;
    });
}

TABLE_NATIVE(GetExtent)(JNIEnv* env, jobject self, jobject envelope) {
    return onTable(env, self, [&](Table& t) -> jint {
        if (!present(envelope)) {
            return E_INVALID_ARGUMENT;
        }
        return withNewObjectAfter<Envelope>(env, envelope, [&](Envelope& e) { return t.GetExtent(e); });
    });
}

TABLE_NATIVE(GetDefinition)(JNIEnv* env, jobject self, jobject builder) {
    return textCall(env, self, builder, [](Table& t, std::string& out) { return t.GetDefinition(out); });
}

TABLE_NATIVE(GetDocumentation)(JNIEnv* env, jobject self, jobject builder) {
    return textCall(env, self, builder, [](Table& t, std::string& out) { return t.GetDocumentation(out); });
}

TABLE_NATIVE(SetDocumentation)(JNIEnv* env, jobject self, jstring documentation) {
    return narrowCall(env, self, documentation,
                      [](Table& t, const std::string& xml) { return t.SetDocumentation(xml); });
}

} // extern "C"
