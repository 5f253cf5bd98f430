/*
 * Asks Linux's /proc for the current memory use afresh on each call.
 */
#include "util/base/ProcessMemory.h"

#include <unistd.h>

#include <cstdio>

namespace util {

std::uint64_t residentSetBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The first field is read only to reach the second, the resident page count.
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    const long page = sysconf(_SC_PAGESIZE);
    if (read != 2 || page <= 0)
        return 0;
    return resident * static_cast<std::uint64_t>(page);
}

} // namespace util
