#pragma once

#include "gnrx/Attributable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// The gnrx::Attributable read operations of a handle that answers from a store it holds: each
// forwards its key unchanged to the same operation of `Derived::attributes()` (any gnrx
// attributable store, called through its own type). `Base` is the public interface the handle
// implements (gnrx::Geometry, gnrx::Texture, ...); its constructors are inherited.
template <class Derived, class Base> class ForwardingExtAttributable : public Base {
public:
    using Base::Base;

    const std::vector<std::wstring>& getKeys() const override { return store().getKeys(); }
    bool hasKey(const std::wstring& key) const override { return store().hasKey(key); }
    gnr::Attributable::PrimitiveType getType(const std::wstring& key) const override { return store().getType(key); }
    bool getBool(const std::wstring& key) const override { return store().getBool(key); }
    std::int32_t getInt(const std::wstring& key) const override { return store().getInt(key); }
    double getFloat(const std::wstring& key) const override { return store().getFloat(key); }
    const std::wstring& getString(const std::wstring& key) const override { return store().getString(key); }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override {
        return store().getBoolArray(key);
    }
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override {
        return store().getIntArray(key);
    }
    const std::vector<double>& getFloatArray(const std::wstring& key) const override {
        return store().getFloatArray(key);
    }
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override {
        return store().getStringArray(key);
    }
    void* getBlindData(const std::wstring& key) const override { return store().getBlindData(key); }

protected:
    ~ForwardingExtAttributable() override = default;

private:
    decltype(auto) store() const { return static_cast<const Derived&>(*this).attributes(); }
};

} // namespace core
