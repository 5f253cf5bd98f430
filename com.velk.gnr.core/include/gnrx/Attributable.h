#pragma once

#include "gnr/Attributable.h"
#include "gnr/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gnrx {

// Extension-side read interface of a typed key/value store. Results are references into the
// store, valid while it lives. Reading an absent key, or one of another type, throws
// std::invalid_argument "unknown key"; blind data throws std::runtime_error.
class GNR_API Attributable {
public:
    // The primitive type numbering of gnr::Attributable as one-byte constants.
    static constexpr std::uint8_t PT_UNDEFINED = gnr::Attributable::PT_UNDEFINED;
    static constexpr std::uint8_t PT_STRING = gnr::Attributable::PT_STRING;
    static constexpr std::uint8_t PT_FLOAT = gnr::Attributable::PT_FLOAT;
    static constexpr std::uint8_t PT_BOOL = gnr::Attributable::PT_BOOL;
    static constexpr std::uint8_t PT_INT = gnr::Attributable::PT_INT;
    static constexpr std::uint8_t PT_STRING_ARRAY = gnr::Attributable::PT_STRING_ARRAY;
    static constexpr std::uint8_t PT_FLOAT_ARRAY = gnr::Attributable::PT_FLOAT_ARRAY;
    static constexpr std::uint8_t PT_BOOL_ARRAY = gnr::Attributable::PT_BOOL_ARRAY;
    static constexpr std::uint8_t PT_INT_ARRAY = gnr::Attributable::PT_INT_ARRAY;
    static constexpr std::uint8_t PT_BLIND_DATA = gnr::Attributable::PT_BLIND_DATA;
    static constexpr std::uint8_t PT_BLIND_DATA_ARRAY = gnr::Attributable::PT_BLIND_DATA_ARRAY;
    static constexpr std::uint8_t PT_COUNT = gnr::Attributable::PT_COUNT;

    virtual const std::vector<std::wstring>& getKeys() const = 0;
    virtual bool hasKey(const std::wstring& key) const = 0;
    // PT_UNDEFINED for an absent key; never throws for that.
    virtual gnr::Attributable::PrimitiveType getType(const std::wstring& key) const = 0;

    virtual bool getBool(const std::wstring& key) const = 0;
    virtual std::int32_t getInt(const std::wstring& key) const = 0;
    virtual double getFloat(const std::wstring& key) const = 0;
    virtual const std::wstring& getString(const std::wstring& key) const = 0;
    // Bools as bytes 0 or 1.
    virtual const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const = 0;
    virtual const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const = 0;
    virtual const std::vector<double>& getFloatArray(const std::wstring& key) const = 0;
    virtual const std::vector<std::wstring>& getStringArray(const std::wstring& key) const = 0;
    virtual void* getBlindData(const std::wstring& key) const = 0;

    Attributable(const Attributable&) = default;

protected:
    Attributable() = default;
    Attributable& operator=(const Attributable&) = default;
    virtual ~Attributable() = default;
};

} // namespace gnrx
