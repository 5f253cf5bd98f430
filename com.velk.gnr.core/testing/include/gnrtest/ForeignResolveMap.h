#pragma once

#include "gnr/ResolveMap.h"

#include <cstddef>
#include <cstdint>

namespace gnrtest {

// A resolve map of the caller's own making: it claims to be a gnr::ResolveMap without being one of
// the runtime's, holds no keys and answers every query with nothing.
class ForeignResolveMap : public gnr::ResolveMap {
public:
    const wchar_t* const* getKeys(size_t* count, gnr::Status*) const override {
        *count = 0;
        return nullptr;
    }
    bool hasKey(const wchar_t*, gnr::Status*) const override { return false; }
    PrimitiveType getType(const wchar_t*, gnr::Status*) const override { return PT_UNDEFINED; }
    bool getBool(const wchar_t*, gnr::Status*) const override { return false; }
    std::int32_t getInt(const wchar_t*, gnr::Status*) const override { return 0; }
    double getFloat(const wchar_t*, gnr::Status*) const override { return 0; }
    const wchar_t* getString(const wchar_t*, gnr::Status*) const override { return nullptr; }
    const bool* getBoolArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const std::int32_t* getIntArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const double* getFloatArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const wchar_t* const* getStringArray(const wchar_t*, size_t*, gnr::Status*) const override { return nullptr; }
    const char* toXML(char* buffer, size_t*, gnr::Status*) const override { return buffer; }
    const wchar_t* searchKey(const wchar_t*, const wchar_t*, wchar_t*, size_t*, gnr::Status*) const override {
        return nullptr;
    }
    ~ForeignResolveMap() override = default;
};

} // namespace gnrtest
