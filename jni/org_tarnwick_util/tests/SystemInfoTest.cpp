/*
 * Compares what SystemInfo reports with the kernel's own figures under /proc, which procField
 * reads.
 */
#include "org_tarnwick_util/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Gives the value of the first line that starts with `name`, without the blanks after the colon,
// or "" when there is none or the file does not open.
std::string procField(const char* file, const char* name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) == 0) {
            const std::size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return "";
}

TEST(SystemInfo, LeafZeroNamesTheVendorOfProcCpuinfo) {
    int info[4] = {};
    SystemInfo::getCPUInfo(info, 0);
    EXPECT_GT(info[0], 0) << "highest standard leaf";
    char vendor[13] = {};
    std::memcpy(vendor, &info[1], 4);     // EBX
    std::memcpy(vendor + 4, &info[3], 4); // EDX
    std::memcpy(vendor + 8, &info[2], 4); // ECX
    EXPECT_EQ(std::string(vendor), procField("/proc/cpuinfo", "vendor_id"));
}

TEST(SystemInfo, FreeMemoryIsPositiveAndAtMostTotalAndGPUValuesAreUnknown) {
    const std::int64_t free = SystemInfo::getFreePhysicalMemory();
    const std::string total = procField("/proc/meminfo", "MemTotal");
    ASSERT_FALSE(total.empty());
    EXPECT_GT(free, 0);
    // MemTotal is given in kB and stoll stops at the blank before the unit, so the factor 1024
    // makes it bytes.
    EXPECT_LE(free, std::stoll(total) * 1024);
    EXPECT_EQ(SystemInfo::getFreeGPUMemory(), -1);
    EXPECT_EQ(SystemInfo::getTotalGPUMemory(), -1);
}

} // namespace
