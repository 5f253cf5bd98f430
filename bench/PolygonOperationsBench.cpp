// The polygon operations of the rules beside CGAL doing the same geometric work, and the base64
// encoder beside OpenSSL's: footprint of 100 extruded buildings against the exact join of their
// outlines, convexify of 1,000 footprint faces against Greene's partition of the same rings,
// offset by -1 and innerRectangle with a remainder on their own, base64 of 16 MB.

#include "BenchRings.h"

#include "operations/polygon/Convexify.h"
#include "operations/polygon/Footprint.h"
#include "operations/polygon/InnerRectangle.h"
#include "operations/polygon/Offset.h"

#include "cgaltest/ConvexPartition.h"
#include "cgaltest/ExactPolygonSet.h"
#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/base/Base64.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using util::Mesh;
using util::Vector3f;

// Footprint rings of 8 to 20 corners (orthogonal staircases), placed on a 10 x 10 grid of 20 m so
// that neighbours overlap.
std::vector<benchrings::Ring> buildingRings(std::size_t count) {
    std::vector<benchrings::Ring> rings;
    for (std::size_t i = 0; i < count; ++i) {
        // Corner counts cycle through 8, 10, ... 20: ring 6 has 20 corners and ring 7 has 8 again.
        // The seed i + 1 gives each ring its own staircase.
        const int corners = 8 + static_cast<int>(i % 7) * 2;
        benchrings::Ring r = benchrings::staircase(corners, static_cast<unsigned>(i + 1));
        for (auto& p : r) {
            // Ring 37 moves by 140 in x and 60 in y; i / 10 is an integer division, made before
            // the cast to float.
            p[0] += 20.0f * static_cast<float>(i % 10);
            p[1] += 20.0f * static_cast<float>(i / 10);
        }
        rings.push_back(std::move(r));
    }
    return rings;
}

// One face per ring in the x-z plane, facing +y (ring x-y taken as x, -z).
void appendFace(Mesh& mesh, const benchrings::Ring& ring, float y) {
    Mesh::Polygon face;
    for (const auto& p : ring) {
        face.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        // Each face brings its own vertices, in ring order, which extrudedBuildings relies on.
        // Negating y keeps a counter-clockwise ring facing up: (0,0), (1,0), (1,1) becomes x-z
        // (0,0), (1,0), (1,-1), whose normal is +y.
        mesh.vertices.push_back({p[0], y, -p[1]});
    }
    mesh.faces.push_back(std::move(face));
}

// The rings extruded by 10: bottom (facing down), top and the side quads.
std::unique_ptr<Mesh> extrudedBuildings(const std::vector<benchrings::Ring>& rings) {
    auto mesh = std::make_unique<Mesh>("buildings");
    for (const auto& ring : rings) {
        // Has to be read before the two faces are appended: bottom corner k is then base + k and
        // top corner k is base + n + k.
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        const auto n = static_cast<std::uint32_t>(ring.size());
        appendFace(*mesh, ring, 0.0f);
        // Turns round the index order of the bottom face alone; the vertices stay in ring order,
        // so the side quads can still count from base.
        mesh->faces.back().reverse();
        appendFace(*mesh, ring, 10.0f);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t j = (k + 1) % n;
            // Bottom k, bottom j, top j, top k faces outwards for a counter-clockwise ring. The
            // modulo closes the wall: with n = 8, k = 7 joins corner 0.
            mesh->faces.emplace_back(std::vector<std::uint32_t>{base + k, base + j, base + n + j, base + n + k});
        }
    }
    // Comes last, since the normals depend on the final index order, the reversed bottoms
    // included.
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

std::unique_ptr<Mesh> flatFaces(const std::vector<benchrings::Ring>& rings) {
    auto mesh = std::make_unique<Mesh>("faces");
    for (const auto& ring : rings)
        appendFace(*mesh, ring, 0.0f);
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// Takes over the mesh, so callers that need it again pass a copy. The scope is fitted to the
// geometry and therefore after it has been set.
std::unique_ptr<core::Shape> shapeOf(std::unique_ptr<Mesh> mesh) {
    auto shape = std::make_unique<core::Shape>();
    shape->setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(mesh))));
    shape->fitScopeToGeometry();
    return shape;
}

// Widening float to double is exact, so CGAL works on the very coordinates the meshes hold.
cgaltest::Ring cgalRing(const benchrings::Ring& ring) {
    cgaltest::Ring r;
    for (const auto& p : ring)
        r.push_back({double(p[0]), double(p[1])});
    return r;
}

void BM_Footprint100Buildings(benchmark::State& state) {
    const auto rings = buildingRings(100);
    const auto mesh = extrudedBuildings(rings);
    for (auto _ : state) {
        state.PauseTiming();
        // The operation replaces or changes the shape's geometry, so each iteration starts from a
        // new copy, made while the timer is paused. The context works on this shape and is
        // declared after it, so it is destroyed first; both are freed with the timer running.
        auto shape = shapeOf(std::make_unique<Mesh>(*mesh));
        gnrtest::FakeOperationContext context(*shape);
        state.ResumeTiming();
        core::ops::footprint(context);
        benchmark::DoNotOptimize(shape->geometry.get());
    }
}
BENCHMARK(BM_Footprint100Buildings)->Unit(benchmark::kMillisecond);

void BM_CGALJoin100Outlines(benchmark::State& state) {
    const auto rings = buildingRings(100);
    for (auto _ : state) {
        cgaltest::ExactPolygonSet united;
        // Works on the flat outlines without any extrusion; building each one-polygon set and the
        // final area are inside the timed loop.
        for (const auto& ring : rings)
            united.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{cgalRing(ring), {}}}));
        benchmark::DoNotOptimize(united.area());
    }
}
BENCHMARK(BM_CGALJoin100Outlines)->Unit(benchmark::kMillisecond);

void BM_Convexify1000Faces(benchmark::State& state) {
    std::vector<benchrings::Ring> rings;
    // Corner counts and seeds are those of BM_CGALPartition1000Rings and must change together with
    // them. The shift of 50 per ring spreads the faces along x in the one mesh.
    for (std::size_t i = 0; i < 1000; ++i) {
        benchrings::Ring r = benchrings::staircase(8 + static_cast<int>(i % 7) * 2, static_cast<unsigned>(i + 1));
        for (auto& p : r)
            p[0] += 50.0f * static_cast<float>(i);
        rings.push_back(std::move(r));
    }
    const auto mesh = flatFaces(rings);
    for (auto _ : state) {
        state.PauseTiming();
        auto shape = shapeOf(std::make_unique<Mesh>(*mesh));
        gnrtest::FakeOperationContext context(*shape);
        state.ResumeTiming();
        core::ops::convexify(context);
        benchmark::DoNotOptimize(shape->geometry.get());
    }
}
BENCHMARK(BM_Convexify1000Faces)->Unit(benchmark::kMillisecond);

void BM_CGALPartition1000Rings(benchmark::State& state) {
    std::vector<cgaltest::Ring> rings;
    // These rings need no shift, because each is partitioned by itself.
    for (std::size_t i = 0; i < 1000; ++i)
        rings.push_back(cgalRing(benchrings::staircase(8 + static_cast<int>(i % 7) * 2, static_cast<unsigned>(i + 1))));
    for (auto _ : state) {
        std::size_t parts = 0;
        for (const auto& ring : rings)
            parts += cgaltest::approxConvexPartition(ring).size();
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(BM_CGALPartition1000Rings)->Unit(benchmark::kMillisecond);

// offset(-1) of one footprint of `corners` corners.
void BM_OffsetInside(benchmark::State& state) {
    // The seed is fixed at 7, as in the other single-footprint cases, so runs of equal corner
    // count use the same staircase.
    const auto mesh = flatFaces({benchrings::staircase(static_cast<int>(state.range(0)), 7)});
    for (auto _ : state) {
        state.PauseTiming();
        auto shape = shapeOf(std::make_unique<Mesh>(*mesh));
        gnrtest::FakeOperationContext context(*shape);
        state.ResumeTiming();
        core::ops::offset(context, -1.0);
        benchmark::DoNotOptimize(shape->geometry.get());
    }
}
BENCHMARK(BM_OffsetInside)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// innerRectangle(scope) { shape | remainder } of one footprint.
void BM_InnerRectangleWithRemainder(benchmark::State& state) {
    const auto mesh = flatFaces({benchrings::staircase(static_cast<int>(state.range(0)), 7)});
    for (auto _ : state) {
        state.PauseTiming();
        auto shape = shapeOf(std::make_unique<Mesh>(*mesh));
        gnrtest::FakeOperationContext context(*shape);
        // The nodes below refer to this entry by opSeq 0, its index in opSeqs. It does nothing but
        // return 0, so the branches add hardly any time of their own.
        context.opSeqs.push_back([](gnrtest::FakeOperationContext&) { return 0.0; });
        GC::SplitNodeParent branches;
        // Builds one branch per selector value; both run the same empty operation sequence. All of
        // it is set up again for each iteration with the timer paused.
        for (std::int32_t selector : {0, 1}) {
            auto node = std::make_shared<GC::SplitNode>();
            node->constraint = selector;
            node->opSeq = 0;
            branches.addChild(node);
        }
        state.ResumeTiming();
        core::ops::innerRectangle(context, srb::sel::Selector<"AlignmentMode">::of("scope"), branches);
    }
}
BENCHMARK(BM_InnerRectangleWithRemainder)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The remainder's cut alone: a staircase face less an inner rectangle, by the imprint of the
// rectangle's prism (as innerRectangle cuts it) and by CGAL's exact difference.
struct RemainderCase {
    Mesh face{"face"};
    Mesh rectangle{"rectangle"};
    // The same two outlines as plain rings for CGAL, filled from the mesh coordinates so that both
    // ways cut identical input.
    cgaltest::Ring faceRing, rectangleRing;

    explicit RemainderCase(int corners) {
        const benchrings::Ring ring = benchrings::staircase(corners, 7);
        Mesh::Polygon f;
        float maxX = 0, maxY = 0;
        for (const auto& p : ring) {
            f.indices.push_back(static_cast<std::uint32_t>(face.vertices.size()));
            // Lies in the x-y plane at z = 0, unlike the faces of appendFace, so a
            // counter-clockwise ring faces +z.
            face.vertices.push_back({p[0], p[1], 0});
            faceRing.push_back({double(p[0]), double(p[1])});
            maxX = std::max(maxX, p[0]);
            maxY = std::max(maxY, p[1]);
        }
        face.faces.push_back(std::move(f));
        util::mesh::updateFaceNormals(face);
        // A rectangle in the staircase's lower left: under its first step for any seed.
        const float w = 1.0f, h = std::min(maxY, 1.0f);
        // Counter-clockwise, so it faces +z like the staircase. With a staircase at least 1 high
        // it is 0.75 x 0.75, from 0.25 to 1 on both axes; h must stay above 0.25 or the corners
        // would change their winding.
        rectangle.vertices = {{0.25f, 0.25f, 0}, {w, 0.25f, 0}, {w, h, 0}, {0.25f, h, 0}};
        rectangle.faces.emplace_back(std::vector<std::uint32_t>{0, 1, 2, 3});
        util::mesh::updateFaceNormals(rectangle);
        for (const Vector3f& v : rectangle.vertices)
            rectangleRing.push_back({double(v.x), double(v.y)});
    }
};

void BM_RemainderImprint(benchmark::State& state) {
    const RemainderCase c(static_cast<int>(state.range(0)));
    const Vector3f normal = c.rectangle.faces[0].normal;
    // The prism runs from -1 to 1 along the normal, so the face at z = 0 passes through its middle
    // rather than along one of its caps. It is made once, before the loop, and its cost is not
    // measured.
    const std::unique_ptr<Mesh> prism = util::mesh::extrudeFaceToPrism(c.rectangle, 0, normal, -1.0f, 1.0f);
    util::mesh::ImprintParams params;
    params.direction = normal;
    params.offsetBottom = -30.0f;
    params.offsetTop = 30.0f;
    params.tolerance = 0.005f;
    for (auto _ : state) {
        state.PauseTiming();
        // The imprint cuts the mesh in place; a second pass over the same mesh would meet an
        // already cut face.
        Mesh face = c.face;
        state.ResumeTiming();
        util::mesh::imprint(face, *prism, params);
        benchmark::DoNotOptimize(face.faces.data());
    }
}
BENCHMARK(BM_RemainderImprint)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CGALDifference(benchmark::State& state) {
    const RemainderCase c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The set is built anew because difference changes it; unlike the mesh copy above, this
        // construction is timed.
        cgaltest::ExactPolygonSet face({cgaltest::PolygonWithHoles{c.faceRing, {}}});
        face.difference(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{c.rectangleRing, {}}}));
        benchmark::DoNotOptimize(face.area());
    }
}
BENCHMARK(BM_CGALDifference)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

std::vector<unsigned char> randomBytes(std::size_t n) {
    std::mt19937 rng(4648);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

void BM_EncodeBase64_16MB(benchmark::State& state) {
    const auto bytes = randomBytes(16u << 20);
    // The encoder is given no output buffer, so making the result counts towards its time, whereas
    // the OpenSSL case writes to one buffer allocated before the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(util::encodeBase64(bytes.data(), bytes.size()));
    // The rate counts input bytes, not the base64 characters, which are a third more.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_EncodeBase64_16MB)->Unit(benchmark::kMillisecond);

void BM_OpenSSLEncodeBlock_16MB(benchmark::State& state) {
    const auto bytes = randomBytes(16u << 20);
    // Four characters for each started group of three bytes, plus the terminating zero that
    // EVP_EncodeBlock writes: 16,777,216 bytes make 5,592,406 groups and need 22,369,625
    // characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    for (auto _ : state) {
        const int n =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
        // n is the length without the terminating zero, here 22,369,624.
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenSSLEncodeBlock_16MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
