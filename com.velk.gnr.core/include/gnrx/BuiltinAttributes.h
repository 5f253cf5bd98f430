#pragma once

#include "gnr/Attributable.h"
#include "gnr/Export.h"

#include <string>
#include <vector>

namespace gnrx {

// Fixed, read-only attributes that an object answers besides its own attributes. The object's
// attribute operations ask these first and fall back to their own store for other keys.
class GNR_API BuiltinAttributes {
public:
    BuiltinAttributes(const BuiltinAttributes&) = default;

protected:
    BuiltinAttributes() = default;
    BuiltinAttributes& operator=(const BuiltinAttributes&) = default;
    virtual ~BuiltinAttributes() = default;

    // Appends every built-in key to `keys` without clearing it.
    virtual void fillBuiltinKeys(std::vector<std::wstring>& keys) const = 0;
    // The type of a built-in key; PT_UNDEFINED for any other key. Keys are case-sensitive.
    virtual gnr::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const = 0;
};

// Typed access to the built-in attributes: a key is looked up only among the keys of the
// asked type. `found` tells whether it was there; otherwise the neutral value comes back.
class GNR_API BuiltinAttributesGetters : public BuiltinAttributes {
public:
    BuiltinAttributesGetters(const BuiltinAttributesGetters&) = default;

protected:
    BuiltinAttributesGetters() = default;
    BuiltinAttributesGetters& operator=(const BuiltinAttributesGetters&) = default;
    ~BuiltinAttributesGetters() override = default;

    virtual bool getBuiltinBool(const std::wstring& key, bool& found) const = 0;
    virtual double getBuiltinFloat(const std::wstring& key, bool& found) const = 0;
    // Not found: a reference to a process-wide empty string.
    virtual const std::wstring& getBuiltinString(const std::wstring& key, bool& found) const = 0;
};

} // namespace gnrx
