#pragma once

#include "scenelayer/AttributeManager.h"

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter;

namespace i3s {

// Buffer layout, layer-document description, domain and statistics of one attribute type.
// Stateless. Buffers are little-endian.
class AttributeSerializer {
public:
    using Statistics = AttributeManager::AttributeStatistics;

    virtual ~AttributeSerializer();
    // The node's buffer of the attribute `name` from the entries' reports, in entry order (null
    // reports have no value).
    virtual std::vector<std::uint8_t> serialize(const std::wstring& name,
                                                const std::vector<const gnrx::Reports*>& reports) const = 0;
    virtual bool accepts(std::int32_t type) const = 0;
    virtual const char* getFieldType() const = 0;
    virtual void writeStorageInfo(JsonWriter& json) const = 0;
    virtual void writeStatistics(JsonWriter& json, const Statistics& statistics) const = 0;
    virtual void writeDomain(JsonWriter& json, const std::string& fieldName) const = 0;

protected:
    AttributeSerializer() = default;
};

// Int32 codes: 1 true, -1 false, 0 no value; a coded-value domain.
class BoolToDomainSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name,
                                        const std::vector<const gnrx::Reports*>& reports) const override;
    bool accepts(std::int32_t type) const override { return type == AttributeManager::TYPE_BOOL; }
    const char* getFieldType() const override { return "velkFieldTypeInteger"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const Statistics& statistics) const override;
    void writeDomain(JsonWriter& json, const std::string& fieldName) const override;
};

// Float64 values after 4 bytes of padding; NaN for no value.
class DoubleSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name,
                                        const std::vector<const gnrx::Reports*>& reports) const override;
    bool accepts(std::int32_t type) const override { return type == AttributeManager::TYPE_FLOAT; }
    const char* getFieldType() const override { return "velkFieldTypeDouble"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const Statistics& statistics) const override;
    void writeDomain(JsonWriter&, const std::string&) const override {}
};

// Byte counts, then zero-terminated UTF-8 strings; an empty string for no value.
class StringSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name,
                                        const std::vector<const gnrx::Reports*>& reports) const override;
    bool accepts(std::int32_t type) const override { return type == AttributeManager::TYPE_STRING; }
    const char* getFieldType() const override { return "velkFieldTypeString"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const Statistics& statistics) const override;
    void writeDomain(JsonWriter&, const std::string&) const override {}
};

// Describes the object-id field only; the manager builds its buffer.
class UInt32Serializer final : public AttributeSerializer {
public:
    // Throws: the object-id buffer is not built through a serializer.
    std::vector<std::uint8_t> serialize(const std::wstring& name,
                                        const std::vector<const gnrx::Reports*>& reports) const override;
    bool accepts(std::int32_t) const override { return false; }
    const char* getFieldType() const override { return "velkFieldTypeOID"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter&, const Statistics&) const override {}
    void writeDomain(JsonWriter&, const std::string&) const override {}
};

} // namespace i3s
