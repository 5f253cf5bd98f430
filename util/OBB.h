#pragma once

#include <array>
#include <cmath>

namespace util {

// An oriented box: three unit axes, a half extent per axis (0 for a flat side) and a centre.
template <class T> class OBB {
public:
    using Vec = std::array<T, 3>;

    // The box onto which the column-major matrix maps the unit cube [0, 1]^3. A column of
    // squared length up to 1.21e-10 (in float) is degenerate: it spans nothing, so its half
    // extent is 0 and its axis (0, 1, 0), and the centre leaves it out.
    explicit OBB(const std::array<T, 16>& m) {
        constexpr T DEGENERATE = T(1.21e-10f);
        constexpr T TINY = T(1e-25f);
        Vec axes[3];
        Vec centre = {m[12], m[13], m[14]};
        for (int i = 0; i < 3; ++i) {
            const Vec c = {m[4 * i], m[4 * i + 1], m[4 * i + 2]};
            const bool degenerate = dot(c, c) <= DEGENERATE;
            const T w = degenerate ? T(0) : T(0.5);
            axes[i] = {w * c[0], w * c[1], w * c[2]};
            for (int a = 0; a < 3; ++a)
                centre[a] += w * c[a];
        }
        for (int i = 0; i < 3; ++i) {
            const T h = std::sqrt(dot(axes[i], axes[i]));
            mHalf[i] = h;
            mAxes[i] = h > TINY ? Vec{axes[i][0] / h, axes[i][1] / h, axes[i][2] / h} : Vec{T(0), T(1), T(0)};
        }
        mCentre = centre;
    }

    // The corner farthest along d; an axis perpendicular to d takes its + side.
    Vec support(const Vec& d) const {
        Vec p = mCentre;
        for (int i = 0; i < 3; ++i) {
            const T s = dot(mAxes[i], d) >= T(0) ? mHalf[i] : -mHalf[i];
            for (int a = 0; a < 3; ++a)
                p[a] += s * mAxes[i][a];
        }
        return p;
    }
    const Vec& getCenter() const { return mCentre; }
    const Vec& getAxis(int i) const { return mAxes[i]; }
    T getHalfExtent(int i) const { return mHalf[i]; }

    static T dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

private:
    Vec mAxes[3];
    T mHalf[3];
    Vec mCentre;
};

// Distance between two boxes by GJK over their Minkowski difference: 0 when they touch or
// overlap (closer than 1e-4), -1 when it does not settle within 50 iterations. The simplex
// candidates and thresholds are fixed, so results are reproducible bit for bit.
double obbDistance(const OBB<double>& a, const OBB<double>& b);

} // namespace util
