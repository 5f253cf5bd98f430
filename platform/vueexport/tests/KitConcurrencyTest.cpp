// Two threads build and write different objects at once, each freeing its store: neither
// disturbs the other's handles, and both files are complete.
#include "KitTestSupport.h"

#include "vueexport/Reader.h"
#include "vueexport/VueExport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace {

TEST(KitConcurrency, TwoThreadsWriteAndFreeTheirOwnStores) {
    gnrtest::TempDir dir;
    // Both threads stop here three times a round: after building, after thread 0 has freed, and at
    // the end of the round.
    std::barrier sync(2);
    struct Result {
        VXPResult early = -100;
        VXPResult late = -100;
        VXPResult afterOthersFree = -100;
    };
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // no lock is needed.
    Result results[2];
    auto work = [&](int t) {
        for (int round = 0; round < 20; ++round) {
            const std::wstring name = L"thread" + std::to_wstring(t);
            // Thread 0 writes a scene of 3 nodes, thread 1 one of 5, each with its own faces.
            const std::vector<std::uint32_t> faces =
                t == 0 ? std::vector<std::uint32_t>{4, 4, 4} : std::vector<std::uint32_t>{1, 2, 3, 4, 5};
            // The second argument is the number of materials: 1 for thread 0 and 2 for thread 1,
            // as the files are expected to hold.
            VXPObjectHandle object = vxptest::makeScene(name.c_str(), t + 1, faces);
            // Not added to the object, so it stays out of the file; it serves as a handle to try
            // after the other thread's free.
            VXPMaterialHandle extra = VXPMaterialCreateUTF16(L"extra");
            sync.arrive_and_wait();
            // Thread 0 writes and frees first; thread 1's handles must survive it.
            if (t == 0) {
                results[t].early = VXPWrite((dir / ("a" + std::to_string(round) + ".vob")).c_str(), object);
                VXPFreeAll();
            }
            // Holds thread 1 back until thread 0 has freed its store, which makes the order
            // certain rather than likely.
            sync.arrive_and_wait();
            if (t == 1) {
                results[t].afterOthersFree = VXPMaterialSetOpacity(extra, 0.5f);
                results[t].late = VXPWrite((dir / ("b" + std::to_string(round) + ".vob")).c_str(), object);
                VXPFreeAll();
            }
            sync.arrive_and_wait();
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    // Each round overwrites the codes, so these are the last round's; the files of all 20 rounds
    // are read below.
    EXPECT_EQ(results[0].early, VXP_OK);
    EXPECT_EQ(results[1].late, VXP_OK);
    EXPECT_EQ(results[1].afterOthersFree, VXP_OK);

    for (int round = 0; round < 20; ++round) {
        const vxp::File first = vxp::readFile(dir / ("a" + std::to_string(round) + ".vob"));
        const vxp::File second = vxp::readFile(dir / ("b" + std::to_string(round) + ".vob"));
        EXPECT_EQ(first.objectName, "thread0");
        EXPECT_EQ(first.materials.size(), 1u);
        EXPECT_EQ(first.meshes.size(), 3u);
        EXPECT_EQ(second.objectName, "thread1");
        EXPECT_EQ(second.materials.size(), 2u);
        ASSERT_EQ(second.meshes.size(), 5u);
        EXPECT_EQ(second.meshes[4].faceCount, 5u);
    }
    int status = 0;
    const std::string out = vxptest::checkWithPython({dir / "a0.vob", dir / "b19.vob"}, status);
    EXPECT_EQ(status, 0) << out;
    // Each line gives the name, the meshes and the faces: 4 + 4 + 4 = 12 and 1 + 2 + 3 + 4 + 5 =
    // 15.
    EXPECT_EQ(out, "a0.vob 3 12\nb19.vob 5 15\n");
}

} // namespace
