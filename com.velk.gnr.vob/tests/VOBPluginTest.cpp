// The library's entry points, factory and info: registration and its failures, a factory per
// manager, and the built plug-in loaded by runtime start-up in a child process (the runtime
// starts once per process).
#include "VOBTestSupport.h"

#include "RecordingManager.h"

#include "VOBEncoder.h"
#include "VOBEncoderFactory.h"
#include "VOBOptions.h"

#include "extension/ExtensionManagerImpl.h"
#include "gnr/Runtime.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/PngIcon.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace vobtest;
using codecstest::RecordingManager;

// RecordingManager keeps what registration hands it, so the factory can be inspected without
// starting the runtime.
TEST(VOBRegistration, ANewFactoryPerRegistrationAndTheVersions) {
    gnrtest::ScopedLogRecorder log;
    RecordingManager manager;
    registerExtensionFactories(&manager);
    ASSERT_EQ(manager.factories().size(), 1u);
    const gnrx::ExtensionFactory& factory = *manager.factories()[0];
    EXPECT_EQ(factory.getID(), VOB_ID);
    EXPECT_EQ(factory.getName(), L"E-On Software Vue");
    EXPECT_EQ(factory.getDescription(), L"Encodes geometry into the E-On Software Vue VOB format.");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_ENCODER);
    EXPECT_TRUE(dynamic_cast<const VOBEncoderFactory*>(&factory) != nullptr);
    // The recorder was set up before the registration, so an empty list means that a successful
    // registration logs nothing.
    EXPECT_TRUE(log.records.empty());

    // Each manager deletes its factories: a second registration builds a factory of its own.
    RecordingManager second;
    registerExtensionFactories(&second);
    ASSERT_EQ(second.factories().size(), 1u);
    // Both managers are still alive here, so different addresses prove two separate objects. A
    // shared factory would be deleted twice.
    EXPECT_NE(second.factories()[0].get(), manager.factories()[0].get());

    // Unregistering takes nothing away from the manager: the factory is still counted, and its ID
    // still read, after the call.
    unregisterExtensionFactories(&manager);
    ASSERT_EQ(manager.factories().size(), 1u);
    EXPECT_EQ(manager.factories()[0]->getID(), VOB_ID);
    EXPECT_EQ(getVersionMajor(), 2);
    EXPECT_EQ(getVersionMinor(), 7);
}

TEST(VOBRegistration, EachManagersFactoryCreatesEncodersAfterTheOtherIsGone) {
    // GTEST_FAIL leaves the test here, so the reason is reported and none of the calls below run
    // without the world.
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    // Held by pointer so that this manager can be destroyed in the middle of the test while the
    // other lives on.
    auto first = std::make_unique<RecordingManager>();
    RecordingManager second;
    registerExtensionFactories(first.get());
    registerExtensionFactories(&second);
    const auto options = objtest::validatedOptions(VOB_ID);
    objtest::RecordingCallbacks callbacks;
    const auto* factoryOne = dynamic_cast<const gnrx::EncoderFactory*>(first->factories().at(0).get());
    ASSERT_NE(factoryOne, nullptr);
    std::unique_ptr<gnrx::Encoder> one(factoryOne->create(options.get(), &callbacks));
    EXPECT_NE(dynamic_cast<VOBEncoder*>(one.get()), nullptr);
    // The encoder made by this factory stays alive until the test ends, so it also has to survive
    // the loss of its factory. Locals are destroyed in reverse order, which removes both encoders
    // before the callbacks and options they were created with.
    first.reset(); // its factory is deleted
    const auto* factoryTwo = dynamic_cast<const gnrx::EncoderFactory*>(second.factories().at(0).get());
    ASSERT_NE(factoryTwo, nullptr);
    std::unique_ptr<gnrx::Encoder> two(factoryTwo->create(options.get(), &callbacks));
    ASSERT_NE(dynamic_cast<VOBEncoder*>(two.get()), nullptr);
    // Creating an encoder does not give it a state yet; nothing in this test starts an encoding.
    EXPECT_EQ(dynamic_cast<VOBEncoder*>(two.get())->state(), nullptr);
}

// A manager whose addFactory throws.
class RefusingManager : public RecordingManager {
public:
    // Both branches throw before anything is stored, which is why factories() stays empty in the
    // test below.
    void addFactory(gnrx::ExtensionFactory*) override {
        if (standard)
            throw std::runtime_error("no room: %1% %s");
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        throw 42;
    }
    bool standard = true;
};

TEST(VOBRegistration, AThrowingManagerLogsOneErrorAndRegistrationReturns) {
    // In the first case the text of what() must follow the prefix unchanged: the marks %1% and %s
    // come out literally and are not taken as format directives.
    const struct {
        bool standard;
        std::wstring message;
    } cases[] = {
        {true, L"caught exception during VOB extension registration: no room: %1% %s"},
        {false, L"caught unknown exception during VOB extension registration"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the count of one from including the previous case's
        // record.
        gnrtest::ScopedLogRecorder log;
        RefusingManager manager;
        manager.standard = c.standard;
        registerExtensionFactories(&manager); // returns normally
        EXPECT_TRUE(manager.factories().empty());
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].first, c.message);
        EXPECT_EQ(log.records[0].second, gnr::LOG_ERROR);
    }
}

TEST(VOBEncoderInfo, IdentityDefaultsAndIcon) {
    const common::EncoderInfoPtr info = vob::createEncoderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getID(), VOB_ID);
    EXPECT_STREQ(info->getName(), L"E-On Software Vue");
    EXPECT_STREQ(info->getExtensions(), L".vob;"); // one extension
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    std::size_t keys = 0;
    const wchar_t* const* names = info->getDefaultOptionKeys(&keys);
    // The count also bounds the walk over names below, hence an assertion that stops the test.
    ASSERT_EQ(keys, vob::VOBOptions::rows().size());
    // Counting catches a key listed twice as well as a missing one. The conversion to std::wstring
    // compares text, where comparing the pointers would compare addresses.
    EXPECT_EQ(std::count_if(names, names + keys, [](const wchar_t* k) { return std::wstring(k) == L"errorFallback"; }),
              1);
    EXPECT_EQ(info->getOptionType(L"errorFallback"), gnr::Attributable::PT_BOOL);
    const gnr::AttributeMap* validated = nullptr;
    // With null for the given options, the values in the validated map come from the defaults
    // alone.
    ASSERT_EQ(info->createValidatedOptionsAndStates(nullptr, &validated), gnr::STATUS_OK);
    const gnrtest::Owned<const gnr::AttributeMap> owned(validated);
    EXPECT_TRUE(validated->getBool(L"errorFallback"));
    EXPECT_GE(info->getAnnotationCount(L"errorFallback"), 4u);

    std::size_t lines = 0;
    const char* const* icon = info->getIconLines(&lines);
    gnrtest::PngHeader header;
    // The whole PNG is delivered as a single icon line, so icon[0] is the complete image.
    ASSERT_EQ(lines, 1u);
    ASSERT_TRUE(gnrtest::readPngIcon(icon[0], header));
    EXPECT_EQ(header.width, 64u);
    EXPECT_EQ(header.height, 64u);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colorType, PNG_COLOR_TYPE_RGBA);
}

// The findings of one start and shut-down of the runtime with a folder holding the plug-in.
std::vector<std::string> runLifecycle() {
    // Problems are gathered as text because a failed EXPECT in a child process is not counted by
    // the parent.
    std::vector<std::string> findings;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok)
            findings.push_back(what);
    };
    gnrtest::TempDir dir;
    const fs::path plugin(GNR_VOB_PLUGIN);
    fs::create_symlink(plugin, dir / plugin.filename());
    // Installed before the start, so that records written while the plug-in is loaded are seen
    // too.
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    const std::wstring folder = fs::path(dir.path()).wstring();
    const wchar_t* paths[] = {folder.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    expect(runtime != nullptr && status == gnr::STATUS_OK, "the runtime does not start");
    if (runtime == nullptr)
        return findings;
    // A dynamic_cast of null gives null, so this one check covers a missing manager and one of
    // another type.
    const auto* manager = dynamic_cast<const core::ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    expect(manager != nullptr && manager->libraryCount() == 1, "not one library loaded");
    // The block also limits lifetimes: the info and the validated map are released at its end,
    // before the runtime is destroyed.
    if (manager != nullptr) {
        std::vector<std::wstring> encoders;
        manager->listEncoderIds(encoders);
        expect(std::count(encoders.begin(), encoders.end(), VOB_ID) == 1, "not exactly one VOB encoder");
        const gnrtest::Owned<const gnr::EncoderInfo> info(manager->createEncoderInfo(VOB_ID));
        expect(info != nullptr, "no info");
        if (info != nullptr) {
            expect(std::wstring(info->getExtensions()) == L".vob;", "the extension");
            expect(info->getType() == gnr::CT_GEOMETRY, "the content type");
            const gnr::AttributeMap* validated = nullptr;
            expect(info->createValidatedOptionsAndStates(nullptr, &validated) == gnr::STATUS_OK, "no defaults");
            const gnrtest::Owned<const gnr::AttributeMap> owned(validated);
            expect(validated != nullptr && validated->getBool(L"errorFallback"), "errorFallback is not true");
        }
    }
    runtime->destroy();
    expect(gnrx::ExtensionManager::instance() == nullptr, "the manager outlives the runtime");
    // Warnings are recorded but do not count as findings; only errors and fatal records do.
    expect(log.lines(gnr::LOG_ERROR).empty() && log.lines(gnr::LOG_FATAL).empty(), "error records");
    return findings;
}

TEST(VOBPluginLifecycle, LoadsAtStartupWithItsEncoderAndShutsDownCleanly) {
    // In this style the child runs the test binary anew, so it does not inherit a runtime that
    // earlier tests started in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passing takes both an exit code of 0 and an empty stderr, which is what "^$" matches.
    // Findings go to stderr, one per line, so they appear in the failure message.
    EXPECT_EXIT(
        {
            std::string text;
            for (const std::string& f : runLifecycle())
                text += f + "\n";
            std::fputs(text.c_str(), stderr);
            std::exit(text.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
