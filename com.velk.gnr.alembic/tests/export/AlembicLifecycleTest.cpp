// The encoder's life over recording callbacks: what reaches open, write, logStats and close, and
// how failures end a generation or one initial shape.
#include "AlembicEncoder.h"
#include "AlembicExportSupport.h"

#include "gnrtest/NullCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace {

using namespace abctest;

// The archive's name as the callbacks receive it. The two messages below contain it as well, so
// all three change together.
const std::wstring ARCHIVE = L"base_name.abc";
const std::wstring CLOSE_FAILED =
    L"Encoder 'com.velk.gnr.codecs.AlembicEncoder' : failed to close file/block 'base_name.abc'.";
const std::wstring WRITE_FAILED =
    L"Encoder 'com.velk.gnr.codecs.AlembicEncoder' : failed to write file/block 'base_name.abc'.";

// Compares whole lines; a message with extra text before or after it does not count as found.
bool contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

using AlembicLifecycleTest = AlembicExportTest;

// The empty shape comes first on purpose. It has index 0 and the kept one index 1, so the lists
// must hold exactly 1: a renumbering of the remaining shapes would show as 0.
TEST_F(AlembicLifecycleTest, AShapeWithoutLeavesIsNotRecorded) {
    const Lot nothing = objtest::ruleLot(L"nothing", L"Default$Nothing", nullptr, 0);
    const Lot kept = objtest::quad(L"kept", 10, 20);
    const abcr::Archive archive =
        generate({nothing, kept}, [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); });
    const auto* e = out.find(ARCHIVE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->closedIndices, std::vector<std::uint64_t>{1});
    ASSERT_EQ(out.stats.size(), 1u);
    EXPECT_EQ(out.stats[0].indices, std::vector<std::uint64_t>{1});
    const abcr::Object* cell = objectAt(archive.top, "/QuarnelRoot/c_0_0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(childNames(*cell), std::vector<std::string>{"kept"});
}

TEST_F(AlembicLifecycleTest, StatisticsOnlyWithWriteLog) {
    Lot mass = objtest::quad(L"mass");
    mass.startRule = L"Default$Colours";
    for (const bool writeLog : {false, true}) {
        SCOPED_TRACE(writeLog);
        // Each pass has its own callbacks, so the statistics of one cannot be taken for those of
        // the other.
        ArchiveCallbacks callbacks;
        generate(
            {mass, objtest::quad(L"lot", 10, 20)},
            [&](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", writeLog); }, &callbacks);
        if (!writeLog) {
            EXPECT_TRUE(callbacks.stats.empty());
            continue;
        }
        ASSERT_EQ(callbacks.stats.size(), 1u);
        const auto& values = callbacks.stats[0].values;
        EXPECT_EQ(callbacks.stats[0].type, gnr::CT_GEOMETRY);
        const auto& names = values.at(L"Name");
        const auto& polygons = values.at(L"Polygons");
        EXPECT_GE(names.size(), 3u);
        // The totals are columns with a single entry, in text like the rest. They are checked
        // against the per-mesh columns instead of fixed numbers, so a change in how the rules
        // split the meshes does not break the test.
        EXPECT_EQ(values.at(L"Total Meshes"), std::vector<std::wstring>{std::to_wstring(names.size())});
        ASSERT_EQ(polygons.size(), names.size());
        // For example, polygon entries "4" and "1" require a total of "5".
        int sum = 0;
        for (const auto& p : polygons)
            sum += std::stoi(p);
        EXPECT_EQ(values.at(L"Total Polygons"), std::vector<std::wstring>{std::to_wstring(sum)});
        // The statistics go out before the close.
        const auto stats = std::find(callbacks.calls.begin(), callbacks.calls.end(), L"logStats 1");
        const auto close = std::find(callbacks.calls.begin(), callbacks.calls.end(), L"close 1");
        // If no statistics were logged, `stats` is the end of the list and cannot lie before the
        // close, so the comparison fails as it should.
        EXPECT_LT(stats, close);
    }
}

TEST_F(AlembicLifecycleTest, ExistingOutputUnderSkipAndOverwrite) {
    {
        ArchiveCallbacks callbacks;
        // Tells the callbacks that the archive is already there, which is what brings the
        // `existingFiles` option into play.
        callbacks.existing.insert(ARCHIVE);
        objtest::LogRecorder log;
        // `exportLots` is called directly because a skipped run leaves no archive to read back;
        // only the status and the silence of the callbacks can be tested. `writeLog` is on to show
        // that even the statistics are dropped.
        EXPECT_EQ(objtest::exportLots(
                      {objtest::quad(L"lot")}, &callbacks,
                      [](gnr::AttributeMapBuilder& b) {
                          b.setString(L"existingFiles", L"SKIP");
                          b.setBool(L"writeLog", true);
                      },
                      ALEMBIC_ID),
                  gnr::STATUS_OK);
        EXPECT_TRUE(callbacks.entities.empty());
        EXPECT_TRUE(callbacks.calls.empty()) << "no write, seek, tell, logStats or close";
        EXPECT_TRUE(callbacks.stats.empty());
        EXPECT_TRUE(callbacks.errors.empty());
        EXPECT_TRUE(log.at(gnr::LOG_ERROR).empty());
        // Other warnings are allowed; only one about an existing file would be wrong, because
        // skipping was asked for.
        for (const auto& w : log.at(gnr::LOG_WARNING))
            EXPECT_EQ(w.find(L"exist"), std::wstring::npos) << util::toUTF8FromUTF16(w);
    }
    ArchiveCallbacks callbacks;
    callbacks.existing.insert(ARCHIVE);
    generate(
        {objtest::quad(L"lot")}, [](gnr::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"OVERWRITE"); },
        &callbacks);
    ASSERT_EQ(callbacks.entities.size(), 1u);
    // The mode shows how the option reaches the output: overwriting opens with `ALWAYS`, although
    // the name is listed as existing.
    EXPECT_EQ(callbacks.entities[0].mode, gnr::SimpleOutputCallbacks::ALWAYS);
    EXPECT_EQ(callbacks.entities[0].type, gnr::CT_GEOMETRY);
    EXPECT_TRUE(callbacks.entities[0].closed);
}

TEST_F(AlembicLifecycleTest, AFailingCloseOrOpenEndsTheGenerationWith43) {
    // Both failures give the same status, so the log line is what tells them apart.
    for (const bool failOpen : {false, true}) {
        SCOPED_TRACE(failOpen);
        ArchiveCallbacks callbacks;
        if (failOpen)
            callbacks.openStatus[ARCHIVE] = gnr::STATUS_UNSPECIFIED_ERROR;
        else
            callbacks.closeStatus[ARCHIVE] = gnr::STATUS_UNSPECIFIED_ERROR;
        objtest::LogRecorder log;
        EXPECT_EQ(objtest::exportLots({objtest::quad(L"lot")}, &callbacks, {}, ALEMBIC_ID), gnr::STATUS_ENCODE_FAILED);
        // A failed open shows as the writes to its handle failing.
        EXPECT_TRUE(contains(log.at(gnr::LOG_ERROR), failOpen ? WRITE_FAILED : CLOSE_FAILED));
        // A refused open leaves no entity behind, while a failed close comes after the entity was
        // recorded.
        EXPECT_EQ(callbacks.entities.size(), failOpen ? 0u : 1u);
    }
}

TEST_F(AlembicLifecycleTest, CallbacksThatAreNoOutputCallbacksGive27AtInit) {
    gnrtest::NullCallbacks<> plain;
    const auto options = objtest::validatedOptions(ALEMBIC_ID);
    // Creating the encoder with unsuitable callbacks succeeds. The refusal comes only from `init`,
    // which is why the two steps are separate here.
    auto encoder = gnrx::ExtensionManager::instance()->createEncoder(ALEMBIC_ID, options.get(), &plain);
    ASSERT_NE(encoder, nullptr);
    const auto shape = objtest::makeShape(objtest::quad(L"lot"));
    const gnr::InitialShape* shapes[] = {shape.get()};
    objtest::ForeignContext context(shapes, 1, &plain);
    // A plain throw check would accept the exception with a different status, so it is caught and
    // its status compared.
    try {
        encoder->init(context);
        FAIL() << "init accepted plain callbacks";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

// A context the runtime's leaf iterator refuses: the leaf collection fails. Without errorFallback
// the shape's own geometry is written (silently); with false the failure leaves encode.
TEST_F(AlembicLifecycleTest, AFailingLeafCollectionFallsBackUnlessErrorFallbackIsFalse) {
    // -1 leaves the option unset and 0 sets it to false, so the first pass also covers the
    // default.
    for (const int fallback : {-1, 0}) {
        SCOPED_TRACE(fallback);
        ArchiveCallbacks callbacks;
        const auto shape = objtest::makeShape(objtest::quad(L"failing"));
        const gnr::InitialShape* shapes[] = {shape.get()};
        objtest::ForeignContext context(shapes, 1, &callbacks);
        // Options as given, unvalidated: every other option falls back.
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        if (fallback == 0)
            b->setBool(L"errorFallback", false);
        const Owned<const gnr::AttributeMap> given(b->createAttributeMap());
        // The encoder is driven by hand in the order init, encode, finish. That way an exception
        // from `encode` reaches the test directly.
        auto encoder = std::make_unique<AlembicEncoder>(AlembicEncoder::ID, given.get(), &callbacks);
        encoder->init(context);
        if (fallback == 0) {
            EXPECT_ANY_THROW(encoder->encode(context, 0));
        } else {
            EXPECT_NO_THROW(encoder->encode(context, 0));
        }
        // `finish` is called in both passes. Even after a failed `encode` it has to leave an
        // archive that can be read, just without the shape.
        encoder->finish(context);
        EXPECT_TRUE(callbacks.errors.empty()) << "the fallback is silent";
        const auto* e = callbacks.find(ARCHIVE);
        ASSERT_NE(e, nullptr);
        const abcr::Archive archive = callbacks.archive();
        const abcr::Object* cell = objectAt(archive.top, "/QuarnelRoot/c_0_0");
        if (fallback == 0) {
            // The missing cell shows that the failed shape left no empty parent transform in the
            // tree.
            EXPECT_EQ(cell, nullptr);
            EXPECT_TRUE(e->closedIndices.empty());
            continue;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(childNames(*cell), std::vector<std::string>{"failing"});
        // One face is the lot's own quad, which shows that the initial geometry took the place of
        // the leaves.
        EXPECT_EQ(worldGeometry(archive).faces, 1u);
        EXPECT_EQ(e->closedIndices, std::vector<std::uint64_t>{0});
    }
}

// The slash separates the levels of an object path, so a name containing one is refused. The bad
// lot comes first, so the good one proves that the run went on after the failure.
TEST_F(AlembicLifecycleTest, AShapeTheArchiveRefusesEndsWith43AndTheOthersAreWritten) {
    objtest::LogRecorder log;
    status =
        objtest::exportLots({objtest::quad(L"a/b"), objtest::quad(L"good", 10, 20)}, &out, {}, ALEMBIC_ID, cache.get());
    ASSERT_EQ(out.errors.size(), 1u);
    // The error is reported with the index of the shape, so the caller can tell which one is
    // absent from the archive.
    EXPECT_EQ(out.errors[0].index, 0u);
    EXPECT_EQ(out.errors[0].status, gnr::STATUS_ENCODE_FAILED);
    EXPECT_TRUE(contains(log.at(gnr::LOG_ERROR), L"got alembic exception: Object has illegal name: a/b"));
    const abcr::Archive archive = out.archive();
    const abcr::Object* cell = objectAt(archive.top, "/QuarnelRoot/c_0_0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(childNames(*cell), std::vector<std::string>{"good"});
}

} // namespace

namespace {

using namespace abctest;

// The memory figure of every "mem usage" line: a positive number of MiB.
bool memoryLine(const std::wstring& line, const std::wstring& start) {
    // The length test has to come before the `substr` calls. It guarantees room for both the start
    // and the four characters of the unit, so neither subtraction can wrap. A line with nothing in
    // between passes here and is turned down by the number parser.
    if (line.rfind(start, 0) != 0 || line.size() < start.size() + 4 || line.substr(line.size() - 4) != L" MiB")
        return false;
    const std::string number = util::toUTF8FromUTF16(line.substr(start.size(), line.size() - start.size() - 4));
    double value = 0;
    // `from_chars` does not depend on the locale and stops at the first character that does not
    // fit. Comparing `end` with the end of the text therefore rejects "12.5x", while "12.5"
    // passes.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    return ec == std::errc() && end == number.data() + number.size() && value > 0;
}

TEST_F(AlembicLifecycleTest, LogLinesOfTheRun) {
    // The level has to be raised before the run, or the info and debug lines would not be there to
    // record. It is global, so it is set back to warnings right after the run.
    gnr::setLogLevel(gnr::LOG_DEBUG);
    objtest::LogRecorder log;
    generate({objtest::quad(L"first"), objtest::quad(L"second", 10, 20)});
    gnr::setLogLevel(gnr::LOG_WARNING);
    const std::vector<std::wstring> info = log.at(gnr::LOG_INFO);
    std::vector<std::wstring> mine;
    // Keeps the encoder's lines and the memory lines, since the runtime may log at the same level.
    for (const auto& line : info)
        if (line.find(L"AlembicEncoder") != std::wstring::npos || line.find(L"mem usage") != std::wstring::npos)
            mine.push_back(line);
    // Two lines from init, three for each of the two shapes and one from finish: 2 + 2 * 3 + 1 =
    // 9. The second shape therefore starts at index 5 and finish is at index 8.
    ASSERT_EQ(mine.size(), 9u);
    EXPECT_EQ(mine[0], L"AlembicEncoder::init: #initial shapes = 2");
    EXPECT_TRUE(memoryLine(mine[1], L"                       mem usage = ")) << util::toUTF8FromUTF16(mine[1]);
    EXPECT_EQ(mine[2], L"AlembicEncoder::encode begin: initial shape 'first', index = 0");
    EXPECT_TRUE(memoryLine(mine[3], L"                              mem usage = ")) << util::toUTF8FromUTF16(mine[3]);
    EXPECT_TRUE(memoryLine(mine[4], L"AlembicEncoder::encode done: mem usage = "));
    EXPECT_EQ(mine[5], L"AlembicEncoder::encode begin: initial shape 'second', index = 1");
    EXPECT_TRUE(memoryLine(mine[8], L"AlembicEncoder::finish done: mem usage = ")) << util::toUTF8FromUTF16(mine[8]);
    const std::vector<std::wstring> debug = log.at(gnr::LOG_DEBUG);
    EXPECT_TRUE(contains(debug, L"AlembicEncoder::finish"));
    EXPECT_TRUE(contains(debug, L"global offset = [0, 0, 0]"));
    EXPECT_TRUE(contains(debug, L"actual offset = [0, 0, 0]"));
}

} // namespace
