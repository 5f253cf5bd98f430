// A runtime test: it reads util's warnings through a handler of the runtime's log (gnr/Log.h).
#include "util/tests/triangulator/TriangulatorTestSupport.h"

#include "gnr/Log.h"

#include <limits>
#include <numbers>
#include <random>

namespace {

using namespace tritest;
using util::Triangulator;

// A star-shaped ring around (cx, cy): n evenly spread angles jittered by up to a quarter of
// their spacing, radii in [r0, r1]. With n >= 8 and r0 = 1 every chord stays beyond 0.83 of the
// centre, so holes within 0.75 of it lie inside.
Ring starRing(std::mt19937& rng, double cx, double cy, double r0, double r1, int n) {
    // Neighbouring angles stay between 0.5 and 1.5 spacings apart, so they strictly rise and the
    // ring runs counter-clockwise without crossing itself. For n = 8 the widest gap is 1.5 * 45 =
    // 67.5 degrees, and cos(33.75 degrees) = 0.83 is the closest a chord gets at radius 1.
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    std::uniform_real_distribution<double> radius(r0, r1);
    Ring r;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * (k + jitter(rng)) / n;
        const double rr = radius(rng);
        // On a grid of 1/1024, so that inserted midpoints are exact floats on their edge.
        r.push_back(
            {std::round((cx + rr * std::cos(a)) * 1024) / 1024, std::round((cy + rr * std::sin(a)) * 1024) / 1024});
    }
    return r;
}

TEST(TriangulatorFuzzTest, StarShapedRingsWithHoles) {
    // A fixed seed repeats the same shapes on each run with the same standard library. One
    // generator feeds every draw, so an added or removed draw changes all the shapes after it.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> corners(8, 40);
    std::uniform_int_distribution<int> holeCount(0, 3);
    std::uniform_int_distribution<int> variant(0, 2);
    Triangulator triangulator;
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE(iteration);
        // Holes in disjoint sectors of the inner disc; the outer ring stays outside radius 1.
        Ring outer = starRing(rng, 0, 0, 1.0, 2.0, corners(rng));
        const int h = holeCount(rng);
        std::vector<Ring> holes;
        for (int k = 0; k < h; ++k) {
            // Hole centres sit at 0.55 with radii up to 0.2, so they reach 0.75 at most. With
            // three holes the centres are about 0.95 apart, well over the 0.4 two holes can span.
            // A single hole goes to the middle.
            const double a = 2 * std::numbers::pi * (k + 0.5) / std::max(h, 1);
            const double cx = h == 1 ? 0 : 0.55 * std::cos(a), cy = h == 1 ? 0 : 0.55 * std::sin(a);
            // Reversed, because a hole winds against its outer ring. The corner count runs from 8
            // / 4 + 1 = 3 to 40 / 4 + 1 = 11.
            holes.push_back(reversed(starRing(rng, cx, cy, 0.05, 0.2, corners(rng) / 4 + 1)));
        }
        // 0 leaves the ring plain, 1 repeats a corner and 2 adds a collinear one.
        const int v = variant(rng);
        FaceExpectation exp;
        if (v == 1) {
            // A repeated position (a vertex of its own) in the outer ring.
            std::uniform_int_distribution<std::size_t> at(0, outer.size() - 1);
            const std::size_t i = at(rng);
            // The copy lands right before the original, which gives an edge of length zero.
            outer.insert(outer.begin() + i, outer[i]);
            exp.touching = true;
        } else if (v == 2) {
            // A collinear corner: the midpoint of an edge.
            std::uniform_int_distribution<std::size_t> at(0, outer.size() - 1);
            const std::size_t i = at(rng);
            const auto& a = outer[i];
            // The modulo lets the last corner pair with the first, so the closing edge can be
            // picked too.
            const auto& b = outer[(i + 1) % outer.size()];
            // The midpoint is computed before the insertion, while a and b still refer to elements
            // of the vector. Grid points are multiples of 1/1024, so a midpoint is a multiple of
            // 1/2048 and fits a float exactly at this size.
            outer.insert(outer.begin() + i + 1, {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1])});
        }
        MeshBuilder b;
        b.addFace(outer, holes);
        const Mesh mesh = b.build();
        std::vector<std::uint32_t> faceMap;
        // The face map has one entry per output triangle, the index of the face it came from.
        const auto result = triangulator.triangulate(mesh, &faceMap);
        EXPECT_EQ(triangulator.getTessellationErrorCount(), 0u);
        checkOracle(mesh, *result, faceMap, {{0, exp}});
        // The exact count from triangulateFace is compared for plain rings only; the other two
        // variants rest on the oracle check.
        if (v == 0) {
            std::vector<float> positions;
            for (const Vector3f& p : mesh.vertices)
                positions.insert(positions.end(), {p.x, p.y, p.z});
            EXPECT_EQ(triangulator.triangulateFace(mesh, positions, 0)->getTriangleCount(),
                      expectedTriangleCount(mesh, 0));
        }
    }
}

// Random rings have no simple expected triangle count, so this test checks the structure of the
// result: map entries in range, three corners per triangle, valid vertex indices and ascending
// order.
TEST(TriangulatorFuzzTest, SelfIntersectingRingsGiveValidFaceMaps) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    std::uniform_int_distribution<int> corners(4, 30);
    Triangulator triangulator;
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE(iteration);
        MeshBuilder b;
        for (int f = 0; f < 3; ++f) {
            Ring r;
            const int n = corners(rng);
            // The shift by 3 * f keeps the faces apart: face f lies between x = 3f - 1 and 3f + 1.
            // The braces guarantee that x is drawn before y.
            for (int k = 0; k < n; ++k)
                r.push_back({coordinate(rng) + 3 * f, coordinate(rng)});
            b.addFace(r);
        }
        Mesh mesh = b.build();
        // The signed area of a crossing ring can take either sign or come close to zero, so the
        // normal is fixed instead of being left to the random corners.
        for (Polygon& p : mesh.faces)
            p.normal = Vector3f{0, 0, 1};
        std::vector<std::uint32_t> faceMap;
        const auto result = triangulator.triangulate(mesh, &faceMap);
        // An assertion and not an expectation, as the loop uses one index for both lists.
        ASSERT_EQ(faceMap.size(), result->faces.size());
        for (std::size_t t = 0; t < faceMap.size(); ++t) {
            EXPECT_LT(faceMap[t], mesh.faces.size());
            ASSERT_EQ(result->faces[t].indices.size(), 3u);
            // Compared with the vertices of the result, not of the mesh, since crossings can add
            // new ones.
            for (std::uint32_t v : result->faces[t].indices)
                EXPECT_LT(v, result->vertices.size());
        }
        // The map is ascending: faces are tessellated in order.
        EXPECT_TRUE(std::is_sorted(faceMap.begin(), faceMap.end()));
    }
}

// Keeps the warnings of the log.
class Warnings : public gnr::LogHandler {
public:
    // The log gets a plain pointer to this object, so the destructor has to take it back before
    // the object goes away. The scope of the variable thus sets which messages are collected.
    Warnings() { gnr::addLogHandler(this); }
    ~Warnings() override { gnr::removeLogHandler(this); }
    // Every level is accepted below, so the selection happens here. The text is copied into a
    // string of its own and doesn't depend on the caller's buffer.
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        if (level == gnr::LOG_WARNING)
            messages.emplace_back(message);
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    // Neither date nor level is requested, as the tests look at the message text alone.
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<std::wstring> messages;
};

TEST(TriangulatorNonFiniteTest, FaceIsSkippedAndTheRestTriangulated) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Shape {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        std::size_t badVertex; // among the face's own vertices, holes after the outer ring
    };
    const std::vector<Shape> shapes = {
        {"quad", rect(0, 0, 1, 1), {}, 2},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, 3},
        {"square with hole, bad outer corner", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}, 1},
        {"square with hole, bad hole corner", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}, 6},
    };
    // Lowers the log's threshold so that warnings get through to the handler.
    gnr::setLogLevel(gnr::LOG_TRACE);
    Triangulator triangulator;
    for (const Shape& shape : shapes) {
        // NaN compares false with everything, so a range check that catches the infinities can
        // miss it. All three values are tried for that reason.
        for (const float bad : {nan, inf, -inf}) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(bad));
            MeshBuilder b;
            b.addFace(rect(10, 0, 11, 1)); // a good face before
            // This is the index of the outer ring's face, 1 here. A hole takes the next index, so
            // the face after it is 2 or 3.
            const std::uint32_t f = b.addFace(shape.outer, shape.holes);
            b.addFace({{20, 0}, {22, 0}, {22, 1}, {21, 1}, {21, 2}, {20, 2}}); // and after
            Mesh mesh = b.build();
            // The first rectangle owns vertices 0 to 3, so the shape starts at 4. For the bad hole
            // corner, 4 + 6 = 10 is the third corner of the hole, whose vertices are 8 to 11.
            mesh.vertices[4 + shape.badVertex].y = bad;
            const std::uint32_t after = static_cast<std::uint32_t>(mesh.faces.size() - 1);

            // Created anew for each case, so the list starts empty and the count below covers this
            // mesh alone.
            Warnings warnings;
            std::vector<std::uint32_t> faceMap;
            const auto result = triangulator.triangulate(mesh, &faceMap);
            EXPECT_EQ(triangulator.getSkippedFaceCount(), 1u);
            ASSERT_EQ(warnings.messages.size(), 1u);
            EXPECT_NE(warnings.messages[0].find(L"face " + std::to_wstring(f)), std::wstring::npos);
            EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), f), 0);
            // The neighbours keep their own face numbers and full triangle counts, 2 for the
            // rectangle and 4 for the six-cornered L. The skipped face must not shift the map.
            EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 0u), 2);
            EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), after), 4);

            // The flat form outputs nothing of the face.
            const auto flat = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
            EXPECT_EQ(flat->getTriangleCount(), 6u);
            // Only the corners of the good faces are output, 4 + 6 = 10.
            EXPECT_EQ(flat->getVertexCount(), 10u);
            for (float c : flat->vertices)
                EXPECT_TRUE(std::isfinite(c));
            ASSERT_TRUE(flat->edges.has_value());
            // A skipped corner has no output vertex, so an edge that still named one would show up
            // as an index out of range.
            for (std::uint32_t e : *flat->edges)
                EXPECT_LT(e, flat->getVertexCount());

            std::vector<float> positions;
            for (const Vector3f& p : mesh.vertices)
                positions.insert(positions.end(), {p.x, p.y, p.z});
            // Six is 2 + 4 again: the call covers every face of the mesh, not a single one.
            EXPECT_EQ(triangulator.triangulateFace(mesh, positions, 0)->getTriangleCount(), 6u);
            // Still 1 after the third call, so the counter starts over with each call and doesn't
            // add up.
            EXPECT_EQ(triangulator.getSkippedFaceCount(), 1u);
        }
    }
}

// Every path refuses a face with a non-finite corner wherever the corner sits: triangles (output
// as they are), small faces for the tessellator, large ones for either large-face method, and a
// face with a hole in triangulateFacesWithHoles.
TEST(TriangulatorNonFiniteTest, EveryPathRefusesTheFaceWhereverTheCornerIs) {
    Ring star, ellipse;
    // The radius alternates between 100 and 60, which makes every second corner reflex. The
    // ellipse below is convex, so the two large faces differ in shape and not just in size.
    for (std::size_t i = 0; i < 1200; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / 1200.0;
        const double radius = i % 2 == 0 ? 100.0 : 60.0;
        star.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    for (std::size_t i = 0; i < 1500; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / 1500.0;
        ellipse.push_back({300 * std::cos(a), 40 * std::sin(a)});
    }
    struct Face {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
    };
    const std::vector<Face> faces = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {}},
        {"quad", rect(0, 0, 1, 1), {}},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}},
        {"square with hole", rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)}},
        {"star of 1200 (large-face method)", star, {}},
        {"ellipse of 1500 (tessellator)", ellipse, {}},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    gnr::setLogLevel(gnr::LOG_TRACE);
    Triangulator triangulator;
    for (const Face& face : faces) {
        const std::size_t n = face.outer.size();
        // The first, a middle and the last corner of the outer ring: 0, 2 and 3 for the quad, 0,
        // 600 and 1199 for the star. The first element is written as size_t because all elements
        // of the list must have one type.
        for (const std::size_t corner : {std::size_t{0}, n / 2, n - 1}) {
            for (const float bad : {nan, inf, -inf}) {
                SCOPED_TRACE(std::string(face.name) + ", corner " + std::to_string(corner) + ", " +
                             std::to_string(bad));
                MeshBuilder b;
                b.addFace(rect(10, 0, 11, 1));
                const std::uint32_t f = b.addFace(face.outer, face.holes);
                b.addFace({{20, 0}, {22, 0}, {22, 1}, {21, 1}, {21, 2}, {20, 2}});
                Mesh mesh = b.build();
                // The vertex is found through the face's own indices. This test spoils x, where
                // the one above spoils y.
                mesh.vertices[mesh.faces[f].indices[corner]].x = bad;
                const auto after = static_cast<std::uint32_t>(mesh.faces.size() - 1);
                const std::wstring warning = L"Triangulator: face " + std::to_wstring(f) +
                                             L" has a non-finite vertex coordinate and is not triangulated.";

                Warnings warnings;
                std::vector<std::uint32_t> faceMap;
                const auto result = triangulator.triangulate(mesh, &faceMap);
                EXPECT_EQ(triangulator.getSkippedFaceCount(), 1u);
                EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), f), 0);
                EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), 0u), 2);
                EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), after), 4);
                // Only vertices used by a triangle are checked, and only in x, the coordinate that
                // was spoiled. Whether an unused vertex stays in the list is left open.
                for (const Polygon& t : result->faces) {
                    for (std::uint32_t v : t.indices)
                        EXPECT_TRUE(std::isfinite(result->vertices[v].x));
                }

                const auto flat = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
                EXPECT_EQ(triangulator.getSkippedFaceCount(), 1u);
                EXPECT_EQ(flat->getTriangleCount(), 6u);
                for (float c : flat->vertices)
                    EXPECT_TRUE(std::isfinite(c));

                std::vector<float> positions;
                for (const Vector3f& p : mesh.vertices)
                    positions.insert(positions.end(), {p.x, p.y, p.z});
                const auto indexed = triangulator.triangulateFace(mesh, positions, 0);
                EXPECT_EQ(triangulator.getSkippedFaceCount(), 1u);
                EXPECT_EQ(indexed->getTriangleCount(), 6u);
                // The same check through the indices: the vertex list as a whole may still hold
                // the bad position, but no triangle may use it.
                for (std::uint32_t v : indexed->indices) {
                    for (int a = 0; a < 3; ++a)
                        EXPECT_TRUE(std::isfinite(indexed->vertices[3 * std::size_t{v} + a]));
                }

                // Only faces with holes are tessellated there; the others are copied whole.
                faceMap.clear();
                triangulator.triangulateFacesWithHoles(mesh, &faceMap);
                // A face without holes isn't examined here. It passes through as one face with its
                // bad coordinate, is not counted as skipped and has one map entry. With a hole it
                // is refused and has none.
                EXPECT_EQ(triangulator.getSkippedFaceCount(), face.holes.empty() ? 0u : 1u);
                EXPECT_EQ(std::count(faceMap.begin(), faceMap.end(), f), face.holes.empty() ? 1 : 0);

                // One warning each from triangulate, triangulateToTriangleMesh and triangulateFace
                // makes 3. The call for faces with holes adds a fourth only if the face has one.
                // The text is the same on every path.
                ASSERT_EQ(warnings.messages.size(), face.holes.empty() ? 3u : 4u);
                for (const std::wstring& message : warnings.messages)
                    EXPECT_EQ(message, warning);
            }
        }
    }
}

// The triangles must follow the winding of the rings even where the stored normal disagrees with
// it or is zero.
TEST(TriangulatorNormalTest, StaleStoredNormalDoesNotFlipTheTriangles) {
    MeshBuilder b;
    b.addFace({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    b.addFace(rect(4, 0, 8, 4), {rectHole(5, 1, 7, 3)});
    Mesh mesh = b.build();
    for (Polygon& p : mesh.faces)
        p.normal = Vector3f{0, 0, -1}; // points against the rings
    // The square gets no direction at all, while the L in faces[0] keeps one opposite to its ring.
    // The hole in faces[2] also has -z, which does agree with its own clockwise winding.
    mesh.faces[1].normal = Vector3f{0, 0, 0};
    Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    checkOracle(mesh, *result, faceMap);
    // Both outer rings run counter-clockwise, so all triangles face +z.
    for (const Polygon& t : result->faces)
        EXPECT_FLOAT_EQ(t.normal.z, 1.0f);
}

} // namespace
