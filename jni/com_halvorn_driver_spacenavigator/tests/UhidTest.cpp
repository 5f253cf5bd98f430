// A virtual multi-axis controller made through the kernel's uhid, found by the real enumeration
// and read through its real hidraw node. Needs /dev/uhid and root; skipped elsewhere (the fake
// trees of the other tests carry the suite).
#include "FakeHidTree.h"
#include "ReportDecoder.h"

#include "hidinput/Device.h"
#include "hidinput/DeviceList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The ids by which this test picks its own controller out of every hidraw device on the machine.
constexpr std::uint16_t VENDOR = 0x1234;
constexpr std::uint16_t PRODUCT = 0xC0DE; // above 0x7FFF: the signed ids of HIDIOCGRAWINFO

// The kernel takes one whole uhid_event per write, so a short count is a failure just as -1 is.
bool send(int fd, const uhid_event& event) {
    return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

// The hidraw device of the virtual controller, once the kernel has made it (bounded wait).
std::optional<hidinput::DeviceInfo> findVirtualDevice() {
    // With 100 attempts 50 ms apart, the sleeps add up to at most about 5 seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (const auto devices = hidinput::listDevices({})) {
            for (const hidinput::DeviceInfo& d : *devices) {
                // Matching ids are not enough: the sysfs entry can show up before the node under
                // /dev exists, and the test goes on to use both the usage and the node.
                if (d.vendor == VENDOR && d.product == PRODUCT && d.usage && ::access(d.node.c_str(), F_OK) == 0) {
                    return d;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

TEST(Uhid, VirtualMultiAxisControllerIsFoundAndItsReportDecoded) {
    if (::access("/dev/uhid", W_OK) != 0 || ::geteuid() != 0) {
        GTEST_SKIP() << "needs /dev/uhid and root";
    }
    // The virtual device lives only as long as this descriptor is open, so it stays open until the
    // report has been read back.
    const int uhid = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    ASSERT_GE(uhid, 0);
    const std::vector<std::uint8_t> descriptor = spacenavtest::reportDescriptor(spacenavtest::DeviceKind::MULTI_AXIS);
    // Zeroed first: the name copy stops one byte short of the field, and that last zero terminates
    // it.
    uhid_event create{};
    create.type = UHID_CREATE2;
    std::strncpy(reinterpret_cast<char*>(create.u.create2.name), "gnr virtual multi-axis controller",
                 sizeof create.u.create2.name - 1);
    // rd_data is a fixed-size buffer; rd_size tells the kernel how much of it is descriptor.
    create.u.create2.rd_size = static_cast<__u16>(descriptor.size());
    std::memcpy(create.u.create2.rd_data, descriptor.data(), descriptor.size());
    create.u.create2.bus = 0x03; // USB
    create.u.create2.vendor = VENDOR;
    create.u.create2.product = PRODUCT;
    ASSERT_TRUE(send(uhid, create));

    const std::optional<hidinput::DeviceInfo> device = findVirtualDevice();
    ASSERT_TRUE(device) << "no hidraw node for the virtual controller";
    ASSERT_TRUE(device->usage);
    EXPECT_EQ(device->usage->usagePage, 1);
    EXPECT_EQ(device->usage->usage, 8);
    int error = 0;
    std::optional<hidinput::Device> node = hidinput::Device::open(device->node.c_str(), error);
    ASSERT_TRUE(node) << error;
    const auto ids = node->rawInfo();
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->first, VENDOR);
    // 0xC0DE is 49374, but -16162 when the same bits are read as a signed 16-bit number, so a
    // sign-extended product id fails here.
    EXPECT_EQ(ids->second, PRODUCT);

    uhid_event input{};
    input.type = UHID_INPUT2;
    // Report id 1, then three little-endian 16-bit values: 3, 0xFFFB = -5 and 200.
    const std::uint8_t report[] = {1, 3, 0, 0xFB, 0xFF, 200, 0};
    input.u.input2.size = sizeof report;
    std::memcpy(input.u.input2.data, report, sizeof report);
    ASSERT_TRUE(send(uhid, input));

    std::uint8_t buffer[hidinput::MAX_REPORT_SIZE];
    std::size_t size = 0;
    hidinput::Device::Read read = hidinput::Device::Read::NONE;
    // Only NONE is retried, for about 2 seconds in all; any other result ends the loop and is
    // judged by the assertion below.
    for (int attempt = 0; attempt < 100 && read == hidinput::Device::Read::NONE; ++attempt) {
        read = node->readReport(buffer, sizeof buffer, size);
        if (read == hidinput::Device::Read::NONE) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_EQ(read, hidinput::Device::Read::REPORT);
    std::int32_t event[spacenavigator::EVENT_ELEMENTS] = {};
    spacenavigator::decodeReport(buffer, size, event);
    // The 3 that was sent is expected as 0, while -5 and 200 come through unscaled: a very small
    // deflection counts as rest.
    EXPECT_EQ(event[0], 0);
    EXPECT_EQ(event[1], -5);
    EXPECT_EQ(event[2], 200);
    EXPECT_EQ(event[spacenavigator::EVENT_FLAGS], spacenavigator::FLAG_TRANSLATION);

    uhid_event destroy{};
    destroy.type = UHID_DESTROY;
    send(uhid, destroy);
    ::close(uhid);
}

} // namespace
