// gnr::generate and gnr::generateOccluders with test encoders on the running runtime, and
// gnr::createRuleFileInfo of an assembled rule file on disk.
#include "GenerateEntryTestSupport.h"

#include "generate/ExecutorPool.h"

#include "gnrtest/LogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace {

using gentest::EncoderOptions;
using gentest::Journal;
using gentest::Owned;
using gentest::RecordingCallbacks;
using testing::ElementsAre;
using testing::HasSubstr;
using Lines = std::vector<std::string>;

// A set that holds nothing: not one gnr::OcclusionSet::create made.
class TestOcclusionSet : public gnr::OcclusionSet {
public:
    // Leaves the buffer as it was and reports success; the status pointer may be null.
    const char* toXML(char* buffer, size_t*, gnr::Status* status) const override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return buffer;
    }
    // Accepts any handles and ignores them, since there are no entries to give up.
    gnr::Status dispose(const Handle*, size_t) override { return gnr::STATUS_OK; }
};

// The members are built in the order of their declaration and before the constructor body runs, so
// the runtime is up before the shapes are made, and the journal is emptied last. Each test
// therefore starts with an empty journal, four shapes with a cache of their own, and a log without
// the lines of the start.
class GenerateEntry : public testing::Test {
protected:
    // The journal is shared by the whole process; taking its lines drops whatever an earlier test
    // left there.
    GenerateEntry() { Journal::instance().take(); }

    // Runs the call with one option entry per id, no occlusion handles and no occlusion set. The
    // options live only for the duration of the call, while callbacks and cache belong to the
    // fixture, so a second call in the same test adds to the same recorded progress and errors.
    gnr::Status generate(const std::vector<const gnr::InitialShape*>& shapes, std::vector<const wchar_t*> ids,
                         const gnr::AttributeMap* generateOptions = nullptr) {
        const EncoderOptions options(ids.size());
        return gnr::generate(shapes.data(), shapes.size(), nullptr, ids.data(), ids.size(), options.data(), &callbacks,
                             cache(), nullptr, generateOptions);
    }
    gnr::Cache* cache() { return shapes.cache.get(); }

    // First: the runtime's start sets the log level, which the recorder then overrides.
    bool standInOcclusionEncoder = gentest::startRuntimeWithTestEncoders();
    gentest::InitialShapes shapes{4};
    RecordingCallbacks callbacks;
    gnrtest::ScopedLogRecorder log{gnr::LOG_DEBUG};
};

// The count must not exceed the number of shapes: resize() would fill the rest with null pointers,
// which generate reports as missing shapes.
std::vector<const gnr::InitialShape*> firstOf(const gentest::InitialShapes& shapes, std::size_t count) {
    std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    pointers.resize(count);
    return pointers;
}

// With no shapes there are no per-shape steps, so the only progress report is the closing 100.
TEST_F(GenerateEntry, WithoutShapesTheEncodersAreStillMadeInitialisedAndFinished) {
    EXPECT_EQ(generate({}, {L"test.Recorder", L"test.Second"}), gnr::STATUS_OK);
    EXPECT_THAT(Journal::instance().take(),
                ElementsAre("test.Recorder init", "test.Second init", "test.Recorder finish", "test.Second finish"));
    EXPECT_THAT(callbacks.progressValues, ElementsAre(100.0f));
    EXPECT_TRUE(callbacks.errors.empty());
}

TEST_F(GenerateEntry, WithoutEncodersEveryShapeStillReportsProgress) {
    const auto pointers = firstOf(shapes, 2);
    EXPECT_EQ(gnr::generate(pointers.data(), 2, nullptr, nullptr, 0, nullptr, &callbacks, cache(), nullptr),
              gnr::STATUS_OK);
    // The shapes share the first 75 percent evenly and the end of the call reports 100: with two
    // shapes, 75 * 1 / 2 = 37.5, then 75 * 2 / 2 = 75, then 100.
    EXPECT_THAT(callbacks.progressValues, ElementsAre(37.5f, 75.0f, 100.0f));
    EXPECT_TRUE(Journal::instance().take().empty());
}

TEST_F(GenerateEntry, EncodersRunInIdOrderPerShapeWithProgressSteps) {
    EXPECT_EQ(generate(shapes.pointers(), {L"test.Second", L"test.Recorder"}), gnr::STATUS_OK);
    const Lines lines = Journal::instance().take();
    // Two inits, then for each of four shapes a validate and an encode line from both encoders,
    // then two finishes: 2 + 16 + 2 = 20 lines.
    ASSERT_EQ(lines.size(), 2u + 4u * 4u + 2u);
    // The ids were passed with test.Second in front, so this order can only come from the caller's
    // list. The first shape passes through both encoders before the next shape begins.
    EXPECT_THAT(Lines(lines.begin(), lines.begin() + 6),
                ElementsAre("test.Second init", "test.Recorder init", "test.Second validate 0", "test.Second encode 0",
                            "test.Recorder validate 0", "test.Recorder encode 0"));
    EXPECT_THAT(Lines(lines.end() - 2, lines.end()), ElementsAre("test.Second finish", "test.Recorder finish"));
    EXPECT_THAT(callbacks.progressValues, ElementsAre(18.75f, 37.5f, 56.25f, 75.0f, 100.0f));
}

TEST_F(GenerateEntry, NullShapeIsReportedOnceAndTheOthersAreEncoded) {
    std::vector<const gnr::InitialShape*> pointers = firstOf(shapes, 3);
    // The gap lies in the middle, which shows that the shapes after it are still encoded and keep
    // their own index: the journal goes from 0 to 2.
    pointers[1] = nullptr;
    EXPECT_EQ(generate(pointers, {L"test.Recorder"}), gnr::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(callbacks.errors.size(), 1u);
    EXPECT_EQ(callbacks.errors[0].index, 1u);
    EXPECT_EQ(callbacks.errors[0].status, gnr::STATUS_NO_INITIAL_SHAPE);
    EXPECT_EQ(callbacks.errors[0].message, L"gnr::generate: shape 1 of 3 is nullptr, ignoring.");
    EXPECT_THAT(Journal::instance().take(),
                ElementsAre("test.Recorder init", "test.Recorder validate 0", "test.Recorder encode 0",
                            "test.Recorder validate 2", "test.Recorder encode 2", "test.Recorder finish"));
    // Unlike a shape that an encoder refuses, a null shape leaves no warning; it shows up in the
    // error callback and in the closing count.
    EXPECT_TRUE(log.lines(gnr::LOG_WARNING).empty());
    EXPECT_THAT(log.lines(gnr::LOG_ERROR), ElementsAre(L"gnr::generate : 1 of 3 initial shapes failed!"));
    EXPECT_EQ(callbacks.progressValues.back(), 100.0f);
}

TEST_F(GenerateEntry, RefusedShapeIsReportedWithTheEncoderIdAndWarned) {
    // Shape 0 is refused and shape 1 is accepted, so one encoder gives both outcomes in a single
    // call. The refusal counts as a failed shape and changes the status of the whole call,
    // although nothing was thrown.
    EXPECT_EQ(generate(firstOf(shapes, 2), {L"test.RefuseFirst"}), gnr::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(callbacks.errors.size(), 1u);
    EXPECT_EQ(callbacks.errors[0].index, 0u);
    EXPECT_EQ(callbacks.errors[0].status, gnr::STATUS_INITIAL_SHAPE_NOT_COMPATIBLE);
    EXPECT_EQ(callbacks.errors[0].message,
              L"gnr::generate: encoder test.RefuseFirst: shape 0 of 2 is incompatible with encoder.");
    EXPECT_THAT(log.lines(gnr::LOG_WARNING),
                ElementsAre(L"initial shape 0 is not compatible with encoder 'test.RefuseFirst'"));
    EXPECT_THAT(log.lines(gnr::LOG_ERROR), ElementsAre(L"gnr::generate : 1 of 2 initial shapes failed!"));
}

TEST_F(GenerateEntry, EncoderFailureReachesGenerateErrorAndTheNextEncoderStillRuns) {
    // The first encoder throws while encoding shape 0 and the second refuses the same shape. Both
    // failures reach the callback, in encoder order and with index 0.
    EXPECT_EQ(generate(firstOf(shapes, 2), {L"test.ThrowsOnFirst", L"test.RefuseFirst"}),
              gnr::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(callbacks.errors.size(), 2u);
    EXPECT_EQ(callbacks.errors[0].index, 0u);
    EXPECT_EQ(callbacks.errors[0].status, gnr::STATUS_UNABLE_TO_RESOLVE);
    EXPECT_THAT(callbacks.errors[0].message, HasSubstr(L"encode refused"));
    EXPECT_THAT(callbacks.errors[0].message, HasSubstr(L"gnr::generate"));
    EXPECT_EQ(callbacks.errors[1].index, 0u);
    EXPECT_EQ(callbacks.errors[1].status, gnr::STATUS_INITIAL_SHAPE_NOT_COMPATIBLE);
    const Lines lines = Journal::instance().take();
    EXPECT_THAT(
        Lines(lines.begin() + 2, lines.begin() + 5),
        ElementsAre("test.ThrowsOnFirst validate 0", "test.ThrowsOnFirst encode 0", "test.RefuseFirst validate 0"));
    // The failure was logged at error; the shape failed twice but counts once.
    const auto errors = log.lines(gnr::LOG_ERROR);
    // The logged line holds more than the exception's text, hence the search for a part of it
    // instead of a comparison of whole lines.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const std::wstring& line) { return line.find(L"encode refused") != line.npos; }));
    // Two failures of shape 0 still give "1 of 2", because the count is of shapes and not of
    // reported errors. The summary is the last error line of the call.
    EXPECT_EQ(errors.back(), L"gnr::generate : 1 of 2 initial shapes failed!");
}

// Answers 1, -1 and 2 all end the call as cancelled, but they differ in the finish step: after 1
// or -1 the encoder is still finished, after 2 it is not.
TEST_F(GenerateEntry, ProgressAnswersCancel) {
    struct Case {
        std::int32_t answer;
        bool finished;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.answer);
        // Each case records into callbacks of its own, since the progress values are compared as a
        // whole at the end of the case.
        RecordingCallbacks cancelling;
        cancelling.answer = c.answer;
        // The answer is given at the first progress report, which comes after shape 0 was encoded;
        // shape 1 must then not reach the encoder.
        cancelling.answerAt = 1;
        const auto pointers = shapes.pointers();
        const EncoderOptions options(1);
        const wchar_t* ids[] = {L"test.Recorder"};
        Journal::instance().take();
        EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 1, options.data(), &cancelling, cache(),
                                nullptr),
                  gnr::STATUS_CANCELED);
        const Lines lines = Journal::instance().take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "test.Recorder finish"), c.finished ? 1 : 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "test.Recorder encode 1"), 0);
        // Only the report that was answered: 75 / 4 = 18.75 for the first of four shapes. A
        // cancelled call does not send the closing 100, even when its encoders are finished.
        EXPECT_THAT(cancelling.progressValues, ElementsAre(18.75f));
    }
    // This line is written at debug level, which the fixture's recorder is set to take in.
    EXPECT_THAT(log.lines(gnr::LOG_DEBUG), testing::Contains(L"gnr::generate() was cancelled."));
}

TEST_F(GenerateEntry, FailuresOutsideTheShapesEndTheCallAndReturnThePool) {
    const std::size_t workers = 3;
    core::ExecutorPool* pool = core::ExecutorPool::instance();
    if (pool == nullptr)
        GTEST_SKIP() << "an earlier test of this process destroyed the process-wide pool";
    // The number of idle executors expected after every call below. With none idle, the first call
    // makes one and returns it, which leaves 1; with two idle, a call borrows one and gives it
    // back, which leaves 2.
    const std::size_t idle = std::max<std::size_t>(pool->idleCount(workers), 1);
    const auto options = gentest::workerOptions(workers);
    struct Case {
        std::vector<const wchar_t*> ids;
        gnr::Status status;
        Lines journal;
    };
    // An unknown id ends the call before any encoder is initialised, even one listed in front of
    // it, so that journal is empty. A failing init comes later: the encoder before it has been
    // initialised, and no finish line follows for either.
    const std::vector<Case> cases{
        {{L"test.Recorder", L"no.such.Encoder"}, gnr::STATUS_ENCODER_NOT_FOUND, {}},
        {{L"test.Recorder", L"test.FailsInit"},
         gnr::STATUS_ILLEGAL_VALUE,
         {"test.Recorder init", "test.FailsInit init"}},
    };
    for (const Case& c : cases) {
        RecordingCallbacks fresh;
        const EncoderOptions encoderOptions(c.ids.size());
        const auto pointers = firstOf(shapes, 2);
        EXPECT_EQ(gnr::generate(pointers.data(), 2, nullptr, c.ids.data(), c.ids.size(), encoderOptions.data(), &fresh,
                                cache(), nullptr, options.get()),
                  c.status);
        EXPECT_EQ(Journal::instance().take(), c.journal);
        // These failures belong to no shape, so the error callback stays silent and the caller
        // learns of them from the returned status.
        EXPECT_TRUE(fresh.errors.empty());
        EXPECT_TRUE(fresh.progressValues.empty());
        // Checked after each failing call, because an executor lost on an early exit would show up
        // here as a lower count.
        EXPECT_EQ(pool->idleCount(workers), idle);
    }
    // A failing finish ends the call after the shapes were encoded.
    EXPECT_EQ(generate(firstOf(shapes, 1), {L"test.FailsFinish"}, options.get()), gnr::STATUS_ILLEGAL_VALUE);
    // The single shape was encoded and reported 75 * 1 / 1 = 75; the failing finish ends the call
    // before the closing 100.
    EXPECT_THAT(callbacks.progressValues, ElementsAre(75.0f));
    // The next call reuses the returned executor.
    EXPECT_EQ(generate(firstOf(shapes, 2), {L"test.Recorder"}, options.get()), gnr::STATUS_OK);
    EXPECT_EQ(pool->idleCount(workers), idle);
    // Unknown ids and failures are logged under the call name.
    EXPECT_THAT(log.lines(gnr::LOG_ERROR), testing::Contains(L"Unknown encoder id 'no.such.Encoder'."));
}

// The count is refused before any encoder is initialised, so neither the journal nor the callbacks
// see anything of the call.
TEST_F(GenerateEntry, NegativeWorkerCountIsIllegal) {
    const auto options = gentest::workerOptions(-1);
    EXPECT_EQ(generate(firstOf(shapes, 1), {L"test.Recorder"}, options.get()), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_TRUE(Journal::instance().take().empty());
    EXPECT_TRUE(callbacks.errors.empty());
    EXPECT_TRUE(callbacks.progressValues.empty());
}

TEST_F(GenerateEntry, NullCallbacksAreRefusedBeforeAnythingRuns) {
    const auto pointers = shapes.pointers();
    EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, nullptr, 0, nullptr, nullptr, cache(), nullptr),
              gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // Handles without a set would be a mismatch of their own, as
    // OccludersNeedHandlesAndSetTogether shows. The status expected here therefore also fixes the
    // order of the checks: the callbacks come first.
    gnr::OcclusionSet::Handle handles[4] = {};
    EXPECT_EQ(gnr::generateOccluders(pointers.data(), pointers.size(), handles, nullptr, 0, nullptr, nullptr, cache(),
                                     nullptr),
              gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(GenerateEntry, OcclusionSetsReachEveryShapeAsListsWithTheirHandles) {
    const auto pointers = firstOf(shapes, 3);
    TestOcclusionSet a;
    TestOcclusionSet b;
    // A flat list that counts splits among the shapes: 2, 0 and 1 give shape 0 the sets a and b,
    // shape 1 none and shape 2 the set a. The counts add up to the length of the list.
    const gnr::OcclusionSet* sets[] = {&a, &b, &a};
    const size_t counts[] = {2, 0, 1};
    const gnr::OcclusionSet::Handle handles[] = {7, 8, 9};
    const EncoderOptions options(1);
    const wchar_t* ids[] = {L"test.Sets"};
    EXPECT_EQ(
        gnr::generate(pointers.data(), 3, handles, ids, 1, options.data(), &callbacks, cache(), sets, counts, nullptr),
        gnr::STATUS_OK);
    Lines lines = Journal::instance().take();
    // Keeps only the lines on the received sets. The search is case-sensitive, so the id test.Sets
    // alone does not make a line match.
    std::erase_if(lines, [](const std::string& line) { return line.find("sets") == line.npos; });
    EXPECT_THAT(lines,
                ElementsAre("test.Sets sets 2 handle 7", "test.Sets sets 0 handle 8", "test.Sets sets 1 handle 9"));

    // One set for all: every shape gets it once; without a set none.
    EXPECT_EQ(gnr::generate(pointers.data(), 3, nullptr, ids, 1, options.data(), &callbacks, cache(), &a),
              gnr::STATUS_OK);
    EXPECT_EQ(gnr::generate(pointers.data(), 3, nullptr, ids, 1, options.data(), &callbacks, cache(),
                            static_cast<const gnr::OcclusionSet*>(nullptr)),
              gnr::STATUS_OK);
    lines = Journal::instance().take();
    std::erase_if(lines, [](const std::string& line) { return line.find("sets") == line.npos; });
    // Three lines from the call with the set, then three from the call without one. Both calls
    // passed no handle array, so each shape has handle 0.
    EXPECT_THAT(lines,
                ElementsAre("test.Sets sets 1 handle 0", "test.Sets sets 1 handle 0", "test.Sets sets 1 handle 0",
                            "test.Sets sets 0 handle 0", "test.Sets sets 0 handle 0", "test.Sets sets 0 handle 0"));
}

// Handles and set must both be given or both be null. Each half of the pair is tried alone, and
// each call logs the same line, hence two of them. The check comes before the encoders and before
// any progress.
TEST_F(GenerateEntry, OccludersNeedHandlesAndSetTogether) {
    const auto pointers = shapes.pointers();
    TestOcclusionSet set;
    gnr::OcclusionSet::Handle handles[4] = {};
    EXPECT_EQ(gnr::generateOccluders(pointers.data(), 4, handles, nullptr, 0, nullptr, &callbacks, cache(), nullptr),
              gnr::STATUS_ARGUMENTS_MISMATCH);
    EXPECT_EQ(gnr::generateOccluders(pointers.data(), 4, nullptr, nullptr, 0, nullptr, &callbacks, cache(), &set),
              gnr::STATUS_ARGUMENTS_MISMATCH);
    EXPECT_THAT(log.lines(gnr::LOG_ERROR), ElementsAre(L"inconsistent occlusionHandles/occlSet arguments",
                                                       L"inconsistent occlusionHandles/occlSet arguments"));
    EXPECT_TRUE(Journal::instance().take().empty());
    EXPECT_TRUE(callbacks.progressValues.empty());
}

TEST_F(GenerateEntry, OccludersRunTheOcclusionEncoderFirstAndCopyItsHandles) {
    const auto pointers = firstOf(shapes, 2);
    const EncoderOptions options(1);
    const wchar_t* ids[] = {L"test.Recorder"};
    // Handles and set are both null here, which is a valid pair: the occlusion encoder runs, but
    // no handles are returned to the caller.
    EXPECT_EQ(gnr::generateOccluders(pointers.data(), 2, nullptr, ids, 1, options.data(), &callbacks, cache(), nullptr),
              gnr::STATUS_OK);
    Lines lines = Journal::instance().take();
    if (standInOcclusionEncoder) {
        EXPECT_THAT(Lines(lines.begin(), lines.begin() + 2),
                    ElementsAre("com.velk.gnr.core.OcclusionEncoder init", "test.Recorder init"));
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "test.Recorder encode 1"), 1);
    EXPECT_THAT(callbacks.progressValues, ElementsAre(37.5f, 75.0f, 100.0f));

    // Without the option array the caller's encoders do not run; the handles are all 0 (the
    // stand-in set is not one gnr::OcclusionSet::create made, so it takes no entries).
    TestOcclusionSet set;
    // Filled with values other than 0, so that zeros after the call prove that both entries were
    // written.
    gnr::OcclusionSet::Handle handles[2] = {std::numeric_limits<gnr::OcclusionSet::Handle>::max(), 5};
    EXPECT_EQ(gnr::generateOccluders(pointers.data(), 2, handles, ids, 1, nullptr, &callbacks, cache(), &set),
              gnr::STATUS_OK);
    EXPECT_THAT(handles, ElementsAre(0u, 0u));
    lines = Journal::instance().take();
    // rfind with position 0 matches only at the start of the line, so this counts every step of
    // that encoder: init, validate, encode and finish.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("test.Recorder", 0) == 0; }),
              0);
}

TEST_F(GenerateEntry, RuleFileInfoIsACopyOfTheCachedRuleFilesInfo) {
    // The shapes' cache holds the assembled rule file under its URI (start rule Lot, rules A and
    // B, the attribute a); no stream adaptor for files is registered here.
    gentest::InitialShapes source(0);
    // Preset to a failure so that the success below must have been written by the call; further
    // down it is preset to success for the opposite reason.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::RuleFileInfo> info(
        gnr::createRuleFileInfo(L"file:/project/bin/lot.srb", source.cache.get(), &status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    ASSERT_NE(info, nullptr);
    source.cache.reset(); // the copy is the caller's, independent of the cache entry
    std::vector<std::wstring> rules;
    for (std::size_t i = 0; i < info->getRuleCount(); ++i)
        rules.emplace_back(info->getRule(i)->getName());
    // The names are matched by a part only, as a rule's full name can carry a prefix, like the
    // Default$ in the start rule of the shapes.
    EXPECT_THAT(rules, testing::IsSupersetOf({HasSubstr(L"Lot"), HasSubstr(L"A"), HasSubstr(L"B")}));
    ASSERT_EQ(info->getAttributeCount(), 1u);
    EXPECT_THAT(info->getAttribute(0)->getName(), HasSubstr(L"a"));

    // Not in the cache and not readable: null with the failure's status, logged.
    status = gnr::STATUS_OK;
    // The fixture's cache holds only the lot rule file, so this URI has to be read, and without an
    // adaptor for it that fails.
    EXPECT_EQ(gnr::createRuleFileInfo(L"file:/nowhere/missing.srb", cache(), &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_STREAMADAPTOR_NOT_FOUND);
    EXPECT_THAT(log.lines(gnr::LOG_ERROR), testing::Contains(HasSubstr(L"gnr::createRuleFileInfo failed")));
    // A null URI is an illegal value, told apart by its status from a URI that cannot be read.
    EXPECT_EQ(gnr::createRuleFileInfo(nullptr, nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);
}

// Cancelled at shape k while the workers derive the shapes after it: no later shape reaches an
// encoder, the trees derived ahead are dropped and the executor goes back to the pool.
TEST(GenerateEntryConcurrency, CancelAtAShapeWithLookAheadRunningReachesNoLaterShape) {
    // This test has no fixture, so it starts the runtime itself before it makes any shapes.
    gentest::startRuntimeWithTestEncoders();
    const gentest::InitialShapes shapes(200);
    const auto pointers = shapes.pointers();
    const EncoderOptions encoderOptions(2);
    const wchar_t* ids[] = {L"test.Deriving", L"test.Recorder"};
    for (const std::int32_t workers : {1, 4, 16}) {
        // k counts progress reports from 1, shapes count from 0: k = 37 cancels at the report that
        // follows shape 36, and shapes 37 to 199 must not be encoded. k = 1 cancels at the
        // earliest point, when the workers may have just begun.
        for (const std::size_t k : {std::size_t{1}, std::size_t{37}}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, cancelled at shape " << k - 1);
            RecordingCallbacks cancelling;
            cancelling.answer = 1;
            cancelling.answerAt = k;
            const auto options = gentest::workerOptions(workers);
            // Without a fixture, lines of earlier tests may still be in the journal and would be
            // counted below.
            Journal::instance().take();
            EXPECT_EQ(gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 2, encoderOptions.data(),
                                    &cancelling, shapes.cache.get(), nullptr, options.get()),
                      gnr::STATUS_CANCELED);
            const Lines lines = Journal::instance().take();
            // The shape at which the call was cancelled was still encoded, exactly once.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "test.Deriving encode " + std::to_string(k - 1)), 1);
            for (std::size_t later = k; later < pointers.size(); ++later) {
                for (const char* id : {"test.Deriving", "test.Recorder"}) {
                    const std::string line = std::string(id) + " encode " + std::to_string(later);
                    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << line;
                }
            }
            EXPECT_TRUE(cancelling.errors.empty());
            // One report for each encoded shape and no closing 100, so the number of values equals
            // k.
            EXPECT_EQ(cancelling.progressValues.size(), k);
            if (core::ExecutorPool* pool = core::ExecutorPool::instance()) {
                // At least one and not exactly one, since earlier tests may have left more idle
                // executors with this worker count.
                EXPECT_GE(pool->idleCount(static_cast<std::size_t>(workers)), 1u);
            }
        }
    }
}

// Several generate calls at once, each on a pool of its own that it returns.
TEST(GenerateEntryConcurrency, CallsOnSeveralThreadsEachBorrowAndReturnTheirPool) {
    gentest::startRuntimeWithTestEncoders();
    const gentest::InitialShapes shapes(6);
    constexpr int THREADS = 4;
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed. The preset failure stays visible if a thread never stores a result.
    std::vector<gnr::Status> results(THREADS, gnr::STATUS_UNSPECIFIED_ERROR);
    std::vector<std::unique_ptr<RecordingCallbacks>> callbacks;
    // All callbacks exist before the first thread starts, so the vector no longer changes while
    // the threads read from it.
    for (int t = 0; t < THREADS; ++t)
        callbacks.push_back(std::make_unique<RecordingCallbacks>());
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            const auto options = gentest::workerOptions(2);
            const auto pointers = shapes.pointers();
            const EncoderOptions encoderOptions(1);
            const wchar_t* ids[] = {L"test.Deriving"};
            // Three rounds let a thread borrow again what was returned. A round with failed shapes
            // ends the loop, so that its status is still there for the check after the join.
            for (int round = 0; round < 3 && results[t] != gnr::STATUS_NOT_ALL_IS_GENERATED; ++round)
                results[t] = gnr::generate(pointers.data(), pointers.size(), nullptr, ids, 1, encoderOptions.data(),
                                           callbacks[t].get(), shapes.cache.get(), nullptr, options.get());
        });
    // Results and callbacks are read only after every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(results[t], gnr::STATUS_OK) << t;
        EXPECT_TRUE(callbacks[t]->errors.empty()) << t;
        EXPECT_EQ(callbacks[t]->progressValues.back(), 100.0f);
    }
    core::ExecutorPool* pool = core::ExecutorPool::instance();
    if (pool == nullptr)
        return; // an earlier test of this process destroyed the process-wide pool
    EXPECT_GE(pool->idleCount(2), 1u);
    // Calls that take turns can share one executor, while four overlapping calls need four, so the
    // idle count depends on timing and only its bounds are checked.
    EXPECT_LE(pool->idleCount(2), static_cast<std::size_t>(THREADS));
}

} // namespace
