/*
 * Runs the device code without hardware: a temporary folder tree stands in for sysfs, and a FIFO
 * stands in for a hidraw node. The list tests write descriptor and uevent files and check what
 * listDevices() makes of them. The device tests drive open, read, move and node replacement
 * through real system calls.
 */
#include "hidinput/Device.h"
#include "hidinput/DeviceList.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The parent folders are created first, since an ofstream does not make them. The stream is a
// temporary, so the file is flushed and closed when the statement ends.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A fake sysfs class folder: hidrawN/device/report_descriptor and hidrawN/device/uevent.
struct FakeTree {
    // `roots` is initialised from `dir`, and members are initialised in the order they are
    // declared, so `dir` has to stay first.
    gnrtest::TempDir dir;
    hidinput::DeviceRoots roots{(dir / "sys").string(), (dir / "dev").string()};

    void add(int number, const std::vector<std::uint8_t>& descriptor, const std::string& hidId) {
        const std::filesystem::path device =
            std::filesystem::path(roots.sysClass) / ("hidraw" + std::to_string(number)) / "device";
        writeFile(device / "report_descriptor", descriptor);
        // HID_ID is placed on the second line, so the reader has to skip a line that does not
        // match before it finds the ids.
        writeText(device / "uevent", "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=fake\n");
    }
};

// Both descriptors set page 1, give one Usage, open an application collection and close it; they
// differ in the usage alone, 8 against 6.
const std::vector<std::uint8_t> MULTI_AXIS = {0x05, 0x01, 0x09, 0x08, 0xA1, 0x01, 0xC0};
const std::vector<std::uint8_t> KEYBOARD = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0};

TEST(DeviceList, ListsByNumberWithUsageAndIds) {
    FakeTree tree;
    // The devices are added out of order, and 10 sorts before 2 as text, so the order checked
    // below can come only from sorting by number.
    tree.add(10, MULTI_AXIS, "0003:00001234:0000C0DE");
    tree.add(2, KEYBOARD, "0003:0000ABCD:00000001");
    // The single byte 0x05 announces one data byte that is not there, and "bad" has no colon. The
    // device must still be listed, with neither usage nor ids.
    tree.add(3, {0x05}, "bad");
    // An entry without the "hidraw" prefix must be passed over, which is why three devices are
    // expected from four folders.
    std::filesystem::create_directories(std::filesystem::path(tree.roots.sysClass) / "not-a-device");

    const auto devices = hidinput::listDevices(tree.roots);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3u);
    EXPECT_EQ((*devices)[0].name, "hidraw2");
    EXPECT_EQ((*devices)[1].name, "hidraw3");
    EXPECT_EQ((*devices)[2].name, "hidraw10");
    EXPECT_EQ((*devices)[2].node, tree.roots.devDir + "/hidraw10");
    ASSERT_TRUE((*devices)[2].usage);
    EXPECT_EQ((*devices)[2].usage->usagePage, 1);
    EXPECT_EQ((*devices)[2].usage->usage, 8);
    EXPECT_EQ((*devices)[2].vendor, 0x1234);
    EXPECT_EQ((*devices)[2].product, 0xC0DE);
    EXPECT_EQ((*devices)[0].usage->usage, 6);
    EXPECT_FALSE((*devices)[1].usage) << "a descriptor that ends inside an item";
    EXPECT_FALSE((*devices)[1].vendor);
}

TEST(DeviceList, AFolderThatCannotBeReadGivesNoList) {
    gnrtest::TempDir dir;
    EXPECT_FALSE(hidinput::listDevices({(dir / "missing").string(), "/dev"}));
    // A folder that exists but holds nothing gives an empty list, which callers can tell from the
    // missing folder's empty optional.
    const auto empty = hidinput::listDevices({dir.path().string(), "/dev"});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(DeviceList, HidIdValues) {
    using Ids = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
    // The refused values cover an id one above 16 bits (0x10000), a missing third field, an empty
    // vendor, a letter outside hexadecimal and an empty string. The second row has lower-case
    // digits and the largest ids that pass.
    const std::pair<const char*, Ids> cases[] = {
        {"0003:0000046D:0000C52B", Ids({0x046D, 0xC52B})},
        {"0005:0000FFFF:0000ffff", Ids({0xFFFF, 0xFFFF})},
        {"0003:00010000:00000001", std::nullopt},
        {"0003:0000046D", std::nullopt},
        {"0003::0000C52B", std::nullopt},
        {"0003:0000046G:0000C52B", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(hidinput::parseHidId(text), ids) << text;
    }
}

TEST(Device, ReadsOneReportAtATimeFromAFifo) {
    gnrtest::TempDir dir;
    const std::string node = (dir / "hidraw0").string();
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    // Starting at -1 shows that a successful open really writes 0.
    int error = -1;
    std::optional<hidinput::Device> device = hidinput::Device::open(node.c_str(), error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(device->rawInfo()) << "a FIFO answers no hidraw query";

    std::uint8_t buffer[hidinput::MAX_REPORT_SIZE];
    std::size_t size = 99;
    // With no writer yet, read() returns 0 bytes. The 99 put in `size` beforehand must be replaced
    // by 0 even though no report came.
    EXPECT_EQ(device->readReport(buffer, sizeof buffer, size), hidinput::Device::Read::NONE);
    EXPECT_EQ(size, 0u);

    // A non-blocking open for writing fails on a FIFO that nobody reads, so the device has to be
    // open before this line.
    const int writer = ::open(node.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::uint8_t report[] = {1, 3, 0, 0xFB, 0xFF, 200, 0};
    ASSERT_EQ(::write(writer, report, sizeof report), static_cast<ssize_t>(sizeof report));
    ASSERT_EQ(device->readReport(buffer, sizeof buffer, size), hidinput::Device::Read::REPORT);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + size), std::vector<std::uint8_t>(report, report + 7));
    // Now a writer exists but the FIFO is empty, so the read fails with EAGAIN; after the close
    // below it returns 0 bytes again. Both must come out as NONE.
    EXPECT_EQ(device->readReport(buffer, sizeof buffer, size), hidinput::Device::Read::NONE);
    ::close(writer);
    EXPECT_EQ(device->readReport(buffer, sizeof buffer, size), hidinput::Device::Read::NONE) << "a FIFO without writer";

    // The optional still holds the moved-from object, whose descriptor is -1, so just `moved`
    // closes the FIFO.
    hidinput::Device moved = std::move(*device);
    EXPECT_EQ(moved.readReport(buffer, sizeof buffer, size), hidinput::Device::Read::NONE);
}

TEST(Device, IsOpenAtItsNodeUntilTheNodeIsMadeAgain) {
    gnrtest::TempDir dir;
    const std::string node = (dir / "hidraw0").string();
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    int error = 0;
    std::optional<hidinput::Device> device = hidinput::Device::open(node.c_str(), error);
    ASSERT_TRUE(device) << error;
    EXPECT_TRUE(device->isOpenAt(node.c_str()));
    EXPECT_FALSE(device->isOpenAt((dir / "hidraw1").string().c_str())) << "no such node";
    ASSERT_EQ(::unlink(node.c_str()), 0);
    EXPECT_FALSE(device->isOpenAt(node.c_str())) << "node removed";
    // The name exists again, but as a new file. The comparison by device and inode must tell it
    // from the one still open.
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    EXPECT_FALSE(device->isOpenAt(node.c_str())) << "node made again";
}

TEST(Device, ANodeThatCannotBeOpenedGivesItsError) {
    gnrtest::TempDir dir;
    int error = 0;
    EXPECT_FALSE(hidinput::Device::open((dir / "hidraw7").string().c_str(), error));
    EXPECT_EQ(error, ENOENT);
}

} // namespace
