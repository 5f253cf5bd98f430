#pragma once

#include "util/Vector3.h"

#include <array>
#include <cmath>

namespace util {

// Degrees to radians as the geometry library has always converted: pi/180 in single precision.
inline constexpr float DEG_TO_RAD_F = 0.017453292f;

// A 4x4 matrix of 16 values in column-major order: element (row i, column j) is m[4 j + i] and
// the translation is m[12], m[13], m[14]. Points are column vectors multiplied on the right and
// are never divided by w.
template <class T> struct Matrix {
    std::array<T, 16> m{};

    T& operator[](std::size_t i) { return m[i]; }
    const T& operator[](std::size_t i) const { return m[i]; }
    bool operator==(const Matrix&) const = default;

    static Matrix identity() {
        Matrix r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = T(1);
        return r;
    }

    // out := a x b (out applied to a point applies b first). out must be distinct from a and b.
    static void multiply(Matrix& out, const Matrix& a, const Matrix& b) {
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                T s = 0;
                for (int k = 0; k < 4; ++k)
                    s += a.m[4 * k + i] * b.m[4 * j + k];
                out.m[4 * j + i] = s;
            }
        }
    }

    // m := m x b.
    static void multiplyInPlace(Matrix& m, const Matrix& b) {
        Matrix t;
        multiply(t, m, b);
        m = t;
    }

    // The cofactor matrix of m in m's own layout, det(m) times the inverse transpose; nothing is
    // divided or checked. out must be distinct from m.
    static void cofactors(const Matrix& m, Matrix& out) {
        out = identity();
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const T minor = minorDeterminant(m, i, j);
                out.m[4 * j + i] = ((i + j) & 1) ? -minor : minor;
            }
        }
    }

    // The rotation Rz(z) Ry(y) Rx(x) from angles in degrees (X applied first).
    static void fromEulerAngles(Matrix& out, T x, T y, T z) {
        const T rx = x * T(DEG_TO_RAD_F);
        const T ry = y * T(DEG_TO_RAD_F);
        const T rz = z * T(DEG_TO_RAD_F);
        const T sx = std::sin(rx), cx = std::cos(rx);
        const T sy = std::sin(ry), cy = std::cos(ry);
        const T sz = std::sin(rz), cz = std::cos(rz);
        out = Matrix{};
        out.m[0] = cz * cy;
        out.m[1] = sz * cy;
        out.m[2] = -sy;
        out.m[4] = sy * sx * cz - sz * cx;
        out.m[5] = sy * sx * sz + cz * cx;
        out.m[6] = cy * sx;
        out.m[8] = sy * cx * cz + sz * sx;
        out.m[9] = sy * cx * sz - cz * sx;
        out.m[10] = cy * cx;
        out.m[15] = T(1);
    }

    // m := m x R(angles); all three angles exactly 0 leave m untouched.
    static void rotateEuler(Matrix& m, const Vector3<T>& angles) {
        if (angles.x == T(0) && angles.y == T(0) && angles.z == T(0))
            return;
        Matrix r;
        fromEulerAngles(r, angles.x, angles.y, angles.z);
        multiplyInPlace(m, r);
    }

    // m := m x T(x, y, z), in place.
    static void translateXYZ(Matrix& m, T x, T y, T z) {
        for (int i = 0; i < 3; ++i)
            m.m[12 + i] += m.m[i] * x + m.m[4 + i] * y + m.m[8 + i] * z;
        m.m[15] += m.m[3] * x + m.m[7] * y + m.m[11] * z;
    }

    static void translate(Matrix& m, const Vector3<T>& p) { translateXYZ(m, p.x, p.y, p.z); }

    static void transformPoint(const Matrix& m, const Vector3<T>& in, Vector3<T>& out) {
        const Vector3<T> p = in;
        out.x = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
        out.y = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
        out.z = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14];
    }

    // The linear part only: directions and, with a cofactor matrix, normals.
    static void transformVector(const Matrix& m, const Vector3<T>& in, Vector3<T>& out) {
        const Vector3<T> v = in;
        out.x = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z;
        out.y = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z;
        out.z = m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z;
    }

    // out := T(t[0..2]) x R(t[3..5]); the rotation is skipped when all three angles are 0.
    static void fromTranslationRotation(Matrix& out, const T* values) {
        out = identity();
        translateXYZ(out, values[0], values[1], values[2]);
        rotateEuler(out, Vector3<T>{values[3], values[4], values[5]});
    }

private:
    // Determinant of the 3x3 matrix left when row `row` and column `col` are removed.
    static T minorDeterminant(const Matrix& a, int row, int col) {
        T s[9];
        int k = 0;
        for (int c = 0; c < 4; ++c) {
            if (c == col)
                continue;
            for (int r = 0; r < 4; ++r) {
                if (r != row)
                    s[k++] = a.m[4 * c + r];
            }
        }
        // s is column-major 3x3: element (r, c) at 3 c + r.
        return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[3] * (s[1] * s[8] - s[2] * s[7]) +
               s[6] * (s[1] * s[5] - s[2] * s[4]);
    }
};

using Matrixf = Matrix<float>;

} // namespace util
