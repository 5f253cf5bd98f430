// What loading the library does for the process, in this order: the Java-forwarding logger
// becomes the default logger of org_tarnwick_util, then THERCPLogger::mLog is constructed.
#include "RCPLogger.h"

#include "org_tarnwick_rcp/THERCPLogger.h"
#include "org_tarnwick_util/BuildTag.h"

#include <memory>

namespace {

struct InstallLogger {
    InstallLogger() {
        try {
            Log::setDefaultLogger(std::shared_ptr<taxx::Logger>(new rcp::RCPLogger("anonymous")));
        } catch (...) {
            // Without memory at load the null logger stays; nothing may escape a library's load.
        }
    }
};

const InstallLogger INSTALL_LOGGER;

} // namespace

Log THERCPLogger::mLog("com.halvorn.rcp");

std::string dummy_function() {
    return TARNWICK_BUILD_TAG;
}
