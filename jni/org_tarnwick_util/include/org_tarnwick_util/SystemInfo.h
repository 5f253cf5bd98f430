#pragma once

#include "org_tarnwick_util/Export.h"

#include <cstdint>

// Processor, graphics and memory queries; values that cannot be measured are -1.
class TARNWICK_UTIL_API SystemInfo {
public:
    SystemInfo& operator=(const SystemInfo& other);
    SystemInfo& operator=(SystemInfo&& other);

    // CPUID of `leaf`, sub-leaf 0: EAX, EBX, ECX, EDX into out[0] to out[3].
    static void getCPUInfo(int* out, int leaf);
    // Not available: -1.
    static std::int64_t getFreeGPUMemory();
    static std::int64_t getTotalGPUMemory();
    // MemAvailable of /proc/meminfo in bytes, or -1.
    static std::int64_t getFreePhysicalMemory();
};
