#pragma once

#include "gnrx/BoundingBox.h"
#include "gnrx/Geometry.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gnrtest {

// A geometry without meshes or attributes, for tests that only need content of that kind.
class TestGeometry final : public gnrx::Geometry {
public:
    explicit TestGeometry(const gnrx::URIPtr& uri) : gnrx::Geometry(uri) {}
    gnrx::BoundingBox getBoundingBox() const override { return {}; }
    const std::vector<std::wstring>& getKeys() const override { return mKeys; }
    bool hasKey(const std::wstring&) const override { return false; }
    gnr::Attributable::PrimitiveType getType(const std::wstring&) const override {
        return gnr::Attributable::PT_UNDEFINED;
    }
    bool getBool(const std::wstring&) const override { return false; }
    std::int32_t getInt(const std::wstring&) const override { return 0; }
    double getFloat(const std::wstring&) const override { return 0; }
    const std::wstring& getString(const std::wstring&) const override { return mText; }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring&) const override { return mBools; }
    const std::vector<std::int32_t>& getIntArray(const std::wstring&) const override { return mInts; }
    const std::vector<double>& getFloatArray(const std::wstring&) const override { return mFloats; }
    const std::vector<std::wstring>& getStringArray(const std::wstring&) const override { return mKeys; }
    void* getBlindData(const std::wstring&) const override { return nullptr; }

private:
    std::vector<std::wstring> mKeys;
    std::wstring mText;
    std::vector<std::uint8_t> mBools;
    std::vector<std::int32_t> mInts;
    std::vector<double> mFloats;
};

} // namespace gnrtest
