/*
 * Copies an extension-side attribute store into a new public attribute map by replaying each key
 * through the typed setter of a fresh builder, which then makes the map. String and bool arrays
 * are first reshaped into the plain arrays the setters take; numeric arrays are passed straight
 * from their vectors. One key of an unsupported type ends the whole conversion with an exception,
 * so no partial map is returned.
 */
#include "attributes/AttributableBuilderImpl.h"

#include "util/base/StringConversion.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace core {

const gnr::AttributeMap* AttributableBuilderImpl::createAttributeMap(const gnrx::Attributable& attributes) {
    auto builder = std::make_unique<AttributableBuilderImpl>();
    for (const std::wstring& key : attributes.getKeys()) {
        const wchar_t* k = key.c_str();
        const auto type = attributes.getType(key);
        switch (type) {
        case gnr::Attributable::PT_STRING:
            builder->setString(k, attributes.getString(key).c_str());
            break;
        case gnr::Attributable::PT_FLOAT:
            builder->setFloat(k, attributes.getFloat(key));
            break;
        case gnr::Attributable::PT_BOOL:
            builder->setBool(k, attributes.getBool(key));
            break;
        case gnr::Attributable::PT_INT:
            builder->setInt(k, attributes.getInt(key));
            break;
        case gnr::Attributable::PT_STRING_ARRAY: {
            const auto& values = attributes.getStringArray(key);
            // Borrows the characters of the strings in values, so it is good only while values
            // stays unchanged; it is needed just for the setter call.
            std::vector<const wchar_t*> pointers;
            pointers.reserve(values.size());
            for (const auto& v : values)
                pointers.push_back(v.c_str());
            builder->setStringArray(k, pointers.data(), pointers.size());
            break;
        }
        case gnr::Attributable::PT_FLOAT_ARRAY: {
            const auto& values = attributes.getFloatArray(key);
            builder->setFloatArray(k, values.data(), values.size());
            break;
        }
        case gnr::Attributable::PT_INT_ARRAY: {
            const auto& values = attributes.getIntArray(key);
            builder->setIntArray(k, values.data(), values.size());
            break;
        }
        case gnr::Attributable::PT_BOOL_ARRAY: {
            const auto& bytes = attributes.getBoolArray(key);
            // An array of real bool objects is needed because the source keeps bytes and
            // std::vector<bool> has no contiguous bool storage to point at.
            const std::unique_ptr<bool[]> values(new bool[bytes.size()]);
            // Only the byte 1 counts as true: bytes 0, 1, 2 become false, true, false.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                values[i] = bytes[i] == 1;
            builder->setBoolArray(k, values.get(), bytes.size());
            break;
        }
        default: {
            builder.reset();
            const std::string name = util::toOSNarrow(key);
            // The fixed text takes 39 characters and a 32-bit type number at most 11, so name plus
            // 64 leaves room for the terminator.
            std::vector<char> text(name.size() + 64);
            std::snprintf(text.data(), text.size(), "atttribute '%s' has type %d - not supported", name.c_str(),
                          static_cast<int>(type));
            throw std::runtime_error(text.data());
        }
        }
    }
    const gnr::AttributeMap* map = builder->createAttributeMap(nullptr);
    return map;
}

} // namespace core
