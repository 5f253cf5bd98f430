// The natives of Geodatabase.

#include "Natives.h"

using namespace KovabaseAPI;
using namespace jnikovabase;

#define GEODATABASE_NATIVE(name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_Geodatabase_##name

namespace {

// A call that fills a list of wide or narrow strings, appended to the Java list after it.
template <class Text, class F> jint listCall(JNIEnv* env, jobject self, jobject list, F&& call) {
    if (!present(list)) {
        return guarded([] { return E_INVALID_ARGUMENT; });
    }
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) {
        std::vector<Text> out;
        const int status = call(g, out);
        if constexpr (std::is_same_v<Text, WString>) {
            addWideStrings(env, list, out);
        } else {
            addUtf8Strings(env, list, out);
        }
        return status;
    });
}

// A call that writes a narrow text, appended to the StringBuilder after it.
template <class F> jint utf8Call(JNIEnv* env, jobject self, jobject builder, F&& call) {
    if (!present(builder)) {
        return guarded([] { return E_INVALID_ARGUMENT; });
    }
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) {
        std::string out;
        const int status = call(g, out);
        appendUtf8(env, builder, out);
        return status;
    });
}

} // namespace

extern "C" {

GEODATABASE_NATIVE(ExecuteSQL)(JNIEnv* env, jobject self, jcharArray sql, jboolean recycling, jobject rows) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(sql, rows)) {
            return E_INVALID_ARGUMENT;
        }
        const WString text = toWideString(env, sql);
        return withNewObjectAfter<EnumRows>(env, rows,
                                            [&](EnumRows& r) { return g.ExecuteSQL(text, recycling != 0, r); });
    });
}

GEODATABASE_NATIVE(OpenTable)(JNIEnv* env, jobject self, jcharArray path, jobject table) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(path, table)) {
            return E_INVALID_ARGUMENT;
        }
        const WString text = toWideString(env, path);
        return withNewObjectAfter<Table>(env, table, [&](Table& t) { return g.OpenTable(text, t); });
    });
}

GEODATABASE_NATIVE(CreateTable)(JNIEnv* env, jobject self, jstring definition, jcharArray parent, jobject table) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(definition, parent, table)) {
            return E_INVALID_ARGUMENT;
        }
        const std::string xml = toUtf8String(env, definition);
        const WString path = toWideString(env, parent);
        return withNewObjectAfter<Table>(env, table, [&](Table& t) { return g.CreateTable(xml, path, t); });
    });
}

GEODATABASE_NATIVE(CloseTable)(JNIEnv* env, jobject self, jobject table) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        Table* native = objectOf<Table>(env, table);
        return native == nullptr ? E_INVALID_HANDLE : g.CloseTable(*native);
    });
}

GEODATABASE_NATIVE(CreateFeatureDataset)(JNIEnv* env, jobject self, jstring definition) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        return present(definition) ? g.CreateFeatureDataset(toUtf8String(env, definition)) : E_INVALID_ARGUMENT;
    });
}

GEODATABASE_NATIVE(GetQueryName)(JNIEnv* env, jobject self, jcharArray path, jobject builder) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(path, builder)) {
            return E_INVALID_ARGUMENT;
        }
        WString out;
        const int status = g.GetQueryName(toWideString(env, path), out);
        appendWide(env, builder, out);
        return status;
    });
}

GEODATABASE_NATIVE(GetDomains)(JNIEnv* env, jobject self, jobject list) {
    return listCall<WString>(env, self, list,
                             [](Geodatabase& g, std::vector<WString>& out) { return g.GetDomains(out); });
}

GEODATABASE_NATIVE(GetDomainDefinition)(JNIEnv* env, jobject self, jcharArray name, jobject builder) {
    if (!present(name)) {
        return E_INVALID_ARGUMENT;
    }
    return utf8Call(env, self, builder, [&](Geodatabase& g, std::string& out) {
        return g.GetDomainDefinition(toWideString(env, name), out);
    });
}

GEODATABASE_NATIVE(CreateDomain)(JNIEnv* env, jobject self, jstring definition) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        return present(definition) ? g.CreateDomain(toUtf8String(env, definition)) : E_INVALID_ARGUMENT;
    });
}

GEODATABASE_NATIVE(AlterDomain)(JNIEnv* env, jobject self, jstring definition) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        return present(definition) ? g.AlterDomain(toUtf8String(env, definition)) : E_INVALID_ARGUMENT;
    });
}

GEODATABASE_NATIVE(DeleteDomain)(JNIEnv* env, jobject self, jcharArray name) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        return present(name) ? g.DeleteDomain(toWideString(env, name)) : E_INVALID_ARGUMENT;
    });
}

GEODATABASE_NATIVE(Delete)(JNIEnv* env, jobject self, jcharArray path, jcharArray type) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(path, type)) {
            return E_INVALID_ARGUMENT;
        }
        const WString p = toWideString(env, path);
        return g.Delete(p, toWideString(env, type));
    });
}

GEODATABASE_NATIVE(Move)(JNIEnv* env, jobject self, jcharArray path, jcharArray newParent) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(path, newParent)) {
            return E_INVALID_ARGUMENT;
        }
        const WString p = toWideString(env, path);
        return g.Move(p, toWideString(env, newParent));
    });
}

GEODATABASE_NATIVE(Rename)(JNIEnv* env, jobject self, jcharArray path, jcharArray type, jcharArray newName) {
    return withReceiver<Geodatabase>(env, self, [&](Geodatabase& g) -> jint {
        if (!present(path, type, newName)) {
            return E_INVALID_ARGUMENT;
        }
        const WString p = toWideString(env, path);
        const WString t = toWideString(env, type);
        return g.Rename(p, t, toWideString(env, newName));
    });
}

GEODATABASE_NATIVE(GetDatasetDefinition)(JNIEnv* env, jobject self, jcharArray path, jcharArray type, jobject builder) {
    if (!present(path, type)) {
        return E_INVALID_ARGUMENT;
    }
    return utf8Call(env, self, builder, [&](Geodatabase& g, std::string& out) {
        const WString p = toWideString(env, path);
        return g.GetDatasetDefinition(p, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetDatasetDocumentation)
(JNIEnv* env, jobject self, jcharArray path, jcharArray type, jobject builder) {
    if (!present(path, type)) {
        return E_INVALID_ARGUMENT;
    }
    return utf8Call(env, self, builder, [&](Geodatabase& g, std::string& out) {
        const WString p = toWideString(env, path);
        return g.GetDatasetDocumentation(p, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetChildDatasetDefinitions)
(JNIEnv* env, jobject self, jcharArray parent, jcharArray type, jobject list) {
    if (!present(parent, type)) {
        return E_INVALID_ARGUMENT;
    }
    return listCall<std::string>(env, self, list, [&](Geodatabase& g, std::vector<std::string>& out) {
        const WString p = toWideString(env, parent);
        return g.GetChildDatasetDefinitions(p, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetRelatedDatasetDefinitions)
(JNIEnv* env, jobject self, jcharArray path, jcharArray relType, jcharArray type, jobject list) {
    if (!present(path, relType, type)) {
        return E_INVALID_ARGUMENT;
    }
    return listCall<std::string>(env, self, list, [&](Geodatabase& g, std::vector<std::string>& out) {
        const WString p = toWideString(env, path);
        const WString r = toWideString(env, relType);
        return g.GetRelatedDatasetDefinitions(p, r, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetChildDatasets)(JNIEnv* env, jobject self, jcharArray parent, jcharArray type, jobject list) {
    if (!present(parent, type)) {
        return E_INVALID_ARGUMENT;
    }
    return listCall<WString>(env, self, list, [&](Geodatabase& g, std::vector<WString>& out) {
        const WString p = toWideString(env, parent);
        return g.GetChildDatasets(p, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetRelatedDatasets)
(JNIEnv* env, jobject self, jcharArray path, jcharArray relType, jcharArray type, jobject list) {
    if (!present(path, relType, type)) {
        return E_INVALID_ARGUMENT;
    }
    return listCall<WString>(env, self, list, [&](Geodatabase& g, std::vector<WString>& out) {
        const WString p = toWideString(env, path);
        const WString r = toWideString(env, relType);
        return g.GetRelatedDatasets(p, r, toWideString(env, type), out);
    });
}

GEODATABASE_NATIVE(GetDatasetTypes)(JNIEnv* env, jobject self, jobject list) {
    return listCall<WString>(env, self, list,
                             [](Geodatabase& g, std::vector<WString>& out) { return g.GetDatasetTypes(out); });
}

GEODATABASE_NATIVE(GetDatasetRelationshipTypes)(JNIEnv* env, jobject self, jobject list) {
    return listCall<WString>(
        env, self, list, [](Geodatabase& g, std::vector<WString>& out) { return g.GetDatasetRelationshipTypes(out); });
}

} // extern "C"
