#pragma once

#include "gnr/Attributable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace AttributableUtils {

// Receives the values of a store one key at a time, by type. The defaults do nothing.
class AttributeVisitor {
public:
    virtual ~AttributeVisitor() = default;
    virtual void visitBool(const wchar_t* key, bool value);
    virtual void visitFloat(const wchar_t* key, double value);
    virtual void visitInt(const wchar_t* key, std::int32_t value);
    virtual void visitString(const wchar_t* key, const wchar_t* value);
    virtual void visitBoolArray(const wchar_t* key, const bool* values, std::size_t count);
    virtual void visitFloatArray(const wchar_t* key, const double* values, std::size_t count);
    virtual void visitIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count);
    virtual void visitStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count);
};

// Calls the visitor once per key of the store, in getKeys order, with the value read by the
// getter of the key's type. Keys of other types (blind data) are skipped; a null store visits
// nothing. Exceptions of the visitor pass through.
void visit(const gnr::Attributable* attributes, AttributeVisitor& visitor);

} // namespace AttributableUtils

namespace util {

// "unknown " + type word + " key '" + key + "'", each wide character narrowed to its low byte.
std::string formatUnknownKeyError(const std::string& typeWord, const std::wstring& key);

// The same walk under the name the extension content objects use.
inline void copyAttributes(const gnr::Attributable* attributes, AttributableUtils::AttributeVisitor& visitor) {
    AttributableUtils::visit(attributes, visitor);
}

} // namespace util
