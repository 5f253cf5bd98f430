// A stand-in extension library: it throws the runtime's exceptions, logs through the runtime's
// message builder and hands out a handler of its own class, all across the library boundary.
#include "gnr/LogHandler.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <vector>

namespace {

class PluginHandler : public gnr::LogHandler {
public:
    void handleLogEvent(const wchar_t* message, gnr::LogLevel) override { messages.emplace_back(message); }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<std::wstring> messages;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void gnrTestThrowStatus() {
    throw gnrx::StatusException(gnr::STATUS_DECODER_NOT_FOUND, "from the plug-in");
}

extern "C" __attribute__((visibility("default"))) void gnrTestLog(int value) {
    gnrx::LogFwd<1, gnr::LOG_WARNING>("plug-in %1%") % value;
}

extern "C" __attribute__((visibility("default"))) gnr::LogHandler* gnrTestCreateHandler() {
    return new PluginHandler;
}

extern "C" __attribute__((visibility("default"))) void gnrTestDeleteHandler(gnr::LogHandler* handler) {
    delete static_cast<PluginHandler*>(handler);
}
