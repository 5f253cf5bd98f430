// The encoder's lifecycle on its own: option reading and its failures, the scene set-up, the root
// actors, the building-step seam, the garbage-collection threshold, the statistics log and the
// report of the SDK's errors.
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "UnrealTestSupport.h"

#include "unreal/UnrealEncoder.h"
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"
#include "datasmithcheck/SceneChecker.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace unrealtest;

// Records what the encoder asks of the steps; mesh elements are made without files.
struct RecordingSteps : unreal::EncoderSteps {
    // One line per step call, in the order the encoder makes them. Tests compare the whole vector,
    // so a missing step, an extra one or a changed order all fail.
    std::vector<std::string> calls;
    void addMetadata(unreal::UnrealEncoder&, const TSharedRef<IDatasmithActorElement>& root,
                     const std::shared_ptr<gnrx::Reports>&, const gnr::AttributeMap*) override {
        calls.push_back("metadata " + util::toOSNarrow(root->name()));
    }
    void bindScenarios(unreal::UnrealEncoder&, const TSharedRef<IDatasmithActorElement>& root,
                       const gnr::AttributeMap*) override {
        calls.push_back("scenarios " + util::toOSNarrow(root->name()));
    }
    void addVariantSets(unreal::UnrealEncoder&) override { calls.push_back("variant sets"); }
    // Records only the name and the number of instances, and hands back an empty set. The encoder
    // must still make a root actor from that, which the last test of this fixture checks.
    unreal::ActorSet createActors(unreal::UnrealEncoder&, const unreal::FinalizedInstances& instances,
                                  const std::wstring& name, const unreal::Pivot&) override {
        calls.push_back("actors " + util::toOSNarrow(name) + " " + std::to_string(instances.size()));
        return {};
    }
    // The element must not be null, because the threshold test expects addMeshElement to pass one
    // back. It names a .glb file that is never written and has no levels.
    TSharedPtr<IDatasmithMeshElement> createMeshElement(unreal::UnrealEncoder&, const unreal::UnrealMesh&,
                                                        const std::wstring& name) override {
        calls.push_back("mesh " + util::toOSNarrow(name));
        return std::make_shared<IDatasmithMeshElement>(name.c_str(), name + L".glb", EDSExportLightmapUV::Never,
                                                       std::vector<IDatasmithMeshElement::Level>{});
    }
};

// Each test calls init itself, because several of them check how init fails. The encoders are
// locals of the tests, so they are gone before the options, the folder and the worker held here.
class UnrealEncoderTest : public ::testing::Test {
protected:
    // The temporary folder is set first and the edit runs after it, so a test can replace the
    // output path by setting the same key again. The encoder is given a raw pointer to options
    // that the fixture owns. A second call replaces them, which is why the loops let one encoder
    // go out of scope before they build the next.
    std::unique_ptr<unreal::UnrealEncoder> encoder(const OptionEdit& edit = {}, gnr::Callbacks* callbacks = nullptr) {
        mOptions = options([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"outputPath", fs::path(mDir.path()).wstring().c_str());
            if (edit)
                edit(b);
        });
        auto result = std::make_unique<unreal::UnrealEncoder>(unreal::ENCODER_ID, mOptions.get(), callbacks);
        result->setSteps(mSteps);
        return result;
    }

    // The call record is cleared before the worker starts (it records the SDK thread).
    struct ClearedCalls {
        // Members are constructed in the order of declaration. Moved below mWorker, this would
        // wipe what the start of the worker had just recorded.
        ClearedCalls() { datasmith::resetSdkCalls(); }
    } mClearedCalls;
    WorkerScope mWorker;
    gnrtest::TempDir mDir;
    Owned<const gnr::AttributeMap> mOptions;
    // One recorder serves all encoders of a test, so a test that builds several and compares the
    // calls has to clear the list between them.
    std::shared_ptr<RecordingSteps> mSteps = std::make_shared<RecordingSteps>();
    TestContext mContext;
};

// Runs a folder that was never created and an empty path through init. Both must be logged with
// the path as given and also thrown.
TEST_F(UnrealEncoderTest, AnOutputPathNamingNothingFailsWithStatus6AndWritesNothing) {
    const fs::path missing = fs::path(mDir.path()) / "missing";
    for (const std::wstring& path : {missing.wstring(), std::wstring()}) {
        gnrtest::ScopedLogRecorder log;
        auto e = encoder([&](gnr::AttributeMapBuilder& b) { b.setString(L"outputPath", path.c_str()); });
        try {
            e->init(mContext);
            // Reached only if init returned normally. The try block is used instead of
            // EXPECT_THROW because the status inside the exception is checked too.
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& x) {
            EXPECT_EQ(x.getStatus(), gnr::STATUS_FILE_NOT_FOUND);
        }
        EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                  std::vector<std::wstring>{L"unreal encoder: invalid output path: " + path});
        // The path is checked before the scene is made, so a failed init leaves no scene behind
        // and no assets folder on disk.
        EXPECT_EQ(e->scene(), nullptr);
        EXPECT_TRUE(fs::is_empty(mDir.path()));
    }
    // An existing file passes.
    std::ofstream(fs::path(mDir.path()) / "file").put('x');
    // The stream above is a temporary: it is flushed and closed at the end of its statement, so
    // the file is there when init looks. init wants the path to exist, not to be a folder.
    auto e = encoder([&](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputPath", (fs::path(mDir.path()) / "file").wstring().c_str());
    });
    EXPECT_NO_THROW(e->init(mContext));
    EXPECT_NE(e->scene(), nullptr);
}

// Options that skipped the validation: init refuses a global offset that is not a finite number.
TEST_F(UnrealEncoderTest, ANonFiniteGlobalOffsetFailsInitWithStatus30) {
    // NaN and the two infinities are tried one by one, since a plain range comparison can catch an
    // infinity and still let NaN through.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        // One bad component between two finite ones is enough for the whole offset to be refused.
        const double offset[] = {0, bad, 0};
        auto e = encoder([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"outputPath", util::fromOSNarrow(mDir.path().string()).c_str());
            b.setFloatArray(L"globalOffset", offset, 3);
        });
        try {
            e->init(mContext);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& x) {
            EXPECT_EQ(x.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
        }
        EXPECT_EQ(e->scene(), nullptr);
    }
}

// A name of 5000 letters is longer than common file systems allow for one path component, so
// asking about it ends in an error rather than in "not found". That error leaves init as the
// standard library's filesystem_error and is not turned into a StatusException.
TEST_F(UnrealEncoderTest, AnOutputPathWhoseStateCannotBeToldThrows) {
    const std::wstring tooLong = (fs::path(mDir.path()) / std::string(5000, 'a')).wstring();
    auto e = encoder([&](gnr::AttributeMapBuilder& b) { b.setString(L"outputPath", tooLong.c_str()); });
    EXPECT_THROW(e->init(mContext), fs::filesystem_error);
    EXPECT_EQ(e->scene(), nullptr);
}

TEST_F(UnrealEncoderTest, UnequalScenarioListsFailWithStatus1AndNothingLogged) {
    gnrtest::ScopedLogRecorder log;
    auto e = encoder([](gnr::AttributeMapBuilder& b) {
        // Two ids against one name: the lists are read as pairs, so the second id would have no
        // name.
        const wchar_t* ids[] = {L"a", L"b"};
        const wchar_t* names[] = {L"A"};
        b.setStringArray(L"scenarioIds", ids, 2);
        b.setStringArray(L"scenarioNames", names, 1);
    });
    try {
        e->init(mContext);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& x) {
        EXPECT_EQ(x.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
        // Only a part of the message is searched for, so text around it may change. The words
        // themselves must stay the same here and in the encoder.
        EXPECT_NE(
            std::string(x.what()).find("number of scenario ids must much number of scenario names passed to encoder"),
            std::string::npos);
    }
    // Unlike the invalid output path, this failure is told by the exception alone.
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(e->scene(), nullptr);
    EXPECT_TRUE(fs::is_empty(mDir.path()));
}

TEST_F(UnrealEncoderTest, InitReadsTheOptionsAndSetsUpTheScene) {
    auto e = encoder([](gnr::AttributeMapBuilder& b) {
        b.setString(L"baseName", L"city");
        b.setString(L"applicationName", L"App");
        b.setString(L"applicationVersion", L"1.2");
        b.setString(L"applicationVendor", L"Vendor");
        // Only two components are given. The third is filled with 0, so the offset read back below
        // is (10, 20, 0).
        const double offset[] = {10, 20};
        b.setFloatArray(L"globalOffset", offset, 2);
        // The id s1 comes twice. The first name is kept, so three pairs become two entries and
        // "Again" is dropped.
        const wchar_t* ids[] = {L"s1", L"s1", L"s2"};
        const wchar_t* names[] = {L"First", L"Again", L"Second"};
        b.setStringArray(L"scenarioIds", ids, 3);
        b.setStringArray(L"scenarioNames", names, 3);
        b.setString(L"meshMerging", L"globallyByMaterial");
        b.setString(L"instancing", L"sometimes");
        b.setString(L"metadata", L"reports");
    });
    e->init(mContext);
    EXPECT_EQ(e->globalOffset(), (unreal::Pivot{10, 20, 0}));
    // Option words are stored as numbers: "globallyByMaterial" becomes 3 and "reports" becomes 2.
    // The word "sometimes" is read as -1, and init succeeds all the same.
    EXPECT_EQ(e->meshMerging(), 3);
    EXPECT_EQ(e->instancing(), -1);
    EXPECT_EQ(e->metadata(), 2);
    EXPECT_EQ(e->scenarioNames(), (unreal::ScenarioNames{{L"s1", L"First"}, {L"s2", L"Second"}}));
    // The order counts, as the setters are compared one by one. The application name is used
    // twice, for the host and for the product, and the label is the base name.
    const std::vector<IDatasmithScene::Text> expected{{"SetHost", L"App"},
                                                      {"SetProductName", L"App"},
                                                      {"SetProductVersion", L"1.2"},
                                                      {"SetVendor", L"Vendor"},
                                                      {"SetLabel", L"city"}};
    // Has to be an ASSERT: with fewer texts than expected, the loop would index past the end.
    ASSERT_EQ(e->scene()->texts().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(e->scene()->texts()[i].setter, expected[i].setter);
        EXPECT_EQ(e->scene()->texts()[i].value, expected[i].value);
    }
    // The scene's own name does not follow the base name, but the exporter's does. The written
    // file is named after the base name as well, as "default_name.udatasmith" in later tests
    // shows.
    EXPECT_EQ(e->scene()->name(), L"QuarnelScene");
    EXPECT_EQ(e->sceneExporter()->name(), L"city");
    EXPECT_EQ(e->sceneExporter()->logger(), e->logger());
    // init makes the assets folder itself, before any mesh or texture is added.
    EXPECT_TRUE(fs::is_directory(fs::path(mDir.path()) / "city_Assets"));
    // These two are static members of the SDK's options, shared by the whole process and not tied
    // to this encoder.
    EXPECT_EQ(FDatasmithExportOptions::ResizeTexturesMode, EDSResizeTextureMode::NearestPowerOfTwo);
    EXPECT_EQ(FDatasmithExportOptions::PathTexturesMode, EDSResizedTexturesPath::ExportFolder);
    // Five distinct namespaces.
    EXPECT_NE(e->actorNamespace(), e->rootActorNamespace());
    EXPECT_NE(e->rootActorNamespace(), e->landscapeNamespace());
}

TEST_F(UnrealEncoderTest, RootActorsAreNamedPlacedAndGivenTheirChildren) {
    auto e = encoder([](gnr::AttributeMapBuilder& b) {
        const double offset[] = {10, 0, 0};
        b.setFloatArray(L"globalOffset", offset, 3);
    });
    e->init(mContext);
    const TSharedPtr<IDatasmithActorElement> meshActor = FDatasmithSceneFactory::CreateMeshActor(L"m");
    // This group has no children, so it must not end up under the root actor. The mesh actor is
    // then the only child expected.
    const TSharedPtr<IDatasmithActorElement> emptyInstances = FDatasmithSceneFactory::CreateActor(L"Instances_a");
    const auto root = e->createRootActor({meshActor}, emptyInstances, L"Parcel7", {1, 2, 3});
    EXPECT_EQ(root->name(), L"Parcel7_Root");
    EXPECT_EQ(root->displayName(), L"Parcel7_Root");
    // The pivot (1, 2, 3) plus the offset (10, 0, 0) gives (11, 2, 3). Times 100 and with the last
    // two axes swapped, that is (1100, 300, 200).
    EXPECT_EQ(root->translation(), (std::array<float, 3>{1100, 300, 200}));
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0].actor, meshActor);
    EXPECT_EQ(root->children()[0].rule, 1);

    const TSharedPtr<IDatasmithActorElement> instances = FDatasmithSceneFactory::CreateActor(L"Instances_b");
    // With one child the group is no longer empty, so this time it is attached.
    instances->AddChild(FDatasmithSceneFactory::CreateMeshActor(L"i"), 1);
    const auto second = e->createRootActor({}, instances, L"Parcel7", {0, 0, 0});
    // The encoder remembers the names it has given out. The counter goes in front of the suffix,
    // so the second Parcel7 becomes Parcel7_1_Root and not Parcel7_Root_1.
    EXPECT_EQ(second->name(), L"Parcel7_1_Root");
    ASSERT_EQ(second->children().size(), 1u);
    EXPECT_EQ(second->children()[0].actor, instances);
    // A null instance group is accepted, and the space in the name is replaced by an underscore.
    EXPECT_EQ(e->createRootActor({}, nullptr, L"a b", {0, 0, 0})->name(), L"a_b_Root");
}

TEST_F(UnrealEncoderTest, FinishingARootActorRunsScenariosAndMetadataAsTheOptionsSay) {
    // The shape below is made through the runtime, so the test needs the running world although it
    // builds the encoder directly.
    objtest::World& world = objtest::World::get();
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
    const Owned<const gnr::InitialShape> shape = objtest::makeShape(objtest::quad(L"lot"));
    // finishRootActor takes the implementation class, not the public interface. The cast gives
    // null for any other class, hence the check before the pointer is dereferenced.
    const auto* initialShape = dynamic_cast<const gnrx::InitialShape*>(shape.get());
    ASSERT_NE(initialShape, nullptr);
    // In these rows only "none" stops the metadata step; "everything" still runs it. When
    // scenarios are on, they are bound before the metadata is added.
    const struct {
        const wchar_t* metadata;
        bool scenarios;
        std::vector<std::string> calls;
    } cases[] = {
        {L"all", false, {"metadata lot_Root"}},
        {L"none", false, {}},
        {L"everything", true, {"scenarios lot_Root", "metadata lot_Root"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::toOSNarrow(c.metadata));
        mSteps->calls.clear();
        auto e = encoder([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"metadata", c.metadata);
            b.setBool(L"exportScenarios", c.scenarios);
        });
        e->init(mContext);
        // Each row has a new encoder, so the name is free again and the root is lot_Root every
        // time, not lot_1_Root.
        const auto root = e->createRootActor({}, nullptr, L"lot", {0, 0, 0});
        e->finishRootActor(root, *initialShape, nullptr);
        EXPECT_EQ(mSteps->calls, c.calls);
        // In all three rows the finished root is in the scene exactly once, even when no step ran.
        ASSERT_EQ(e->scene()->actors().size(), 1u);
        EXPECT_EQ(e->scene()->actors()[0], root);
    }
}

TEST_F(UnrealEncoderTest, EveryFourThousandthMeshElementRunsOneGarbageCollectionOnTheWorker) {
    gnrtest::ScopedLogRecorder log;
    auto e = encoder();
    e->init(mContext);
    // The counter is a global, so the test can start just below the threshold instead of making
    // thousands of elements. The first element brings it to 3999 and nothing happens; the second
    // brings it to 4000, which runs the collection and sets the counter back to 0.
    unreal::gMeshElementCount = 3998;
    const unreal::UnrealMesh mesh;
    EXPECT_NE(e->addMeshElement(mesh, L"a"), nullptr);
    EXPECT_TRUE(datasmith::sdkCalls().collectGarbage.empty());
    EXPECT_EQ(unreal::gMeshElementCount, 3999u);
    EXPECT_NE(e->addMeshElement(mesh, L"b"), nullptr);
    const datasmith::SdkCalls calls = datasmith::sdkCalls();
    EXPECT_EQ(calls.collectGarbage, (std::vector<std::pair<uint64_t, bool>>{{0, true}}));
    EXPECT_EQ(unreal::gMeshElementCount, 0u);
    // This recorder is made without a level, so debug lines are kept. With LOG_WARNING, as in the
    // tests below, this line could not be checked.
    EXPECT_EQ(log.lines(gnr::LOG_DEBUG),
              std::vector<std::wstring>{L"Object threshold reached, running UE garbage collector."});
    // The element that set off the collection is added to the scene like the one before it.
    EXPECT_EQ(e->scene()->meshes().size(), 2u);
    EXPECT_EQ(mSteps->calls, (std::vector<std::string>{"mesh a", "mesh b"}));
}

TEST_F(UnrealEncoderTest, FinishExportsTheSceneAndReportsTheSdksErrorsOnce) {
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    // With scenarios on, finish calls the variant set step. No root actor was finished, so no
    // scenario or metadata call comes before it.
    auto e = encoder([](gnr::AttributeMapBuilder& b) { b.setBool(L"exportScenarios", true); });
    e->init(mContext);
    // The text holds what looks like a format placeholder. It must reach the log unchanged, so SDK
    // messages must not be used as format strings.
    e->logger()->AddTextureError(L"texture one %1%");
    e->logger()->AddTextureError(L"texture two");
    e->finish(mContext);
    EXPECT_EQ(log.lines(gnr::LOG_ERROR),
              (std::vector<std::wstring>{L"Unreal Datasmith texture errors:", L"texture one %1%", L"texture two"}));
    // Reported errors are cleared from the SDK's logger, so a later report would not repeat them.
    EXPECT_EQ(e->logger()->GetTextureErrorsCount(), 0);
    EXPECT_EQ(mSteps->calls, std::vector<std::string>{"variant sets"});
    EXPECT_EQ(datasmith::sdkCalls().exportFlags, std::vector<bool>{false});
    const fs::path scene = fs::path(mDir.path()) / "default_name.udatasmith";
    const datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list of findings.
    EXPECT_TRUE(check.ok()) << check.findings.front();
    EXPECT_EQ(xmllint(scene), 0);
}

TEST_F(UnrealEncoderTest, ASceneFileThatCannotBeWrittenFailsFinishWithStatus43) {
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    const fs::path out = fs::path(mDir.path()) / "out";
    fs::create_directory(out);
    auto e = encoder([&](gnr::AttributeMapBuilder& b) { b.setString(L"outputPath", out.wstring().c_str()); });
    e->init(mContext);
    // The folder has to exist for init and be gone for finish. Removing it between the two makes
    // the export itself fail.
    fs::remove_all(out);
    try {
        e->finish(mContext);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& x) {
        EXPECT_EQ(x.getStatus(), gnr::STATUS_ENCODE_FAILED);
        EXPECT_NE(std::string(x.what()).find((out / "default_name.udatasmith").string()), std::string::npos)
            << x.what();
    }
    const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    // The heading and one SDK error. The errors are logged and cleared even though finish then
    // throws.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], L"Unreal Datasmith general errors:");
    EXPECT_EQ(e->logger()->GetGeneralErrorsCount(), 0);
    // A failed finish must not bring the removed folder back.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(UnrealEncoderTest, TheStatisticsLogGoesToTheOutputCallbacksUnlessItCannotOpen) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
        // Declared before the encoder, which gets a raw pointer to it, so the callbacks outlive
        // the encoder.
        objtest::RecordingCallbacks callbacks;
        if (fails)
            callbacks.openStatus[L"default_name.udatasmith"] = gnr::STATUS_FILE_ALREADY_EXISTS;
        auto e = encoder([](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }, &callbacks);
        e->init(mContext);
        e->finish(mContext);
        // True in both rounds: the scene file is written to the output folder directly, and only
        // the statistics go through the callbacks.
        EXPECT_TRUE(fs::exists(fs::path(mDir.path()) / "default_name.udatasmith"));
        // A statistics log that cannot open costs one logged error. finish does not throw and the
        // export still counts.
        if (fails) {
            EXPECT_TRUE(callbacks.entities.empty());
            EXPECT_TRUE(callbacks.stats.empty());
            ASSERT_EQ(log.lines(gnr::LOG_ERROR).size(), 1u);
            continue;
        }
        EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
        ASSERT_EQ(callbacks.entities.size(), 1u);
        EXPECT_EQ(callbacks.entities[0].encoderId, unreal::ENCODER_ID);
        EXPECT_EQ(callbacks.entities[0].type, gnr::CT_GEOMETRY);
        EXPECT_TRUE(callbacks.entities[0].closed);
        ASSERT_EQ(callbacks.stats.size(), 1u);
        EXPECT_EQ(callbacks.stats[0].type, gnr::CT_STRING);
        // The Warnings key is written even when there were none, with an empty list.
        EXPECT_EQ(callbacks.stats[0].values, (std::map<std::wstring, std::vector<std::wstring>>{{L"Warnings", {}}}));
    }
}

TEST_F(UnrealEncoderTest, AnUnvalidatedBaseNameStaysInsideTheOutputFolder) {
    // The folder lies two levels deep to match the two steps up in the base name. If those steps
    // were followed, the file would land in the temporary folder itself, where the search below
    // would find it.
    const fs::path out = fs::path(mDir.path()) / "a" / "b";
    fs::create_directories(out);
    auto e = encoder([&](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputPath", out.wstring().c_str());
        b.setString(L"baseName", L"../../evil");
    });
    e->init(mContext);
    e->finish(mContext);
    std::vector<fs::path> written;
    // Searches the whole temporary folder, not just the output folder. Directories are skipped
    // because init also makes the assets folder.
    for (const auto& entry : fs::recursive_directory_iterator(mDir.path()))
        if (entry.is_regular_file())
            written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].parent_path(), out);
    EXPECT_EQ(written[0].extension(), ".udatasmith");
}

TEST_F(UnrealEncoderTest, LeavesThatCannotBeCollectedGiveWayToTheInitialShapeItself) {
    objtest::World& world = objtest::World::get();
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
    const Owned<const gnr::InitialShape> shape = objtest::makeShape(objtest::quad(L"lot"));
    const gnr::InitialShape* shapes[] = {shape.get()};
    // The context holds pointers to a shape that is owned above and has to outlive it. Collecting
    // leaves through this context fails, which leads encode to its fallback.
    objtest::ForeignContext context(shapes, 1, nullptr);
    gnrtest::ScopedLogRecorder log(gnr::LOG_WARNING);
    auto e = encoder();
    e->init(context);
    e->encode(context, 0);
    const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(errors[0].rfind(L"unreal encoder: ", 0), 0u) << util::toOSNarrow(errors[0]);
    // The count of 1 is the initial shape standing in for its leaves. The metadata step follows
    // the actors, and no scenario step runs because that option was not set.
    EXPECT_EQ(mSteps->calls, (std::vector<std::string>{"actors lot 1", "metadata lot_Root"}));
    ASSERT_EQ(e->scene()->actors().size(), 1u);
    EXPECT_EQ(e->scene()->actors()[0]->name(), L"lot_Root");
}

} // namespace
