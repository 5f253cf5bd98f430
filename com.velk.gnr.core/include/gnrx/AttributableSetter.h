#pragma once

#include "gnr/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gnrx {

// Extension-side write interface of a typed key/value store. A key that holds another type
// throws std::invalid_argument "key already in use" and keeps its value; blind data throws
// std::runtime_error.
class GNR_API AttributableSetter {
public:
    virtual void setBool(const std::wstring& key, bool value) = 0;
    virtual void setInt(const std::wstring& key, std::int32_t value) = 0;
    virtual void setFloat(const std::wstring& key, double value) = 0;
    virtual void setString(const std::wstring& key, const std::wstring& value) = 0;
    // Bools as bytes; any byte other than 0 is stored as 1.
    virtual void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) = 0;
    virtual void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) = 0;
    virtual void setFloatArray(const std::wstring& key, const std::vector<double>& values) = 0;
    virtual void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) = 0;
    virtual void setBlindData(const std::wstring& key, void* value) = 0;

    AttributableSetter(const AttributableSetter&) = default;

protected:
    AttributableSetter() = default;
    AttributableSetter& operator=(const AttributableSetter&) = default;
    virtual ~AttributableSetter() = default;
};

} // namespace gnrx
