// Stages of two rule packages opened on two threads at once: each resolves only through its own
// map and keeps its temporary files until its own clearing.
#include "USDResolverTestSupport.h"

#include "resolver/USDResolver.h"
#include "resolver/USDStageOpening.h"

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An even number, so that each thread is the first to clear in six rounds.
constexpr int ROUNDS = 12;
const std::array<std::string, 2> NAMES = {"one", "two"};

// The same keys in both packages, with prims named after the package.
std::vector<std::pair<std::string, std::string>> items(const std::string& name) {
    // The sublayer path is relative to scenes/a.usda and leads to the key scenes/sub/b.usda. For
    // the name "one" the opened stage has the prims /one and /one_b.
    return {{"scenes/a.usda", "#usda 1.0\n(\n    subLayers = [@sub/b.usda@]\n)\ndef \"" + name + "\"\n{\n}\n"},
            {"scenes/sub/b.usda", "#usda 1.0\ndef \"" + name + "_b\"\n{\n}\n"}};
}

TEST(USDResolverConcurrency, TwoPackagesOpenAtOnceEachThroughItsOwnMap) {
    if (!usdtest::adaptorsRunning())
        GTEST_FAIL() << objtest::World::get().whyNotRunning();
    const usdtest::ScopedTempDirectory tmp;
    const std::array<usdtest::PackageMap, 2> maps = {usdtest::PackageMap(tmp.dir() / NAMES[0], items(NAMES[0])),
                                                     usdtest::PackageMap(tmp.dir() / NAMES[1], items(NAMES[1]))};
    std::barrier sync(2);
    USDResolver& resolver = usd::getResolver();
    const auto run = [&](std::size_t self) {
        const std::size_t other = 1 - self;
        const USDResolverContext context{nullptr, maps[self].get()};
        // The same cache and map as in openStage below, so resolving with it finds the entries
        // which that open made.
        const usdl::ArResolverContext held(context);
        for (int round = 0; round < ROUNDS; ++round) {
            const usdl::UsdStageRefPtr stage = openStage(nullptr, maps[self].get(), L"scenes/a.usda");
            if (stage == nullptr) {
                ADD_FAILURE() << "no stage";
                // Takes this thread out of the barrier for good; otherwise the other thread would
                // wait for it forever.
                sync.arrive_and_drop();
                return;
            }
            EXPECT_TRUE(stage->GetPrimAtPath(usdl::SdfPath("/" + NAMES[self])).IsValid());
            EXPECT_TRUE(stage->GetPrimAtPath(usdl::SdfPath("/" + NAMES[self] + "_b")).IsValid());
            EXPECT_FALSE(stage->GetPrimAtPath(usdl::SdfPath("/" + NAMES[other])).IsValid());
            EXPECT_FALSE(stage->GetPrimAtPath(usdl::SdfPath("/" + NAMES[other] + "_b")).IsValid());
            // The paths of the entries the open made.
            const std::string root = resolver.Resolve("scenes/a.usda", held);
            const std::string sub = resolver.Resolve("scenes/sub/b.usda", held);
            // Still two: resolving the keys again gave the existing entries and made no new ones.
            EXPECT_EQ(resolver.tempFileCount(context), 2u);
            sync.arrive_and_wait(); // both open
            // Thread 0 clears first in even rounds and thread 1 in odd ones, so both orders are
            // tried.
            const std::size_t first = static_cast<std::size_t>(round % 2);
            if (self == first)
                clearResolverTempFiles(context);
            sync.arrive_and_wait(); // the first cleared
            // Both packages use the same keys, so these files survive only if the clearing goes by
            // context and not by key.
            if (self != first) {
                EXPECT_TRUE(fs::exists(root)) << root;
                EXPECT_TRUE(fs::exists(sub)) << sub;
                EXPECT_EQ(resolver.tempFileCount(context), 2u);
                clearResolverTempFiles(context);
            }
            // No barrier follows, so the first thread may already open its next stage while the
            // other one is still clearing.
            EXPECT_FALSE(fs::exists(root));
            EXPECT_FALSE(fs::exists(sub));
            EXPECT_EQ(resolver.tempFileCount(context), 0u);
        }
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
    // Looked at after both joins, when no thread can still make or remove files.
    EXPECT_TRUE(usdtest::decoderFiles(tmp).empty());
}

} // namespace
