/*
 * Serialises an attribute store as XML: it fetches the key array once, then asks the store for
 * each key's type and lets that type choose both the getter and the xmlWriteAttribute overload.
 * The stream passed in is written in place and returned, so calls can be chained.
 */
#include "attributes/AttributableXML.h"

#include "xml/XMLWriters.h"

#include <cstddef>
#include <cstdint>

namespace util {

std::ostream& xmlWriteAttributable(std::ostream& out, const gnr::Attributable& attributes) {
    out << "<attributable>";
    std::size_t keyCount = 0;
    const wchar_t* const* keys = attributes.getKeys(&keyCount);
    for (std::size_t i = 0; i < keyCount; ++i) {
        const wchar_t* key = keys[i];
        // Filled by the array getters with their element count; it starts at 0 for each key, so no
        // count carries over from the previous one.
        std::size_t n = 0;
        switch (attributes.getType(key)) {
        case gnr::Attributable::PT_STRING:
            xmlWriteAttribute(out, key, attributes.getString(key));
            break;
        case gnr::Attributable::PT_FLOAT:
            xmlWriteAttribute(out, key, attributes.getFloat(key));
            break;
        case gnr::Attributable::PT_BOOL:
            xmlWriteAttribute(out, key, attributes.getBool(key));
            break;
        case gnr::Attributable::PT_INT:
            xmlWriteAttribute(out, key, attributes.getInt(key));
            break;
        case gnr::Attributable::PT_STRING_ARRAY: {
            const wchar_t* const* values = attributes.getStringArray(key, &n);
            xmlWriteAttribute(out, key, values, n);
            break;
        }
        case gnr::Attributable::PT_FLOAT_ARRAY: {
            const double* values = attributes.getFloatArray(key, &n);
            xmlWriteAttribute(out, key, values, n);
            break;
        }
        case gnr::Attributable::PT_BOOL_ARRAY: {
            const bool* values = attributes.getBoolArray(key, &n);
            xmlWriteAttribute(out, key, values, n);
            break;
        }
        case gnr::Attributable::PT_INT_ARRAY: {
            const std::int32_t* values = attributes.getIntArray(key, &n);
            xmlWriteAttribute(out, key, values, n);
            break;
        }
        default:
            break;
        }
    }
    // With no keys the loop writes nothing and the result is the two tags on separate lines.
    out << "\n</attributable>";
    return out;
}

} // namespace util
