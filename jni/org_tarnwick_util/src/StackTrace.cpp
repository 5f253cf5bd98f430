#include "org_tarnwick_util/StackTrace.h"

#include <boost/stacktrace/frame.hpp>

#include <execinfo.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int MAX_ADDRESSES = 64;
// A location as long as this or longer counts as empty and its line is left out.
constexpr std::size_t MAX_LOCATION = 1024;

} // namespace

StackTrace::StackTrace() = default;

StackTrace::~StackTrace() = default;

StackTrace& StackTrace::instance() {
    static StackTrace trace;
    // One trace at first use, so that the debug information is read before it is needed.
    static const bool ready = (trace.getCurrentStackTrace(), true);
    (void)ready;
    return trace;
}

std::string StackTrace::getCurrentStackTrace() {
    void* addresses[MAX_ADDRESSES];
    const int count = ::backtrace(addresses, MAX_ADDRESSES);
    std::string text = "Stacktrace:\n";
    for (int i = 0; i < count && addresses[i] != nullptr; ++i) {
        std::string location;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const boost::stacktrace::frame frame(addresses[i]);
            const std::string file = frame.source_file();
            const std::size_t line = frame.source_line();
            if (!file.empty() && line != 0) {
                location = file + " : " + std::to_string(line);
                if (location.size() >= MAX_LOCATION) {
                    location.clear();
                }
            } else {
                location = "<?>";
            }
        }
        if (location.empty()) {
            continue;
        }
        char address[24];
        std::snprintf(address, sizeof address,
                      "0x%016llx : ", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(addresses[i])));
        text += address;
        text += location;
        text += '\n';
    }
    return text;
}
