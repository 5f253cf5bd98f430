#pragma once

#include "util/Vector3.h"
#include "util/base/Visibility.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace util {

// Degrees to radians as the geometry library has always converted: pi/180 in single precision.
inline constexpr float DEG_TO_RAD_F = 0.017453292f;

// A 4x4 matrix of 16 values in column-major order: element (row i, column j) is m[4 j + i] and
// the translation is m[12], m[13], m[14]. Points are column vectors multiplied on the right and
// are never divided by w.
template <class T> struct Matrix {
    // Thrown when a matrix cannot be inverted.
    class UTIL_VISIBLE SingularMatrixException : public std::runtime_error {
    public:
        SingularMatrixException() : std::runtime_error("Matrix is singular, operation not possible.") {}
    };

    std::array<T, 16> m{};

    T& operator[](std::size_t i) { return m[i]; }
    const T& operator[](std::size_t i) const { return m[i]; }
    bool operator==(const Matrix&) const = default;

    static Matrix identity() {
        Matrix r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = T(1);
        return r;
    }

    // The transpose of a (for a rotation, its inverse).
    static Matrix transposed(const Matrix& a) {
        Matrix t;
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r)
                t.m[4 * c + r] = a.m[4 * r + c];
        }
        return t;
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

    // The same rotation from three consecutive angles (x, y, z).
    static void fromEulerAngles(Matrix& out, const T* angles) { fromEulerAngles(out, angles[0], angles[1], angles[2]); }

    // The inverse: transposed cofactors over the determinant (expanded along the first column).
    // A determinant below 1e-25 in magnitude throws; a NaN one gives a NaN matrix.
    static Matrix invertOrThrow(const Matrix& a) {
        Matrix c;
        cofactors(a, c);
        const T det = c.m[0] * a.m[0] + c.m[1] * a.m[1] + c.m[2] * a.m[2] + c.m[3] * a.m[3];
        if (std::fabs(det) < T(1e-25))
            throw SingularMatrixException();
        Matrix r;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i)
                r.m[4 * j + i] = c.m[4 * i + j] / det;
        }
        return r;
    }

    // Euler angles in degrees (normalised) of the rotation part of m.
    static Vector3<T> getRotationAngles(const Matrix& m);

    // Normalised Euler angles of the frame whose columns are the three axes. Near |Z.z| = 0 the
    // decomposition is checked and, when poor, retried on axes turned by 0.1 degrees about each
    // axis; the better of the two is kept.
    static void anglesFromAxes(const Vector3<T>& xAxis, const Vector3<T>& yAxis, const Vector3<T>& zAxis, T& x, T& y,
                               T& z);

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
using Matrixd = Matrix<double>;

// Radians to degrees, single precision.
inline constexpr float RAD_TO_DEG_F = 57.29578f;

// The rotation by -90 degrees about x, (x, y, z) -> (x, z, -y), that stands a z-up model upright,
// from the single-precision sine and cosine of -1.5707964 (its cosine entries are -4.3711388e-8,
// not 0).
inline const Matrixf& rotationMinus90AboutX() {
    static const Matrixf r = [] {
        const float angle = -1.5707964f;
        const float c = std::cos(angle), s = std::sin(angle);
        Matrixf m = Matrixf::identity();
        m.m[5] = c;
        m.m[6] = s;
        m.m[9] = -s;
        m.m[10] = c;
        return m;
    }();
    return r;
}

// The canonical triple among the equivalent Euler angle triples: the one with most components
// that are zero (magnitude below 1e-8), each component within [-180, 180].
template <class T> void normalizeEulerAngles(T& x, T& y, T& z) {
    const T candidates[5][3] = {{x, y, z},
                                {x + T(180), T(180) - y, z + T(180)},
                                {x - T(180), T(-180) - y, z - T(180)},
                                {x - T(360), y, z},
                                {x, y, z - T(360)}};
    int bestScore = -1;
    T wrapped[3];
    for (int k = 0; k < 5; ++k) {
        T c[3];
        int score = 0;
        for (int a = 0; a < 3; ++a) {
            c[a] = candidates[k][a];
            if (c[a] > T(180))
                c[a] -= T(360);
            if (c[a] < T(-180))
                c[a] += T(360);
            if (std::fabs(c[a]) < T(1e-8))
                ++score;
        }
        if (score > bestScore) {
            bestScore = score;
            for (int a = 0; a < 3; ++a)
                wrapped[a] = c[a];
        }
    }
    x = wrapped[0];
    y = wrapped[1];
    z = wrapped[2];
}

template <class T> Vector3<T> Matrix<T>::getRotationAngles(const Matrix& m) {
    const T x = std::atan2(m.m[6], m.m[10]);
    const T y = std::atan2(-m.m[2], std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1]));
    const T sx = std::sin(x), cx = std::cos(x);
    const T z = std::atan2(sx * m.m[8] - cx * m.m[4], cx * m.m[5] - sx * m.m[9]);
    Vector3<T> r{x * T(RAD_TO_DEG_F), y * T(RAD_TO_DEG_F), z * T(RAD_TO_DEG_F)};
    normalizeEulerAngles(r.x, r.y, r.z);
    return r;
}

namespace detail {

template <class T> void decomposeAxes(const Vector3<T>& X, const Vector3<T>& Y, const Vector3<T>& Z, T out[3]) {
    const T ax = std::atan2(Y.z, Z.z);
    const T ay = std::atan2(-X.z, std::sqrt(X.x * X.x + X.y * X.y));
    const T sx = std::sin(ax), cx = std::cos(ax);
    const T az = std::atan2(sx * Z.x - cx * Y.x, cx * Y.y - sx * Z.y);
    out[0] = ax * T(RAD_TO_DEG_F);
    out[1] = ay * T(RAD_TO_DEG_F);
    out[2] = az * T(RAD_TO_DEG_F);
}

// Sum of the distances between the given axes and the columns of R(angles).
template <class T> T axesError(const Vector3<T>& X, const Vector3<T>& Y, const Vector3<T>& Z, const T angles[3]) {
    Matrix<T> r;
    Matrix<T>::fromEulerAngles(r, angles);
    const Vector3<T>* axes[3] = {&X, &Y, &Z};
    T e = 0;
    for (int c = 0; c < 3; ++c) {
        const T dx = axes[c]->x - r.m[4 * c];
        const T dy = axes[c]->y - r.m[4 * c + 1];
        const T dz = axes[c]->z - r.m[4 * c + 2];
        e += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return e;
}

} // namespace detail

template <class T>
void Matrix<T>::anglesFromAxes(const Vector3<T>& X, const Vector3<T>& Y, const Vector3<T>& Z, T& x, T& y, T& z) {
    T angles[3];
    detail::decomposeAxes(X, Y, Z, angles);
    if (std::fabs(Z.z) < T(1e-4)) {
        const T e1 = detail::axesError(X, Y, Z, angles);
        if (e1 > T(0.1)) {
            Matrix turn;
            fromEulerAngles(turn, T(0.1), T(0.1), T(0.1));
            Vector3<T> tx, ty, tz;
            transformVector(turn, X, tx);
            transformVector(turn, Y, ty);
            transformVector(turn, Z, tz);
            T turned[3];
            detail::decomposeAxes(tx, ty, tz, turned);
            const T e2 = detail::axesError(X, Y, Z, turned);
            if (!(e1 < e2)) {
                for (int a = 0; a < 3; ++a)
                    angles[a] = turned[a];
            }
        }
    }
    normalizeEulerAngles(angles[0], angles[1], angles[2]);
    x = angles[0];
    y = angles[1];
    z = angles[2];
}

// False only when all three components are exactly 0.
inline bool isNonZero(const Vector3d& v) {
    return v.x != 0.0 || v.y != 0.0 || v.z != 0.0;
}

} // namespace util
