// Loading real extension libraries from the test plug-in tree. This test links the public runtime
// library, as the plug-ins do, so the plug-ins bind to the same runtime as the managers built here.
// Each test runs in its own process under CTest; the plug-ins report their events into a file.
#include "extension/ExtensionManagerImpl.h"
#include "extension/MemoryAdaptor.h"

#include "gnr/Log.h"
#include "gnrx/URIUtils.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Expected log lines are built from this path, so its spelling has to match what the manager
// prints for entries found below it.
const fs::path TREE = GNR_PLUGIN_TREE;

using Recorder = gnrtest::LogRecorder;

// Asks the loader which file holds the code of ExtensionManager::instance. The loader may report
// that file as a relative path, hence the absolute form. The tests expect the result in messages
// that name the GNR core library.
std::wstring coreLibraryPath() {
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&gnrx::ExtensionManager::instance), &info);
    return fs::absolute(info.dli_fname).wstring();
}

class ExtensionLoading : public testing::Test {
protected:
    // Prepares the state a test relies on before it builds a manager: an empty folder, the two
    // variables for the plug-ins, and the recorder. The process id and the test name in the folder
    // name keep tests that run in parallel apart.
    ExtensionLoading() {
        mDir = fs::temp_directory_path() / ("gnr-plugins-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be reused, so a folder left by an earlier run is emptied first; old
        // event lines would otherwise be counted as new ones.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        setenv("GNR_TEST_PLUGIN_EVENTS", (mDir / "events.txt").c_str(), 1);
        setenv("GNR_TEST_PLUGIN_MARKER", (mDir / "marker").c_str(), 1);
        // The tests compare debug records too, so the level has to let them through.
        gnr::setLogLevel(gnr::LOG_TRACE);
        gnr::addLogHandler(&recorder);
    }
    // Runs after the test body, so managers local to the body are already destroyed and have
    // written their last events. The handler is removed before the recorder member it points to
    // goes away.
    ~ExtensionLoading() override {
        gnr::removeLogHandler(&recorder);
        unsetenv("GNR_TEST_PLUGIN_EVENTS");
        unsetenv("GNR_TEST_PLUGIN_MARKER");
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    // Loads the paths into the manager the way start-up does.
    static void load(core::ExtensionManagerImpl& manager, const std::vector<std::wstring>& paths) {
        // Only borrows the characters of the strings, so the paths have to outlive the call below.
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& path : paths)
            pointers.push_back(path.c_str());
        manager.addExtensionLibraries(pointers.data(), pointers.size());
    }

    // One entry per line, in the order written. A file that was never created gives an empty list,
    // which is how a test sees that no plug-in code reported anything.
    std::vector<std::string> events() const {
        std::ifstream in(mDir / "events.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Matches the level exactly, not "this level and above", and keeps the order of recording. A
    // test can therefore compare the complete list for one level.
    std::vector<std::wstring> lines(gnr::LogLevel level) const {
        std::vector<std::wstring> out;
        for (const auto& [text, recordLevel] : recorder.records)
            if (recordLevel == level)
                out.push_back(text);
        return out;
    }

    // Drains the stream before handing it back to the adaptor that created it; the text is a copy
    // and stays valid afterwards.
    static std::string read(gnrx::StreamAdaptor& adaptor, const gnrx::URIPtr& uri) {
        std::istream* stream = adaptor.createStream(uri);
        std::string text((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        adaptor.destroyStream(stream);
        return text;
    }

    static std::wstring w(const fs::path& path) { return path.wstring(); }

    Recorder recorder;
    fs::path mDir;
    // Initialised before the constructor body runs, so it is ready for any test.
    const std::wstring core = coreLibraryPath();
};

// Covers a good folder, a folder of unusable files and a path that does not exist in one call. A
// bad entry must neither stop the walk nor keep later entries from being looked at.
TEST_F(ExtensionLoading, WalksTheTreeAndLoadsOnlyCompatibleLibraries) {
    const std::wstring missing = w(TREE / "missing");
    {
        // The inner scope destroys the manager before the events are read, so the unregister and
        // delete events are part of the comparison.
        core::ExtensionManagerImpl manager;
        load(manager, {w(TREE / "good"), w(TREE / "bad"), missing});
        // These are the good and the nested library, the two that write a register event.
        EXPECT_EQ(manager.libraryCount(), 2u);
        std::vector<std::wstring> encoders;
        manager.listEncoderIds(encoders);
        EXPECT_EQ(encoders, std::vector<std::wstring>{L"test.good.Encoder"});
        std::vector<std::wstring> decoders;
        manager.listDecoderIds(decoders);
        EXPECT_EQ(decoders, (std::vector<std::wstring>{L"com.velk.gnr.core.SRBDecoder", L"test.nested.Decoder"}));
    }
    // Teardown has two passes: all libraries unregister first, and only then are the factories
    // deleted. The v26 library is unloaded during the walk and never registers.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"good register", "nested register", "v26 unloaded", "good unregister",
                                        "nested unregister", "good factory deleted", "nested factory deleted"}));
    // The path was handed out through GNR_TEST_PLUGIN_MARKER; a file there would mean that code
    // which must not run in this walk did run.
    EXPECT_FALSE(fs::exists(mDir / "marker"));

    const std::wstring junk = w(TREE / "bad/junk.so");
    const std::wstring noexports = w(TREE / "bad/libnoexports.so");
    // The list is complete and ordered: an item line precedes the messages about its entries, and
    // junk.so comes before libnoexports.so. A new debug message in the manager would have to be
    // added here.
    EXPECT_EQ(lines(gnr::LOG_DEBUG),
              (std::vector<std::wstring>{
                  L"gnrPlugins item 0: '" + w(TREE / "good") + L"'",
                  L"gnrPlugins item 1: '" + w(TREE / "bad") + L"'",
                  L"Library '" + junk +
                      L"' is not a compatible extension (reason: 'Library does not expose required functions.') "
                      L"for GNR core at '" +
                      core + L"'",
                  L"Library '" + noexports +
                      L"' is not a compatible extension (reason: 'Library does not expose required functions.') "
                      L"for GNR core at '" +
                      core + L"'",
                  L"gnrPlugins item 2: '" + missing + L"'",
              }));
    // A version mismatch and a missing path are warnings, whereas a file without the required
    // functions is only a debug message.
    EXPECT_EQ(lines(gnr::LOG_WARNING),
              (std::vector<std::wstring>{
                  L"GNR extension library 'libv26.so' cannot be loaded due to API version mismatch with GNR core "
                  L"library at '" +
                      core + L"': GNR has version 2.7, extension library has version 2.6",
                  L"Invalid plugin path: '" + missing + L"'",
              }));
    // junk.so causes an error as well as the debug line above. Only the start is compared, since
    // the rest is the system loader's own wording; rfind with position 0 returns 0 exactly when
    // the text starts with the prefix.
    const std::vector<std::wstring> errors = lines(gnr::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(L"Failed to check for compatible extension library: error while loading library '" +
                                  junk + L"': ",
                              0),
              0u)
        << testing::PrintToString(errors[0]);
    // Nothing named good2 may be mentioned at any level: it is passed over silently, not rejected
    // with a message.
    for (const auto& [text, level] : recorder.records)
        EXPECT_EQ(text.find(L"good2"), std::wstring::npos) << testing::PrintToString(text);
}

// The text file gets its item line and nothing more, unlike junk.so, which is tried and reported
// as an error.
TEST_F(ExtensionLoading, LibraryNamedDirectlyIsLoadedAndTextFileIgnored) {
    core::ExtensionManagerImpl manager;
    load(manager, {w(TREE / "good/libgood.so"), w(TREE / "notes.txt")});
    EXPECT_EQ(manager.libraryCount(), 1u);
    // The manager is still alive here, so no unregister event is expected.
    EXPECT_EQ(events(), std::vector<std::string>{"good register"});
    EXPECT_EQ(lines(gnr::LOG_DEBUG), (std::vector<std::wstring>{
                                         L"gnrPlugins item 0: '" + w(TREE / "good/libgood.so") + L"'",
                                         L"gnrPlugins item 1: '" + w(TREE / "notes.txt") + L"'",
                                     }));
    EXPECT_TRUE(lines(gnr::LOG_WARNING).empty());
    EXPECT_TRUE(lines(gnr::LOG_ERROR).empty());
}

// The second visit runs registration again but adds no second record. That gives two "good
// register" events and one "good unregister", while both good factories are deleted, in the order
// good, nested, good.
TEST_F(ExtensionLoading, LibraryReachedTwiceIsRecordedOnce) {
    {
        core::ExtensionManagerImpl manager;
        load(manager, {w(TREE / "good/libgood.so"), w(TREE / "good")});
        EXPECT_EQ(manager.libraryCount(), 2u); // libgood.so once, and sub/libnested.so
        const gnr::AttributeMap* none = nullptr;
        EXPECT_THROW(manager.createEncoder(L"test.good.Encoder", none, nullptr), std::invalid_argument);
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"good register", "good register", "nested register",
                                                  "good unregister", "nested unregister", "good factory deleted",
                                                  "nested factory deleted", "good factory deleted"}));
}

// Both libraries stay registered; the one registered last answers for the shared id, so reading
// gives "second".
TEST_F(ExtensionLoading, LaterLibraryInTheSortedWalkWinsTheSameId) {
    core::ExtensionManagerImpl manager;
    load(manager, {w(TREE / "dup")});
    const auto adaptor = manager.createStreamAdaptor(gnrx::URI::create(L"testdup:x"));
    EXPECT_EQ(read(*adaptor, gnrx::URI::create(L"testdup:x")), "second");
    EXPECT_EQ(events(), (std::vector<std::string>{"first register", "second register"}));
}

// An exception from registration is logged with its text, but what was registered before it stays
// usable. The library must therefore stay loaded and be unregistered at teardown like any other.
TEST_F(ExtensionLoading, LibraryThatThrowsAfterRegisteringStaysAndIsUnregistered) {
    const fs::path library = TREE / "throws/libthrows.so";
    {
        core::ExtensionManagerImpl manager;
        load(manager, {w(TREE / "throws")});
        EXPECT_EQ(lines(gnr::LOG_DEBUG).back(),
                  L"Library '" + w(library) +
                      L"' is not a compatible extension (reason: 'registration failed on purpose') for GNR core at '" +
                      core + L"'");
        EXPECT_EQ(manager.libraryCount(), 1u);
        const auto adaptor = manager.createStreamAdaptor(gnrx::URI::create(L"testthrows:x"));
        EXPECT_EQ(read(*adaptor, gnrx::URI::create(L"testthrows:x")), "throws");
        // RTLD_NOLOAD never loads anything; it gives a handle only if the library is already
        // mapped. Success adds a reference, which the dlclose gives back.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        if (handle != nullptr)
            dlclose(handle);
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"throws register", "throws unregister", "throws factory deleted"}));
}

// The link leads from walk/inner back to walk, so following it would reach the same library again
// through walk/inner/loop/inner. The event list is the sharper check, because a second visit would
// show as a second register event.
TEST_F(ExtensionLoading, LinksToDirectoriesAreNotFollowed) {
    fs::create_directories(mDir / "walk/inner");
    fs::copy_file(TREE / "good/libgood.so", mDir / "walk/inner/libgood.so");
    fs::create_directory_symlink(mDir / "walk", mDir / "walk/inner/loop");
    core::ExtensionManagerImpl manager;
    load(manager, {w(mDir / "walk")});
    EXPECT_EQ(manager.libraryCount(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{"good register"});
}

TEST_F(ExtensionLoading, HelperBesideTheLibraryIsFoundFromAnyWorkingDirectory) {
    // A helper that is already mapped would satisfy the dependency without any search, and the
    // test would prove nothing.
    ASSERT_EQ(dlopen("libhelper.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    const fs::path previous = fs::current_path();
    // Moves to a folder without the helper, so a search relative to the working directory cannot
    // find it.
    fs::current_path(mDir);
    {
        core::ExtensionManagerImpl manager;
        load(manager, {w(TREE / "deps/libdep.so")});
        EXPECT_EQ(manager.libraryCount(), 1u);
        // The comparison includes the padding between the id and the version, so a change of the
        // listing's column width shows up here.
        EXPECT_EQ(lines(gnr::LOG_INFO).back(),
                  L"    test.dep.Adaptor                              (1.0) described by the helper");
    }
    // The working directory belongs to the whole process; it is restored before the fixture
    // removes the folder.
    fs::current_path(previous);
    EXPECT_EQ(events(), (std::vector<std::string>{"dep register", "dep unregister", "dep factory deleted"}));
}

TEST_F(ExtensionLoading, LibraryWithoutItsHelperFailsToLoad) {
    ASSERT_EQ(dlopen("libhelper.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    const std::wstring library = w(TREE / "nohelper/libdep.so");
    core::ExtensionManagerImpl manager;
    load(manager, {library});
    EXPECT_EQ(manager.libraryCount(), 0u);
    const std::vector<std::wstring> errors = lines(gnr::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // The prefix differs from the one for junk.so: this failure is reported by the loading step,
    // not by the compatibility check.
    EXPECT_EQ(errors[0].rfind(L"failed to load library: error while loading library '" + library + L"': ", 0), 0u);
    // The loader's message has to name the missing dependency, not just the library that needs it.
    EXPECT_NE(errors[0].find(L"libhelper.so"), std::wstring::npos);
    EXPECT_EQ(lines(gnr::LOG_WARNING), std::vector<std::wstring>{L"Failed to load library '" + library +
                                                                 L"' as extension for GNR core at '" + core + L"'"});
    EXPECT_TRUE(events().empty());
}

TEST_F(ExtensionLoading, PluginReplacesABuiltInFactoryOfTheSameId) {
    {
        core::ExtensionManagerImpl manager;
        // The built-in factory goes in first, so the plug-in's registration is the later one and
        // wins. The factory is handed over; the test does not delete it.
        manager.addFactory(new core::MemoryAdaptorFactory());
        load(manager, {w(TREE / "replace")});
        const char block[4] = {'a', 'b', 'c', 'd'};
        const gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(block, sizeof(block), L".bin");
        const auto adaptor = manager.createStreamAdaptor(uri);
        // The built-in adaptor would return the block's bytes, "abcd"; "replace" shows that the
        // plug-in served the URI.
        EXPECT_EQ(read(*adaptor, uri), "replace");
        // The listing must show the id once, with the plug-in's description; a second line would
        // mean that the replaced factory is still listed.
        std::size_t listed = 0;
        for (const std::wstring& line : lines(gnr::LOG_INFO))
            if (line.find(L"com.velk.gnr.core.MemoryAdaptor") != std::wstring::npos) {
                ++listed;
                EXPECT_EQ(line, L"    com.velk.gnr.core.MemoryAdaptor               (1.0) test plug-in "
                                L"com.velk.gnr.core.MemoryAdaptor");
            }
        EXPECT_EQ(listed, 1u);
    }
    EXPECT_EQ(events(),
              (std::vector<std::string>{"replace register", "replace unregister", "replace factory deleted"}));
}

// Registered libraries stay mapped after teardown: objects they made may still be alive.
TEST_F(ExtensionLoading, TeardownUnregistersThenDeletesKeepsTheLibraryMappedAndClearsTheInstance) {
    const fs::path library = TREE / "good/libgood.so";
    // Created with new so that it can be destroyed in mid-test, with the checks on the library and
    // the instance following.
    auto* manager = new core::ExtensionManagerImpl();
    gnrx::ExtensionManager::setInstance(manager);
    load(*manager, {w(library)});
    EXPECT_EQ(gnrx::ExtensionManager::instance(), manager);
    delete manager;
    EXPECT_EQ(events(), (std::vector<std::string>{"good register", "good unregister", "good factory deleted"}));
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    if (handle != nullptr)
        dlclose(handle);
    // No setInstance(nullptr) was called: destroying the manager clears the pointer itself, so no
    // dangling instance remains.
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

// A null entry is logged as '(null)' and skipped with a warning; the library at index 1 is still
// loaded.
TEST_F(ExtensionLoading, NullPathEntryIsAMissingPath) {
    core::ExtensionManagerImpl manager;
    const std::wstring good = w(TREE / "good/libgood.so");
    const wchar_t* paths[] = {nullptr, good.c_str()};
    manager.addExtensionLibraries(paths, 2);
    EXPECT_EQ(manager.libraryCount(), 1u);
    EXPECT_EQ(lines(gnr::LOG_WARNING), std::vector<std::wstring>{L"Invalid plugin path: '(null)'"});
    EXPECT_EQ(lines(gnr::LOG_DEBUG).front(), L"gnrPlugins item 0: '(null)'");
}

TEST_F(ExtensionLoading, OtherFileSystemErrorsLeaveTheCall) {
    // A link to itself cannot be resolved, and the system reports a different error from "not
    // found". It is thus not treated as a missing path, which would only give a warning, but
    // leaves the call as an exception.
    fs::create_symlink(mDir / "loop", mDir / "loop");
    core::ExtensionManagerImpl manager;
    EXPECT_THROW(load(manager, {w(mDir / "loop")}), fs::filesystem_error);
}

} // namespace
