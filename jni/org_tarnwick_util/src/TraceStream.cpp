#include "org_tarnwick_util/Log.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// QN_TRACE_PATH names the trace file, opened for output at load (created, or emptied; with
// QN_TRACE_OVERWRITE truncation is asked for as well, which changes nothing visible). A file that
// cannot be opened falls back to standard output without a report. The stream is never closed:
// clients may write to it until the process ends.
std::ostream& openTraceStream() {
    const char* path = std::getenv("QN_TRACE_PATH");
    if (path == nullptr) {
        return std::cout;
    }
    std::ios::openmode mode = std::ios::out;
    if (std::getenv("QN_TRACE_OVERWRITE") != nullptr) {
        mode |= std::ios::trunc;
    }
    auto* file = new std::fstream(path, mode);
    if (file->fail()) {
        delete file;
        return std::cout;
    }
    return *file;
}

} // namespace

std::ostream& Log::tout = openTraceStream();
