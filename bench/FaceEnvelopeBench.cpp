// The envelope of one face on a seeded 200-corner lot at 45 degrees with a cap, stage by stage
// (slab growth, side-face combination, cleaning) and whole, beside the skeleton hip roof of the
// same polygon. Counter "slabs": the slab items grown. Goal: the whole envelope under 1 s.

#include "BenchRings.h"

#include "util/Mesh.h"
#include "util/cgal/Roof.h"
#include "util/envelope/EnvelopeSteps.h"
#include "util/envelope/FaceEnvelope.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace {

// Times the stages that turn a flat polygon into a closed sloped volume, then the complete
// envelope call and a skeleton roof on the same polygon. The stages form a chain: the face is
// extracted flat, grow cuts it into slab items, assemble joins their faces into one mesh, and
// cleaning works on that mesh. Each stage benchmark prepares the results of the earlier stages
// before its loop, so only its own work is timed. All of them read one constant setup, built on
// first use.
constexpr int CORNERS = 200;
constexpr float CAP = 2.0f;

util::Mesh lot() {
    const benchrings::Ring ring = benchrings::star(CORNERS, 2026, 7.0f);
    std::vector<util::Vector3f> v;
    util::Mesh::Polygon f;
    for (const auto& p : ring) {
        f.indices.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({p[0], p[1], 0});
    }
    util::Mesh m("lot", v, {f});
    // Needed before the mesh is used: the whole-envelope run passes the normal of face 0 along.
    util::mesh::updateFaceNormals(m);
    return m;
}

struct Setup {
    util::Mesh mesh = lot();
    std::vector<double> angles = std::vector<double>(CORNERS, 45.0);
    std::vector<double> baseHeights = std::vector<double>(CORNERS, 0.0);
    std::vector<std::uint32_t> sides;
    std::vector<util::EnvelopeLevel> levels;
    Setup() {
        sides.resize(CORNERS);
        // Side k carries the number k, so the sides follow the order of the polygon's corners.
        std::iota(sides.begin(), sides.end(), 0u);
        levels.resize(1);
        levels[0].angles.assign(CORNERS, 45.0f);
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

// The growth stage of the envelope on the flat face, as the envelope runs it.
util::SlabGroups grow(const util::FlatFace& flat, std::size_t& slabs) {
    const Setup& s = setup();
    util::SlabGroups groups(1);
    util::SlabItem first;
    // The first slab gets its own copy of the face, so the caller's flat face can serve every pass
    // of the timed loop.
    first.baseMesh = std::make_unique<util::Mesh>(*flat.mesh);
    first.edgeIds.resize(CORNERS);
    // Base edge i starts with id i; assemble later asks for the side faces by these same ids, 0 to
    // 199.
    std::iota(first.edgeIds.begin(), first.edgeIds.end(), 0u);
    groups[0].push_back(std::move(first));
    const std::vector<float> edgeAngles(CORNERS, 45.0f);
    // Reset on each call, so the counter shows the slabs of one growth and not the sum over all
    // passes.
    slabs = 0;
    // Both sizes are read again on every step, so items appended during the cuts are visited too.
    // Indices are used because references into a growing vector can become invalid.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t l = 0; l < groups[g].size(); ++l) {
            if (groups[g][l].done)
                continue;
            ++slabs;
            util::cutY(groups, g, l, CAP, edgeAngles, s.levels, {0, 1, 0}, nullptr);
        }
    }
    return groups;
}

std::unique_ptr<util::Mesh> assemble(const util::SlabGroups& groups) {
    // The first item's base mesh becomes the floor. It is copied because groups is read-only here
    // and is used again on the next pass, and the copy is reversed to face the opposite way.
    auto result = std::make_unique<util::Mesh>(*groups[0][0].baseMesh);
    util::mesh::reverseNormals(*result);
    for (std::uint32_t k = 0; k < CORNERS; ++k) {
        // A null result means there is nothing to append for this side.
        if (std::unique_ptr<util::Mesh> sides = util::combineSideFaces(groups, k, 0.0f))
            result->append(std::move(*sides), false);
    }
    for (const auto& group : groups) {
        for (const util::SlabItem& item : group) {
            // Only items marked done add their base mesh, in its own orientation; the others
            // contribute through the side faces alone.
            if (item.done)
                result->append(*item.baseMesh, false);
        }
    }
    return result;
}

void BM_SlabGrowth(benchmark::State& state) {
    const util::FlatFace flat = util::extractFlatFace(setup().mesh, 0);
    std::size_t slabs = 0;
    for (auto _ : state) {
        util::SlabGroups groups = grow(flat, slabs);
        benchmark::DoNotOptimize(groups.size());
    }
    state.counters["slabs"] = static_cast<double>(slabs);
}

void BM_SideFaceCombination(benchmark::State& state) {
    const util::FlatFace flat = util::extractFlatFace(setup().mesh, 0);
    std::size_t slabs = 0;
    const util::SlabGroups groups = grow(flat, slabs);
    for (auto _ : state) {
        std::unique_ptr<util::Mesh> assembled = assemble(groups);
        benchmark::DoNotOptimize(assembled->faces.size());
    }
}

void BM_Cleaning(benchmark::State& state) {
    const util::FlatFace flat = util::extractFlatFace(setup().mesh, 0);
    std::size_t slabs = 0;
    const std::unique_ptr<util::Mesh> assembled = assemble(grow(flat, slabs));
    for (auto _ : state) {
        state.PauseTiming();
        // Cleaning changes the mesh in place, so each pass needs an uncleaned copy. The timer is
        // paused to keep the copying out of the result.
        util::Mesh copy(*assembled);
        state.ResumeTiming();
        util::cleanEnvelopeMesh(copy);
        benchmark::DoNotOptimize(copy.faces.size());
    }
}

void BM_WholeEnvelope(benchmark::State& state) {
    const Setup& s = setup();
    const util::Mesh::HoleMap holeMap(s.mesh.holes);
    for (auto _ : state) {
        auto volume = util::buildFaceEnvelope(s.mesh, 0, holeMap, CAP, s.levels, s.baseHeights, s.angles, s.sides,
                                              s.mesh.faces[0].normal, nullptr);
        benchmark::DoNotOptimize(volume.get());
    }
}

void BM_SkeletonHipRoof(benchmark::State& state) {
    const Setup& s = setup();
    const util::Mesh::HoleMap holeMap(s.mesh.holes);
    std::vector<std::uint64_t> gables;
    for (auto _ : state) {
        auto roof = cgal::createRoofMesh(s.mesh, holeMap, 0, 0, 45.0, false, 0.0, 0.0, gables);
        benchmark::DoNotOptimize(roof.get());
    }
}

BENCHMARK(BM_SlabGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideFaceCombination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cleaning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkeletonHipRoof)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
