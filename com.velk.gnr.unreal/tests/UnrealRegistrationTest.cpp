// Registration: the entry points, a new factory per registration sharing one SDK worker, a failed
// worker start, and the built plug-in loaded by runtime start-up from a plug-in folder.
#include "RecordingManager.h"
#include "UnrealTestSupport.h"

#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"
#include "extension/ExtensionManagerImpl.h"
#include "gnr/ExtensionQueries.h"
#include "gnr/Runtime.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Registers the encoder factory with recording managers and follows the SDK worker behind it
// through start, sharing, shutdown and a failed start, then loads the built plug-in through the
// runtime. The worker, the count of live factories and the recorded SDK calls are global to the
// process. The first three tests therefore reset the recorded calls before they register, and a
// manager has to be destroyed before its factory stops counting. The failure is chosen by a
// variable that the start hook reads.
enum class StartFailure { NONE, STANDARD, OTHER };
// Read by the start hook below at each worker start. It has to be back at NONE after use, or later
// registrations would fail too.
StartFailure startFailure = StartFailure::NONE;

} // namespace

namespace testseams {
// Runs when a worker starts. It sits outside the unnamed namespace because the worker code has to
// link to it.
void unrealSdkWorkerStart() {
    if (startFailure == StartFailure::STANDARD)
        throw std::runtime_error("no thread today");
    // An int is not a std::exception, so it takes the path for unknown exceptions, which has no
    // message to print.
    if (startFailure == StartFailure::OTHER)
        throw 42;
}
} // namespace testseams

namespace {

namespace fs = std::filesystem;
using codecstest::RecordingManager;
using namespace unrealtest;

// The ASSERT protects the access to the first factory, but on failure it leaves only this helper;
// the calling test goes on.
void expectTheEncoderFactory(const RecordingManager& manager) {
    ASSERT_EQ(manager.factories().size(), 1u);
    const gnrx::ExtensionFactory& factory = *manager.factories()[0];
    EXPECT_EQ(factory.getID(), L"com.velk.gnr.unreal.encoder");
    EXPECT_EQ(factory.getName(), L"Unreal Engine");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_ENCODER);
}

TEST(UnrealRegistration, ManagersInTurnEachGetAFactoryAndAWorkerOfTheirOwn) {
    datasmith::resetSdkCalls();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        {
            // The inner block destroys the manager, and its factory with it, before the checks
            // that follow the block.
            auto manager = std::make_unique<RecordingManager>();
            registerExtensionFactories(manager.get());
            expectTheEncoderFactory(*manager);
            EXPECT_EQ(unreal::liveFactoryCount(), 1);
            ASSERT_TRUE(unreal::gSdkWorker);
            const datasmith::SdkCalls calls = datasmith::sdkCalls();
            EXPECT_EQ(calls.initializeCount, round);
            // In round 2, for example, two initializations stand against one shutdown while the
            // manager lives, and against two once it is gone.
            EXPECT_EQ(calls.shutdownCount, round - 1);
            // The SDK must be used on the worker's thread, not on the thread that registers.
            EXPECT_EQ(calls.sdkThread, unreal::gSdkWorker->threadId());
            unregisterExtensionFactories(manager.get()); // changes nothing
            EXPECT_EQ(manager->factories().size(), 1u);
        }
        EXPECT_EQ(unreal::liveFactoryCount(), 0);
        // The pointer still leads to the worker after the last factory has gone, so its stopped
        // state can be asked for.
        EXPECT_TRUE(unreal::gSdkWorker->stopped());
        EXPECT_EQ(datasmith::sdkCalls().shutdownCount, round);
    }
    EXPECT_EQ(getVersionMajor(), 2);
    EXPECT_EQ(getVersionMinor(), 7);
}

TEST(UnrealRegistration, ManagersAtOnceShareOneWorkerShutDownByTheLastFactory) {
    datasmith::resetSdkCalls();
    auto first = std::make_unique<RecordingManager>();
    auto second = std::make_unique<RecordingManager>();
    registerExtensionFactories(first.get());
    // Kept only to compare addresses: the second registration must reuse this worker and not
    // replace it.
    const unreal::SdkWorker* worker = unreal::gSdkWorker.get();
    registerExtensionFactories(second.get());
    expectTheEncoderFactory(*first);
    expectTheEncoderFactory(*second);
    // Each manager gets a factory object of its own; just the worker is shared.
    EXPECT_NE(first->factories()[0].get(), second->factories()[0].get());
    EXPECT_EQ(unreal::gSdkWorker.get(), worker);
    EXPECT_EQ(unreal::liveFactoryCount(), 2);
    EXPECT_EQ(datasmith::sdkCalls().initializeCount, 1);

    // One factory is still alive after this, so the worker must go on running. Only the second
    // reset brings the count to zero and shuts the SDK down.
    first.reset();
    EXPECT_EQ(datasmith::sdkCalls().shutdownCount, 0);
    EXPECT_FALSE(unreal::gSdkWorker->stopped());
    second.reset();
    EXPECT_EQ(datasmith::sdkCalls().shutdownCount, 1);
    EXPECT_TRUE(unreal::gSdkWorker->stopped());
    EXPECT_EQ(datasmith::sdkCalls().initializeCount, 1);
}

TEST(UnrealRegistration, AWorkerThatCannotStartPrintsOneLineAndRegistersNothing) {
    const struct {
        StartFailure failure;
        // The whole output is compared, including the blank and the line break that end the
        // message for an unknown exception.
        std::string line;
    } cases[] = {
        {StartFailure::STANDARD, "registerExtensionFactories caught exception: no thread today\n"},
        {StartFailure::OTHER, "registerExtensionFactories caught unknown exception: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        datasmith::resetSdkCalls();
        startFailure = c.failure;
        RecordingManager manager;
        testing::internal::CaptureStderr();
        registerExtensionFactories(&manager);
        const std::string printed = testing::internal::GetCapturedStderr();
        // Set back before the checks, so the registration after the loop finds a start that works.
        startFailure = StartFailure::NONE;
        EXPECT_EQ(printed, c.line);
        EXPECT_TRUE(manager.factories().empty());
        EXPECT_EQ(unreal::liveFactoryCount(), 0);
        // The start fails before the SDK is initialized, so there is nothing to shut down either.
        EXPECT_EQ(datasmith::sdkCalls().initializeCount, 0);
    }
    // The next registration starts a worker again.
    RecordingManager manager;
    registerExtensionFactories(&manager);
    expectTheEncoderFactory(manager);
}

TEST(UnrealRegistration, RuntimeStartUpLoadsThePluginFromItsFolder) {
    gnrtest::TempDir dir;
    const fs::path plugin(GNR_UNREAL_PLUGIN);
    // The link puts the plug-in alone into an empty folder, which is why exactly one library is
    // expected below.
    fs::create_symlink(plugin, dir / plugin.filename());
    // Holds the text that the path array points into, so it must live through the call of init.
    const std::wstring folder = fs::path(dir.path()).wstring();
    const wchar_t* paths[] = {folder.c_str()};
    // Starts as an error, so STATUS_OK must have been written by init.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::Object> runtime(gnr::init(paths, 1, gnr::LOG_WARNING, &status));
    ASSERT_NE(runtime, nullptr);
    ASSERT_EQ(status, gnr::STATUS_OK);
    // The library count and the list of encoder ids are read from the concrete manager class; the
    // cast gives null if the instance is of another type.
    const auto* manager = dynamic_cast<const core::ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->libraryCount(), 1u);
    std::vector<std::wstring> encoders;
    manager->listEncoderIds(encoders);
    EXPECT_EQ(std::count(encoders.begin(), encoders.end(), std::wstring(unreal::ENCODER_ID)), 1);

    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(unreal::ENCODER_ID));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::wstring(info->getName()), L"Unreal Engine");
    EXPECT_EQ(std::wstring(info->getExtensions()), L".udatasmith;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    std::size_t count = 0;
    info->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 18u);
    EXPECT_EQ(annotationTexts(*info, L"globalOffset"),
              (std::vector<std::wstring>{L"@Label(Global Offset)", L"@Order(0)", L"@Group(Geometry Settings,1)",
                                         L"@Point3D()"}));
    // This option has neither a label nor the hidden flag, hence no annotations.
    EXPECT_TRUE(annotationTexts(*info, L"outputPath").empty());
    // Releasing the runtime object ends the runtime, after which there must be no manager instance
    // left.
    runtime.reset();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

} // namespace
