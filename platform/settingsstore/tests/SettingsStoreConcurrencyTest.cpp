#include "settingsstore/SettingsStore.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SettingsStoreConcurrency, WritersOfSeveralThreadsLoseNoValue) {
    gnrtest::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    constexpr int THREADS = 4;
    constexpr int VALUES = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < VALUES; ++i)
                EXPECT_TRUE(
                    settingsstore::writeDword("Software\\VELK", "v" + std::to_string(t * VALUES + i), t * VALUES + i));
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int n = 0; n < THREADS * VALUES; ++n)
        EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, "software\\velk", "V" + std::to_string(n)),
                  static_cast<std::uint32_t>(n));
}

} // namespace
