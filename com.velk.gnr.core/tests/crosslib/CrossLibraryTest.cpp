// Built against the public runtime library only: what an extension library throws, logs or
// hands out works in the host.
#include "gnr/Log.h"
#include "gnr/Object.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

class Plugin {
public:
    Plugin() : mHandle(dlopen(GNR_CROSSLIB_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {}
    ~Plugin() {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    template <typename F>
    F* get(const char* name) const {
        return reinterpret_cast<F*>(dlsym(mHandle, name));
    }
    bool loaded() const { return mHandle != nullptr; }

private:
    void* mHandle;
};

class Recorder : public gnr::LogHandler {
public:
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        records.emplace_back(std::wstring(message), level);
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    void getRecordFormat(bool* dateTime, bool* level) override {
        *dateTime = false;
        *level = false;
    }
    std::vector<std::pair<std::wstring, gnr::LogLevel>> records;
};

} // namespace

TEST(CrossLibrary, StatusExceptionIsCaughtByTypeInTheHost) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    auto* throwStatus = plugin.get<void()>("gnrTestThrowStatus");
    ASSERT_NE(throwStatus, nullptr);
    try {
        throwStatus();
        ADD_FAILURE();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_DECODER_NOT_FOUND);
        EXPECT_STREQ(e.what(), "Decoder not found. from the plug-in");
    }
}

TEST(CrossLibrary, PluginMessagesReachTheOneLogCore) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    gnr::setLogLevel(gnr::LOG_TRACE);
    Recorder recorder;
    ASSERT_EQ(gnr::addLogHandler(&recorder), gnr::STATUS_OK);
    plugin.get<void(int)>("gnrTestLog")(7);
    EXPECT_EQ(gnr::removeLogHandler(&recorder), gnr::STATUS_OK);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].first, L"plug-in 7");
    EXPECT_EQ(recorder.records[0].second, gnr::LOG_WARNING);
}

TEST(CrossLibrary, PluginHandlerIsAHandlerToTheHostAndTheCore) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    gnr::LogHandler* handler = plugin.get<gnr::LogHandler*()>("gnrTestCreateHandler")();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(dynamic_cast<gnr::Object*>(handler), nullptr);
    EXPECT_EQ(gnr::addLogHandler(handler), gnr::STATUS_OK);
    EXPECT_EQ(gnr::log(L"to the plug-in", gnr::LOG_INFO), gnr::STATUS_OK);
    EXPECT_EQ(gnr::removeLogHandler(handler), gnr::STATUS_OK);
    plugin.get<void(gnr::LogHandler*)>("gnrTestDeleteHandler")(handler);

    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT);
    gnr::LogHandler* asHandler = console;
    EXPECT_EQ(dynamic_cast<gnr::Object*>(asHandler), static_cast<gnr::Object*>(console));
    console->destroy();
}
