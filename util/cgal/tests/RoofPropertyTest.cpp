// Roof faces checked by geometry of their own: slopes from Newell normals, heights from distances
// to eave lines, projected areas and volumes, levelled heights from CGAL's node times.
#include "util/cgal/Roof.h"
#include "util/cgal/tests/SkeletonTestSupport.h"

#include <CGAL/create_straight_skeleton_2.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

namespace {

using namespace cgaltest;

struct Roof {
    std::unique_ptr<util::Mesh> mesh;
    std::vector<std::uint64_t> gables;
    bool isGable(std::size_t f) const { return std::find(gables.begin(), gables.end(), f) != gables.end(); }
};

Roof makeRoof(const util::Mesh& m, cgal::RoofTypeCode type, double value, bool byHeight = false, double ox = 0,
              double oy = 0) {
    Roof r;
    r.gables = {99};
    r.mesh = cgal::createRoofMesh(m, util::Mesh::HoleMap(m.holes), 0, type, value, byHeight, ox, oy, r.gables);
    return r;
}

using Vec = std::array<double, 3>;

Vec at(const util::Mesh& m, std::uint32_t i) {
    return {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z};
}

// Newell's normal, not normalised.
Vec newell(const util::Mesh& m, const util::Mesh::Polygon& f) {
    Vec n{0, 0, 0};
    for (std::size_t k = 0; k < f.indices.size(); ++k) {
        const Vec a = at(m, f.indices[k]);
        const Vec b = at(m, f.indices[(k + 1) % f.indices.size()]);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

double slopeDegrees(const Vec& n) {
    return std::acos(std::fabs(n[2]) / std::hypot(n[0], n[1], n[2])) * 180 / M_PI;
}

double projectedArea(const util::Mesh& m, const util::Mesh::Polygon& f) {
    double s = 0;
    for (std::size_t k = 0; k < f.indices.size(); ++k) {
        const Vec a = at(m, f.indices[k]);
        const Vec b = at(m, f.indices[(k + 1) % f.indices.size()]);
        s += a[0] * b[1] - b[0] * a[1];
    }
    return s / 2;
}

// Volume under the sloped faces over z = 0 (planar faces: projected area times the height at the
// centroid, summed over fan triangles).
double volume(const Roof& r) {
    double v = 0;
    for (std::size_t f = 0; f < r.mesh->faces.size(); ++f) {
        const auto& idx = r.mesh->faces[f].indices;
        for (std::size_t k = 1; k + 1 < idx.size(); ++k) {
            const Vec a = at(*r.mesh, idx[0]), b = at(*r.mesh, idx[k]), c = at(*r.mesh, idx[k + 1]);
            const double s = ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
            v += s * (a[2] + b[2] + c[2]) / 3;
        }
    }
    return v;
}

// Distance in the ground plane from p to the line through a and b.
double distanceToLine(const Vec& p, const Vec& a, const Vec& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return std::fabs(dx * (p[1] - a[1]) - dy * (p[0] - a[0])) / std::hypot(dx, dy);
}

// Checks every face of a roof over a footprint at base height 0 without overhangs: sloped faces
// at the angle, every corner at tan(angle) times its distance to the face's eave (its longest edge
// at height 0), gable walls vertical, projected faces summing to the footprint.
void checkRoof(const Roof& r, const Ring& footprint, double angle, const std::string& name) {
    ASSERT_TRUE(r.mesh) << name;
    const double slope = std::tan(angle * M_PI / 180);
    double area = 0;
    for (std::size_t f = 0; f < r.mesh->faces.size(); ++f) {
        const util::Mesh::Polygon& face = r.mesh->faces[f];
        const Vec n = newell(*r.mesh, face);
        area += projectedArea(*r.mesh, face);
        if (r.isGable(f)) {
            EXPECT_NEAR(slopeDegrees(n), 90.0, 0.01) << name << " wall " << f;
            continue;
        }
        EXPECT_NEAR(slopeDegrees(n), angle, 0.01) << name << " face " << f;
        std::size_t eave = face.indices.size();
        double longest = 0;
        for (std::size_t k = 0; k < face.indices.size(); ++k) {
            const Vec a = at(*r.mesh, face.indices[k]);
            const Vec b = at(*r.mesh, face.indices[(k + 1) % face.indices.size()]);
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            if (a[2] == 0 && b[2] == 0 && length > longest) {
                longest = length;
                eave = k;
            }
        }
        ASSERT_LT(eave, face.indices.size()) << name << " face " << f << " has no eave";
        const Vec a = at(*r.mesh, face.indices[eave]);
        const Vec b = at(*r.mesh, face.indices[(eave + 1) % face.indices.size()]);
        for (std::uint32_t i : face.indices) {
            const Vec p = at(*r.mesh, i);
            EXPECT_NEAR(p[2], slope * distanceToLine(p, a, b), 1e-4 * (1 + p[2])) << name << " face " << f;
        }
    }
    EXPECT_NEAR(area, ringArea(footprint), 1e-5 * ringArea(footprint) + 1e-4) << name;
}

// Convex rings: corners on a rotated ellipse, every turn at least 20 degrees.
Ring convexRing(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(3, 9);
    std::uniform_real_distribution<double> gap(1, 2), rx(4, 8), ry(3, 6), turn(0, M_PI), shift(-20, 20);
    const int n = count(rng);
    std::vector<double> gaps(static_cast<std::size_t>(n));
    double total = 0;
    for (double& g : gaps)
        total += g = gap(rng);
    const double a = rx(rng), b = ry(rng), phi = turn(rng), cx = shift(rng), cy = shift(rng);
    Ring r;
    double t = 0;
    for (double g : gaps) {
        const double x = a * std::cos(t), y = b * std::sin(t);
        r.push_back({static_cast<float>(cx + x * std::cos(phi) - y * std::sin(phi)),
                     static_cast<float>(cy + x * std::sin(phi) + y * std::cos(phi))});
        t += g / total * 2 * M_PI;
    }
    return r;
}

// Orthogonal staircases on the grid of 0.5.
Ring staircase(std::mt19937& rng) {
    std::uniform_int_distribution<int> step(2, 10), steps(1, 4);
    Ring r{{0, 0}};
    float x = 0, y = 0;
    for (int s = steps(rng); s > 0; --s) {
        x += 0.5f * static_cast<float>(step(rng));
        r.push_back({x, y});
        y += 0.5f * static_cast<float>(step(rng));
        r.push_back({x, y});
    }
    r.push_back({0, y});
    return r;
}

const Ring kTee{{5, 0}, {7, 0}, {7, 4}, {12, 4}, {12, 8}, {0, 8}, {0, 4}, {5, 4}};

TEST(RoofProperties, SeededConvexAndOrthogonalFootprints) {
    std::mt19937 rng(5802);
    std::uniform_real_distribution<double> angles(15, 60);
    std::vector<std::pair<std::string, Ring>> footprints{
        {"L", {{0, 0}, {10, 0}, {10, 4}, {3, 4}, {3, 8}, {0, 8}}},
        {"T", kTee},
        {"U", {{0, 0}, {9, 0}, {9, 7}, {6, 7}, {6, 3}, {3, 3}, {3, 7}, {0, 7}}},
        {"cross", {{4, 0}, {8, 0}, {8, 4}, {12, 4}, {12, 8}, {8, 8}, {8, 12}, {4, 12}, {4, 8}, {0, 8}, {0, 4}, {4, 4}}},
    };
    for (int i = 0; i < 12; ++i)
        footprints.emplace_back("convex " + std::to_string(i), convexRing(rng));
    for (int i = 0; i < 8; ++i)
        footprints.emplace_back("staircase " + std::to_string(i), staircase(rng));
    for (const auto& [name, ring] : footprints) {
        for (cgal::RoofTypeCode code : {0u, 2u}) {
            const double angle = angles(rng);
            const Roof r = makeRoof(ringsMesh(ring), code, angle);
            checkRoof(r, ring, angle, name + " code " + std::to_string(code));
            if (code == 0) {
                EXPECT_TRUE(r.gables.empty()) << name;
            }
        }
    }
}

TEST(RoofProperties, SeededRectangleVolumes) {
    std::mt19937 rng(5803);
    std::uniform_int_distribution<int> halves(4, 30), origin(-20, 20);
    std::uniform_real_distribution<double> angles(15, 60);
    for (int i = 0; i < 16; ++i) {
        const float a = 0.5f * static_cast<float>(halves(rng)), b = 0.5f * static_cast<float>(halves(rng));
        const float x = static_cast<float>(origin(rng)), y = static_cast<float>(origin(rng));
        const Ring ring{{x, y}, {x + a, y}, {x + a, y + b}, {x, y + b}};
        const double lo = std::min(a, b), hi = std::max(a, b);
        const double angle = angles(rng), slope = std::tan(angle * M_PI / 180);
        const std::string name = std::to_string(a) + " x " + std::to_string(b) + " at " + std::to_string(angle);
        const Roof hip = makeRoof(ringsMesh(ring), 0, angle);
        checkRoof(hip, ring, angle, "hip " + name);
        EXPECT_NEAR(volume(hip), slope * lo * lo * (3 * hi - lo) / 12, 1e-5 * a * b * hi) << name;
        const Roof gable = makeRoof(ringsMesh(ring), 2, angle);
        checkRoof(gable, ring, angle, "gable " + name);
        EXPECT_EQ(gable.gables.size(), 2u) << name;
        // The walls stand on the short sides (on a square, the square rule picks p0p1 and p2p3).
        const double ridgeLength = a == b ? a : hi;
        EXPECT_NEAR(volume(gable), slope * ridgeLength * lo * lo / 4, 1e-5 * a * b * hi) << name;
    }
}

// Interior node times of CGAL's skeleton of the ring.
std::vector<double> interiorTimes(const Ring& ring) {
    const auto p = points(ring);
    const cgal::SkeletonPtr s = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), cgal::Kernel());
    std::vector<double> times;
    for (auto v = s->vertices_begin(); v != s->vertices_end(); ++v)
        if (v->is_skeleton())
            times.push_back(v->time());
    return times;
}

TEST(RoofProperties, LevelledRidgesMeetAtOneHeight) {
    // The stem's ridge (height 1) runs into the bar's ridge (height 2), which passes straight
    // through the junction: every ridge node joins one group.
    const std::vector<double> times = interiorTimes(kTee);
    double mean = 0;
    for (double t : times)
        mean += t / static_cast<double>(times.size());
    auto ridgeHeights = [](const Roof& r) {
        std::vector<float> z;
        for (const auto& v : r.mesh->vertices)
            if (v.z > 0)
                z.push_back(v.z);
        return z;
    };
    const Roof hip = makeRoof(ringsMesh(kTee), 0, 45);
    ASSERT_TRUE(hip.mesh);
    const std::vector<float> hipHeights = ridgeHeights(hip);
    EXPECT_NE(*std::min_element(hipHeights.begin(), hipHeights.end()),
              *std::max_element(hipHeights.begin(), hipHeights.end()));
    struct Case {
        cgal::RoofTypeCode code;
        double value;
        bool byHeight;
        double height; // every ridge node's
    };
    const Case cases[] = {{1, 45, false, mean}, {3, 45, false, mean}, {1, 3, true, 3}, {3, 3, true, 3}};
    for (const Case& c : cases) {
        const Roof r = makeRoof(ringsMesh(kTee), c.code, c.value, c.byHeight);
        ASSERT_TRUE(r.mesh) << c.code << " " << c.byHeight;
        const std::vector<float> heights = ridgeHeights(r);
        EXPECT_GE(heights.size(), 4u);
        for (float z : heights)
            EXPECT_NEAR(z, c.height, 1e-5) << c.code << " " << c.byHeight;
    }
    // An L has no ridge passing straight through a node: nothing is counted, nothing levelled.
    const Ring ell{{0, 0}, {10, 0}, {10, 4}, {3, 4}, {3, 8}, {0, 8}};
    const Roof plain = makeRoof(ringsMesh(ell), 0, 45), levelled = makeRoof(ringsMesh(ell), 1, 45);
    ASSERT_TRUE(plain.mesh && levelled.mesh);
    EXPECT_EQ(plain.mesh->vertices, levelled.mesh->vertices);
}

bool hasVertexNear(const util::Mesh& m, double x, double y, double z, double tolerance) {
    for (const auto& v : m.vertices)
        if (std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance && std::fabs(v.z - z) <= tolerance)
            return true;
    return false;
}

TEST(RoofProperties, GableOverhangRunsAcrossTheWalls) {
    const Ring rect{{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    struct Case {
        double angle, overhangX;
        double eaveX, eaveY, eaveZ; // how far the eave corners move out and down
    };
    const double drop = 0.5 * std::sin(M_PI / 6), out = 0.5 * std::cos(M_PI / 6);
    const Case cases[] = {{45, 0, 0.5, 0, 0}, {30, 0.5, 0.5, out, -drop}};
    for (const Case& c : cases) {
        const Roof r = makeRoof(ringsMesh(rect), 2, c.angle, false, c.overhangX, 0.5);
        ASSERT_TRUE(r.mesh) << c.angle;
        ASSERT_EQ(r.gables.size(), 2u);
        const double ridge = 2 * std::tan(c.angle * M_PI / 180);
        // Ridge ends and eave corners reach 0.5 beyond the gable walls.
        for (double x : {-0.5, 10.5}) {
            EXPECT_TRUE(hasVertexNear(*r.mesh, x, 2, ridge, 1e-5)) << c.angle << " ridge " << x;
            const double ex = x < 0 ? -c.eaveX : 10 + c.eaveX;
            EXPECT_TRUE(hasVertexNear(*r.mesh, ex, -c.eaveY, c.eaveZ, 1e-5)) << c.angle << " eave " << x;
            EXPECT_TRUE(hasVertexNear(*r.mesh, ex, 4 + c.eaveY, c.eaveZ, 1e-5)) << c.angle << " eave " << x;
        }
        // The walls stay on the footprint's short sides, vertical, with the apex at ridge height.
        for (std::uint64_t g : r.gables) {
            const auto& wall = r.mesh->faces[g];
            ASSERT_EQ(wall.indices.size(), 3u);
            const float x = r.mesh->vertices[wall.indices[0]].x;
            EXPECT_TRUE(x == 0.0f || x == 10.0f);
            float top = 0;
            for (std::uint32_t i : wall.indices) {
                EXPECT_NEAR(r.mesh->vertices[i].x, x, 1e-5);
                top = std::max(top, r.mesh->vertices[i].z);
            }
            EXPECT_NEAR(top, ridge, 1e-5);
            EXPECT_NEAR(slopeDegrees(newell(*r.mesh, wall)), 90.0, 0.01);
        }
        double area = 0;
        for (std::size_t f = 0; f < r.mesh->faces.size(); ++f)
            if (!r.isGable(f)) {
                area += projectedArea(*r.mesh, r.mesh->faces[f]);
                EXPECT_NEAR(slopeDegrees(newell(*r.mesh, r.mesh->faces[f])), c.angle, 0.01) << c.angle;
            }
        EXPECT_NEAR(area, 11 * (4 + 2 * c.eaveY), 1e-4) << c.angle;
    }
}

TEST(RoofProperties, SecondAttemptKeepsStraightCorners) {
    // A rectangle with a bump on its bottom edge: the two bottom faces meet above the bump, are
    // coplanar and merge, which leaves the ridge node (5, 2) as a straight corner. The first
    // attempt removes it. A corner turning by about 1 degree 0.0005 before (10, 0) makes the
    // first attempt's eave overhang fail (its first node is too low); the second attempt leaves
    // that corner out and keeps the straight one.
    const Ring bump{{0, 0}, {4, 0}, {4, -1}, {6, -1}, {6, 0}, {10, 0}, {10, 4}, {0, 4}};
    Ring nearlyStraight = bump;
    nearlyStraight.insert(nearlyStraight.begin() + 5, {9.9995f, 0.00001f});
    const Roof first = makeRoof(ringsMesh(bump), 0, 45, false, 1e-4);
    const Roof second = makeRoof(ringsMesh(nearlyStraight), 0, 45, false, 1e-4);
    ASSERT_TRUE(first.mesh && second.mesh);
    EXPECT_FALSE(hasVertexNear(*first.mesh, 5, 2, 2, 1e-5));
    EXPECT_TRUE(hasVertexNear(*second.mesh, 5, 2, 2, 1e-5));
    for (const auto& v : second.mesh->vertices)
        EXPECT_FALSE(std::fabs(v.x - 9.9995f) < 0.0003 && std::fabs(v.y) < 0.0003);
    EXPECT_EQ(second.mesh->faces.size(), first.mesh->faces.size());
}

// ---- face repair on its own ----

TEST(RoofFaceRepair, SplitsOffCrossingsFromTheHighestCorner) {
    struct Case {
        const char* name;
        std::vector<util::Vector3f> vertices;
        std::vector<std::vector<std::uint32_t>> faces;
        int axis;
        std::vector<std::vector<std::uint32_t>> expected;
        std::vector<util::Vector3f> added;
    };
    const std::vector<util::Vector3f> bowTie{{0, 0, 0}, {3, 2, 0}, {3, 0, 0}, {0, 3, 0}};
    const std::vector<util::Vector3f> pentagon{{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {3, 3, 0}, {7, 3, 0}};
    // s0s1 meets s2s3 at (1.8, 1.2); (10, 1)-(3, 3) meets (7, 3)-(0, 0) at t = 23/35.
    const util::Vector3f x1{1.8f, 1.2f, 0};
    const float t = 23.0f / 35.0f;
    const util::Vector3f x2{10 - 7 * t, 1 + 2 * t, 0};
    const Case cases[] = {
        {"bow-tie from the largest x: corner 0 takes the crossing", bowTie, {{0, 1, 2, 3}}, 0, {{4, 1, 2}}, {x1}},
        {"bow-tie from the largest y", bowTie, {{0, 1, 2, 3}}, 1, {{0, 4, 3}}, {x1}},
        {"pentagon", pentagon, {{0, 1, 2, 3, 4}}, 1, {{0, 1, 2, 5}}, {x2}},
        {"convex face", pentagon, {{0, 1, 2, 4}}, 1, {{0, 1, 2, 4}}, {}},
        {"triangles are not scanned", bowTie, {{0, 1, 2}, {1, 2, 3}}, 2, {{0, 1, 2}, {1, 2, 3}}, {}},
        {"faces one by one",
         bowTie,
         {{0, 1, 2}, {0, 1, 2, 3}, {3, 2, 1, 0}},
         0,
         {{0, 1, 2}, {4, 1, 2}, {5, 2, 1}},
         {x1, x1}},
    };
    for (const Case& c : cases) {
        std::vector<util::Vector3f> vertices = c.vertices;
        std::vector<util::Mesh::Polygon> faces;
        for (const auto& f : c.faces)
            faces.emplace_back(f);
        EXPECT_EQ(cgal::repairRoofFaces(vertices, faces, c.axis), !c.added.empty()) << c.name;
        ASSERT_EQ(faces.size(), c.expected.size()) << c.name;
        for (std::size_t f = 0; f < faces.size(); ++f)
            EXPECT_EQ(faces[f].indices, c.expected[f]) << c.name << " " << f;
        ASSERT_EQ(vertices.size(), c.vertices.size() + c.added.size()) << c.name;
        for (std::size_t k = 0; k < c.added.size(); ++k) {
            const util::Vector3f& v = vertices[c.vertices.size() + k];
            EXPECT_NEAR(v.x, c.added[k].x, 1e-5) << c.name;
            EXPECT_NEAR(v.y, c.added[k].y, 1e-5) << c.name;
            EXPECT_NEAR(v.z, c.added[k].z, 1e-5) << c.name;
        }
    }
}

} // namespace
