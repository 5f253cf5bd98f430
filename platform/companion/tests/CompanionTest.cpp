#include "companion/Companion.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test has a runtime folder and a record of its own; the fake leaves soon after.
class Companion : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        ::setenv("FAKE_COMPANION_RECORD", record.c_str(), 1);
        ::setenv("FAKE_COMPANION_IDLE_MS", "1500", 1);
        ::unsetenv("FAKE_COMPANION_NO_ACK");
    }
    gnrtest::TempDir dir;
    std::filesystem::path record = dir / "record.txt";
};

TEST_F(Companion, NotificationsReachTheWindowsAndAreAcknowledged) {
    EXPECT_FALSE(companion::windowExists(companion::MAIN_WINDOW));
    ASSERT_TRUE(companion::startDetached(GNR_FAKE_COMPANION, dir.path()));
    ASSERT_TRUE(companion::waitForWindow(companion::MAIN_WINDOW, std::chrono::seconds(10)));
    EXPECT_TRUE(companion::notify(companion::MAIN_WINDOW, 999, {'h', 'o', 's', 't', 0}, std::chrono::seconds(10)));
    EXPECT_TRUE(companion::notify(companion::PORTAL_CHECK_WINDOW, -5, {}, std::chrono::seconds(10)));
    EXPECT_EQ(readFile(record), "start\nTervixConnection 999 686f737400\nPortal Check -5 \n");
    struct stat st {};
    ASSERT_EQ(::stat(companion::socketFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Companion, MissingWindowsAndMissingAcknowledgementsEndWithinTheBound) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(companion::notify(companion::MAIN_WINDOW, 980, {}, std::chrono::milliseconds(300)));
    EXPECT_FALSE(companion::waitForWindow(companion::MAIN_WINDOW, std::chrono::milliseconds(300)));
    EXPECT_FALSE(companion::startDetached("/nonexistent/TervixConnection", dir.path()));
    EXPECT_FALSE(companion::startDetached("relative/TervixConnection", dir.path()));
    ::setenv("FAKE_COMPANION_NO_ACK", "1", 1);
    ASSERT_TRUE(companion::startDetached(GNR_FAKE_COMPANION, dir.path()));
    ASSERT_TRUE(companion::waitForWindow(companion::MAIN_WINDOW, std::chrono::seconds(10)));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_FALSE(companion::notify(companion::MAIN_WINDOW, 990, {}, std::chrono::milliseconds(400)));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST_F(Companion, AStartWithArgumentsIsWaitedForWithinTheBound) {
    ::setenv("FAKE_COMPANION_IDLE_MS", "200", 1);
    const int pid = companion::startProcess(GNR_FAKE_COMPANION, dir.path(), {"/ValidatePortal"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(companion::waitForExit(pid, std::chrono::seconds(10)));
    EXPECT_EQ(readFile(record), "start\nargs /ValidatePortal\n");
    EXPECT_EQ(companion::startProcess("/nonexistent/TervixConnection", dir.path(), {}), -1);
    ::setenv("FAKE_COMPANION_IDLE_MS", "5000", 1);
    const int lingering = companion::startProcess(GNR_FAKE_COMPANION, dir.path(), {});
    ASSERT_GT(lingering, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(companion::waitForExit(lingering, std::chrono::milliseconds(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(Companion, AFolderOthersMayEnterIsNotUsed) {
    const std::filesystem::path folder = dir / "velk-tervix";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(companion::socketFolder().empty());
    EXPECT_FALSE(companion::windowExists(companion::MAIN_WINDOW));
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(companion::socketFolder(), folder);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(companion::socketFolder(), dir / ("velk-tervix-" + std::to_string(::geteuid())));
}

TEST(CompanionStatusBlock, HoldsAtMost128UnitsWithoutANul) {
    ::shm_unlink(companion::statusBlockName().c_str());
    auto block = [] {
        const int fd = ::shm_open(companion::statusBlockName().c_str(), O_RDONLY, 0);
        std::string bytes(companion::STATUS_BLOCK_SIZE, '?');
        EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        struct stat st {};
        ::fstat(fd, &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ::close(fd);
        return bytes;
    };
    ASSERT_TRUE(companion::writeStatusBlock(u"ab"));
    EXPECT_EQ(block(), std::string("a\0b\0", 4) + std::string(252, '\0'));
    const std::u16string full(128, u'\u4E2D');
    ASSERT_TRUE(companion::writeStatusBlock(full));
    std::string expected;
    for (int i = 0; i < 128; ++i)
        expected += std::string("\x2D\x4E", 2);
    EXPECT_EQ(block(), expected);
    ASSERT_TRUE(companion::writeStatusBlock(std::u16string(200, u'x')));
    EXPECT_EQ(block(), [] {
        std::string s;
        for (int i = 0; i < 128; ++i)
            s += std::string("x\0", 2);
        return s;
    }());
    ASSERT_TRUE(companion::writeStatusBlock(u"z"));
    EXPECT_EQ(block().substr(0, 4), std::string("z\0x\0", 4)); // the rest stays
    ::shm_unlink(companion::statusBlockName().c_str());
}

} // namespace
