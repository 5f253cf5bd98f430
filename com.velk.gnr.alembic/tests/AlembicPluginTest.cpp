// The library's entry points and factory: registration and its failures, and the built plug-in
// loaded by runtime start-up in a child process (the runtime starts once per process).
#include "AlembicInfoCheck.h"
#include "RecordingManager.h"

#include "AlembicEncoder.h"
#include "AlembicEncoderFactory.h"
#include "AlembicRegistration.h"

#include "extension/ExtensionManagerImpl.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Runtime.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ExtensionLibraryExports.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using codecstest::RecordingManager;

// Compared with the factory's own ID and used to look the encoder up in the running manager, so
// both paths must agree on one string.
const std::wstring ID = L"com.velk.gnr.codecs.AlembicEncoder";

std::string joined(const std::vector<std::string>& findings) {
    std::string text;
    for (const std::string& f : findings)
        text += f + "\n";
    return text;
}

// Registers into recording managers inside this process, so no runtime is started and the call
// order is free of the once-per-process limit.
TEST(AlembicRegistration, OneNewFactoryPerRegistration) {
    gnrtest::ScopedLogRecorder log;
    RecordingManager manager;
    registerExtensionFactories(&manager);
    // Stops the test on any other count, because the next line indexes the first element.
    ASSERT_EQ(manager.factories().size(), 1u);
    const gnrx::ExtensionFactory& factory = *manager.factories()[0];
    EXPECT_EQ(factory.getID(), ID);
    EXPECT_EQ(factory.getName(), L"ALEMBIC");
    EXPECT_EQ(factory.getDescription(), L"Encodes geometry into the alembic format.");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_ENCODER);
    EXPECT_EQ(factory.getMerit(), 1.0f);
    EXPECT_TRUE(dynamic_cast<const AlembicEncoderFactory*>(&factory) != nullptr);
    EXPECT_TRUE(log.records.empty());

    // Every registration builds a new factory, owned by its manager.
    RecordingManager second;
    registerExtensionFactories(&second);
    ASSERT_EQ(second.factories().size(), 1u);
    // Both managers are still alive here, so differing addresses really mean two objects and not a
    // freed allocation used again.
    EXPECT_NE(second.factories()[0].get(), manager.factories()[0].get());

    // Unregistering touches nothing.
    unregisterExtensionFactories(&manager);
    ASSERT_EQ(manager.factories().size(), 1u);
    EXPECT_EQ(manager.factories()[0]->getID(), ID);
    EXPECT_EQ(getVersionMajor(), 2);
    EXPECT_EQ(getVersionMinor(), 7);
}

// The text carries format placeholders on purpose. The expected log message repeats them
// unchanged, so the exception text must never be taken as a format string.
gnrx::ExtensionFactory* throwStandard() {
    throw std::runtime_error("no archive today: %1% %s");
}
// An int does not derive from std::exception, so this reaches the handler for unknown exceptions,
// whose message has no detail to append.
gnrx::ExtensionFactory* throwOther() {
    throw 42;
}

// Passes a throwing maker to registerFactory in place of a working one. The exception has to end
// inside the call: the manager stays empty and exactly one error is logged.
TEST(AlembicRegistration, AThrowingStepLogsOneErrorAndRegistersNothing) {
    const struct {
        alembic::FactoryMaker make;
        std::wstring message;
    } cases[] = {
        {&throwStandard, L"caught exception during codecs registration: no archive today: %1% %s"},
        {&throwOther, L"caught unknown exception during codecs registration"},
    };
    for (const auto& c : cases) {
        // Narrowing character by character is enough here because both messages are plain ASCII.
        SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
        gnrtest::ScopedLogRecorder log;
        RecordingManager manager;
        alembic::registerFactory(manager, c.make); // returns normally
        EXPECT_TRUE(manager.factories().empty());
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].first, c.message);
        EXPECT_EQ(log.records[0].second, gnr::LOG_ERROR);
    }
}

TEST(AlembicEncoderInfo, AsTheTableGivesIt) {
    const common::EncoderInfoPtr info = alembic::createEncoderInfo();
    // The pointer is dereferenced below, so a null must end the test here.
    ASSERT_NE(info, nullptr);
    const std::vector<std::string> findings = abctest::checkEncoderInfo(*info);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

// Tells whether the library is mapped into this process by searching the kernel's list of
// mappings. Only the file name is compared, so the folder through which it was loaded does not
// matter. An unreadable list counts as not mapped.
bool mapped(const std::string& library) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return false;
    char line[4096];
    bool found = false;
    const std::string name = fs::path(library).filename().string();
    while (!found && std::fgets(line, sizeof line, maps) != nullptr)
        found = std::string(line).find(name) != std::string::npos;
    std::fclose(maps);
    return found;
}

// The entry point of the loaded library by name, or null.
int callLoaded(const char* name) {
    // RTLD_NOLOAD yields a handle only if the library is already resident, so this never loads it
    // by itself. A result of -1 means either that it is not loaded or that it lacks the symbol.
    void* handle = dlopen(GNR_ALEMBIC_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return -1;
    auto entry = reinterpret_cast<int (*)()>(dlsym(handle, name));
    const int result = entry == nullptr ? -1 : entry();
    // A successful dlopen adds a reference even with RTLD_NOLOAD; without this call the library
    // would stay resident after the runtime lets go of it.
    dlclose(handle);
    return result;
}

// The findings of one start and shut-down of the runtime with the plug-in's folder.
std::vector<std::string> runLifecycle() {
    // Problems are gathered as text rather than as test assertions because this runs in a child
    // process, which can report back only through its exit code and stderr. An empty list means
    // success.
    std::vector<std::string> findings;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok)
            findings.push_back(what);
    };
    gnrtest::TempDir dir;
    const fs::path plugin(GNR_ALEMBIC_PLUGIN);
    // The folder holds nothing but this link, which is why the count of loaded libraries below can
    // be compared with exactly 1.
    fs::create_symlink(plugin, dir / plugin.filename());

    // Before registration: the library's versions, loaded on its own.
    {
        void* handle = dlopen(GNR_ALEMBIC_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        expect(handle != nullptr, "the plug-in does not load");
        if (handle != nullptr) {
            auto major = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMajor"));
            auto minor = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMinor"));
            // The null test comes first, so a missing symbol becomes a finding instead of a call
            // through a null pointer.
            expect(major != nullptr && major() == 2, "major version before registration");
            expect(minor != nullptr && minor() == 7, "minor version before registration");
            dlclose(handle);
        }
    }

    // Created before gnr::init so that messages from start-up and plug-in loading are recorded
    // too.
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    // The path array below keeps only a pointer into this string, so the string needs a name and
    // must outlive the call to init.
    const std::wstring folder = fs::path(dir.path()).wstring();
    const wchar_t* paths[] = {folder.c_str()};
    // Starts as an error, so the check below passes only if init itself reports success.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
    expect(runtime != nullptr && status == gnr::STATUS_OK, "the runtime does not start");
    if (runtime == nullptr)
        return findings;
    // libraryCount is reached through the implementation class. If the cast fails, the null is
    // reported here and the block that queries encoders is skipped.
    const auto* manager = dynamic_cast<const core::ExtensionManagerImpl*>(gnrx::ExtensionManager::instance());
    expect(manager != nullptr && manager->libraryCount() == 1, "not one library loaded");
    expect(mapped(GNR_ALEMBIC_PLUGIN), "the plug-in is not mapped");
    expect(callLoaded("getVersionMajor") == 2, "major version after registration");
    expect(callLoaded("getVersionMinor") == 7, "minor version after registration");

    if (manager != nullptr) {
        std::vector<std::wstring> encoders;
        manager->listEncoderIds(encoders);
        // Counting, rather than searching, also catches an encoder registered twice.
        expect(std::count(encoders.begin(), encoders.end(), ID) == 1, "not exactly one Alembic encoder");
        const gnrtest::Owned<const gnr::EncoderInfo> info(manager->createEncoderInfo(ID));
        expect(info != nullptr, "no info");
        if (info != nullptr)
            for (const std::string& f : abctest::checkEncoderInfo(*info))
                findings.push_back(f);
    }

    // An encoder made with the default options: no mandatory attribute, one optional one, no
    // state.
    {
        // The builder is a temporary released at the end of this statement, while the map it
        // created stays owned until the block closes, ahead of the runtime's destruction.
        const gnrtest::Owned<const gnr::AttributeMap> options(
            gnrtest::Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
        AlembicEncoder encoder(ID, options.get(), nullptr);
        expect(encoder.mandatory().empty(), "mandatory attributes");
        expect(encoder.optional() == common::AttributeList{{L"/enc/objectID", gnr::Attributable::PT_STRING}},
               "optional attributes");
        expect(encoder.state() == nullptr, "a state before init");
    }

    runtime->destroy();
    expect(gnrx::ExtensionManager::instance() == nullptr, "the manager outlives the runtime");
    // Warnings are recorded as well but do not fail the run; only errors and fatal records do.
    expect(log.lines(gnr::LOG_ERROR).empty() && log.lines(gnr::LOG_FATAL).empty(), "error records");
    return findings;
}

TEST(AlembicPluginLifecycle, LoadsAtStartupWithItsOneEncoderAndShutsDownCleanly) {
    // In this style the child re-executes the test binary and runs just this test, so the runtime
    // starts in a fresh process without state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only with exit code 0 and an empty stderr. Each finding is printed there,
    // so the failure report shows what went wrong.
    EXPECT_EXIT(
        {
            const std::vector<std::string> findings = runLifecycle();
            std::fputs(joined(findings).c_str(), stderr);
            std::exit(findings.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
