// One shared USD options validator used from several threads at once.
#include "encoder/USDEncoderFactory.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Map = gnrtest::Owned<const gnr::AttributeMap>;

// The info and the input maps are built before the first thread starts and are shared by
// reference. Results are collected per thread and checked on the test thread after the joins.
TEST(USDOptionsValidatorConcurrency, EightThreadsValidateThroughOneInfo) {
    const common::EncoderInfoPtr info = usd::createEncoderInfo();
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"my:model?", L"my_model_"}, {L"3d", L"_3d"}, {L"tower", L"tower"}, {L"a b", L"a_b"}};
    std::vector<Map> options;
    for (const auto& [given, expected] : cases) {
        const gnrtest::Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setString(L"baseName", given.c_str());
        options.emplace_back(builder->createAttributeMap());
    }
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 200;
    // One slot per thread, so no two threads write the same counter and no lock is needed.
    std::vector<int> wrong(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < ROUNDS; ++round) {
                // Offsetting by the thread number puts neighbouring threads on different inputs in
                // the same round: thread 1 in round 2 takes case 3, "a b".
                const std::size_t i = static_cast<std::size_t>(t + round) % cases.size();
                const gnr::AttributeMap* validated = nullptr;
                if (info->createValidatedOptionsAndStates(options[i].get(), &validated) != gnr::STATUS_OK) {
                    ++wrong[t];
                    continue;
                }
                const Map owned(validated);
                // The comparison adds 0 or 1, so a wrong name counts like a failed call.
                wrong[t] += owned->getString(L"baseName") != cases[i].second;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
}

} // namespace
