/*
 * Gives a handle class its whole set of attribute reads by passing each call on to a store that
 * the derived class names at compile time. No result is kept or altered on the way, so pointers,
 * counts and status values are exactly the store's own.
 */
#pragma once

#include "gnr/Attributable.h"

#include <cstddef>
#include <cstdint>

namespace core {

// The gnr::Attributable read operations of a handle that answers from a store it holds: each
// forwards unchanged, with its arguments and status pointer, to the same operation of
// `Derived::attributes()` (a const gnr::Attributable&). `Base` is the public interface the
// handle implements (gnr::AttributeMap, ...).
template <class Derived, class Base> class ForwardingAttributable : public Base {
public:
    using PrimitiveType = gnr::Attributable::PrimitiveType;

    // The pointer comes straight from the store, so how long it stays valid is decided there, not
    // by this handle.
    const wchar_t* const* getKeys(std::size_t* count, gnr::Status* status) const override {
        return store().getKeys(count, status);
    }
    bool hasKey(const wchar_t* key, gnr::Status* status) const override { return store().hasKey(key, status); }
    PrimitiveType getType(const wchar_t* key, gnr::Status* status) const override {
        return store().getType(key, status);
    }
    bool getBool(const wchar_t* key, gnr::Status* status) const override { return store().getBool(key, status); }
    std::int32_t getInt(const wchar_t* key, gnr::Status* status) const override { return store().getInt(key, status); }
    double getFloat(const wchar_t* key, gnr::Status* status) const override { return store().getFloat(key, status); }
    const wchar_t* getString(const wchar_t* key, gnr::Status* status) const override {
        return store().getString(key, status);
    }
    const bool* getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override {
        return store().getBoolArray(key, count, status);
    }
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override {
        return store().getIntArray(key, count, status);
    }
    const double* getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override {
        return store().getFloatArray(key, count, status);
    }
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override {
        return store().getStringArray(key, count, status);
    }

protected:
    ForwardingAttributable() = default;
    ForwardingAttributable(const ForwardingAttributable&) = default;
    ForwardingAttributable& operator=(const ForwardingAttributable&) = default;
    // Protected, so outside code cannot delete a handle through a pointer to this helper; override
    // also makes the compiler insist on a virtual destructor in Base.
    ~ForwardingAttributable() override = default;

private:
    // The cast is valid only if the object really is a Derived, so a class must pass itself as the
    // first template argument. Reads must not run from this base's constructor or destructor, when
    // the Derived part does not exist.
    const gnr::Attributable& store() const { return static_cast<const Derived&>(*this).attributes(); }
};

} // namespace core
