/*
 * Runs several triangulators at once over one shared mesh and expects the same triangle total from
 * each thread.
 */
#include "TriangulatorTestSupport.h"

#include <thread>

namespace {

using namespace tritest;

// Triangulators of different threads share nothing: each runs its own tessellator.
TEST(TriangulatorConcurrencyTest, OneTriangulatorPerThread) {
    MeshBuilder b;
    b.addFace({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    b.addFace(rect(4, 0, 8, 4), {rectHole(5, 1, 7, 3)});
    b.addFace({{10, 0}, {12, 2}, {12, 0}, {10, 2}});
    Mesh shared = b.build();
    // Face 3 is the bow tie, as the hole takes index 2. Its two lobes cancel to a signed area of
    // 0, so its corners alone give no usable normal.
    shared.faces[3].normal = Vector3f{0, 0, 1};
    // Sized before the threads start and never resized; each thread writes its own element, so no
    // lock is needed.
    std::vector<std::size_t> counts(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&shared, &counts, t] {
            util::Triangulator triangulator;
            for (int i = 0; i < 50; ++i) {
                std::vector<std::uint32_t> faceMap;
                counts[t] += triangulator.triangulate(shared, &faceMap)->faces.size();
                counts[t] += triangulator.triangulateToTriangleMesh(shared, shared.material, 10)->getTriangleCount();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t c : counts)
        EXPECT_EQ(c, counts.front());
    // Equal totals of zero would pass the loop above.
    EXPECT_GT(counts.front(), 0u);
}

} // namespace
