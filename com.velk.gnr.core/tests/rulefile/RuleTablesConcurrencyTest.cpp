/*
 * Calls the two lazily built rule tables from many threads at once and checks that they all get
 * the same finished object. callTogether holds the threads at a latch so that their first calls
 * overlap. The build counters prove a single build; the size and a looked-up value prove that no
 * thread saw a partly filled table.
 */
#include "rulefile/BuiltinSignatureIndex.h"
#include "rulefile/SRLEnums.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 16;

// Starts all threads at once on `call`, each storing its result at its own index.
template <typename Result, typename Call> std::vector<Result> callTogether(Call call) {
    // Sized up front, so threads write to separate elements and nothing is reallocated.
    std::vector<Result> results(kThreads);
    // The latch opens only after kThreads arrivals, so exactly that many threads must be started.
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = call();
        });
    }
    // Destroying the jthreads joins them, so every result is written before the vector is
    // returned.
    threads.clear();
    return results;
}

} // namespace

TEST(RuleTablesConcurrency, FirstCallsOfTheEnumTableShareOneCompleteBuild) {
    struct Seen {
        const srb::SRLEnums* table = nullptr;
        std::size_t values = 0;
        std::int32_t last = 0;
    };
    const std::vector<Seen> seen = callTogether<Seen>([] {
        const srb::SRLEnums& table = srb::SRLEnums::instance();
        return Seen{&table, table.valueCount(), table.getValue("Comp", "street$side")};
    });
    for (const Seen& s : seen) {
        EXPECT_EQ(s.table, seen.front().table);
        EXPECT_EQ(s.values, 341u);
        EXPECT_EQ(s.last, 47);
    }
    EXPECT_EQ(srb::SRLEnums::buildCount(), 1);
}

TEST(RuleTablesConcurrency, FirstCallsOfTheSignatureIndexShareOneCompleteBuild) {
    struct Seen {
        const srb::BuiltinSignatures* index = nullptr;
        std::size_t size = 0;
        srb::BuiltinId last = 0;
    };
    const std::vector<Seen> seen = callTogether<Seen>([] {
        const srb::BuiltinSignatures& index = srb::BuiltinSignatures::instance();
        return Seen{&index, index.size(), index.findId("_$item", "([Ljava/lang/String;D)Ljava/lang/String;")};
    });
    for (const Seen& s : seen) {
        EXPECT_EQ(s.index, seen.front().index);
        EXPECT_EQ(s.size, 706u);
        EXPECT_EQ(s.last, 662);
    }
    EXPECT_EQ(srb::BuiltinSignatures::buildCount(), 1);
}
