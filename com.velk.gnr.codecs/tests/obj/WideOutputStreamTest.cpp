/*
 * Pins the exact seek, tell and write calls that WideOutputStream and WideTextWriter make on the
 * output callbacks, and the text that arrives. Both collect characters in a block and pass it on
 * when it overflows, on a flush or at destruction. Many tests therefore keep the object in an
 * inner block and read the recording after it has gone. The stream's behaviour is checked first,
 * then serves as the reference for the bulk writer, which has to be interchangeable with it.
 */
#include "common/WideOutputStream.h"

#include "RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objtest::RecordingCallbacks;
// Characters held before a block is handed over. It has to equal the block size of the tested
// classes, or the boundary cases would miss the boundary.
constexpr std::size_t CAPACITY = 8388607;

// Opens one entity before each test. The recorder is new each time, so the handle is 1, the first
// number in the expected call strings.
struct Fixture : ::testing::Test {
    RecordingCallbacks callbacks;
    std::uint64_t handle = 0;
    void SetUp() override {
        handle = callbacks.open(L"test", gnr::CT_GEOMETRY, L"out.obj", gnr::SimpleOutputCallbacks::SE_UTF8,
                                gnr::SimpleOutputCallbacks::ALWAYS);
    }
};

using WideOutputStream = Fixture;

// In a recorded seek the handle is followed by the offset and the origin, so "seek 1 0 1" moves by
// 0 from the current position. The separate insertions reach the callbacks as a single write.
TEST_F(WideOutputStream, ConstructionSeeksAndTellsThenDestructionWritesOnce) {
    {
        common::WideOutputStream out(&callbacks, handle);
        out << L"v " << 1 << L' ' << 2.5 << L"\n";
    }
    EXPECT_EQ(callbacks.calls, (std::vector<std::wstring>{L"seek 1 0 1", L"tell 1", L"write 1"}));
    EXPECT_EQ(callbacks.entities[0].text, L"v 1 2.5\n");
}

TEST_F(WideOutputStream, OneCharacterBeyondTheCapacityStartsTheSecondBlock) {
    {
        common::WideOutputStream out(&callbacks, handle);
        const std::wstring full(CAPACITY, L'a');
        out << full;
        // A block that is exactly full is still held back; it takes the next character to push it
        // out, and that character waits for the destructor.
        EXPECT_TRUE(callbacks.entities[0].writes.empty());
        out << L'b';
    }
    const auto& writes = callbacks.entities[0].writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].size(), CAPACITY);
    EXPECT_EQ(writes[1], L"b");
}

TEST_F(WideOutputStream, EmptyFlushWritesNothing) {
    common::WideOutputStream out(&callbacks, handle);
    out.flush();
    out.flush();
    EXPECT_EQ(callbacks.calls.size(), 2u); // the construction's seek and tell only
    EXPECT_TRUE(out.good());
}

TEST_F(WideOutputStream, FailingWriteSetsTheBadState) {
    // The insertion itself just fills the buffer, so the failure can surface no earlier than the
    // flush that hands the block over.
    callbacks.writeStatus[L"out.obj"] = gnr::STATUS_FILE_WRITE_FAILED;
    common::WideOutputStream out(&callbacks, handle);
    out << L"text";
    out.flush();
    EXPECT_TRUE(out.bad());
}

TEST_F(WideOutputStream, NulIsDroppedAndTheRestOfItsBlockArrives) {
    {
        common::WideOutputStream out(&callbacks, handle);
        // The NUL is inserted as a character of its own; inside a string literal it would end the
        // text, and "cd" would never reach the stream.
        out << L"ab" << L'\0' << L"cd";
    }
    EXPECT_EQ(callbacks.entities[0].text, L"abcd");
}

TEST_F(WideOutputStream, SeekDirectionsMapToOrigins) {
    common::WideOutputStream out(&callbacks, handle);
    // Pending text has to be written before the position moves, hence the write ahead of the first
    // requested seek. The later seeks find an empty buffer and add none. Origins 0, 1 and 2 stand
    // for beginning, current position and end, and an absolute position counts from the beginning.
    out << L"xyz";
    out.seekp(2, std::ios_base::beg);
    out.seekp(-1, std::ios_base::end);
    out.seekp(std::wstreampos(1));
    const std::vector<std::wstring> expected{L"seek 1 0 1",  L"tell 1", L"write 1",    L"seek 1 2 0", L"tell 1",
                                             L"seek 1 -1 2", L"tell 1", L"seek 1 1 0", L"tell 1"};
    EXPECT_EQ(callbacks.calls, expected);
}

TEST_F(WideOutputStream, NumbersIgnoreTheGlobalLocale) {
    // A stream that followed this locale would print 1.234.567 and 0,5.
    struct CommaGrouping : std::numpunct<wchar_t> {
        wchar_t do_decimal_point() const override { return L','; }
        wchar_t do_thousands_sep() const override { return L'.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet by reference count, so it needs no delete.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaGrouping));
    {
        // Built while the altered global locale is in force, because that is the one a standard
        // stream picks up at construction.
        common::WideOutputStream out(&callbacks, handle);
        out << 1234567 << L' ' << 0.5;
    }
    std::locale::global(saved);
    EXPECT_EQ(callbacks.entities[0].text, L"1234567 0.5");
}

// The bulk writer hands the callbacks the very calls, blocks and text the stream hands them,
// whatever the pieces: block boundaries inside a piece, NULs, a failing write.
TEST(WideTextWriter, GivesTheCallbacksWhatTheStreamGivesThem) {
    struct Case {
        const char* name;
        std::vector<std::wstring> pieces;
        bool failing;
    };
    // Built by count, since constructing it from a literal would stop at the NUL and give an empty
    // string.
    const std::wstring nul(1, L'\0');
    // In the NUL case the first two pieces, five characters and CAPACITY - 5, fill one block
    // exactly with the NUL counted, so the next NUL is the first character past the boundary.
    const Case cases[] = {
        {"nothing", {}, false},
        {"short text", {L"v 1 2 3\n", L"f 1 2 3\n"}, false},
        {"one character beyond a block", {std::wstring(CAPACITY, L'a'), L"b"}, false},
        {"a piece across the block boundary", {std::wstring(CAPACITY - 1, L'a'), L"xyz"}, false},
        {"NULs inside and at the boundary",
         {L"ab" + nul + L"cd", std::wstring(CAPACITY - 5, L'a'), nul + L"ef"},
         false},
        {"only NULs", {nul + nul}, false},
        {"failing write", {std::wstring(CAPACITY, L'a'), L"bc"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCallbacks viaStream, viaWriter;
        bool streamGood = false, writerGood = false;
        for (RecordingCallbacks* callbacks : {&viaStream, &viaWriter}) {
            const std::uint64_t h =
                callbacks->open(L"test", gnr::CT_GEOMETRY, L"out.obj", gnr::SimpleOutputCallbacks::SE_UTF8,
                                gnr::SimpleOutputCallbacks::ALWAYS);
            if (c.failing)
                callbacks->writeStatus[L"out.obj"] = gnr::STATUS_FILE_WRITE_FAILED;
            if (callbacks == &viaStream) {
                common::WideOutputStream out(callbacks, h);
                for (const std::wstring& piece : c.pieces)
                    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                // Flushed explicitly so that the outcome can be read while the object still
                // exists: the stream keeps it in its bad bit, the writer returns it.
                out.flush();
                streamGood = !out.bad();
            } else {
                common::WideTextWriter out(callbacks, h);
                for (const std::wstring& piece : c.pieces)
                    out.write(piece.data(), piece.size());
                writerGood = out.flush();
            }
        }
        EXPECT_EQ(viaWriter.calls, viaStream.calls);
        const auto sizes = [](const std::vector<std::wstring>& writes) {
            std::vector<std::size_t> n;
            for (const std::wstring& w : writes)
                n.push_back(w.size());
            return n;
        };
        EXPECT_EQ(sizes(viaWriter.entities[0].writes), sizes(viaStream.entities[0].writes));
        // Whole blocks are compared through EXPECT_TRUE because a failing EXPECT_EQ would print
        // millions of characters; the block sizes above give the readable hint.
        EXPECT_TRUE(viaWriter.entities[0].writes == viaStream.entities[0].writes);
        EXPECT_TRUE(viaWriter.entities[0].text == viaStream.entities[0].text);
        EXPECT_EQ(writerGood, streamGood);
        // Agreement alone would also hold if both missed the failure, so the result is tied to the
        // case as well.
        EXPECT_EQ(writerGood, !c.failing);
    }
}

using WideTextWriterTest = Fixture;

TEST_F(WideTextWriterTest, AsciiIsWidenedCStringsEndAtTheirNulAndAPutNulIsDropped) {
    {
        common::WideTextWriter out(&callbacks, handle);
        const char digits[] = "-12.5e3";
        // The end pointer leaves out the array's terminating NUL: the text has seven characters.
        out.writeAscii(digits, digits + 7);
        out.put(L' ');
        // A plain pointer carries no length, so the text stops at the NUL and "ignored" is not
        // written.
        out.write(L"name\0ignored");
        out.write(std::wstring(L"caf\u00e9"));
        out.put(L'\0');
        out.put(L'!');
    }
    EXPECT_EQ(callbacks.entities[0].text, L"-12.5e3 namecaf\u00e9!");
    EXPECT_EQ(callbacks.calls, (std::vector<std::wstring>{L"seek 1 0 1", L"tell 1", L"write 1"}));
}

// Widening in runs of 16 gives every byte as its character, for lengths around the run and where a
// block ends inside a run.
TEST(WideTextWriter, AsciiRunsAreWidenedWhateverTheirLengthAndPlace) {
    std::string ascii;
    // 37 and 127 have no common factor, so the 100 bytes are all different, starting 1, 38, 75.
    // Adding 1 keeps them within 1 to 127; a zero byte would be a NUL, which the writer drops.
    for (int i = 0; i < 100; ++i)
        ascii.push_back(static_cast<char>(1 + (i * 37) % 127));
    // The lead shifts where the runs fall. With CAPACITY - 20, the pieces of 1 and 15 leave four
    // free places, so the piece of 16 is cut by the block's end; with CAPACITY - 1 the first
    // single character fills the block.
    for (const std::size_t lead : {std::size_t(0), std::size_t(3), CAPACITY - 20, CAPACITY - 1}) {
        SCOPED_TRACE(lead);
        RecordingCallbacks callbacks;
        const std::uint64_t h = callbacks.open(L"test", gnr::CT_GEOMETRY, L"out.obj",
                                               gnr::SimpleOutputCallbacks::SE_UTF8, gnr::SimpleOutputCallbacks::ALWAYS);
        std::wstring expected(lead, L'a');
        {
            common::WideTextWriter out(&callbacks, h);
            out.write(expected);
            for (const std::size_t n : {1, 15, 16, 17, 31, 32, 33, 100}) {
                out.writeAscii(ascii.data(), ascii.data() + n);
                expected.append(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(n));
            }
        }
        EXPECT_TRUE(callbacks.entities[0].text == expected);
    }
}

} // namespace
