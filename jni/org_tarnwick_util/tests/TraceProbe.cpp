// Reports how the trace stream was chosen at load, for the CTest entries that set QN_TRACE_PATH
// and QN_TRACE_OVERWRITE in their environment.
//   trace_probe stdout        exits 0 when Log::tout is standard output
//   trace_probe file <path>   exits 0 when Log::tout writes to <path>, which was empty after load
#include "org_tarnwick_util/Log.h"

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stdout" && argc == 2) {
        if (&Log::tout != &std::cout) {
            std::cerr << "Log::tout is not standard output\n";
            return 1;
        }
        return 0;
    }
    if (mode == "file" && argc == 3) {
        const std::filesystem::path path = argv[2];
        std::error_code error;
        if (&Log::tout == &std::cout) {
            std::cerr << "Log::tout is standard output\n";
            return 1;
        }
        if (!std::filesystem::exists(path, error) || std::filesystem::file_size(path, error) != 0) {
            std::cerr << path << " is missing or not empty after load\n";
            return 1;
        }
        Log::tout << "probe" << std::flush;
        if (std::filesystem::file_size(path, error) != 5) {
            std::cerr << "Log::tout does not write to " << path << "\n";
            return 1;
        }
        return 0;
    }
    std::cerr << "usage: trace_probe stdout | file <path>\n";
    return 2;
}
