#pragma once

#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tritest {

using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using Ring = std::vector<std::array<double, 2>>;

struct D3 {
    double x, y, z;
};

inline D3 toD3(const Vector3f& v) {
    return {v.x, v.y, v.z};
}
inline D3 sub(const D3& a, const D3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3 cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double length(const D3& a) {
    return std::sqrt(dot(a, a));
}

// Twice the vector area of a ring (Newell), with coordinates relative to its first corner.
inline D3 newell(const std::vector<D3>& ring) {
    D3 n{0, 0, 0};
    if (ring.empty())
        return n;
    const D3 o = ring.front();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const D3 a = sub(ring[i], o);
        const D3 b = sub(ring[(i + 1) % ring.size()], o);
        const D3 c = cross(a, b);
        n = {n.x + c.x, n.y + c.y, n.z + c.z};
    }
    return n;
}

inline std::vector<D3> ringOf(const Mesh& mesh, const Polygon& p) {
    std::vector<D3> ring;
    for (std::uint32_t v : p.indices)
        ring.push_back(toD3(mesh.vertices[v]));
    return ring;
}

// The 2D projection that drops the dominant axis of n, keeping orientation about n.
inline std::array<double, 2> project(const D3& p, const D3& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay)
        return n.z >= 0 ? std::array<double, 2>{p.x, p.y} : std::array<double, 2>{p.y, p.x};
    if (ax >= ay)
        return n.x >= 0 ? std::array<double, 2>{p.y, p.z} : std::array<double, 2>{p.z, p.y};
    return n.y >= 0 ? std::array<double, 2>{p.z, p.x} : std::array<double, 2>{p.x, p.z};
}

inline bool evenOddInside(const std::array<double, 2>& p, const Ring& ring) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[i];
        const auto& b = ring[j];
        if ((a[1] > p[1]) != (b[1] > p[1])) {
            const double x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (p[0] < x)
                inside = !inside;
        }
    }
    return inside;
}

// Area of the odd-winding region of a set of 2D rings, by vertical slabs: between consecutive
// event abscissae (corners and edge crossings) no two edges cross, so the covered length is
// linear across the slab and the midpoint rule is exact there.
inline double oddWindingArea(const std::vector<Ring>& rings) {
    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges;
    std::vector<double> xs;
    for (const Ring& r : rings) {
        for (std::size_t i = 0; i < r.size(); ++i) {
            const auto& a = r[i];
            const auto& b = r[(i + 1) % r.size()];
            xs.push_back(a[0]);
            if (a[0] == b[0])
                continue;
            edges.push_back(a[0] < b[0] ? Edge{a[0], a[1], b[0], b[1]} : Edge{b[0], b[1], a[0], a[1]});
        }
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const Edge& e = edges[i];
            const Edge& f = edges[j];
            const double dx1 = e.x1 - e.x0, dy1 = e.y1 - e.y0, dx2 = f.x1 - f.x0, dy2 = f.y1 - f.y0;
            const double den = dx1 * dy2 - dy1 * dx2;
            if (den == 0)
                continue;
            const double t = ((f.x0 - e.x0) * dy2 - (f.y0 - e.y0) * dx2) / den;
            const double u = ((f.x0 - e.x0) * dy1 - (f.y0 - e.y0) * dx1) / den;
            if (t > 0 && t < 1 && u > 0 && u < 1)
                xs.push_back(e.x0 + t * dx1);
        }
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    double area = 0;
    std::vector<double> ys;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        const double xm = 0.5 * (xs[k] + xs[k + 1]);
        ys.clear();
        for (const Edge& e : edges) {
            if (e.x0 < xm && xm < e.x1)
                ys.push_back(e.y0 + (xm - e.x0) * (e.y1 - e.y0) / (e.x1 - e.x0));
        }
        std::sort(ys.begin(), ys.end());
        double covered = 0;
        for (std::size_t i = 0; i + 1 < ys.size(); i += 2)
            covered += ys[i + 1] - ys[i];
        area += covered * (xs[k + 1] - xs[k]);
    }
    return area;
}

// How a face's oracle is applied.
struct FaceExpectation {
    // Rings cross: the area is the odd-winding area (computed from the source rings in the
    // plane z = 0) and new positions may appear.
    bool crossing = false;
    // Rings touch or share positions: new positions may appear (at ring positions) and the
    // triangle count formula does not apply.
    bool touching = false;
};

struct FaceReport {
    std::size_t triangles = 0;
    std::size_t zeroArea = 0;
    std::size_t newPositions = 0;
};

// The holes of every outer face, from the hole table.
inline std::map<std::uint32_t, std::vector<std::uint32_t>> holesByFace(const Mesh& mesh) {
    return Mesh::HoleMap(mesh.holes).holesByOuter;
}

// Checks the result of Triangulator::triangulate against its source, face by face.
inline std::map<std::uint32_t, FaceReport>
checkOracle(const Mesh& source, const Mesh& result, const std::vector<std::uint32_t>& faceMap,
            const std::map<std::uint32_t, FaceExpectation>& expectations = {},
            const std::set<std::uint32_t>& skipped = {}) {
    std::map<std::uint32_t, FaceReport> reports;
    EXPECT_EQ(faceMap.size(), result.faces.size());
    EXPECT_TRUE(result.holes.empty());
    const Mesh::HoleMap holeMap(source.holes);
    for (std::uint32_t f : faceMap) {
        EXPECT_LT(f, source.faces.size());
        EXPECT_EQ(holeMap.getOuter(f), -1) << "the face map names hole face " << f;
    }
    std::map<std::uint32_t, std::vector<std::size_t>> trianglesOf;
    for (std::size_t t = 0; t < result.faces.size() && t < faceMap.size(); ++t) {
        EXPECT_EQ(result.faces[t].indices.size(), 3u);
        trianglesOf[faceMap[t]].push_back(t);
    }
    // Every face that is not a hole and has three corners must be covered.
    for (std::uint32_t f = 0; f < source.faces.size(); ++f) {
        if (holeMap.getOuter(f) == -1 && source.faces[f].indices.size() >= 3 && !skipped.count(f))
            trianglesOf[f];
    }
    for (const auto& [f, triangles] : trianglesOf) {
        EXPECT_FALSE(skipped.count(f)) << "skipped face " << f << " has triangles";
        const auto exp = expectations.count(f) ? expectations.at(f) : FaceExpectation{};
        const std::vector<D3> outer = ringOf(source, source.faces[f]);
        std::vector<std::vector<D3>> holeRings;
        if (const auto* hs = holeMap.getHoles(f)) {
            for (std::uint32_t h : *hs)
                holeRings.push_back(ringOf(source, source.faces[h]));
        }
        // A ring without area of its own (equal lobes) is wound about its stored normal.
        D3 normal = newell(outer);
        if (length(normal) <= 1e-25)
            normal = toD3(source.faces[f].normal);
        const double nLength = length(normal);
        FaceReport& report = reports[f];
        report.triangles = triangles.size();

        // Source positions, for the corner check.
        std::vector<D3> corners = outer;
        for (const auto& r : holeRings)
            corners.insert(corners.end(), r.begin(), r.end());
        const auto isCorner = [&corners](const D3& p) {
            for (const D3& c : corners) {
                if (c.x == p.x && c.y == p.y && c.z == p.z)
                    return true;
            }
            return false;
        };

        std::vector<Ring> rings2d;
        rings2d.emplace_back();
        for (const D3& p : outer)
            rings2d.back().push_back(project(p, normal));
        for (const auto& r : holeRings) {
            rings2d.emplace_back();
            for (const D3& p : r)
                rings2d.back().push_back(project(p, normal));
        }

        double sum = 0;
        for (std::size_t t : triangles) {
            const Polygon& tri = result.faces[t];
            if (tri.indices.size() != 3)
                continue;
            const D3 a = toD3(result.vertices.at(tri.indices[0]));
            const D3 b = toD3(result.vertices.at(tri.indices[1]));
            const D3 c = toD3(result.vertices.at(tri.indices[2]));
            for (const D3& p : {a, b, c}) {
                if (!isCorner(p))
                    ++report.newPositions;
            }
            const D3 n = cross(sub(b, a), sub(c, a));
            const double area = length(n) / 2;
            sum += area;
            if (area <= 1e-12) {
                ++report.zeroArea;
                continue;
            }
            EXPECT_GT(dot(n, normal), 0) << "triangle " << t << " of face " << f << " is wound against the face";
            if (!exp.crossing && nLength > 0) {
                const D3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
                const auto p = project(centroid, normal);
                EXPECT_TRUE(evenOddInside(p, rings2d.front())) << "triangle " << t << " outside face " << f;
                for (std::size_t h = 1; h < rings2d.size(); ++h)
                    EXPECT_FALSE(evenOddInside(p, rings2d[h])) << "triangle " << t << " inside a hole of " << f;
            }
        }
        if (exp.crossing) {
            const double expected = oddWindingArea(rings2d);
            EXPECT_NEAR(sum, expected, 1e-6 * expected) << "face " << f;
        } else {
            double expected = length(newell(outer)) / 2;
            for (const auto& r : holeRings)
                expected -= length(newell(r)) / 2;
            EXPECT_NEAR(sum, expected, 1e-9 * expected) << "face " << f;
            if (!exp.touching) {
                EXPECT_EQ(report.newPositions, 0u) << "face " << f;
            }
        }
    }
    return reports;
}

// The count a triangulation of a simple polygon with simple, disjoint holes has.
inline std::size_t expectedTriangleCount(const Mesh& mesh, std::uint32_t face) {
    std::size_t corners = mesh.faces[face].indices.size();
    const Mesh::HoleMap holeMap(mesh.holes);
    std::size_t holes = 0;
    if (const auto* hs = holeMap.getHoles(face)) {
        for (std::uint32_t h : *hs) {
            corners += mesh.faces[h].indices.size();
            ++holes;
        }
    }
    return corners + 2 * holes - 2;
}

// A mesh builder over 2D rings in the plane z = 0 (or lifted by a mapping).
class MeshBuilder {
public:
    // Adds a face (outer ring counter-clockwise) and its holes (clockwise); returns its index.
    std::uint32_t addFace(const Ring& outer, const std::vector<Ring>& holes = {}) {
        const auto f = static_cast<std::uint32_t>(mFaces.size());
        mFaces.push_back(ring(outer));
        if (!holes.empty()) {
            mHoles.push_back(f);
            for (const Ring& h : holes) {
                mHoles.push_back(static_cast<std::uint32_t>(mFaces.size()));
                mFaces.push_back(ring(h));
            }
            mHoles.push_back(util::HOLE_GROUP_END);
        }
        return f;
    }

    Mesh build(std::string name = "m") const {
        Mesh mesh(std::move(name), mVertices, mFaces, mHoles);
        util::mesh::updateFaceNormals(mesh);
        return mesh;
    }

    // Maps (x, y) to a 3D position; the plane z = 0 by default.
    std::array<double, 3> (*lift)(double, double) = nullptr;
    // A vertex of its own for every corner, so that repeated positions stay distinct vertices.
    std::vector<Vector3f> mVertices;

private:
    Polygon ring(const Ring& r) {
        Polygon p;
        for (const auto& xy : r) {
            p.indices.push_back(static_cast<std::uint32_t>(mVertices.size()));
            if (lift) {
                const auto q = lift(xy[0], xy[1]);
                mVertices.push_back(Vector3f{float(q[0]), float(q[1]), float(q[2])});
            } else {
                mVertices.push_back(Vector3f{float(xy[0]), float(xy[1]), 0.0f});
            }
        }
        return p;
    }

    std::vector<Polygon> mFaces;
    std::vector<std::uint32_t> mHoles;
};

inline Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// n teeth of width 1, two apart, on a bar of height 1.
inline Ring comb(int n) {
    Ring r{{0, 0}, {2.0 * n - 1, 0}};
    for (int i = n - 1; i >= 0; --i) {
        r.push_back({2.0 * i + 1, 3});
        r.push_back({2.0 * i, 3});
        if (i > 0) {
            r.push_back({2.0 * i, 1});
            r.push_back({2.0 * i - 1, 1});
        }
    }
    return r;
}

// A hole ring: the rectangle wound clockwise.
inline Ring rectHole(double x0, double y0, double x1, double y1) {
    return reversed(rect(x0, y0, x1, y1));
}

} // namespace tritest
