#pragma once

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

} // namespace gnrx
