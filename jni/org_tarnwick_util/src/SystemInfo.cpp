/*
 * Reads processor data through the cpuid instruction and available memory from /proc/meminfo. The
 * memory queries answer in bytes, with -1 for unknown, which is the constant answer of both GPU
 * queries.
 */
#include "org_tarnwick_util/SystemInfo.h"

#include <cpuid.h>

#include <fstream>
#include <sstream>
#include <string>

SystemInfo& SystemInfo::operator=(const SystemInfo&) {
    return *this;
}

SystemInfo& SystemInfo::operator=(SystemInfo&&) {
    return *this;
}

void SystemInfo::getCPUInfo(int* out, int leaf) {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    // Sub-leaf 0 is always requested; out must have room for four ints.
    __cpuid_count(static_cast<unsigned int>(leaf), 0, eax, ebx, ecx, edx);
    out[0] = static_cast<int>(eax);
    out[1] = static_cast<int>(ebx);
    out[2] = static_cast<int>(ecx);
    out[3] = static_cast<int>(edx);
}

std::int64_t SystemInfo::getFreeGPUMemory() {
    return -1;
}

std::int64_t SystemInfo::getTotalGPUMemory() {
    return -1;
}

std::int64_t SystemInfo::getFreePhysicalMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        // Searching backwards from position 0 can match only there, making this a prefix test.
        if (line.rfind("MemAvailable:", 0) != 0) {
            continue;
        }
        // 13 is the length of "MemAvailable:".
        std::istringstream fields(line.substr(13));
        fields.imbue(std::locale::classic());
        long long kib = -1;
        std::string unit;
        if (!(fields >> kib >> unit) || kib < 0 || unit != "kB") {
            return -1;
        }
        // The kernel's kB means 1024 bytes: 2048 kB gives 2097152.
        return static_cast<std::int64_t>(kib) * 1024;
    }
    return -1;
}
