#pragma once

#include <memory>
#include <string>

namespace gnrx {

// Base of the builders of immutable API objects. `create` leaves the builder's content in
// place; `createAndReset` hands it over and leaves the builder as new. The caller owns the
// result and releases it with destroy(). `warnings` is reserved for notes on the result.
template <typename T> class Builder {
public:
    virtual T* create(std::wstring* warnings = nullptr) = 0;
    virtual T* createAndReset(std::wstring* warnings = nullptr) = 0;

protected:
    Builder() = default;
    Builder(const Builder&) = default;
    Builder& operator=(const Builder&) = default;
    // Builders are deleted through their own type, never through this base.
    ~Builder() = default;
};

// Base of the builders of shared content objects. `createShared` leaves the builder's content in
// place; `createSharedAndReset` hands it over and leaves the builder as new. `warnings` may be
// null and is reserved for notes on the result.
template <typename T> class SharedPtrBuilder {
public:
    virtual std::shared_ptr<T> createShared(std::wstring* warnings = nullptr) const = 0;
    virtual std::shared_ptr<T> createSharedAndReset(std::wstring* warnings = nullptr) = 0;

protected:
    SharedPtrBuilder() = default;
    SharedPtrBuilder(const SharedPtrBuilder&) = default;
    SharedPtrBuilder& operator=(const SharedPtrBuilder&) = default;
    // Builders are deleted through their own type, never through this base.
    ~SharedPtrBuilder() = default;
};

} // namespace gnrx
