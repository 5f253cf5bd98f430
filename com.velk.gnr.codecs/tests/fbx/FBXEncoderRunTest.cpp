/*
 * Checks when the FBX encoder builds scenes and exports files, by recording its steps and
 * comparing them as short texts. The table test runs whole exports through exportLots; the other
 * tests create an encoder, call init, encode and finish themselves and look into its context
 * between those calls. That context exists from a successful init until finish, so its lists have
 * to be read before finish. The recorder gathers steps over a whole test, which is why tests that
 * compare steps in a loop clear it between rounds.
 */
#include "FBXTestSupport.h"

#include "RecordingCallbacks.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace objtest;
using fbxtest::FBX_ID;
using fbxtest::FileStep;
using fbxtest::FileStepRecorder;
constexpr FBXFileStep BUILD = FBXFileStep::BUILD_SCENE;
constexpr FBXFileStep EXPORT = FBXFileStep::EXPORT_SCENE;

// A step as text: "build 2 big -" (index, name, scene; "-" for none).
std::string text(const FileStep& s) {
    // Just BUILD is tested for, so a step of another kind would read as "export".
    std::string out = s.step == BUILD ? "build" : "export";
    out += " " + (s.index ? std::to_string(*s.index) : std::string("-"));
    out += " " + (s.name ? util::toUTF8FromUTF16(*s.name) : std::string("-"));
    out += " " + (s.scene ? *s.scene : std::string("-"));
    return out;
}

std::vector<std::string> texts(const std::vector<FileStep>& steps) {
    std::vector<std::string> out;
    for (const FileStep& s : steps)
        out.push_back(text(s));
    return out;
}

class FBXEncoderRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fbxtest::installFactory())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    // An encoder created by the manager over validated options (kept by the fixture: the encoder
    // borrows them).
    std::shared_ptr<gnrx::Encoder> createEncoder(const OptionEdit& edit, gnr::Callbacks* callbacks) {
        // The map is stored before its pointer is handed on, so it lives as long as the fixture
        // and outlasts the encoder, which the tests hold in a local variable.
        options.push_back(validatedOptions(FBX_ID, edit));
        return gnrx::ExtensionManager::instance()->createEncoder(FBX_ID, options.back().get(), callbacks);
    }
    // The cast is to a reference, so an encoder of another class raises std::bad_cast here instead
    // of giving a null that callers would have to check.
    static const FBXEncoder& fbx(const std::shared_ptr<gnrx::Encoder>& encoder) {
        return dynamic_cast<const FBXEncoder&>(*encoder);
    }

    std::vector<Owned<const gnr::AttributeMap>> options;
    FileStepRecorder recorder;
};

// Gives a lot that yields no leaves, so the encoder has nothing to write for it. It still takes up
// an index: in the start shape case "other" is recorded as 3, after "empty" at 2.
Lot nothing(const std::wstring& name) {
    Lot lot = quad(name);
    lot.startRule = L"Default$Nothing";
    return lot;
}

TEST_F(FBXEncoderRun, FileSplitsAndSceneNames) {
    struct Case {
        const char* what;
        std::vector<Lot> lots;
        OptionEdit edit;
        std::vector<std::string> steps;
    };
    // In the steps, "-" for index and name marks work done at finish, and "-" for the scene marks
    // a build that starts a new one. With a budget of 1, "big" at index 2 crosses it: shapes 0 to
    // 2 are built and exported during that encode as file 0, then "d" waits for finish and becomes
    // file 1, hence scene_base_name_1.
    const Case cases[] = {
        {"no budget: everything at finish",
         {quad(L"a"), quad(L"b", 10, 20), quad(L"c", 10, 40)},
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 0); },
         {"build - - -", "export - - scene_base_name_0"}},
        {"a budget above 2047 MB is not crossed by a small model",
         {quad(L"a"), quad(L"b", 10, 20), quad(L"c", 10, 40)},
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 4096); },
         {"build - - -", "export - - scene_base_name_0"}},
        {"the budget crossed on the third shape",
         {quad(L"a"), quad(L"b", 10, 20), grid(L"big", 300, 40), quad(L"d", 10, 400)},
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); },
         {"build 2 big -", "export 2 big scene_base_name_0", "build - - -", "export - - scene_base_name_1"}},
        // Group names are unique within a file: both files of "lot" name their scene after it.
        {"one file per start shape with leaves",
         {quad(L"lot"), quad(L"lot", 10, 20), nothing(L"empty"), quad(L"other", 10, 40)},
         [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); },
         {"build 0 lot -", "export 0 lot scene_base_name_lot", "build 1 lot -", "export 1 lot scene_base_name_lot",
          "build 3 other -", "export 3 other scene_base_name_other"}},
        {"shape groups: a build per shape, one export",
         {quad(L"a"), quad(L"b", 10, 20), quad(L"c", 10, 40)},
         [](gnr::AttributeMapBuilder& b) {
             b.setBool(L"createShapeGroups", true);
             // A budget of 0 sets no limit, so the one export comes from finish. The scene of the
             // first build stays open, which is why the later builds already carry its name.
             b.setInt(L"memoryBudget", 0);
         },
         {"build 0 a -", "build 1 b scene_base_name_0", "build 2 c scene_base_name_0", "export - - scene_base_name_0"}},
        {"only shapes without leaves", {nothing(L"x"), nothing(L"y")}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.steps.clear();
        RecordingCallbacks out;
        // Shapes without leaves are no error: the last case expects STATUS_OK with no step at all.
        EXPECT_EQ(exportLots(c.lots, &out, c.edit, FBX_ID), gnr::STATUS_OK);
        EXPECT_EQ(texts(recorder.steps), c.steps);
        EXPECT_TRUE(out.errors.empty());
    }
}

// init creates the context before a shape arrives, and finish releases it. A shape that was never
// passed to encode leaves no trace, neither a step nor an opened entity.
TEST_F(FBXEncoderRun, FinishWithoutEncodeBuildsNothing) {
    RecordingCallbacks out;
    const auto shape = makeShape(quad(L"unused"));
    const gnr::InitialShape* shapes[] = {shape.get()};
    ForeignContext context(shapes, 1, &out);
    auto encoder = createEncoder({}, &out);
    encoder->init(context);
    ASSERT_NE(fbx(encoder).context(), nullptr);
    encoder->finish(context);
    EXPECT_EQ(fbx(encoder).context(), nullptr);
    EXPECT_TRUE(recorder.steps.empty());
    EXPECT_TRUE(out.entities.empty());
}

TEST_F(FBXEncoderRun, InitRefusesCallbacksItCannotWriteThrough) {
    // Differs from RecordingCallbacks in the answer of canSeek alone, so a refusal of binary
    // output must come from the missing seek.
    struct NoSeek : RecordingCallbacks {
        bool canSeek() override { return false; }
    };
    struct Case {
        const char* what;
        const wchar_t* fileType;
        bool plain;
        bool accepted;
    };
    const Case cases[] = {
        {"binary, cannot seek", L"BINARY", false, false},
        {"text, cannot seek", L"TEXT", false, true},
        {"plain callbacks", L"TEXT", true, false},
        {"plain callbacks, binary", L"BINARY", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoSeek noSeek;
        gnrtest::NullCallbacks<> plain;
        // The cast gives both branches a common pointer type; pointers to NullCallbacks<> and
        // NoSeek do not convert to one another.
        gnr::Callbacks* target = c.plain ? static_cast<gnr::Callbacks*>(&plain) : &noSeek;
        const auto shape = makeShape(quad(L"s"));
        const gnr::InitialShape* shapes[] = {shape.get()};
        ForeignContext context(shapes, 1, target);
        auto encoder =
            createEncoder([&](gnr::AttributeMapBuilder& b) { b.setString(L"fileType", c.fileType); }, target);
        if (c.accepted) {
            EXPECT_NO_THROW(encoder->init(context));
            EXPECT_NE(fbx(encoder).context(), nullptr);
        } else {
            // A try block instead of EXPECT_THROW lets the test check both the status and the text
            // of the exception. ADD_FAILURE is reached only when init returns normally, and it
            // lets the remaining cases run.
            try {
                encoder->init(context);
                ADD_FAILURE() << "init accepted the callbacks";
            } catch (const gnrx::StatusException& e) {
                EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
                EXPECT_STREQ(e.what(), "Illegal callback object.");
            }
            EXPECT_EQ(fbx(encoder).context(), nullptr);
        }
    }
}

// With errorFallback, encode reports the failure through the callbacks and takes the initial shape
// instead, so finish has a file to export. Without it the exception leaves encode, nothing is
// reported or pending, and finish exports nothing.
TEST_F(FBXEncoderRun, FailingLeavesFallBackToTheInitialShape) {
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        RecordingCallbacks out;
        const auto shape = makeShape(quad(L"failing"));
        const gnr::InitialShape* shapes[] = {shape.get()};
        ForeignContext context(shapes, 1, &out);
        auto encoder = createEncoder([&](gnr::AttributeMapBuilder& b) { b.setBool(L"errorFallback", fallback); }, &out);
        encoder->init(context);
        if (fallback) {
            EXPECT_NO_THROW(encoder->encode(context, 0));
            ASSERT_EQ(out.errors.size(), 1u);
            EXPECT_EQ(out.errors[0].index, 0u);
            // rfind with position 0 gives 0 just when the message starts with this text; what
            // follows it is left open.
            EXPECT_EQ(out.errors[0].message.rfind(L"FBXEncoder::encode", 0), 0u)
                << util::toUTF8FromUTF16(out.errors[0].message);
            const FBXEncoderContext& c = *fbx(encoder).context();
            EXPECT_EQ(c.initialShapeIndices, std::vector<std::uint64_t>{0});
            EXPECT_FALSE(c.nothingPending);
            EXPECT_GT(c.preparator->getTotal(false), 0u);
        } else {
            EXPECT_THROW(encoder->encode(context, 0), std::invalid_argument);
            EXPECT_TRUE(out.errors.empty());
            EXPECT_TRUE(fbx(encoder).context()->nothingPending);
        }
        encoder->finish(context);
        EXPECT_EQ(recorder.count(EXPORT), fallback ? 1u : 0u);
        recorder.steps.clear();
    }
}

// A throwing build discards the whole current file, including shape 0, which was already built
// into it, and the exception still reaches the caller of encode. The encoder stays usable: a later
// shape opens a new scene, and without one finish has nothing to export.
TEST_F(FBXEncoderRun, AFailedBuildRollsTheFileBack) {
    // Shape groups build after every shape; the build of shape 1 throws after the test filled the
    // per-file lists the scene's meshes would have left.
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "a later shape starts a new scene" : "finish writes nothing");
        recorder.steps.clear();
        RecordingCallbacks out;
        const auto a = makeShape(quad(L"a"));
        const auto b = makeShape(quad(L"b", 10, 20));
        const auto c3 = makeShape(quad(L"c", 10, 40));
        const gnr::InitialShape* shapes[] = {a.get(), b.get(), c3.get()};
        ForeignContext context(shapes, 3, &out);
        auto encoder = createEncoder(
            [](gnr::AttributeMapBuilder& o) {
                o.setBool(L"createShapeGroups", true);
                o.setBool(L"writeLog", true);
                o.setInt(L"memoryBudget", 0);
            },
            &out);
        encoder->init(context);
        recorder.onStep = [](const FileStep& s, const FBXEncoderContext& constContext) {
            // The index is optional, and an empty one compares unequal to 1, so a step without an
            // index returns here as well.
            if (s.step != BUILD || s.index != std::size_t{1})
                return;
            auto& c = const_cast<FBXEncoderContext&>(constContext);
            // Null entries and dummy names are enough, because the test later asks just whether
            // the lists are empty.
            c.meshes.push_back(nullptr);
            c.geometryMeshes[nullptr] = 0;
            c.statMeshNames.push_back(L"m");
            c.statFaceCounts.push_back(1);
            c.statMeshMaterials.emplace_back();
            c.statOccurrences.push_back(1);
            c.statMaterialNames.push_back(L"x_mat");
            c.statTextureFiles.emplace_back();
            // The step is already recorded when the hook throws, so "build 1 b" appears in the
            // expected texts although that build failed.
            throw std::runtime_error("build failed");
        };
        encoder->encode(context, 0);
        EXPECT_THROW(encoder->encode(context, 1), std::runtime_error);
        recorder.onStep = nullptr;

        auto& c = const_cast<FBXEncoderContext&>(*fbx(encoder).context());
        EXPECT_EQ(c.preparator->getTotal(false), 0u);
        EXPECT_TRUE(c.materials.empty());
        EXPECT_TRUE(c.textures.empty());
        EXPECT_TRUE(c.initialShapeIndices.empty());
        EXPECT_TRUE(c.meshes.empty());
        EXPECT_TRUE(c.geometryMeshes.empty());
        EXPECT_TRUE(c.statMeshNames.empty());
        EXPECT_TRUE(c.statFaceCounts.empty());
        EXPECT_TRUE(c.statMeshMaterials.empty());
        EXPECT_TRUE(c.statOccurrences.empty());
        EXPECT_TRUE(c.statMaterialNames.empty());
        EXPECT_TRUE(c.statTextureFiles.empty());
        EXPECT_TRUE(c.nothingPending);
        EXPECT_EQ(c.manager, nullptr);
        EXPECT_EQ(c.scene, nullptr);
        // The number of the failed file is free again, so the next export is named
        // scene_base_name_0 and not scene_base_name_1.
        EXPECT_EQ(c.fileCounter, 0);
        // N3 and N4 forgot the names of the failed file.
        EXPECT_EQ(c.namePreparator.legalizedAndUniquified(L"a", 2, c.groupNames), L"a");
        EXPECT_EQ(c.namePreparator.legalizedAndUniquified(L"a", 3, c.nodeNames), L"a");
        // The two checks above registered "a" themselves; clearing both sets puts back the state
        // the rollback left before encoding goes on.
        c.groupNames->clear();
        c.nodeNames->clear();

        if (another)
            encoder->encode(context, 2);
        encoder->finish(context);
        // In "build 2 c -" the missing scene shows that shape 2 started a fresh one, whereas the
        // failed build of shape 1 still saw the scene made for shape 0.
        if (another)
            EXPECT_EQ(texts(recorder.steps), (std::vector<std::string>{"build 0 a -", "build 1 b scene_base_name_0",
                                                                       "build 2 c -", "export - - scene_base_name_0"}));
        else
            EXPECT_EQ(texts(recorder.steps), (std::vector<std::string>{"build 0 a -", "build 1 b scene_base_name_0"}));
        EXPECT_EQ(out.entities.size(), another ? 1u : 0u);
    }
}

} // namespace
