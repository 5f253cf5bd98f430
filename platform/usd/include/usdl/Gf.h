#pragma once

// Small value types of attribute values: half floats, vectors, matrices and quaternions, each
// holding its components in the order USDA writes them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace usdl {

// A 16-bit float, kept as its bits; converted from float to the nearest (ties to even).
class GfHalf {
public:
    constexpr GfHalf() = default;
    explicit GfHalf(float value) : mBits(fromFloat(value)) {}
    static constexpr GfHalf fromBits(std::uint16_t bits) {
        GfHalf half;
        half.mBits = bits;
        return half;
    }
    std::uint16_t bits() const { return mBits; }
    float toFloat() const;
    explicit operator float() const { return toFloat(); }
    bool operator==(const GfHalf&) const = default;

private:
    static std::uint16_t fromFloat(float value);
    std::uint16_t mBits = 0;
};

template <class T, std::size_t N> struct GfVec {
    std::array<T, N> values{};

    T& operator[](std::size_t i) { return values[i]; }
    const T& operator[](std::size_t i) const { return values[i]; }
    const T* data() const { return values.data(); }
    static constexpr std::size_t dimension = N;
    bool operator==(const GfVec&) const = default;
};

using GfVec2h = GfVec<GfHalf, 2>;
using GfVec3h = GfVec<GfHalf, 3>;
using GfVec4h = GfVec<GfHalf, 4>;
using GfVec2f = GfVec<float, 2>;
using GfVec3f = GfVec<float, 3>;
using GfVec4f = GfVec<float, 4>;
using GfVec2d = GfVec<double, 2>;
using GfVec3d = GfVec<double, 3>;
using GfVec4d = GfVec<double, 4>;
using GfVec2i = GfVec<int, 2>;
using GfVec3i = GfVec<int, 3>;
using GfVec4i = GfVec<int, 4>;

// Row-major N x N doubles; the identity by default.
template <std::size_t N> struct GfMatrixd {
    std::array<std::array<double, N>, N> rows = identityRows();

    static constexpr std::array<std::array<double, N>, N> identityRows() {
        std::array<std::array<double, N>, N> result{};
        for (std::size_t i = 0; i < N; ++i)
            result[i][i] = 1.0;
        return result;
    }
    void SetIdentity() { rows = identityRows(); }
    std::array<double, N>& operator[](std::size_t row) { return rows[row]; }
    const std::array<double, N>& operator[](std::size_t row) const { return rows[row]; }
    static constexpr std::size_t dimension = N;
    bool operator==(const GfMatrixd&) const = default;
};

using GfMatrix2d = GfMatrixd<2>;
using GfMatrix3d = GfMatrixd<3>;
using GfMatrix4d = GfMatrixd<4>;

// A quaternion as USDA writes it: the real part, then the three imaginary ones.
template <class T> struct GfQuat {
    T real{};
    std::array<T, 3> imaginary{};
    bool operator==(const GfQuat&) const = default;
};

using GfQuath = GfQuat<GfHalf>;
using GfQuatf = GfQuat<float>;
using GfQuatd = GfQuat<double>;

} // namespace usdl
