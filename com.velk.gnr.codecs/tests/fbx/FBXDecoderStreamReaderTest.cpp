// The stream reader over std::istream: positions after the end, unknown origins, writes, open.

#include "FBXDecoderTestSupport.h"

#include "fbx/FBXStreamReader.h"

namespace {

using codecstest::LogCapture;
using fbxdectest::HugeBuffer;

// One row of the table. The action runs on a newly opened reader over ten bytes, then the position
// and the presence of the seek warning are compared.
struct SeekCase {
    const char* name;
    std::function<void(FBXStreamReader&)> run;
    std::int64_t position;
    bool warns;
};

TEST(FBXDecoderStreamReader, PositionsWarningsAndOpen) {
    const std::string bytes = "0123456789";
    const std::vector<SeekCase> cases{
        {"relative seek after the end counts from 0",
         [](FBXStreamReader& r) {
             // The buffer is larger than the ten bytes, so the read comes up short and has run
             // into the end before the seek.
             char buffer[32];
             EXPECT_EQ(r.read(buffer, sizeof buffer), 10u);
             // From position 10 a relative seek of 3 gives 3 and not 13, because after the end the
             // count starts again at 0.
             r.seek(3, fbxrec::SeekOrigin::Current);
         },
         3, false},
        {"reading past the end leaves the position at the length",
         [](FBXStreamReader& r) {
             char buffer[32];
             r.read(buffer, sizeof buffer);
         },
         10, false},
        {"from the end", [](FBXStreamReader& r) { r.seek(-4, fbxrec::SeekOrigin::End); }, 6, false},
        {"from the beginning", [](FBXStreamReader& r) { r.seek(7, fbxrec::SeekOrigin::Begin); }, 7, false},
        {"origin 3 warns and does not move",
         [](FBXStreamReader& r) {
             r.seek(2, fbxrec::SeekOrigin::Begin);
             // The cast makes an origin outside the named ones. The earlier seek to 2 shows that
             // the position is kept and not reset to 0.
             r.seek(5, static_cast<fbxrec::SeekOrigin>(3));
         },
         2, true},
        {"set position after the end",
         [](FBXStreamReader& r) {
             char buffer[32];
             r.read(buffer, sizeof buffer);
             // An absolute position must still be accepted after a read that has hit the end.
             r.setPosition(4);
         },
         4, false},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(bytes);
        FBXStreamReader reader(stream, 0);
        // Matches the length of the text and gives seeks from the end their base: -4 lands on 10 -
        // 4 = 6.
        reader.setSize(10);
        ASSERT_TRUE(reader.open(nullptr));
        EXPECT_EQ(reader.state(), 1);
        // Created after open, so that the capture holds nothing but the messages of the action
        // under test.
        LogCapture log;
        c.run(reader);
        EXPECT_EQ(reader.position(), c.position);
        const auto warnings = log.messages(gnr::LOG_WARNING);
        if (c.warns)
            EXPECT_EQ(warnings,
                      std::vector<std::wstring>{L"FBXStreamReader::Seek Bad argument for relative waypoint."});
        else
            EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(reader.close());
        EXPECT_EQ(reader.state(), 0);
    }
}

TEST(FBXDecoderStreamReader, WriteAnswersZeroAndIdsAreFixed) {
    std::istringstream stream("abc");
    FBXStreamReader reader(stream, 7);
    LogCapture log;
    EXPECT_EQ(reader.write("xyz", 3), 0u);
    EXPECT_EQ(
        log.messages(gnr::LOG_WARNING),
        std::vector<std::wstring>{L"FBXStreamReader::Write Should write 3 bytes. Returend zero as this is a reader."});
    // The reader id is the 7 given to the constructor, while the writer id is -1 whatever was
    // passed.
    EXPECT_EQ(reader.readerId(), 7);
    EXPECT_EQ(reader.writerId(), -1);
    EXPECT_TRUE(reader.flush());
    EXPECT_EQ(reader.state(), 0);
}

// A stream buffer that refuses every seek.
class Unseekable : public std::streambuf {
protected:
    // A position of -1 is how a stream buffer reports failure. Both seek functions refuse, so
    // relative and absolute seeks fail alike.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
        return pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(off_type(-1)); }
};

TEST(FBXDecoderStreamReader, OpenFailsOnABadStreamAndErrorsClear) {
    Unseekable buffer;
    std::istream bad(&buffer);
    FBXStreamReader reader(bad, 0);
    // A failed open leaves the state at 0 and sets an error that stays until it is cleared.
    EXPECT_FALSE(reader.open(nullptr));
    EXPECT_EQ(reader.state(), 0);
    EXPECT_EQ(reader.error(), 1);
    reader.clearError();
    EXPECT_EQ(reader.error(), 0);
}

TEST(FBXDecoderStreamReader, StreamsOf2GiBAreRefusedWhenMeasured) {
    HugeBuffer buffer;
    std::istream huge(&buffer);
    try {
        fbx::measureStream(huge);
        // Reached when nothing was thrown; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "stream of 3221225472 bytes exceeds the 2 GiB limit");
    }
    std::istringstream small("12345");
    EXPECT_EQ(fbx::measureStream(small), 5);
    // Measuring has to go to the end and come back, or a later read would find no bytes.
    EXPECT_EQ(small.tellg(), 0);
}

} // namespace
