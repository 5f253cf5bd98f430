#pragma once

#include "attributes/AttributablePayload.h"

#include "gnr/AttributeMap.h"

#include <memory>

namespace core {

// The runtime's AttributeMap: a read-only handle around one owned store.
class AttributeMapImpl final : public gnr::AttributeMap {
public:
    explicit AttributeMapImpl(std::unique_ptr<AttributablePayload> payload);
    ~AttributeMapImpl() override;

    const AttributablePayload& payload() const { return *mPayload; }

    // The map's own, or null for null and maps of any other implementation.
    static const AttributeMapImpl* fromMap(const gnr::AttributeMap* map);

    const wchar_t* const* getKeys(std::size_t* count, gnr::Status* status) const override;
    bool hasKey(const wchar_t* key, gnr::Status* status) const override;
    PrimitiveType getType(const wchar_t* key, gnr::Status* status) const override;
    bool getBool(const wchar_t* key, gnr::Status* status) const override;
    std::int32_t getInt(const wchar_t* key, gnr::Status* status) const override;
    double getFloat(const wchar_t* key, gnr::Status* status) const override;
    const wchar_t* getString(const wchar_t* key, gnr::Status* status) const override;
    const bool* getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const double* getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;

    // "<attributable>", one entry per key, "\n</attributable>"; status 26 when truncated.
    const char* toXML(char* buffer, std::size_t* bufferSize, gnr::Status* status) const override;

private:
    std::unique_ptr<const AttributablePayload> mPayload;
};

} // namespace core
