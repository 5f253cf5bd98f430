// Start-up, shut-down and the state test of the query entry points.
//
// The runtime starts once per process and cannot start again after shut-down, so every test here
// is a life-cycle scenario of its own: CTest runs each test of this executable in a process of its
// own (gtest_discover_tests gives one CTest entry per test). Running the executable directly runs
// them all in one process, where only the first scenario sees a new runtime; filter to one test.
#include "gnrtest/BuiltinShaderSeam.h"

#include "decoders/CSVDecoder.h"
#include "decoders/TextDecoder.h"
#include "runtime/BuiltinFactories.h"
#include "util/base/StringConversion.h"

#include "gnr/API.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/URI.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/NullCallbacks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Recorder = gnrtest::LogRecorder;

// The nine built-in extensions in their order of registration, with their kinds.
enum class Kind { DECODER, ENCODER, ADAPTOR };
const std::array<std::pair<const wchar_t*, Kind>, 9> BUILTINS{{
    {L"com.velk.gnr.core.RawTextureDecoder", Kind::DECODER},
    {L"com.velk.gnr.core.SRLPrintEncoder", Kind::ENCODER},
    {L"com.velk.gnr.core.SRLErrorEncoder", Kind::ENCODER},
    {L"com.velk.gnr.core.SRLReportEncoder", Kind::ENCODER},
    {L"com.velk.gnr.core.AttributeEvalEncoder", Kind::ENCODER},
    {L"com.velk.gnr.core.OcclusionEncoder", Kind::ENCODER},
    {L"com.velk.gnr.core.MemoryAdaptor", Kind::ADAPTOR},
    {L"com.velk.gnr.core.TextDecoder", Kind::DECODER},
    {L"com.velk.gnr.core.CSVDecoder", Kind::DECODER},
}};
const std::wstring SRB_DECODER = L"com.velk.gnr.core.SRBDecoder";

// Ids of the built-ins the runtime registers today (their slot is filled), of one kind or all.
std::vector<std::wstring> filledBuiltins(std::optional<Kind> kind) {
    std::vector<std::wstring> ids;
    for (std::size_t i = 0; i < BUILTINS.size(); ++i)
        if (runtime::builtinFactorySlots()[i].make != nullptr && (!kind || BUILTINS[i].second == *kind))
            ids.emplace_back(BUILTINS[i].first);
    return ids;
}

std::wstring joined(std::vector<std::wstring> ids) {
    std::sort(ids.begin(), ids.end()); // all ids are ASCII: UTF-16 order is plain order
    std::wstring text;
    for (const std::wstring& id : ids)
        text += id + L";";
    return text;
}

std::wstring expectedDecoderIds() {
    std::vector<std::wstring> ids = filledBuiltins(Kind::DECODER);
    ids.push_back(SRB_DECODER);
    return joined(ids);
}

// The ids of the lines that follow "Available Extensions:".
std::vector<std::wstring> availableExtensions(const Recorder& recorder) {
    const std::vector<std::wstring> info = recorder.lines(gnr::LOG_INFO);
    const auto header = std::find(info.begin(), info.end(), L"Available Extensions:");
    std::vector<std::wstring> ids;
    if (header == info.end())
        return ids;
    for (auto line = header + 1; line != info.end() && line->rfind(L"    ", 0) == 0; ++line)
        ids.push_back(line->substr(4, line->find(L' ', 4) - 4));
    return ids;
}

std::wstring listDecoderIds(gnr::Status& status) {
    std::vector<wchar_t> buffer(4096, L'#');
    size_t size = buffer.size();
    gnr::listDecoderIds(buffer.data(), &size, &status);
    return status == gnr::STATUS_OK ? std::wstring(buffer.data()) : std::wstring();
}

class RuntimeLifecycle : public testing::Test {
protected:
    RuntimeLifecycle() {
        mDir = fs::temp_directory_path() / ("gnr-runtime-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        gnr::addLogHandler(&recorder);
    }
    ~RuntimeLifecycle() override {
        gnr::removeLogHandler(&recorder);
        gnrtest::setBuiltinShaderHook(nullptr);
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    // Every entry point that tests the state reports 34 and leaves its output alone.
    static void expectNotInitialized() {
        for (const bool encoders : {true, false}) {
            SCOPED_TRACE(encoders ? "listEncoderIds" : "listDecoderIds");
            wchar_t buffer[8] = L"unused";
            size_t size = 8;
            gnr::Status status = gnr::STATUS_OK;
            const wchar_t* result =
                encoders ? gnr::listEncoderIds(buffer, &size, &status) : gnr::listDecoderIds(buffer, &size, &status);
            EXPECT_EQ(result, buffer);
            EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
            EXPECT_EQ(std::wstring(buffer), L"unused");
            EXPECT_EQ(size, 8u);
        }
        gnr::Status status = gnr::STATUS_OK;
        EXPECT_EQ(gnr::createEncoderInfo(L"com.velk.gnr.core.SRLPrintEncoder", &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
        status = gnr::STATUS_OK;
        EXPECT_EQ(gnr::createDecoderInfo(SRB_DECODER.c_str(), &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
        // Without a status pointer nothing is written and nothing breaks.
        EXPECT_EQ(gnr::createDecoderInfo(SRB_DECODER.c_str()), nullptr);
        status = gnr::STATUS_OK;
        EXPECT_EQ(gnr::createRuleFileInfo(L"file:/nowhere/rules.srb", nullptr, &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
        status = gnr::STATUS_OK;
        EXPECT_EQ(gnr::createTextureMetadata(L"file:/nowhere/texture.png", nullptr, &status), nullptr);
        EXPECT_EQ(status, gnr::STATUS_NOT_INITIALIZED);
        // The state test comes before the arguments are looked at.
        EXPECT_EQ(gnr::encodeTexture(nullptr, nullptr, nullptr, nullptr, nullptr), gnr::STATUS_NOT_INITIALIZED);
        // Generation is refused before the callbacks are looked at.
        gnrtest::NullCallbacks<> callbacks;
        const wchar_t* ids[] = {L"com.velk.gnr.core.SRLPrintEncoder"};
        EXPECT_EQ(gnr::generate(nullptr, 0, nullptr, ids, 1, nullptr, &callbacks, nullptr, nullptr),
                  gnr::STATUS_NOT_INITIALIZED);
        EXPECT_EQ(gnr::generate(nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
                  gnr::STATUS_NOT_INITIALIZED);
        EXPECT_EQ(gnr::generateOccluders(nullptr, 0, nullptr, nullptr, 0, nullptr, &callbacks, nullptr, nullptr),
                  gnr::STATUS_NOT_INITIALIZED);
    }

    // The pixel read tests no state: without a manager the data backend refuses to decode.
    static void expectPixelReadRefusedByTheBackend() {
        std::uint8_t pixels[4] = {1, 2, 3, 4};
        EXPECT_EQ(gnr::getTexturePixeldata(L"file:/nowhere/texture.png", pixels, sizeof pixels),
                  gnr::STATUS_NOT_INITIALIZED);
        EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }

    // What works in every state.
    static void expectStatelessFunctionsWork() {
        EXPECT_EQ(gnr::log(L"still logging", gnr::LOG_INFO), gnr::STATUS_OK);
        EXPECT_STREQ(gnr::getStatusDescription(gnr::STATUS_NOT_INITIALIZED), "Not initialized.");
        ASSERT_NE(gnr::getVersion(), nullptr);
        EXPECT_EQ(gnr::getVersion()->versionMajor, 2);
    }

    Recorder recorder;
    fs::path mDir;
};

TEST_F(RuntimeLifecycle, QueriesReportNotInitializedBeforeStart) {
    expectNotInitialized();
    expectPixelReadRefusedByTheBackend();
    expectStatelessFunctionsWork();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

TEST_F(RuntimeLifecycle, SecondStartIsRefusedSilentlyAndTheFirstHandleKeepsWorking) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_TRACE, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    ASSERT_NE(manager, nullptr);

    const std::size_t logged = recorder.records.size();
    EXPECT_EQ(gnr::init(nullptr, 0, gnr::LOG_WARNING, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ALREADY_INITIALIZED);
    EXPECT_EQ(recorder.records.size(), logged);
    EXPECT_EQ(gnr::getLogLevel(), gnr::LOG_TRACE); // the refused call changed nothing
    EXPECT_EQ(gnrx::ExtensionManager::instance(), manager);
    EXPECT_EQ(gnr::init(nullptr, 0, gnr::LOG_INFO), nullptr); // no status pointer

    EXPECT_EQ(listDecoderIds(status), expectedDecoderIds());
    EXPECT_EQ(status, gnr::STATUS_OK);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, ShutDownRuntimeRefusesQueriesAndCannotStartAgain) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    handle->destroy();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);

    expectNotInitialized();
    expectPixelReadRefusedByTheBackend();
    expectStatelessFunctionsWork();
    const std::size_t logged = recorder.records.size();
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::init(nullptr, 0, gnr::LOG_INFO, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ALREADY_INITIALIZED);
    EXPECT_EQ(recorder.records.size(), logged);
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

TEST_F(RuntimeLifecycle, StartLogsTheNameLineThenTheVersionLineAtInfo) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    const gnr::Version* v = gnr::getVersion();
    const std::vector<std::wstring> info = recorder.lines(gnr::LOG_INFO);
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(info[0], gnr::getVersion()->nameW);
    const std::wstring expected = L"Version: 2.7." + std::to_wstring(v->versionBuild) + L" | Build Date: " +
                                  v->buildDateW + L" | Build Config: " + v->buildConfigW + L" " + v->buildToolchainW +
                                  L" | OS: linux | ARCH: x86_64";
    EXPECT_EQ(info[1], expected);
    EXPECT_EQ(std::wstring(v->buildToolchainW).rfind(L"GNR_TC_GCC", 0), 0u);
    EXPECT_EQ(recorder.lines(gnr::LOG_DEBUG).size(), 0u); // the level given filters
    handle->destroy();
}

TEST_F(RuntimeLifecycle, LevelNoneLogsNeitherVersionLine) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_NO);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_EQ(gnr::getLogLevel(), gnr::LOG_NO);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, StartWithoutPluginsRegistersTheBuiltinsAndTheCompiledRuleDecoder) {
    // The slot table follows the fixed order, and the memory adaptor is always there.
    ASSERT_EQ(runtime::builtinFactorySlots().size(), BUILTINS.size());
    for (std::size_t i = 0; i < BUILTINS.size(); ++i)
        EXPECT_EQ(runtime::builtinFactorySlots()[i].id, BUILTINS[i].first) << i;
    EXPECT_NE(runtime::builtinFactorySlots()[6].make, nullptr);

    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);

    std::vector<std::wstring> expected = filledBuiltins(std::nullopt);
    expected.push_back(SRB_DECODER);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(availableExtensions(recorder), expected);

    wchar_t buffer[1024];
    size_t size = 1024;
    gnr::listEncoderIds(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::wstring(buffer), joined(filledBuiltins(Kind::ENCODER)));
    EXPECT_EQ(listDecoderIds(status), expectedDecoderIds());

    const gnr::DecoderInfo* info = gnr::createDecoderInfo(SRB_DECODER.c_str(), &status);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::wstring(info->getID()), SRB_DECODER);
    info->destroy();
    handle->destroy();
}

TEST_F(RuntimeLifecycle, TheBuiltinFactoriesDescribeThemselvesAndPickTheirURIs) {
    for (const runtime::BuiltinFactorySlot& slot : runtime::builtinFactorySlots())
        EXPECT_NE(slot.make, nullptr) << util::toOSNarrow(std::wstring(slot.id));
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(availableExtensions(recorder).size(), 10u);

    // Default option keys, each encoder's "errorHandling" annotated with its three enumerants.
    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> encoders{
        {L"com.velk.gnr.core.AttributeEvalEncoder", {L"errorHandling", L"name", L"shapeId"}},
        {L"com.velk.gnr.core.OcclusionEncoder", {L"errorHandling"}},
        {L"com.velk.gnr.core.SRLErrorEncoder", {L"errorHandling", L"name"}},
        {L"com.velk.gnr.core.SRLPrintEncoder", {L"errorHandling", L"name"}},
        {L"com.velk.gnr.core.SRLReportEncoder", {L"errorHandling", L"name"}},
    };
    std::vector<std::string> documents;
    for (const auto& [id, keys] : encoders) {
        SCOPED_TRACE(util::toOSNarrow(id));
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const gnr::EncoderInfo* info = gnr::createEncoderInfo(id.c_str(), &status);
        ASSERT_NE(info, nullptr);
        size_t count = 0;
        const wchar_t* const* names = info->getDefaultOptionKeys(&count);
        std::vector<std::wstring> actual(names, names + count);
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, keys);
        ASSERT_EQ(info->getAnnotationCount(L"errorHandling"), 1u);
        const gnr::Annotation* range = info->getAnnotation(L"errorHandling", 0);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(std::wstring(range->getName()), L"@Range");
        ASSERT_EQ(range->getArgumentCount(), 3u);
        const std::vector<std::pair<std::wstring, std::wstring>> items{
            {L"none", L"No error handling."},
            {L"fallback", L"Fallback to initial shape geometry."},
            {L"ignore", L"Silently ignore failed shapes."}};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(std::wstring(range->getArgument(k)->getKey()), items[k].first);
            EXPECT_EQ(std::wstring(range->getArgument(k)->getStr()), items[k].second);
        }
        documents.push_back(gnrx::GNRUtils::objectToXML(info));
        info->destroy();
    }
    for (const wchar_t* id :
         {L"com.velk.gnr.core.RawTextureDecoder", L"com.velk.gnr.core.TextDecoder", L"com.velk.gnr.core.CSVDecoder"}) {
        const gnr::DecoderInfo* info = gnr::createDecoderInfo(id);
        ASSERT_NE(info, nullptr);
        documents.push_back(gnrx::GNRUtils::objectToXML(info));
        info->destroy();
    }
    // Every description is well-formed XML for an independent reader.
    for (std::size_t k = 0; k < documents.size(); ++k) {
        const fs::path file = mDir / ("info" + std::to_string(k) + ".xml");
        std::ofstream(file) << documents[k];
        const std::string command = "xmllint --noout '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << documents[k];
    }

    // Decoders and adaptors by URI.
    gnrx::ExtensionManager& manager = *gnrx::ExtensionManager::instance();
    const gnrx::URIPtr table = gnrx::URI::create(L"file:/data/facades.srlmat");
    EXPECT_NE(std::dynamic_pointer_cast<core::CSVDecoder>(manager.createDecoder(gnr::CT_TABLE, table)), nullptr);
    EXPECT_THROW(manager.createDecoder(gnr::CT_STRING, table), std::invalid_argument);
    EXPECT_THROW(manager.createStreamAdaptor(gnrx::URI::create(L"file:/data/a.txt")), std::invalid_argument);
    EXPECT_NE(std::dynamic_pointer_cast<core::TextDecoder>(
                  manager.createDecoder(gnr::CT_STRING, gnrx::URI::create(L"file:/data/a.txt"))),
              nullptr);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, UnknownAndNullIdsGiveTheirStatusAndTheErrorLines) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    struct Case {
        bool encoder;
        const wchar_t* id;
        gnr::Status status;
        std::wstring call;
        std::wstring text;
    };
    const Case cases[] = {
        {true, L"no.such.Encoder", gnr::STATUS_ENCODER_NOT_FOUND, L"gnr::createEncoderInfo", L"Encoder not found."},
        {false, L"no.such.Decoder", gnr::STATUS_DECODER_NOT_FOUND, L"gnr::createDecoderInfo", L"Decoder not found."},
        // An encoder id is no decoder id, and the other way round.
        {false, L"com.velk.gnr.core.MemoryAdaptor", gnr::STATUS_DECODER_NOT_FOUND, L"gnr::createDecoderInfo",
         L"Decoder not found."},
        {true, SRB_DECODER.c_str(), gnr::STATUS_ENCODER_NOT_FOUND, L"gnr::createEncoderInfo", L"Encoder not found."},
        {true, nullptr, gnr::STATUS_ILLEGAL_VALUE, L"gnr::createEncoderInfo", L"Illegal value."},
        {false, nullptr, gnr::STATUS_ILLEGAL_VALUE, L"gnr::createDecoderInfo", L"Illegal value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id != nullptr ? c.id : L"(null)");
        recorder.records.clear();
        gnr::Status status = gnr::STATUS_OK;
        const gnr::Object* info = c.encoder ? static_cast<const gnr::Object*>(gnr::createEncoderInfo(c.id, &status))
                                            : gnr::createDecoderInfo(c.id, &status);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(recorder.lines(gnr::LOG_ERROR),
                  (std::vector<std::wstring>{c.call + L" failed, exception caught: '" + c.text + L"'",
                                             L"Status code = " + std::to_wstring(c.status) + L" = " + c.text}));
    }
    handle->destroy();
}

TEST_F(RuntimeLifecycle, LibraryHandleWritesItsXMLByTheBufferProtocol) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    struct Case {
        size_t capacity;
        std::string written;
        gnr::Status status;
    };
    for (const Case& c :
         {Case{18, "<LibraryHandle />", gnr::STATUS_OK}, Case{40, "<LibraryHandle />", gnr::STATUS_OK},
          Case{5, "<Lib", gnr::STATUS_STRING_TRUNCATED}, Case{0, "untouched", gnr::STATUS_STRING_TRUNCATED}}) {
        SCOPED_TRACE(c.capacity);
        char buffer[64] = "untouched";
        size_t capacity = c.capacity;
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(handle->toXML(buffer, &capacity, &status), buffer);
        EXPECT_EQ(std::string(buffer), c.written);
        EXPECT_EQ(capacity, 18u);
        EXPECT_EQ(status, c.status);
    }
    handle->destroy();
}

TEST_F(RuntimeLifecycle, ListDecoderIdsByTheBufferProtocol) {
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO);
    ASSERT_NE(handle, nullptr);
    const std::wstring expected = expectedDecoderIds();

    wchar_t untouched[4] = L"abc";
    size_t size = 0;
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::listDecoderIds(untouched, &size, &status), untouched);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(std::wstring(untouched), L"abc");

    std::vector<wchar_t> buffer(expected.size() + 1, L'#');
    size = buffer.size() - 1; // one short: the last id loses its ";"
    gnr::listDecoderIds(buffer.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(std::wstring(buffer.data()), expected.substr(0, expected.size() - 1));

    size = buffer.size();
    gnr::listDecoderIds(buffer.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::wstring(buffer.data()), expected);
    EXPECT_EQ(size, expected.size() + 1);

    // A null size pointer is reported by the failure convention.
    status = gnr::STATUS_OK;
    gnr::listDecoderIds(buffer.data(), nullptr, &status);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, NullPathArrayWithPathsIsIllegalAndLeavesTheRuntimeNew) {
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::init(nullptr, 2, gnr::LOG_INFO, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(recorder.records, (std::vector<std::pair<std::wstring, gnr::LogLevel>>{
                                    {L"gnr::init failed, exception caught: 'Illegal value.'", gnr::LOG_ERROR},
                                    {L"Status code = 30 = Illegal value.", gnr::LOG_ERROR}}));
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr); // checked before any manager exists
    expectNotInitialized();

    // The level given is set first, so it already filters the failure lines.
    recorder.records.clear();
    EXPECT_EQ(gnr::init(nullptr, 1, gnr::LOG_NO, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_TRUE(recorder.records.empty());

    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, NullPathAmongPathsIsWarnedAndSkipped) {
    const std::wstring dir = mDir.wstring();
    const wchar_t* paths[] = {dir.c_str(), nullptr};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const gnr::Object* handle = gnr::init(paths, 2, gnr::LOG_DEBUG, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(recorder.lines(gnr::LOG_WARNING), std::vector<std::wstring>{L"Invalid plugin path: '(null)'"});
    const std::vector<std::wstring> debug = recorder.lines(gnr::LOG_DEBUG);
    EXPECT_NE(std::find(debug.begin(), debug.end(), L"gnrPlugins item 0: '" + dir + L"'"), debug.end());
    EXPECT_NE(std::find(debug.begin(), debug.end(), L"gnrPlugins item 1: '(null)'"), debug.end());
    handle->destroy();
}

TEST_F(RuntimeLifecycle, SymbolicLinkLoopFailsTheStartWithStatus1) {
    // a -> b -> a: examining the path fails with "too many levels of symbolic links", which is
    // not a missing path (also for root, which no permission check would stop).
    fs::create_symlink(mDir / "b", mDir / "a");
    fs::create_symlink(mDir / "a", mDir / "b");
    const std::wstring loop = (mDir / "a").wstring();
    const wchar_t* paths[] = {loop.c_str()};
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::init(paths, 1, gnr::LOG_INFO, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    const std::vector<std::wstring> errors = recorder.lines(gnr::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(L"gnr::init failed, exception caught: '", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(loop), std::wstring::npos) << errors[0];
    expectNotInitialized();

    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO, &status);
    ASSERT_NE(handle, nullptr);
    handle->destroy();
}

TEST_F(RuntimeLifecycle, FailedLastStepLeavesTheRuntimeNewAndTheRetryGetsANewManager) {
    gnrtest::setBuiltinShaderHook([] { throw std::runtime_error("shader set-up failed"); });
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::init(nullptr, 0, gnr::LOG_INFO, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(recorder.lines(gnr::LOG_ERROR),
              std::vector<std::wstring>{L"gnr::init failed, exception caught: 'shader set-up failed'"});
    expectNotInitialized();
    // The failed start's manager stays until the next start replaces it.
    const gnrx::ExtensionManager* failedManager = gnrx::ExtensionManager::instance();
    EXPECT_NE(failedManager, nullptr);

    gnrtest::setBuiltinShaderHook(nullptr);
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_INFO, &status);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager, failedManager);
    EXPECT_EQ(listDecoderIds(status), expectedDecoderIds());
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The built-ins are new objects: using them after the old manager deleted its own is safe
    // (the address sanitizer would see anything else).
    const auto adaptor = manager->createStreamAdaptor(gnrx::URI::create(L"memory://1/2.bin"));
    EXPECT_NE(adaptor, nullptr);
    const gnr::DecoderInfo* info = gnr::createDecoderInfo(SRB_DECODER.c_str(), &status);
    ASSERT_NE(info, nullptr);
    info->destroy();
    handle->destroy();
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

} // namespace
