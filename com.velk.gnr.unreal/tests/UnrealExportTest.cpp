// Exports through gnr::generate with the built plug-in and the assembled rule file: the scene
// folder is read back by the scene checker and xmllint.
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "UnrealTestSupport.h"

#include "datasmithcheck/SceneChecker.h"
#include "extension/ExtensionManagerImpl.h"
#include "gnr/ExtensionQueries.h"
#include "gnr/Runtime.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using unrealtest::Owned;

// The scene of an export of the lots into the folder, after the option edit.
datasmithcheck::CheckResult exportScene(const std::vector<objtest::Lot>& lots, const fs::path& folder,
                                        const unrealtest::OptionEdit& edit = {}) {
    // The checks here are EXPECTs because ASSERT macros work only in functions that return void. A
    // failure is therefore noted and the function goes on to the end.
    objtest::World& world = objtest::World::get();
    EXPECT_TRUE(world.running()) << world.whyNotRunning();
    objtest::RecordingCallbacks callbacks;
    const gnr::Status status = objtest::exportLots(
        lots, &callbacks,
        [&](gnr::AttributeMapBuilder& b) {
            // Set before the edit runs, so the edit adds to or changes options that already have
            // an output path.
            b.setString(L"outputPath", folder.wstring().c_str());
            if (edit)
                edit(b);
        },
        unreal::ENCODER_ID);
    EXPECT_EQ(status, gnr::STATUS_OK) << gnr::getStatusDescription(status);
    const fs::path scene = folder / "default_name.udatasmith";
    EXPECT_EQ(unrealtest::xmllint(scene), 0);
    // Each finding becomes a test failure here, so callers need to look only at the model that is
    // returned.
    datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
    for (const std::string& finding : check.findings)
        ADD_FAILURE() << finding;
    return check;
}

// The names come in the order in which the model's actors are iterated, which the tests expect to
// be sorted by name and not the order of export.
std::vector<std::string> topLevelActors(const datasmithcheck::SceneReadModel& model) {
    std::vector<std::string> names;
    for (const auto& [name, actor] : model.actors)
        if (actor.topLevel)
            names.push_back(name);
    return names;
}

TEST(UnrealExport, EveryLotGetsARootActor) {
    gnrtest::TempDir dir;
    const auto check = exportScene({objtest::quad(L"north"), objtest::quad(L"south", 10, 20)}, dir.path());
    EXPECT_EQ(topLevelActors(check.model), (std::vector<std::string>{"north_Root", "south_Root"}));
    EXPECT_EQ(check.model.actors.at("north_Root").displayName, "north_Root");
    // The assets folder belongs to the result beside the scene file and carries the same base
    // name.
    EXPECT_TRUE(fs::is_directory(fs::path(dir.path()) / "default_name_Assets"));
}

TEST(UnrealExport, TheRootActorSitsAtThePivotPlusTheGlobalOffset) {
    gnrtest::TempDir dir;
    objtest::Lot lot;
    lot.name = L"raised";
    // x runs from 0 to 2, y is 2 throughout and z runs from 2 to 4, which puts the middle at x 1
    // and z 3.
    lot.vertices = {0, 2, 2, 2, 2, 2, 2, 2, 4, 0, 2, 4}; // centre bottom (1, 2, 3)
    lot.indices = {0, 3, 2, 1};
    lot.counts = {4};
    const auto check = exportScene({lot}, dir.path(), [](gnr::AttributeMapBuilder& b) {
        const double offset[] = {10, 0, 0};
        b.setFloatArray(L"globalOffset", offset, 3);
    });
    // Stops the test if the actor is missing, because at() on the next line would throw instead of
    // giving a readable failure.
    ASSERT_EQ(check.model.actors.count("raised_Root"), 1u);
    // (1, 2, 3) plus (10, 0, 0) is (11, 2, 3), written times 100 with y and z swapped.
    EXPECT_EQ(check.model.actors.at("raised_Root").translation, (std::array<float, 3>{1100, 300, 200}));
}

TEST(UnrealExport, LotsOfOneNameGetUniqueRootActors) {
    gnrtest::TempDir dir;
    const auto check = exportScene({objtest::quad(L"Parcel7"), objtest::quad(L"Parcel7", 10, 20)}, dir.path());
    // The second lot is the one with the counter, yet it comes first here because "1" sorts before
    // "R".
    EXPECT_EQ(topLevelActors(check.model), (std::vector<std::string>{"Parcel7_1_Root", "Parcel7_Root"}));
}

TEST(UnrealExport, AnUnknownMeshMergingWritesNoMergedOutput) {
    gnrtest::TempDir dir;
    const auto check = exportScene({objtest::quad(L"lot")}, dir.path(),
                                   [](gnr::AttributeMapBuilder& b) { b.setString(L"meshMerging", L"everything"); });
    // exportScene also expects STATUS_OK and a valid scene file, so the unknown word is no error:
    // the scene is written, only without actors.
    EXPECT_TRUE(check.model.actors.empty());
}

// An initial shape of the assembled rule file's "Default$Lot" without the OBJ tests' world.
Owned<const gnr::InitialShape> lot(const std::wstring& name, const gnr::AttributeMap* attributes) {
    const std::wstring rules = L"file:" + fs::path(GNR_OBJEXPORT_RULES).wstring();
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    builder->setAttributes(rules.c_str(), L"Default$Lot", 1, name.c_str(), attributes, nullptr);
    // A square of 10 by 10 lying flat at y 0, as four corners of three coordinates each.
    const double vertices[] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
    const std::uint32_t indices[] = {0, 3, 2, 1};
    const std::uint32_t counts[] = {4};
    // The 12 counts coordinates, not corners. The 4 is the number of indices and the 1 the number
    // of faces.
    builder->setGeometry(vertices, 12, indices, 4, counts, 1, nullptr, 0);
    return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
}

// The validated options of the encoder (the info of the manager given) with the output path.
Owned<const gnr::AttributeMap> validatedOptions(const gnr::EncoderInfo& info, const fs::path& folder) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setString(L"outputPath", folder.wstring().c_str());
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    // Filled in by the call below and then handed to the Owned that is returned, which releases
    // it.
    const gnr::AttributeMap* validated = nullptr;
    info.createValidatedOptionsAndStates(given.get(), &validated);
    return Owned<const gnr::AttributeMap>(validated);
}

// Gives an empty string on success and the first problem otherwise. It returns text instead of
// using gtest checks because it runs in the child process of the exit test, where a failed check
// would not reach the parent's report.
std::string checkFolder(const fs::path& folder, const std::vector<std::string>& rootActors) {
    const auto check = datasmithcheck::checkScene((folder / "default_name.udatasmith").string());
    if (!check.ok())
        return check.findings.front();
    if (topLevelActors(check.model) != rootActors)
        return "not the expected root actors";
    return {};
}

// A manager of the test's own loads the plug-in (its registration builds a factory and starts the
// SDK worker); an encoder of its factory writes an empty scene; the manager is cleaned up (the
// worker shuts the SDK down). Then the runtime starts with the same, still mapped, plug-in: its
// new registration builds a live factory again, and generate exports two lots.
std::string exportCleanUpExport(const fs::path& first, const fs::path& second) {
    const std::wstring adaptors = fs::path(GNR_ADAPTORS_PLUGIN).wstring();
    const std::wstring plugin = fs::path(GNR_UNREAL_PLUGIN).wstring();
    {
        // The manager is declared first in its block, so it is destroyed last, after the encoder,
        // the options and the info that came from its plug-in.
        core::ExtensionManagerImpl manager;
        const wchar_t* paths[] = {plugin.c_str()};
        manager.addExtensionLibraries(paths, 1);
        const Owned<const gnr::EncoderInfo> info(manager.createEncoderInfo(unreal::ENCODER_ID));
        if (info == nullptr)
            return "no encoder info from the own manager";
        const Owned<const gnr::AttributeMap> options = validatedOptions(*info, first);
        const std::shared_ptr<gnrx::Encoder> encoder =
            manager.createEncoder(unreal::ENCODER_ID, options.get(), nullptr);
        if (encoder == nullptr)
            return "no encoder from the own manager";
        unrealtest::TestContext context;
        // init is followed directly by finish with no encode between them, so the scene has no
        // root actors. That is why the first folder is checked against an empty list.
        encoder->init(context);
        encoder->finish(context);
    }
    // Checked after the block has ended, so the file is read once the manager is gone.
    if (std::string failure = checkFolder(first, {}); !failure.empty())
        return "first: " + failure;

    // The export writes mesh files and textures through the codecs plug-in's encoders: the
    // runtime loads the folder holding both plug-ins.
    const std::wstring plugins = fs::path(GNR_CODECS_PLUGIN).wstring();
    const wchar_t* paths[] = {adaptors.c_str(), plugins.c_str()};
    gnr::Status status = gnr::STATUS_OK;
    // The returned object keeps the runtime alive. Everything made through it has to be released
    // before it is.
    Owned<const gnr::Object> runtime(gnr::init(paths, 2, gnr::LOG_WARNING, &status));
    if (runtime == nullptr)
        return std::string("the runtime did not start: ") + gnr::getStatusDescription(status);
    {
        // The inner block lets go of the shapes, the info and the options before the runtime is
        // reset below.
        const Owned<const gnr::AttributeMap> none(
            Owned<gnr::AttributeMapBuilder>(gnr::AttributeMapBuilder::create())->createAttributeMap());
        const Owned<const gnr::InitialShape> a = lot(L"a", none.get());
        const Owned<const gnr::InitialShape> b = lot(L"b", none.get());
        const gnr::InitialShape* shapes[] = {a.get(), b.get()};
        const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(unreal::ENCODER_ID));
        if (info == nullptr)
            return "no encoder info from the runtime";
        const Owned<const gnr::AttributeMap> options = validatedOptions(*info, second);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {unreal::ENCODER_ID};
        objtest::RecordingCallbacks callbacks;
        // Two shapes go to one encoder in a single call, so each should end up as a root actor in
        // the same scene.
        status = gnr::generate(shapes, 2, nullptr, encoders, 1, optionPointers, &callbacks, nullptr, nullptr);
        if (status != gnr::STATUS_OK) {
            std::string failure = std::string("generate: ") + gnr::getStatusDescription(status);
            for (const auto& error : callbacks.errors)
                failure += "\n  " + std::string(error.message.begin(), error.message.end());
            return failure;
        }
    }
    // The runtime is shut down before the second scene is read, so the file must be complete
    // without it.
    runtime.reset();
    if (std::string failure = checkFolder(second, {"a_Root", "b_Root"}); !failure.empty())
        return "second: " + failure;
    return {};
}

TEST(UnrealExportLifecycle, RegisterExportCleanUpRegisterExportInOneProcess) {
    // In this style the child starts the test program anew and runs this test up to the exit
    // statement, instead of going on from a fork. A fork copies only the calling thread, which
    // would not do for code that works with an SDK thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gnrtest::TempDir dir;
    const fs::path first = fs::path(dir.path()) / "first";
    const fs::path second = fs::path(dir.path()) / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    // A process of its own gives the plug-in a first load that no earlier test has touched. The
    // failure text goes to stderr and sets exit code 1. The pattern asks for an empty stderr, so
    // any other output there fails the test too.
    EXPECT_EXIT(
        {
            const std::string failure = exportCleanUpExport(first, second);
            std::fputs(failure.c_str(), stderr);
            std::exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
