/*
 * Multiplies, inverts, builds and splits 4x4 transforms that act on column vectors, with the
 * translation in column 3. In a product the right factor therefore applies first. The builders set
 * just the entries that differ from the identity and rely on a new Matrix4 being one. decompose
 * takes a matrix apart and rebuilds it with the same builders to see whether anything was lost.
 */
#include "fbxrec/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fbxrec {

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += at(row, k) * o.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

// Treats the point as having a fourth coordinate of 1 and ignores the bottom row, so there is no
// perspective division.
Vec3 Matrix4::transformPoint(const Vec3& p) const {
    Vec3 r;
    for (int row = 0; row < 3; ++row)
        r[static_cast<std::size_t>(row)] = at(row, 0) * p[0] + at(row, 1) * p[1] + at(row, 2) * p[2] + at(row, 3);
    return r;
}

double Matrix4::determinant3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

// Inverts the upper 3x3 through its cofactors, then derives the translation from that result. A
// determinant of exactly 0 returns the untouched new matrix instead.
Matrix4 Matrix4::affineInverse() const {
    Matrix4 r;
    const double det = determinant3();
    if (det == 0)
        return r;
    const double inv = 1.0 / det;
    auto cof = [&](int r0, int c0) {
        // Wrapping the indices gives each cofactor its sign without a separate factor: cof(0, 1)
        // is at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2).
        const int r1 = (r0 + 1) % 3, r2 = (r0 + 2) % 3, c1 = (c0 + 1) % 3, c2 = (c0 + 2) % 3;
        return at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.at(row, col) = cof(col, row) * inv;
    // Needs the finished 3x3 part: the new translation is minus the inverse applied to the old
    // one.
    for (int row = 0; row < 3; ++row)
        r.at(row, 3) = -(r.at(row, 0) * at(0, 3) + r.at(row, 1) * at(1, 3) + r.at(row, 2) * at(2, 3));
    return r;
}

Matrix4 Matrix4::translation(const Vec3& t) {
    Matrix4 r;
    r.at(0, 3) = t[0];
    r.at(1, 3) = t[1];
    r.at(2, 3) = t[2];
    return r;
}

Matrix4 Matrix4::scaling(const Vec3& s) {
    Matrix4 r;
    r.at(0, 0) = s[0];
    r.at(1, 1) = s[1];
    r.at(2, 2) = s[2];
    return r;
}

Matrix4 Matrix4::rotation(const Vec3& degrees, int order) {
    Matrix4 axis[3];
    for (int a = 0; a < 3; ++a) {
        const double rad = degrees[static_cast<std::size_t>(a)] * std::numbers::pi / 180.0;
        const double c = std::cos(rad), s = std::sin(rad);
        // The plane that axis a turns, in cyclic order; for a = 1 it is (2, 0), which puts the
        // sine of Y at (0, 2) and its negative at (2, 0).
        const int i = (a + 1) % 3, j = (a + 2) % 3;
        axis[a].at(i, i) = c;
        axis[a].at(i, j) = -s;
        axis[a].at(j, i) = s;
        axis[a].at(j, j) = c;
    }
    // The axis applied first stands rightmost.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // An order outside 0 to 5 falls back to X, then Y, then Z.
    const int* o = kOrders[order >= 0 && order < 6 ? order : 0];
    return axis[o[2]] * axis[o[1]] * axis[o[0]];
}

Decomposition decompose(const Matrix4& matrix) {
    Decomposition d;
    d.translation = {matrix.at(0, 3), matrix.at(1, 3), matrix.at(2, 3)};
    double r[3][3];
    for (int c = 0; c < 3; ++c) {
        const double len = std::sqrt(matrix.at(0, c) * matrix.at(0, c) + matrix.at(1, c) * matrix.at(1, c) +
                                     matrix.at(2, c) * matrix.at(2, c));
        d.scaling[static_cast<std::size_t>(c)] = len;
    }
    // Lengths are positive and a rotation cannot mirror, so a mirroring is put on the x scale.
    if (matrix.determinant3() < 0)
        d.scaling[0] = -d.scaling[0];
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) {
            const double s = d.scaling[static_cast<std::size_t>(c)];
            // A column of length 0 has no direction; the identity's column stands in and avoids
            // dividing by 0.
            r[row][c] = s != 0 ? matrix.at(row, c) / s : (row == c ? 1.0 : 0.0);
        }
    // r = Rz(c) Ry(b) Rx(a).
    constexpr double kDeg = 180.0 / std::numbers::pi;
    // Rounding can push the value slightly past 1, where asin gives NaN.
    const double sb = std::clamp(-r[2][0], -1.0, 1.0);
    const double b = std::asin(sb);
    double a, c;
    if (std::abs(sb) < 1.0 - 1e-12) {
        a = std::atan2(r[2][1], r[2][2]);
        c = std::atan2(r[1][0], r[0][0]);
    } else {
        // At b = ±90 degrees the first and last axis coincide and only their combined angle is
        // defined, so c is set to 0 and a takes all of it.
        c = 0;
        a = std::atan2(r[0][1] * sb, r[1][1]);
    }
    d.rotation = {a * kDeg, b * kDeg, c * kDeg};

    // Shear does not fit into the three parts and shows up as a difference here.
    const Matrix4 back =
        Matrix4::translation(d.translation) * Matrix4::rotation(d.rotation) * Matrix4::scaling(d.scaling);
    double largest = 0, diff = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            largest = std::max(largest, std::abs(matrix.at(row, col)));
            diff = std::max(diff, std::abs(matrix.at(row, col) - back.at(row, col)));
        }
    // The tolerance follows the largest entry: 0.001 for an entry of 1000. The bottom row must
    // match exactly.
    d.exact = diff <= 1e-6 * std::max(largest, 1e-300) && matrix.at(3, 0) == 0 && matrix.at(3, 1) == 0 &&
              matrix.at(3, 2) == 0 && matrix.at(3, 3) == 1;
    return d;
}

} // namespace fbxrec
