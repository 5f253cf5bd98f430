// Starting the runtime with plug-in paths from the test plug-in tree. This test links the runtime
// library (its test build), which the plug-ins bind to. The runtime starts once per process: CTest runs
// each test in a process of its own (one CTest entry per test).
#include "gnr/API.h"
#include "gnrx/Decoder.h"
#include "gnrx/ExtensionManager.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path TREE = GNR_PLUGIN_TREE;

using Recorder = gnrtest::LogRecorder;

class RuntimeStartup : public testing::Test {
protected:
    RuntimeStartup() {
        mDir = fs::temp_directory_path() / ("gnr-startup-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        setenv("GNR_TEST_PLUGIN_EVENTS", (mDir / "events.txt").c_str(), 1);
        gnr::addLogHandler(&recorder);
    }
    ~RuntimeStartup() override {
        gnr::removeLogHandler(&recorder);
        unsetenv("GNR_TEST_PLUGIN_EVENTS");
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }
    std::vector<std::string> events() const {
        std::ifstream in(mDir / "events.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    Recorder recorder;
    fs::path mDir;
};

TEST_F(RuntimeStartup, LoadsCompatiblePluginsSkipsTheRestAndUnregistersAtShutDown) {
    const std::wstring good = (TREE / "good").wstring();
    const std::wstring bad = (TREE / "bad").wstring();
    const std::wstring missing = (TREE / "missing").wstring();
    const wchar_t* paths[] = {good.c_str(), bad.c_str(), missing.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(paths, 3, gnr::LOG_WARNING, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(events(), (std::vector<std::string>{"good register", "nested register", "v26 unloaded"}));

    // The plug-in registered with the runtime's manager: its encoder is listed.
    wchar_t buffer[1024];
    size_t size = 1024;
    gnr::listEncoderIds(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_NE(std::wstring(buffer).find(L"test.good.Encoder;"), std::wstring::npos) << buffer;
    size = 1024;
    gnr::listDecoderIds(buffer, &size, &status);
    EXPECT_NE(std::wstring(buffer).find(L"test.nested.Decoder;"), std::wstring::npos) << buffer;
    EXPECT_EQ(std::wstring(buffer).find(L"test.v26.Decoder"), std::wstring::npos) << buffer;
    const gnr::EncoderInfo* info = gnr::createEncoderInfo(L"test.good.Encoder", &status);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::wstring(info->getName()), L"Test encoder");
    info->destroy();

    const std::vector<std::wstring> warnings = recorder.lines(gnr::LOG_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].find(L"GNR extension library 'libv26.so' cannot be loaded due to API version "
                               L"mismatch"),
              0u)
        << warnings[0];
    EXPECT_EQ(warnings[1], L"Invalid plugin path: '" + missing + L"'");

    handle->destroy();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"good register", "nested register", "v26 unloaded", "good unregister",
                                        "nested unregister", "good factory deleted", "nested factory deleted"}));
    size = 1024;
    gnr::listEncoderIds(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
}

// An object made by a plug-in may be released after the runtime that loaded the plug-in is gone:
// its destructor is the plug-in's code, which stays mapped.
TEST_F(RuntimeStartup, PluginObjectReleasedAfterShutDownRunsThePluginsDestructor) {
    const std::wstring good = (TREE / "good").wstring();
    const wchar_t* paths[] = {good.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    ASSERT_NE(handle, nullptr);
    std::shared_ptr<gnrx::Decoder> decoder = gnrx::ExtensionManager::instance()->createDecoder(L"test.nested.Decoder");
    ASSERT_NE(decoder, nullptr);

    handle->destroy();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
    decoder.reset();
    const std::vector<std::string> lines = events();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "nested decoder deleted");
}

} // namespace
