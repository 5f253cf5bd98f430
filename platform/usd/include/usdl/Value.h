#pragma once

// Attribute and metadata values: every scalar and array type of USDA 1.0 (role types share the
// C++ type of their numbers), dictionaries, and None (a blocked value).

#include "usdl/Gf.h"
#include "usdl/Token.h"
#include "usdl/ValueTypeName.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace usdl {

template <class T> using VtArray = std::vector<T>;

struct SdfAssetPath {
    std::string path;
    bool operator==(const SdfAssetPath&) const = default;
};

struct SdfTimeCode {
    double value = 0.0;
    bool operator==(const SdfTimeCode&) const = default;
};

// None: the value is blocked.
struct SdfValueBlock {
    bool operator==(const SdfValueBlock&) const = default;
};

class VtValue;
// Keys in sorted order, as USDA writes them.
using VtDictionary = std::map<std::string, VtValue>;

// The C++ types of the values, each also as an array.
// clang-format off
#define USDL_VALUE_CPP_TYPES(X) \
    X(bool) \
    X(std::uint8_t) \
    X(std::int32_t) \
    X(std::uint32_t) \
    X(std::int64_t) \
    X(std::uint64_t) \
    X(GfHalf) \
    X(float) \
    X(double) \
    X(SdfTimeCode) \
    X(std::string) \
    X(TfToken) \
    X(SdfAssetPath) \
    X(GfVec2h) \
    X(GfVec3h) \
    X(GfVec4h) \
    X(GfVec2f) \
    X(GfVec3f) \
    X(GfVec4f) \
    X(GfVec2d) \
    X(GfVec3d) \
    X(GfVec4d) \
    X(GfVec2i) \
    X(GfVec3i) \
    X(GfVec4i) \
    X(GfMatrix2d) \
    X(GfMatrix3d) \
    X(GfMatrix4d) \
    X(GfQuath) \
    X(GfQuatf) \
    X(GfQuatd)
// clang-format on

class VtValue {
public:
#define USDL_VALUE_ALTERNATIVE(T) T, VtArray<T>,
    using Storage = std::variant<std::monostate, USDL_VALUE_CPP_TYPES(USDL_VALUE_ALTERNATIVE) SdfValueBlock,
                                 std::shared_ptr<const VtDictionary>>;
#undef USDL_VALUE_ALTERNATIVE

    VtValue() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, VtValue> && !std::is_same_v<std::decay_t<T>, VtDictionary> &&
             !std::is_same_v<std::decay_t<T>, const char*>) VtValue(T&& value)
        : mStorage(std::forward<T>(value)) {}
    VtValue(VtDictionary dictionary) : mStorage(std::make_shared<const VtDictionary>(std::move(dictionary))) {}
    VtValue(const char* text) : mStorage(std::string(text)) {}

    bool IsEmpty() const {
        return std::holds_alternative<std::monostate>(mStorage);
    }
    bool IsBlock() const {
        return std::holds_alternative<SdfValueBlock>(mStorage);
    }
    bool IsDictionary() const {
        return std::holds_alternative<std::shared_ptr<const VtDictionary>>(mStorage);
    }
    template <class T> bool IsHolding() const {
        if constexpr (std::is_same_v<T, VtDictionary>)
            return IsDictionary();
        else
            return std::holds_alternative<T>(mStorage);
    }
    // std::logic_error when the value holds another type.
    template <class T> const T& Get() const {
        if constexpr (std::is_same_v<T, VtDictionary>) {
            if (!IsDictionary())
                throw std::logic_error("the value is no dictionary");
            return *std::get<std::shared_ptr<const VtDictionary>>(mStorage);
        } else {
            const T* value = std::get_if<T>(&mStorage);
            if (value == nullptr)
                throw std::logic_error("the value holds another type");
            return *value;
        }
    }
    const Storage& storage() const {
        return mStorage;
    }
    bool operator==(const VtValue& other) const;

private:
    Storage mStorage;
};

// An empty value of the C++ type of the type name (the default of each number, an empty array);
// empty for the invalid name.
VtValue defaultValueOf(const SdfValueTypeName& type);
// True when the value holds the C++ type of the type name (role types accept the values of
// their numbers: a color3f holds a GfVec3f).
bool holdsType(const VtValue& value, const SdfValueTypeName& type);

} // namespace usdl
