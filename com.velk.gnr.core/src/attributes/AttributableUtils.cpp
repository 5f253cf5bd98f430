/*
 * Walks an attribute store and hands its values to a visitor, choosing getter and callback by the
 * type of the key. The pointers passed on come straight from the store and are not copied, so a
 * visitor that wants to keep data must copy it. A separate helper builds the error text for an
 * unknown key.
 */
#include "attributes/AttributableUtils.h"

namespace AttributableUtils {

// The empty bodies let a visitor override just the types it needs; values of the other types are
// still read, then dropped.
void AttributeVisitor::visitBool(const wchar_t*, bool) {}
void AttributeVisitor::visitFloat(const wchar_t*, double) {}
void AttributeVisitor::visitInt(const wchar_t*, std::int32_t) {}
void AttributeVisitor::visitString(const wchar_t*, const wchar_t*) {}
void AttributeVisitor::visitBoolArray(const wchar_t*, const bool*, std::size_t) {}
void AttributeVisitor::visitFloatArray(const wchar_t*, const double*, std::size_t) {}
void AttributeVisitor::visitIntArray(const wchar_t*, const std::int32_t*, std::size_t) {}
void AttributeVisitor::visitStringArray(const wchar_t*, const wchar_t* const*, std::size_t) {}

void visit(const gnr::Attributable* attributes, AttributeVisitor& visitor) {
    if (attributes == nullptr)
        return;
    using PT = gnr::Attributable::PrimitiveType;
    std::size_t keyCount = 0;
    const wchar_t* const* keys = attributes->getKeys(&keyCount);
    if (keys == nullptr)
        return;
    for (std::size_t i = 0; i < keyCount; ++i) {
        const wchar_t* key = keys[i];
        // Starts at 0 for each key, so the length of an earlier array cannot carry over.
        std::size_t count = 0;
        switch (attributes->getType(key)) {
        case PT::PT_STRING:
            visitor.visitString(key, attributes->getString(key));
            break;
        case PT::PT_FLOAT:
            visitor.visitFloat(key, attributes->getFloat(key));
            break;
        case PT::PT_BOOL:
            visitor.visitBool(key, attributes->getBool(key));
            break;
        case PT::PT_INT:
            visitor.visitInt(key, attributes->getInt(key));
            break;
        case PT::PT_STRING_ARRAY: {
            // An empty array can arrive as null with count 0, as AttributablePayload returns it,
            // so visitors must go by the count.
            const wchar_t* const* values = attributes->getStringArray(key, &count);
            visitor.visitStringArray(key, values, count);
            break;
        }
        case PT::PT_FLOAT_ARRAY: {
            const double* values = attributes->getFloatArray(key, &count);
            visitor.visitFloatArray(key, values, count);
            break;
        }
        case PT::PT_BOOL_ARRAY: {
            const bool* values = attributes->getBoolArray(key, &count);
            visitor.visitBoolArray(key, values, count);
            break;
        }
        case PT::PT_INT_ARRAY: {
            const std::int32_t* values = attributes->getIntArray(key, &count);
            visitor.visitIntArray(key, values, count);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace AttributableUtils

namespace util {

// With type word "int" and key "abc" the result is: unknown int key 'abc'. Characters above 0xFF
// lose their upper bits, so U+20AC becomes the byte 0xAC.
std::string formatUnknownKeyError(const std::string& typeWord, const std::wstring& key) {
    std::string text = "unknown " + typeWord + " key '";
    for (const wchar_t c : key)
        text.push_back(static_cast<char>(static_cast<std::uint32_t>(c) & 0xFF));
    return text + "'";
}

} // namespace util
