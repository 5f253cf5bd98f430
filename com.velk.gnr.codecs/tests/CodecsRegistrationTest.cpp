/*
 * Checks the plug-in's registration at three levels: the row loop with a made-up table, the real
 * factory table, and the built library loaded from disk. The made-up rows and the hook append to a
 * shared event list while RecordingManager keeps the factories it is handed, so a test can compare
 * what ran with what was registered. The fixture resets that shared state before each of its
 * tests. The table tests call the registration code directly; the last two tests go through the
 * dynamic loader and the runtime.
 */
#include "CodecsRegistration.h"
#include "CodecsTestSupport.h"

#include "gnrx/StreamAdaptor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using codecs::FactoryRow;
using codecstest::LogCapture;
using codecstest::RecordingManager;

// What the rows did, in order: "row <n>" for a maker, "hook" for the hook.
std::vector<std::string> events;
// The manager the hook was last called with; it is only compared by address, since the manager is
// a local of the test.
const gnrx::ExtensionManager* hookManager = nullptr;

// A factory that carries nothing but its row number: ID, name and description are all "row<n>",
// which is how a test recognises it in the manager. create() gives null because these tests only
// register factories and make no extension from them.
class RowFactory : public gnrx::StreamAdaptorFactory {
public:
    explicit RowFactory(int row) : mID(L"row" + std::to_wstring(row)) {}
    gnrx::Extension* create() const override { return nullptr; }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    bool canHandleURI(gnrx::URIPtr) const override { return false; }

private:
    std::wstring mID;
};

// A row holds a plain function pointer without arguments, so the row number has to be a template
// argument. The event is recorded before the object is made, and each call returns a new object.
template <int Row> gnrx::ExtensionFactory* makeRow() {
    events.push_back("row " + std::to_string(Row));
    return new RowFactory(Row);
}

void hook(gnrx::ExtensionManager& manager) {
    events.push_back("hook");
    hookManager = &manager;
}

// The % sequences in the text show that an exception's message reaches the log unchanged and is
// not taken as a format string.
gnrx::ExtensionFactory* throwStandard() {
    throw std::runtime_error("no JPEG today: %s %1%");
}

// An int is not a std::exception, so this reaches the handler for unknown exceptions.
gnrx::ExtensionFactory* throwOther() {
    throw 42;
}

// Nine rows in which row 7 has a hook in place of a maker and row 8 is chosen by the test. A
// throwing row 8 has rows before it that must survive and a row 9 that must not run.
std::vector<FactoryRow> rows(gnrx::ExtensionFactory* (*row8)()) {
    return {{L"1", &makeRow<1>}, {L"2", &makeRow<2>},    {L"3", &makeRow<3>}, {L"4", &makeRow<4>}, {L"5", &makeRow<5>},
            {L"6", &makeRow<6>}, {L"7", nullptr, &hook}, {L"8", row8},        {L"9", &makeRow<9>}};
}

// The IDs in the order in which the manager received the factories.
std::vector<std::wstring> ids(const RecordingManager& manager) {
    std::vector<std::wstring> result;
    for (const auto& factory : manager.factories())
        result.push_back(factory->getID());
    return result;
}

class CodecsRegistration : public testing::Test {
protected:
    // The event list and the hook's manager are globals, so without the reset a test would see
    // what an earlier one left behind.
    void SetUp() override {
        events.clear();
        hookManager = nullptr;
    }
};

TEST_F(CodecsRegistration, RowsInOrderWithTheHookBetweenRowsSixAndEight) {
    LogCapture log;
    RecordingManager manager;
    const auto table = rows(&makeRow<8>);
    codecs::registerFactoryRows(manager, table);
    EXPECT_EQ(events, (std::vector<std::string>{"row 1", "row 2", "row 3", "row 4", "row 5", "row 6", "hook", "row 8",
                                                "row 9"}));
    // The hook must get the very manager the rows register with, not another one.
    EXPECT_EQ(hookManager, &manager);
    // Nine rows give eight factories, as the hook of row 7 registers nothing here.
    EXPECT_EQ(ids(manager),
              (std::vector<std::wstring>{L"row1", L"row2", L"row3", L"row4", L"row5", L"row6", L"row8", L"row9"}));
    EXPECT_TRUE(log.records().empty());

    // A second registration hands new objects.
    RecordingManager second;
    codecs::registerFactoryRows(second, table);
    ASSERT_EQ(second.factories().size(), manager.factories().size());
    for (std::size_t i = 0; i < second.factories().size(); ++i)
        EXPECT_NE(second.factories()[i].get(), manager.factories()[i].get()) << i;
}

TEST_F(CodecsRegistration, StandardExceptionEndsAtTheFailingRow) {
    LogCapture log;
    RecordingManager manager;
    codecs::registerFactoryRows(manager, rows(&throwStandard));
    // The exception does not leave registerFactoryRows. Rows 1 to 6 stay registered and row 9 is
    // not reached, so a failing row costs all rows after it.
    EXPECT_EQ(ids(manager), (std::vector<std::wstring>{L"row1", L"row2", L"row3", L"row4", L"row5", L"row6"}));
    // A maker that throws records no event, so the hook of row 7 is the last entry.
    EXPECT_EQ(events.back(), "hook");
    EXPECT_EQ(log.messages(gnr::LOG_ERROR),
              (std::vector<std::wstring>{L"caught exception during codecs registration: no JPEG today: %s %1%"}));
    // Counts the warnings as well: the error must be the only record.
    EXPECT_EQ(log.records().size(), 1u);
}

TEST_F(CodecsRegistration, OtherExceptionIsLoggedAsUnknown) {
    LogCapture log;
    RecordingManager manager;
    codecs::registerFactoryRows(manager, rows(&throwOther));
    // Rows 1 to 6, as with a standard exception; only the log text differs.
    EXPECT_EQ(manager.factories().size(), 6u);
    EXPECT_EQ(log.messages(gnr::LOG_ERROR),
              (std::vector<std::wstring>{L"caught unknown exception during codecs registration"}));
}

TEST(CodecsRegistrationTable, KeepsThirtyTwoRowsInOrder) {
    // Indexes are zero-based, so table[6] is row 7, the one that registers many factories instead
    // of one.
    const auto& table = codecs::factoryRows();
    ASSERT_EQ(table.size(), 32u);
    EXPECT_EQ(table[0].factory, L"SRLMatDecoderFactory");
    EXPECT_EQ(table[4].factory, L"OBJEncoderFactory");
    EXPECT_EQ(table[5].factory, L"MTLEncoderFactory");
    EXPECT_EQ(table[6].factory, L"(raster texture decoders)");
    EXPECT_EQ(table[7].factory, L"JPGEncoderFactory");
    EXPECT_EQ(table[31].factory, L"FBXResolveMapProviderFactory");
    // What the rows register, in row order: rows whose codecs do not exist yet nothing, row 7 one
    // texture decoder per GDAL driver that reads from memory (VRT excluded).
    RecordingManager manager;
    codecs::registerFactoryRows(manager, table);
    const std::vector<std::wstring> before{L"com.velk.gnr.codecs.SRLMatDecoder", L"com.velk.gnr.codecs.SRLMatEncoder",
                                           L"com.velk.gnr.codecs.OBJDecoder",    L"com.velk.gnr.codecs.MTLDecoder",
                                           L"com.velk.gnr.codecs.OBJEncoder",    L"com.velk.gnr.codecs.MTLEncoder"};
    // The number of texture decoders follows the drivers of the GDAL library in use, so a GDAL
    // with a different set of drivers needs another number here.
    const std::size_t gdal = 47;
    const std::vector<std::pair<std::wstring, gnrx::Extension::ExtensionType>> after{
        {L"com.velk.gnr.codecs.JPGEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.PNGEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.TIFFEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.RAWEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.GLTFDecoder", gnrx::Extension::ET_DECODER},
        {L"com.velk.gnr.codecs.GLTFEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.GLTFResolveMapProvider", gnrx::Extension::ET_RESOLVEMAP_PROVIDER},
        {L"com.velk.gnr.adaptors.GLTFAdaptor", gnrx::Extension::ET_STREAM_ADAPTOR},
        {L"com.velk.gnr.codecs.ColladaDecoder", gnrx::Extension::ET_DECODER},
        {L"com.velk.gnr.codecs.ColladaEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.DxtEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.LercEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.LercDecoder", gnrx::Extension::ET_DECODER},
        {L"com.velk.gnr.codecs.ShapeBufferDecoder", gnrx::Extension::ET_DECODER},
        {L"com.velk.gnr.codecs.ShapeBufferEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.ShapeBufferResolveMapProvider", gnrx::Extension::ET_RESOLVEMAP_PROVIDER},
        {L"com.velk.gnr.adaptors.ShapeBufferAdaptor", gnrx::Extension::ET_STREAM_ADAPTOR},
        {L"com.velk.gnr.codecs.JPGAEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.WebSceneObjectEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.WebSceneEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.I3SEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.FBXAdaptor", gnrx::Extension::ET_STREAM_ADAPTOR},
        {L"com.velk.gnr.codecs.FBXDecoder", gnrx::Extension::ET_DECODER},
        {L"com.velk.gnr.codecs.FBXEncoder", gnrx::Extension::ET_ENCODER},
        {L"com.velk.gnr.codecs.FBXResolveMapProvider", gnrx::Extension::ET_RESOLVEMAP_PROVIDER},
    };
    // 6 + 47 + 25 = 78 factories. This has to be a fatal check, because the loops below index the
    // list up to that size.
    ASSERT_EQ(manager.factories().size(), before.size() + gdal + after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(manager.factories()[i]->getID(), before[i]);
    // The GDAL decoders are checked by content and extension type only, so their IDs and their
    // order among themselves are left open.
    for (std::size_t i = before.size(); i < before.size() + gdal; ++i) {
        EXPECT_EQ(manager.factories()[i]->getContentType(), gnr::CT_TEXTURE);
        EXPECT_EQ(manager.factories()[i]->getExtensionType(), gnrx::Extension::ET_DECODER);
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The entries after the GDAL block start at index 6 + 47 = 53.
        const gnrx::ExtensionFactory& factory = *manager.factories()[before.size() + gdal + i];
        EXPECT_EQ(factory.getID(), after[i].first);
        EXPECT_EQ(factory.getExtensionType(), after[i].second)
            << std::string(after[i].first.begin(), after[i].first.end());
    }
}

TEST(CodecsPlugin, ReportsVersionAndEntryPoints) {
    // RTLD_NOW resolves all undefined functions at load time, so a missing one fails here with the
    // text of dlerror() and not later at a call.
    void* handle = dlopen(GNR_CODECS_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // dlsym looks up the plain name, so the entry points have to be exported with C linkage.
    auto major = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMajor"));
    auto minor = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMinor"));
    ASSERT_NE(major, nullptr);
    ASSERT_NE(minor, nullptr);
    // Asked twice, as the answer must not change between calls.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(major(), 2);
        EXPECT_EQ(minor(), 7);
    }
    // Only the presence of these two is checked; they are not called here.
    EXPECT_NE(dlsym(handle, "registerExtensionFactories"), nullptr);
    EXPECT_NE(dlsym(handle, "unregisterExtensionFactories"), nullptr);
    // The function pointers above are not to be used after this, as the library may be unmapped.
    dlclose(handle);
}

// Tells whether a library is in this process's address space by searching Linux's list of
// mappings. Only the file name is compared, so the directory may be spelled differently; a file of
// the same name elsewhere would match too.
bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(std::filesystem::path(library).filename().string()) != std::string::npos)
            return true;
    return false;
}

// The plug-in's life through the runtime: loaded at start-up without an error record, released
// at shut-down. Runs in a child process, where the runtime has never started.
TEST(CodecsPluginLifecycle, LoadsAtStartupAndUnloadsAtShutdown) {
    // In this style the child runs the test program afresh instead of continuing from a fork, so a
    // runtime started by another test in the parent is not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child counts failed checks and returns the count as its exit code, so 0 means that all
    // held. Status starts as an error, so gnr::init has to set it. The inner block ends before
    // std::exit, which does not destroy locals, so the log handler is removed first. The capture
    // spans start-up and shut-down, so an error logged in either one counts.
    EXPECT_EXIT(
        {
            int failures = 0;
            {
                LogCapture log;
                const std::wstring plugin = std::filesystem::path(GNR_CODECS_PLUGIN).wstring();
                const wchar_t* paths[] = {plugin.c_str()};
                gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
                const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_WARNING, &status);
                failures += runtime == nullptr || status != gnr::STATUS_OK;
                failures += gnrx::ExtensionManager::instance() == nullptr;
                failures += !mapped(GNR_CODECS_PLUGIN);
                if (runtime != nullptr)
                    runtime->destroy();
                failures += gnrx::ExtensionManager::instance() != nullptr;
                failures += !log.messages(gnr::LOG_ERROR).empty();
            }
            std::exit(failures);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
