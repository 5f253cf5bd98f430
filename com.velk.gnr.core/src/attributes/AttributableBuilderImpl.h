#pragma once

#include "attributes/AttributablePayload.h"

#include "gnr/AttributeMapBuilder.h"

#include <memory>

namespace core {

// The runtime's AttributeMapBuilder: a handle around one owned store, never absent.
class AttributableBuilderImpl final : public gnr::AttributeMapBuilder {
public:
    AttributableBuilderImpl();
    explicit AttributableBuilderImpl(const AttributablePayload& content);
    ~AttributableBuilderImpl() override;

    gnr::Status setBool(const wchar_t* key, bool value) override;
    gnr::Status setInt(const wchar_t* key, std::int32_t value) override;
    gnr::Status setFloat(const wchar_t* key, double value) override;
    gnr::Status setString(const wchar_t* key, const wchar_t* value) override;
    gnr::Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) override;
    gnr::Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override;
    gnr::Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) override;
    gnr::Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override;

    const gnr::AttributeMap* createAttributeMapAndReset(gnr::Status* status) override;
    const gnr::AttributeMap* createAttributeMap(gnr::Status* status) override;
    void resetFromAttributeMap(const gnr::AttributeMap* map, gnr::Status* status) override;
    void updateFromAttributeMap(const gnr::AttributeMap* map, bool replace, gnr::Status* status) override;

    // "<AttributeMapBuilder>", the XML of a map with a copy of the content,
    // "</AttributeMapBuilder>". The status is 0 even when the text was cut.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

    // A new map (the caller destroys it) with the attributes' keys in their order. Keys of a type
    // a map cannot hold throw std::runtime_error "atttribute '<key>' has type <n> - not supported".
    static const gnr::AttributeMap* createAttributeMap(const gnrx::Attributable& attributes);

    // Merges `source` into `target` (see updateFromAttributeMap); returns the status.
    static gnr::Status merge(AttributablePayload& target, const AttributablePayload& source, bool replace);

private:
    std::unique_ptr<AttributablePayload> mPayload;
};

} // namespace core
