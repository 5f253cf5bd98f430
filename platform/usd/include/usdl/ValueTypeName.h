#pragma once

// The names of attribute value types (ValueTypes.def): each type and its array type, as the
// writer names them and the reader looks them up. SdfValueTypeNames->Point3fArray names
// "point3f[]".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace usdl {

enum class ValueElement { BOOL, UCHAR, INT, UINT, INT64, UINT64, HALF, FLOAT, DOUBLE, STRING, TOKEN, ASSET };
enum class ValueShape { SCALAR, VECTOR, MATRIX, QUATERNION };
enum class ValueRole { NONE, TIMECODE, COLOR, NORMAL, POINT, VECTOR, TEXCOORD, FRAME };

// One row of the table, as a scalar or as an array. The default name is no type ("").
class SdfValueTypeName {
public:
    constexpr SdfValueTypeName() = default;
    constexpr SdfValueTypeName(std::string_view scalarText, ValueElement element, int components, ValueShape shape,
                               ValueRole role, bool array)
        : mScalarText(scalarText), mElement(element), mComponents(components), mShape(shape), mRole(role),
          mArray(array) {}

    // "point3f" or "point3f[]".
    std::string GetAsToken() const { return mArray ? std::string(mScalarText) + "[]" : std::string(mScalarText); }
    std::string_view GetScalarText() const { return mScalarText; }
    SdfValueTypeName GetScalarType() const { return {mScalarText, mElement, mComponents, mShape, mRole, false}; }
    SdfValueTypeName GetArrayType() const { return {mScalarText, mElement, mComponents, mShape, mRole, true}; }
    bool IsArray() const { return mArray; }
    bool IsValid() const { return !mScalarText.empty(); }
    ValueElement GetElement() const { return mElement; }
    // Numbers or items of one value: 1 for scalars, N for vectors and quaternions, N x N for matrices.
    int GetComponentCount() const { return mShape == ValueShape::MATRIX ? mComponents * mComponents : mComponents; }
    int GetDimension() const { return mComponents; }
    ValueShape GetShape() const { return mShape; }
    ValueRole GetRole() const { return mRole; }

    bool operator==(const SdfValueTypeName& other) const {
        return mScalarText == other.mScalarText && mArray == other.mArray;
    }

private:
    std::string_view mScalarText;
    ValueElement mElement = ValueElement::BOOL;
    int mComponents = 0;
    ValueShape mShape = ValueShape::SCALAR;
    ValueRole mRole = ValueRole::NONE;
    bool mArray = false;
};

// Every type of the table as <Name> and <Name>Array.
struct SdfValueTypeNameTable {
#define USDL_VALUE_TYPE(Name, text, element, components, shape, role)                                                  \
    SdfValueTypeName Name{text, ValueElement::element, components, ValueShape::shape, ValueRole::role, false};         \
    SdfValueTypeName Name##Array{text, ValueElement::element, components, ValueShape::shape, ValueRole::role, true};
#include "usdl/ValueTypes.def"
#undef USDL_VALUE_TYPE
};

struct SdfValueTypeNamesAccess {
    const SdfValueTypeNameTable* operator->() const;
};
inline constexpr SdfValueTypeNamesAccess SdfValueTypeNames{};

// The type a text names ("color3f", "int[]"); none for any other text.
std::optional<SdfValueTypeName> findValueTypeName(std::string_view text);

// How many rows the table has (each a scalar and an array type).
std::size_t valueTypeCount();

} // namespace usdl
