// Readers, a writer and the description of one occlusion set on many threads at once.
#include "OcclusionTestSupport.h"

#include "occlusion/OcclusionSetImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Threads 0 to 15 query, thread 16 adds and removes boxes, and thread 17 describes the set. No
// assertion runs on those threads: the readers count bad answers in an atomic, checked after the
// joins.
TEST(OcclusionConcurrency, QueriesRunWhileEntriesComeAndGoAndTheSetIsDescribed) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    auto* set = dynamic_cast<core::OcclusionSetImpl*>(gnr::OcclusionSet::create(&status));
    ASSERT_NE(set, nullptr);
    core::InterOccluder& occluder = set->getInterOccluder();
    const auto label = std::make_shared<const std::wstring>(L"block");
    const auto box = occltest::boxMesh({0, 0, 0, 1, 1, 1});
    const auto add = [&](float x) {
        return occluder.addShapeTree({{box.get()}}, {occltest::translation(x, 0, 0)},
                                     {occltest::boxScope({x, 0, 0, x + 1.0, 1, 1})}, {6.0}, {label}, {0, 0, 0}, "b");
    };
    const std::uint64_t fixed = add(0.0f); // always there: every reader sees it

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            const auto query = occltest::triangles(*occltest::boxMesh({0.25, 0.25, 0.25, 0.75, 0.75, 0.75}));
            std::vector<double> areas;
            while (!stop.load()) {
                // The query box spans 0.25 to 0.75 in each direction, so the fixed unit box alone
                // settles these four answers, whatever the writer does meanwhile.
                if (!occluder.inside(*query, {0, 0, 0}, 0.001, 0, L"") ||
                    !occluder.overlaps(*query, true, {0, 0, 0}, 0.001, 0, L"block") ||
                    occluder.countByLabel(0, L"block") < 1 ||
                    occluder.minimumDistance(occltest::boxScope({0, 0, 0, 1, 1, 1}), {0, 0, 0}, 0, L"") != 0.0)
                    ++wrong;
                areas.clear();
                occluder.collectByLabel(areas, fixed, L"block");
                occluder.touches(*query, {0, 0, 0}, 0.001, t, L"");
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            // The added boxes start at x = 2 to 8 and at x = -3 to -7. The nearest ones span 2 to
            // 3 and -3 to -2, clear of the unit box.
            const std::uint64_t a = add(float(2 + i % 7));
            const std::uint64_t b = add(float(-3 - i % 5));
            occluder.dispose({a, b});
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            size_t size = 0;
            // The writer may add an entry between the two calls, so this size can be stale. The
            // text is therefore not compared.
            set->toXML(nullptr, &size);
            std::string text(size, '\0');
            set->toXML(text.data(), &size);
        }
    });
    // The writer and the describer end by themselves, the readers only on stop. Joining a reader
    // before setting it would wait forever.
    threads[16].join();
    threads[17].join();
    stop = true;
    for (int t = 0; t < 16; ++t)
        threads[t].join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(occluder.entryCount(), 1u);
    set->destroy();
}

} // namespace
