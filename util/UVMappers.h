#pragma once

// The point mappers of the insert-along-UV mapping (InsertMeshAlongUV.cpp): a point of a face's
// outline in tile space, with a height, carried onto the face in 3D. Private to that mapping and
// its tests, hence the unnamed namespace: every includer gets its own copy.
#include "util/Vector2.h"
#include "util/Vector3.h"

#include <cmath>
#include <vector>

namespace util {
namespace {

// A face's corners in tile space with their 3D positions and (when heights follow them) unit
// vertex normals, kept in double precision.
class Mapper {
public:
    Mapper(const std::vector<Vector2f>& corners, const std::vector<Vector3f>& positions,
           const std::vector<Vector3f>& normals) {
        mCorners.reserve(corners.size());
        for (const Vector2f& c : corners)
            mCorners.push_back(Vector2d{c.x, c.y});
        mPositions.reserve(positions.size());
        for (const Vector3f& p : positions)
            mPositions.push_back(Vector3d{p.x, p.y, p.z});
        mNormals.reserve(normals.size());
        for (const Vector3f& n : normals)
            mNormals.push_back(Vector3d{n.x, n.y, n.z});
    }
    virtual ~Mapper() = default;
    Mapper(const Mapper&) = delete;
    Mapper& operator=(const Mapper&) = delete;

    // Carries the tile point (s, t) at height h onto the face; false (out untouched) when the
    // point cannot be mapped.
    virtual bool map(float s, float t, double h, Vector3f& out) const = 0;

protected:
    static double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

    // P lifted by h: along y without normals, else along the blended normal m scaled by
    // factor / |m|; false for a blended normal shorter than 1e-25.
    bool lift(Vector3d p, const Vector3d& m, double h, double sign, Vector3f& out) const {
        if (mNormals.empty()) {
            p.y += h;
        } else {
            const double len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            if (len < 1e-25)
                return false;
            const double f = sign * h / len;
            p = Vector3d{p.x + m.x * f, p.y + m.y * f, p.z + m.z * f};
        }
        out = Vector3f{float(p.x), float(p.y), float(p.z)};
        return true;
    }

    std::vector<Vector2d> mCorners;
    std::vector<Vector3d> mPositions;
    std::vector<Vector3d> mNormals;
};

// A triangle: barycentric weights from the doubled signed area S.
class BarycentricMapper final : public Mapper {
public:
    BarycentricMapper(const std::vector<Vector2f>& corners, const std::vector<Vector3f>& positions,
                      const std::vector<Vector3f>& normals, double doubleSignedArea)
        : Mapper(corners, positions, normals), mS(doubleSignedArea) {}

    bool map(float s, float t, double h, Vector3f& out) const override {
        if (std::fabs(mS) < 1e-25)
            return false;
        const double qx = s, qy = t;
        const Vector2d& p0 = mCorners[0];
        const Vector2d& p1 = mCorners[1];
        const Vector2d& p2 = mCorners[2];
        const double w0 = cross(p1.x - qx, p1.y - qy, p2.x - qx, p2.y - qy);
        const double w1 = cross(p2.x - qx, p2.y - qy, p0.x - qx, p0.y - qy);
        const double w2 = mS - w0 - w1;
        const Vector3d& a = mPositions[0];
        const Vector3d& b = mPositions[1];
        const Vector3d& c = mPositions[2];
        const Vector3d p{(w0 * a.x + w1 * b.x + w2 * c.x) / mS, (w0 * a.y + w1 * b.y + w2 * c.y) / mS,
                         (w0 * a.z + w1 * b.z + w2 * c.z) / mS};
        Vector3d m;
        if (!mNormals.empty()) {
            const Vector3d& n0 = mNormals[0];
            const Vector3d& n1 = mNormals[1];
            const Vector3d& n2 = mNormals[2];
            m = Vector3d{w0 * n0.x + w1 * n1.x + w2 * n2.x, w0 * n0.y + w1 * n1.y + w2 * n2.y,
                         w0 * n0.z + w1 * n1.z + w2 * n2.z};
        }
        return lift(p, m, h, mS > 0 ? 1.0 : -1.0, out);
    }

private:
    double mS;
};

// A quad: the inverse of P(sigma, tau) = p0 + sigma e1 + tau e3 + sigma tau c, the root of the
// quadratic in tau picked by the outline's orientation; sigma and tau are not clamped.
class BilinearMapper final : public Mapper {
public:
    BilinearMapper(const std::vector<Vector2f>& corners, const std::vector<Vector3f>& positions,
                   const std::vector<Vector3f>& normals, bool ccw)
        : Mapper(corners, positions, normals), mCcw(ccw) {
        const Vector2d& p0 = mCorners[0];
        const Vector2d& p1 = mCorners[1];
        const Vector2d& p2 = mCorners[2];
        const Vector2d& p3 = mCorners[3];
        mE1 = Vector2d{p1.x - p0.x, p1.y - p0.y};
        mE3 = Vector2d{p3.x - p0.x, p3.y - p0.y};
        mC = Vector2d{p0.x - p1.x + p2.x - p3.x, p0.y - p1.y + p2.y - p3.y};
        mA = cross(mC.x, mC.y, mE3.x, mE3.y);
        mB0 = cross(mE1.x, mE1.y, mE3.x, mE3.y);
    }

    bool map(float s, float t, double h, Vector3f& out) const override {
        const double qx = double(s) - mCorners[0].x;
        const double qy = double(t) - mCorners[0].y;
        const double b = cross(qx, qy, mC.x, mC.y) + mB0;
        const double k = cross(qx, qy, mE1.x, mE1.y);
        double tau;
        if (std::fabs(mA) < 1e-6) {
            if (std::fabs(b) < 1e-25)
                return false;
            tau = -k / b;
        } else {
            const double d = b * b - 4.0 * mA * k;
            if (d < 0)
                return false;
            const double root = std::sqrt(d);
            tau = mCcw ? (root - b) / (2.0 * mA) : (-root - b) / (2.0 * mA);
        }
        const double dx = mC.x * tau + mE1.x;
        const double dy = mC.y * tau + mE1.y;
        const double sigma = std::fabs(dx) > std::fabs(dy) ? (qx - tau * mE3.x) / dx : (qy - tau * mE3.y) / dy;
        const Vector3d p = blend(mPositions, sigma, tau);
        Vector3d m;
        if (!mNormals.empty())
            m = blend(mNormals, sigma, tau);
        return lift(p, m, h, 1.0, out);
    }

private:
    static Vector3d blend(const std::vector<Vector3d>& v, double sigma, double tau) {
        const Vector3d& a = v[0];
        const Vector3d& b = v[1];
        const Vector3d& c = v[2];
        const Vector3d& d = v[3];
        const double st = sigma * tau;
        return Vector3d{a.x + sigma * (b.x - a.x) + tau * (d.x - a.x) + st * (a.x - b.x + c.x - d.x),
                        a.y + sigma * (b.y - a.y) + tau * (d.y - a.y) + st * (a.y - b.y + c.y - d.y),
                        a.z + sigma * (b.z - a.z) + tau * (d.z - a.z) + st * (a.z - b.z + c.z - d.z)};
    }

    bool mCcw;
    Vector2d mE1, mE3, mC;
    double mA = 0, mB0 = 0;
};

} // namespace
} // namespace util
