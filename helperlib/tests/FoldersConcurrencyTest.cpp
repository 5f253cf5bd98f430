#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

TEST(FoldersConcurrency, EightThreadsResolveOnce) {
    gnrtest::TempDir dir;
    if (!helpertest::inChild({{"XDG_DATA_HOME", (dir / "data").string()},
                              {"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""},
                              {"VELK_OS_DIR_DONOTUSE", ""},
                              {"TMPDIR", dir.path().string()},
                              {"T_DIR", dir.path().string()}}))
        return;
    std::vector<std::u16string> answers(8);
    std::vector<std::u16string> temps(8);
    std::vector<bool> setters(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Half set a folder of their own, half ask: only the first resolution counts.
            if (i % 2 == 0)
                setters[i] = VelkOSDir::SetAppDataLocalDir(
                    win32compat::toUTF16(helpertest::childValue("T_DIR") + "/set" + std::to_string(i)).c_str());
            VelkOSDir::GetAppDataLocalDir(answers[i], u"x", true);
            temps[i] = VelkOSDir::GetTempPathW();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(answers[i], answers[0]);
        EXPECT_EQ(temps[i], temps[0]);
    }
    int created = 0;
    for (int i = 0; i < 8; i += 2) {
        EXPECT_TRUE(setters[i]);
        created += std::filesystem::exists(helpertest::childValue("T_DIR") + "/set" + std::to_string(i)) ? 1 : 0;
    }
    EXPECT_LE(created, 1);
    std::u16string now;
    EXPECT_EQ(std::u16string(VelkOSDir::GetAppDataLocalDir(now, u"x", true)), answers[0]);
    EXPECT_EQ(win32compat::toUTF8(temps[0]), helpertest::childValue("TMPDIR"));
}

} // namespace
