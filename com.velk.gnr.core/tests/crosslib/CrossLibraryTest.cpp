// Built against the public runtime library only: what an extension library throws, logs or
// hands out works in the host.
#include "gnr/Log.h"
#include "gnr/Object.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// Holds one dlopen handle for the length of a test. Objects whose code lives in the plug-in have
// to be released before this goes out of scope, since dlclose may unmap their virtual functions
// and deleters.
class Plugin {
public:
    // RTLD_NOW resolves the plug-in's references here, so a missing function shows up as a failed
    // load and not at a later call.
    Plugin() : mHandle(dlopen(GNR_CROSSLIB_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {}
    ~Plugin() {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    // The cast is unchecked: F must match the exported function's signature exactly. An unknown
    // name gives null.
    template <typename F> F* get(const char* name) const { return reinterpret_cast<F*>(dlsym(mHandle, name)); }
    bool loaded() const { return mHandle != nullptr; }

private:
    void* mHandle;
};

class Recorder : public gnr::LogHandler {
public:
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        // Copies the text, so a record does not depend on the sender's buffer after the call.
        records.emplace_back(std::wstring(message), level);
    }
    const gnr::LogLevel* getAcceptedLevels(size_t* count) override {
        *count = gnr::LogHandler::ALL_COUNT;
        return gnr::LogHandler::ALL;
    }
    // With both parts switched off, the test can compare the whole message with "plug-in 7".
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
    // The handler matches only if host and plug-in agree on the exception's type information;
    // otherwise the exception passes it by and the test fails.
    try {
        throwStatus();
        ADD_FAILURE();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_DECODER_NOT_FOUND);
        // The message is the status's own text followed by the detail given by the thrower.
        EXPECT_STREQ(e.what(), "Decoder not found. from the plug-in");
    }
}

TEST(CrossLibrary, PluginMessagesReachTheOneLogCore) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    // Set first, so that a stricter level cannot hold back the plug-in's warning.
    gnr::setLogLevel(gnr::LOG_TRACE);
    Recorder recorder;
    ASSERT_EQ(gnr::addLogHandler(&recorder), gnr::STATUS_OK);
    plugin.get<void(int)>("gnrTestLog")(7);
    // The recorder lives on the stack, so it is removed before the assertion below can return
    // early and leave the log with a dangling pointer.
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
    // This handler is a LogHandler but no Object, so it has no destroy() to call through Object
    // and goes back to the plug-in's delete function.
    EXPECT_EQ(dynamic_cast<gnr::Object*>(handler), nullptr);
    EXPECT_EQ(gnr::addLogHandler(handler), gnr::STATUS_OK);
    EXPECT_EQ(gnr::log(L"to the plug-in", gnr::LOG_INFO), gnr::STATUS_OK);
    EXPECT_EQ(gnr::removeLogHandler(handler), gnr::STATUS_OK);
    // Deletion comes after removal from the log and happens in the library that made the object.
    plugin.get<void(gnr::LogHandler*)>("gnrTestDeleteHandler")(handler);

    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT);
    gnr::LogHandler* asHandler = console;
    // This casts sideways, from the LogHandler base to the separate Object base, and must reach
    // the same address as the direct upcast.
    EXPECT_EQ(dynamic_cast<gnr::Object*>(asHandler), static_cast<gnr::Object*>(console));
    console->destroy();
}

TEST(CrossLibrary, PluginNamePreparatorUsesTheRuntimeNamespaces) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    gnrx::NamePreparator* preparator = plugin.get<gnrx::NamePreparator*()>("gnrTestCreateNamePreparator")();
    ASSERT_NE(preparator, nullptr);
    EXPECT_NE(dynamic_cast<gnrx::DefaultNamePreparator*>(preparator), nullptr);

    // Inherited newNamespace and uniquify, with the plug-in's legalizing.
    const auto runtimeNamespace = preparator->newNamespace();
    EXPECT_EQ(runtimeNamespace->getTypeTag(), 0);
    EXPECT_EQ(preparator->legalizedAndUniquified(L"wall", 2, runtimeNamespace), L"WALL");
    // Both "wall" and "Wall" legalize to WALL; the second one collides in this namespace and gets
    // the suffix _1.
    EXPECT_EQ(preparator->legalizedAndUniquified(L"Wall", 2, runtimeNamespace), L"WALL_1");
    EXPECT_EQ(preparator->legalizedAndUniquified(L"a:b.obj", 5, runtimeNamespace), L"a_b.obj");

    // The plug-in's own namespace class is refused by the runtime's uniquify, on both sides.
    std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> own;
    plugin.get<void(std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>*)>("gnrTestMakePluginNamespace")(&own);
    ASSERT_NE(own, nullptr);
    gnrx::DefaultNamePreparator hostPreparator;
    // One preparator inherits uniquify in the plug-in, the other is the runtime's own class, and
    // both must refuse the foreign namespace with the same status and text.
    for (gnrx::NamePreparator* p : {preparator, static_cast<gnrx::NamePreparator*>(&hostPreparator)}) {
        try {
            p->uniquified(L"wall", 2, own);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
            EXPECT_STREQ(e.what(), "Illegal value. Illegal namespace object.");
        }
    }
    // A runtime namespace made by the host's preparator serves the plug-in's preparator.
    EXPECT_EQ(preparator->uniquified(L"x", 0, hostPreparator.newNamespace()), L"x");
    // The last reference goes while the plug-in is still loaded, as the object was made there. The
    // local plugin was declared first and is destroyed last, which covers runtimeNamespace too.
    own.reset();
    plugin.get<void(gnrx::NamePreparator*)>("gnrTestDeleteNamePreparator")(preparator);
}
