// Objects and strings made and freed on this library's heap, for native code of other modules.

#include <kovabase/KovabaseAPI.h>

#include <string>

#define KOVABASE_WRAPPER_EXPORT __attribute__((visibility("default")))

namespace KovabaseAPIWrapper {

KOVABASE_WRAPPER_EXPORT KovabaseAPI::Geodatabase* createGDB();
KOVABASE_WRAPPER_EXPORT void deleteGDB(KovabaseAPI::Geodatabase* geodatabase);
KOVABASE_WRAPPER_EXPORT KovabaseAPI::Table* createTable();
KOVABASE_WRAPPER_EXPORT void deleteTable(KovabaseAPI::Table* table);
KOVABASE_WRAPPER_EXPORT KovabaseAPI::FieldInfo* createFieldInfo();
KOVABASE_WRAPPER_EXPORT void deleteFieldInfo(KovabaseAPI::FieldInfo* fieldInfo);
KOVABASE_WRAPPER_EXPORT std::string* createString();
KOVABASE_WRAPPER_EXPORT void deleteString(std::string* string);
KOVABASE_WRAPPER_EXPORT std::u16string* createWString();
KOVABASE_WRAPPER_EXPORT void deleteWString(std::u16string* string);

// `new` frees the raw memory when a constructor throws and lets the exception pass; `delete` of
// null does nothing.
KovabaseAPI::Geodatabase* createGDB() {
    return new KovabaseAPI::Geodatabase();
}
void deleteGDB(KovabaseAPI::Geodatabase* geodatabase) {
    delete geodatabase;
}
KovabaseAPI::Table* createTable() {
    return new KovabaseAPI::Table();
}
void deleteTable(KovabaseAPI::Table* table) {
    delete table;
}
KovabaseAPI::FieldInfo* createFieldInfo() {
    return new KovabaseAPI::FieldInfo();
}
void deleteFieldInfo(KovabaseAPI::FieldInfo* fieldInfo) {
    delete fieldInfo;
}
std::string* createString() {
    return new std::string();
}
void deleteString(std::string* string) {
    delete string;
}
std::u16string* createWString() {
    return new std::u16string();
}
void deleteWString(std::u16string* string) {
    delete string;
}

} // namespace KovabaseAPIWrapper
