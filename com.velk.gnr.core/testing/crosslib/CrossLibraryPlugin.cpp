// A stand-in extension library: it throws the runtime's exceptions, logs through the runtime's
// message builder and hands out a handler of its own class, all across the library boundary.
#include "gnr/LogHandler.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/StatusException.h"

#include <cwctype>
#include <memory>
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

// An encoder's own name preparator: shape names (kind 2) in upper case, the rest inherited.
class PluginNamePreparator : public gnrx::DefaultNamePreparator {
public:
    void legalize(std::wstring& name, std::uint32_t kind) override {
        gnrx::DefaultNamePreparator::legalize(name, kind);
        if (kind == 2)
            for (wchar_t& c : name)
                c = static_cast<wchar_t>(std::towupper(c));
    }
};

// A namespace of the plug-in's own family.
struct PluginNamespace : gnrx::NamePreparator::NamespaceInfo {
    void clear() override {}
    int getTypeTag() const override { return 9; }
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

extern "C" __attribute__((visibility("default"))) gnrx::NamePreparator* gnrTestCreateNamePreparator() {
    return new PluginNamePreparator;
}

extern "C" __attribute__((visibility("default"))) void gnrTestDeleteNamePreparator(gnrx::NamePreparator* preparator) {
    delete preparator;
}

extern "C" __attribute__((visibility("default"))) void
gnrTestMakePluginNamespace(std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>* out) {
    *out = std::make_shared<PluginNamespace>();
}
