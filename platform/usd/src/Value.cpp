/*
 * Compares stored values and maps a type name to a default value of the C++ type that fits it.
 * defaultValueOf picks that type from the name's shape, dimension, element and, for time codes,
 * role; the small templates above it then return either one value-initialized element or an empty
 * array. holdsType tests a value against the same mapping, so a change to the switches changes
 * both answers together.
 */
#include "usdl/Value.h"

namespace usdl {

// Values stored as different types are never equal, so an int 1 differs from a double 1.0. The
// index test has to come first because the dictionary branch calls Get on both sides after asking
// only this side what it holds.
bool VtValue::operator==(const VtValue& other) const {
    if (mStorage.index() != other.mStorage.index())
        return false;
    if (IsDictionary())
        return Get<VtDictionary>() == other.Get<VtDictionary>();
    return mStorage == other.mStorage;
}

namespace {

template <class T> VtValue scalarOrArray(bool array) {
    return array ? VtValue(VtArray<T>()) : VtValue(T{});
}

template <class T> VtValue ofVector(int components, bool array) {
    switch (components) {
    case 2:
        return scalarOrArray<GfVec<T, 2>>(array);
    case 3:
        return scalarOrArray<GfVec<T, 3>>(array);
    default:
        return scalarOrArray<GfVec<T, 4>>(array);
    }
}

VtValue ofMatrix(int dimension, bool array) {
    switch (dimension) {
    case 2:
        return scalarOrArray<GfMatrix2d>(array);
    case 3:
        return scalarOrArray<GfMatrix3d>(array);
    default:
        return scalarOrArray<GfMatrix4d>(array);
    }
}

} // namespace

// An invalid type name gives an empty value. Names that differ only in role get the same default,
// except for scalar time codes.
VtValue defaultValueOf(const SdfValueTypeName& type) {
    if (!type.IsValid())
        return {};
    const bool array = type.IsArray();
    const int n = type.GetDimension();
    switch (type.GetShape()) {
    // Matrices are stored as double whatever their element, so only the dimension is passed on.
    case ValueShape::MATRIX:
        return ofMatrix(n, array);
    case ValueShape::QUATERNION:
        switch (type.GetElement()) {
        case ValueElement::HALF:
            return scalarOrArray<GfQuath>(array);
        case ValueElement::FLOAT:
            return scalarOrArray<GfQuatf>(array);
        default:
            return scalarOrArray<GfQuatd>(array);
        }
    case ValueShape::VECTOR:
        switch (type.GetElement()) {
        case ValueElement::HALF:
            return ofVector<GfHalf>(n, array);
        case ValueElement::FLOAT:
            return ofVector<float>(n, array);
        case ValueElement::INT:
            return ofVector<std::int32_t>(n, array);
        default:
            return ofVector<double>(n, array);
        }
    case ValueShape::SCALAR:
        break;
    }
    // Has to come before the element switch, which doesn't look at the role and would return the
    // plain element type.
    if (type.GetRole() == ValueRole::TIMECODE)
        return scalarOrArray<SdfTimeCode>(array);
    switch (type.GetElement()) {
    case ValueElement::BOOL:
        return scalarOrArray<bool>(array);
    case ValueElement::UCHAR:
        return scalarOrArray<std::uint8_t>(array);
    case ValueElement::INT:
        return scalarOrArray<std::int32_t>(array);
    case ValueElement::UINT:
        return scalarOrArray<std::uint32_t>(array);
    case ValueElement::INT64:
        return scalarOrArray<std::int64_t>(array);
    case ValueElement::UINT64:
        return scalarOrArray<std::uint64_t>(array);
    case ValueElement::HALF:
        return scalarOrArray<GfHalf>(array);
    case ValueElement::FLOAT:
        return scalarOrArray<float>(array);
    case ValueElement::DOUBLE:
        return scalarOrArray<double>(array);
    case ValueElement::STRING:
        return scalarOrArray<std::string>(array);
    case ValueElement::TOKEN:
        return scalarOrArray<TfToken>(array);
    case ValueElement::ASSET:
        return scalarOrArray<SdfAssetPath>(array);
    }
    return {};
}

// Only storage indexes are compared, never contents, so an array of any length fits its array
// type. An invalid type is refused even when the value is empty too.
bool holdsType(const VtValue& value, const SdfValueTypeName& type) {
    const VtValue expected = defaultValueOf(type);
    return !expected.IsEmpty() && expected.storage().index() == value.storage().index();
}

} // namespace usdl
