// envelope over 1,000 seeded building lots (20 to 200 corners, every fourth with a courtyard),
// by street sides and by per-edge arrays, through the operation on a fake interpreter. The
// per-face builder is timed inside the run, so the operation's own share is reported beside it.

#include "operations/envelope/Envelope.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/envelope/FaceEnvelope.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using util::Vector3f;

double gBuilderSeconds = 0;

std::unique_ptr<util::Mesh> timedBuilder(const util::Mesh& source, std::size_t face, const util::Mesh::HoleMap& holeMap,
                                         float maxHeight, const std::vector<util::EnvelopeLevel>& levels,
                                         const std::vector<double>& heights, const std::vector<double>& angles,
                                         const std::vector<std::uint32_t>& classes, const Vector3f& direction,
                                         std::wstring* warnings) {
    const auto start = std::chrono::steady_clock::now();
    auto mesh = util::buildFaceEnvelope(source, face, holeMap, maxHeight, levels, heights, angles, classes, direction,
                                        warnings);
    gBuilderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return mesh;
}

struct Lot {
    util::GeometryPtr geometry;
    std::size_t corners = 0;
};

// A star-shaped lot in the x-z plane, normal +y: corners at even angles, radii 14 to 20 m; every
// fourth lot has a square courtyard of side 6 at its centre.
std::vector<Lot> lots() {
    std::vector<Lot> out;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (int k = 0; k < 1000; ++k) {
        const int n = 20 + static_cast<int>(next() * 181);
        std::vector<Vector3f> v;
        std::vector<std::uint32_t> outer;
        for (int i = 0; i < n; ++i) {
            // Clockwise in x-z seen from +x..+z means counter-clockwise seen from +y.
            const double a = -2 * M_PI * i / n;
            const double r = 14 + 6 * next();
            outer.push_back(static_cast<std::uint32_t>(v.size()));
            v.push_back({static_cast<float>(r * std::cos(a)), 0.0f, static_cast<float>(r * std::sin(a))});
        }
        std::vector<util::Mesh::Polygon> faces{util::Mesh::Polygon(outer)};
        std::vector<std::uint32_t> holes;
        if (k % 4 == 0) {
            std::vector<std::uint32_t> ring;
            for (const auto& p : std::vector<std::array<float, 2>>{{-3, -3}, {-3, 3}, {3, 3}, {3, -3}}) {
                ring.push_back(static_cast<std::uint32_t>(v.size()));
                v.push_back({p[0], 0.0f, p[1]});
            }
            faces.emplace_back(ring);
            holes = {0, 1, 0xFFFFFFFFu};
        }
        auto mesh = std::make_unique<util::Mesh>("lot", v, faces, holes);
        util::mesh::updateFaceNormals(*mesh);
        out.push_back({util::GeometryPtr(new util::Geometry("lot", std::move(mesh))), static_cast<std::size_t>(n)});
    }
    return out;
}

template <class Run> void runLots(benchmark::State& state, const Run& run) {
    static const std::vector<Lot> all = lots();
    core::Shape shape;
    gnrtest::FakeOperationContext context(shape);
    double builder = 0;
    std::size_t failures = 0;
    for (auto _ : state) {
        gBuilderSeconds = 0;
        for (const Lot& lot : all) {
            shape.setGeometry(lot.geometry);
            shape.fitScopeToGeometry();
            context.errors.clear();
            context.warnings.clear();
            run(context, lot);
            failures += context.errors.size();
        }
        builder += gBuilderSeconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["builder_ms"] = 1e3 * builder / iterations;
    state.counters["failed_lots"] = static_cast<double>(failures) / iterations;
}

void BM_EnvelopeByStreetSides(benchmark::State& state) {
    runLots(state, [](gnrtest::FakeOperationContext& c, const Lot&) {
        core::ops::envelopeBySides(
            c, core::ops::EnvelopeDirection::of("normal"), 30,
            {{"frontBaseHeight", 10, "frontAngle", 45, 0}, {"backBaseHeight", 12, "backAngle", 60, 2}}, &timedBuilder);
    });
}

void BM_EnvelopeByEdges(benchmark::State& state) {
    runLots(state, [](gnrtest::FakeOperationContext& c, const Lot& lot) {
        std::vector<double> heights(lot.corners + 4, 8.0), angles(lot.corners + 4);
        for (std::size_t i = 0; i < angles.size(); ++i)
            angles[i] = i % 2 == 0 ? 45.0 : 90.0;
        core::ops::envelopeByEdges(c, core::ops::EnvelopeDirection::of("normal"), 30, heights, angles, &timedBuilder);
    });
}

} // namespace

BENCHMARK(BM_EnvelopeByStreetSides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeByEdges)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
