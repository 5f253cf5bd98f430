// The key table is built once per process, so its first-build failure runs in this executable
// of its own.
#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using util::BuiltinMaterialKeys;

TEST(BuiltinKeyTableConcurrency, FailedFirstBuildIsRetried) {
    util::Shader partial;
    partial.addKey(L"name", util::SKT_STRING, 1);
    // This container has the name key but no diffuseMap, which is the key the failed build
    // reports.
    const util::detail::MaterialContainer lacking(partial);

    std::atomic<int> failures{0};
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Start gate: each thread counts itself in and spins until all eight are there, so
            // that their first calls to get() overlap.
            go.fetch_add(1);
            while (go.load() < 8) {
            }
            try {
                // All eight must see the exception. A failed build leaves no table behind, so each
                // later caller tries again.
                BuiltinMaterialKeys::get(lacking);
            } catch (const std::invalid_argument& e) {
                if (std::string(e.what()) == "unknown shader key: diffuseMap")
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 8);

    // The first build that can succeed. It has to come after the joins: once a table exists,
    // get(lacking) returns it instead of throwing.
    const util::detail::MaterialContainer builtin(util::detail::builtinShader());
    const BuiltinMaterialKeys& keys = BuiltinMaterialKeys::get(builtin);
    EXPECT_EQ(keys[BuiltinMaterialKeys::NAME], 21u);
    EXPECT_EQ(keys[BuiltinMaterialKeys::BUMP_MAP], 23u);
    EXPECT_EQ(keys[BuiltinMaterialKeys::DIFFUSE_MAP], 24u);
    EXPECT_EQ(keys[BuiltinMaterialKeys::SPECULAR_MAP], 31u);
    EXPECT_EQ(keys[BuiltinMaterialKeys::BUMP_VALUE], 0u);
    EXPECT_EQ(keys[BuiltinMaterialKeys::OPACITY_MAP_CUTOFF], 3u);
    // Later callers get the same table whatever they pass.
    EXPECT_EQ(&BuiltinMaterialKeys::get(lacking), &keys);
}

} // namespace
