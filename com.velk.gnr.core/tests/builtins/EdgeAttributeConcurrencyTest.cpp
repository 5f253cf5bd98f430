// Processors of one derivation look up edge attributes at once: one world mesh, the same answers.

#include "EdgeAttributeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using util::Vector3f;

// Lets eight threads, each with its own processor, look up edge attributes in one shared context,
// and checks that they all get the right depths and end up with the same world mesh. No lookup is
// made before the threads start, so they may race to build that mesh.
TEST(EdgeAttributeConcurrency, EightProcessorsShareOneWorldMesh) {
    const std::vector<Vector3f> lot{{0, 0, 0}, {0, 0, 20}, {10, 0, 20}, {10, 0, 0}};
    const double depth[] = {1, 2, 3, 4};
    const interptest::MapPtr map =
        interptest::buildMap([&](gnr::AttributeMapBuilder& b) { b.setFloatArray(L"/edgeattr/depth", depth, 4); });
    srbasm::RuleFile rf;
    interptest::addLot(rf);
    const interptest::Loaded l = edgetest::loadLot(rf, lot, map.get());
    const std::vector<Vector3f> c = edgetest::objectCorners(l);
    constexpr int kThreads = 8;
    std::vector<std::vector<double>> results(kThreads);
    std::vector<const util::Mesh*> meshes(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&c, &l, &results, &meshes, t] {
            srb::Processor p(l.context, false, false);
            for (int round = 0; round < 20; ++round) {
                for (std::size_t k = 0; k < 4; ++k) {
                    auto wall = edgetest::wallOn(c[k], c[(k + 1) % 4]);
                    // Each thread writes only to its own slot, and both vectors got their full
                    // size before the first thread started, so no lock is needed.
                    results[t].push_back(edgetest::floatOn(p, *wall, L"depth"));
                }
            }
            meshes[t] = &l.context->edgeAttributes->worldMesh();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        // 20 rounds of 4 walls; entry i belongs to edge i % 4, whose depth is one more.
        ASSERT_EQ(results[t].size(), 80u);
        for (std::size_t i = 0; i < results[t].size(); ++i)
            EXPECT_EQ(results[t][i], double(i % 4 + 1));
        // Addresses are compared, not contents: a second, equal mesh would fail.
        EXPECT_EQ(meshes[t], meshes[0]);
    }
}

} // namespace
