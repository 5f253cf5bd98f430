/*
 * Drives the in-memory output callbacks through their public calls and compares the stored blocks
 * byte for byte. Each test builds callbacks of its own, opens blocks on them and passes the
 * returned handle to write, seek, tell and close. Results are read back through getters that take
 * a zero-based index in open order instead, so the order of the open calls decides which index a
 * check uses. Failure cases check the returned status and also that the position, the bytes or the
 * block count did not change.
 */
#include "OutputTestSupport.h"

#include "gnr/MemoryOutputCallbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using gnr::SimpleOutputCallbacks;
using outputtest::bytes;
using outputtest::memoryBlock;
using outputtest::MemoryOutputPtr;

namespace {

// The status starts as an error, so the check passes only if create really stored STATUS_OK. A
// failed EXPECT does not stop the test, so a null pointer could still reach the caller. Without a
// log name the callbacks start with no blocks.
MemoryOutputPtr makeMemoryOutput(SimpleOutputCallbacks::StringEncoding encoding = SimpleOutputCallbacks::SE_UTF8,
                                 const wchar_t* log = nullptr) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    MemoryOutputPtr out(gnr::MemoryOutputCallbacks::create(encoding, log, &status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    return out;
}

// Returns the handle that write, seek, tell and close need. Encoder id, content type and open mode
// are fixed here, and the id and the type are what the getter checks expect back.
std::uint64_t openBlock(gnr::MemoryOutputCallbacks& out, const wchar_t* name,
                        SimpleOutputCallbacks::StringEncoding encoding = SimpleOutputCallbacks::SE_UTF8) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto handle =
        out.open(L"test.Encoder", gnr::CT_TEXTURE, name, encoding, SimpleOutputCallbacks::ALWAYS, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    return handle;
}

// No value is zero, so zeros found in a block come from a gap and not from this data. The values
// differ, so a wrong source offset shows: kData + 2 gives 3, 4.
const std::uint8_t kData[] = {1, 2, 3, 4};

} // namespace

TEST(MemoryOutputCallbacks, BlocksInOpenOrder) {
    auto out = makeMemoryOutput();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getNumBlocks(), 0u);
    EXPECT_TRUE(out->canSeek());
    const auto first = openBlock(*out, L"same.bin");
    // The name is not a key: opening it again adds a second block with a handle of its own.
    const auto second = openBlock(*out, L"same.bin");
    EXPECT_NE(first, second);
    // Must stop the test on a mismatch, because the next lines build a std::wstring from the
    // returned pointers, which is undefined for null.
    ASSERT_EQ(out->getNumBlocks(), 2u);
    EXPECT_EQ(std::wstring(out->getBlockName(1)), L"same.bin");
    EXPECT_EQ(std::wstring(out->getBlockEncoderId(0)), L"test.Encoder");
    EXPECT_EQ(out->getBlockContentType(0), gnr::CT_TEXTURE);

    // Empty block: null and 0.
    size_t size = 99;
    // The 99 put into size beforehand shows that the call stores 0 itself, even though it returns
    // null.
    EXPECT_EQ(out->getBlock(0, &size), nullptr);
    EXPECT_EQ(size, 0u);

    // An index past the end answers null or 0.
    size = 99;
    EXPECT_EQ(out->getBlock(2, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(out->getBlockName(2), nullptr);
    EXPECT_EQ(out->getBlockEncoderId(2), nullptr);
    EXPECT_EQ(out->getBlockContentType(2), gnr::CT_UNDEFINED);
    EXPECT_EQ(out->getBlockCloseValues(2), nullptr);
    EXPECT_EQ(out->getBlockCloseValueCount(2), 0u);
}

TEST(MemoryOutputCallbacks, WritesSeeksAndGaps) {
    auto out = makeMemoryOutput();
    // 3 bytes, seek to 6, 2 bytes: 8 bytes with zeros at 3 to 5.
    const auto gap = openBlock(*out, L"gap");
    EXPECT_EQ(out->write(gap, kData, 3), gnr::STATUS_OK);
    // The target lies 3 bytes past the end of the block. The gap shows up once the next write
    // lands there: 6 + 2 gives 8 bytes.
    EXPECT_EQ(out->seek(gap, 6, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_OK);
    EXPECT_EQ(out->write(gap, kData, 2), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 0), bytes({1, 2, 3, 0, 0, 0, 1, 2}));

    // 4 bytes, seek to 1, 2 bytes: overwritten inside.
    const auto inside = openBlock(*out, L"inside");
    EXPECT_EQ(out->write(inside, kData, 4), gnr::STATUS_OK);
    EXPECT_EQ(out->seek(inside, 1, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_OK);
    // Writes 3, 4 at positions 1 and 2. The last byte keeps its old 4, so a write inside the block
    // does not shorten it.
    EXPECT_EQ(out->write(inside, kData + 2, 2), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 1), bytes({1, 3, 4, 4}));

    // Overwrite that runs past the end appends the rest.
    EXPECT_EQ(out->seek(inside, -1, SimpleOutputCallbacks::SO_END), gnr::STATUS_OK);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // The block has 4 bytes, so one back from the end is position 3.
    EXPECT_EQ(out->tell(inside, &status), 3u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // The first byte replaces the 4 at position 3 and the second is appended, so the block grows
    // from 4 to 5 bytes and the position ends at 5.
    EXPECT_EQ(out->write(inside, kData, 2), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 1), bytes({1, 3, 4, 1, 2}));

    // Bad targets keep the position.
    EXPECT_EQ(out->seek(inside, -6, SimpleOutputCallbacks::SO_END), gnr::STATUS_FILE_SEEK_FAILED);
    EXPECT_EQ(out->seek(inside, -1, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_FILE_SEEK_FAILED);
    // From position 5 the sum is larger than a signed 64-bit integer can hold. It has to be
    // refused, not wrapped around to a negative target.
    EXPECT_EQ(out->seek(inside, std::numeric_limits<std::int64_t>::max(), SimpleOutputCallbacks::SO_CURRENT),
              gnr::STATUS_FILE_SEEK_FAILED);
    // Still 5, the position after the last write, although three seeks failed in between.
    EXPECT_EQ(out->tell(inside, &status), 5u);
    EXPECT_EQ(out->seek(inside, -2, SimpleOutputCallbacks::SO_CURRENT), gnr::STATUS_OK);
    EXPECT_EQ(out->tell(inside, &status), 3u);

    // A write whose end does not fit is refused and changes nothing.
    EXPECT_EQ(out->seek(inside, std::numeric_limits<std::int64_t>::max(), SimpleOutputCallbacks::SO_BEGIN),
              gnr::STATUS_OK);
    // The seek to the largest offset succeeds, as a target past the end is allowed. Adding 4 bytes
    // to that position passes the signed 64-bit range, so the refusal comes here, and the block
    // still has its 5 bytes.
    EXPECT_EQ(out->write(inside, kData, 4), gnr::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(memoryBlock(*out, 1), bytes({1, 3, 4, 1, 2}));
}

// Each case holds an offset from the end, the expected status and the position expected
// afterwards.
TEST(MemoryOutputCallbacks, EndSeeksOnAFourByteBlock) {
    struct Case {
        std::int64_t offset;
        gnr::Status status;
        std::uint64_t position;
    };
    // With 4 bytes, -1 gives 3, -4 gives 0 and 2 gives 6, which is past the end but allowed. An
    // offset of -5 would give -1, so it fails and the position stays at 4, where the write left
    // it.
    for (const Case c : {Case{-1, gnr::STATUS_OK, 3}, Case{-5, gnr::STATUS_FILE_SEEK_FAILED, 4},
                         Case{-4, gnr::STATUS_OK, 0}, Case{2, gnr::STATUS_OK, 6}}) {
        // New callbacks for each case, so that no position or data carries over from the case
        // before.
        auto out = makeMemoryOutput();
        const auto handle = openBlock(*out, L"four");
        EXPECT_EQ(out->write(handle, kData, 4), gnr::STATUS_OK);
        EXPECT_EQ(out->seek(handle, c.offset, SimpleOutputCallbacks::SO_END), c.status) << c.offset;
        // tell also accepts a null status pointer; the position is then the only result.
        EXPECT_EQ(out->tell(handle, nullptr), c.position) << c.offset;
    }
}

TEST(MemoryOutputCallbacks, CloseKeepsTheBlockAndItsValues) {
    auto out = makeMemoryOutput();
    const auto three = openBlock(*out, L"three");
    const auto none = openBlock(*out, L"none");
    // Null before the first close. A block closed without values answers with a non-null pointer
    // and a count of 0, so the pointer tells the two states apart.
    EXPECT_EQ(out->getBlockCloseValues(0), nullptr);
    EXPECT_EQ(out->getBlockCloseValueCount(0), 0u);

    const std::uint64_t values[] = {7, 8, 9};
    EXPECT_EQ(out->close(three, values, 3), gnr::STATUS_OK);
    EXPECT_EQ(out->close(none), gnr::STATUS_OK);
    // Stops the test if the count is wrong, since the next line reads the third value through the
    // pointer.
    ASSERT_EQ(out->getBlockCloseValueCount(0), 3u);
    EXPECT_EQ(out->getBlockCloseValues(0)[2], 9u);
    EXPECT_NE(out->getBlockCloseValues(1), nullptr);
    EXPECT_EQ(out->getBlockCloseValueCount(1), 0u);

    // A closed block can still be written; values and a count without them are refused.
    EXPECT_EQ(out->write(three, kData, 1), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 0), bytes({1}));
    // A count of 3 with no values is refused, and the values of the earlier close stay in place.
    EXPECT_EQ(out->close(three, nullptr, 3), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(out->getBlockCloseValueCount(0), 3u);
}

TEST(MemoryOutputCallbacks, UnknownHandlesAndNullArguments) {
    auto out = makeMemoryOutput();
    // No block has been opened, so both handles are unknown. Zero matters most, because it is what
    // open returns on failure: a caller that ignores the failed open gets an error from each later
    // call.
    for (const std::uint64_t handle : {std::uint64_t(0), std::uint64_t(4242)}) {
        EXPECT_EQ(out->write(handle, kData, 1), gnr::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->write(handle, L"x"), gnr::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->seek(handle, 0, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_FILE_SEEK_FAILED);
        // Starts as STATUS_OK to show that tell overwrites it. The returned 0 is also a valid
        // position, so the status alone reveals the failure.
        gnr::Status status = gnr::STATUS_OK;
        EXPECT_EQ(out->tell(handle, &status), 0u);
        EXPECT_EQ(status, gnr::STATUS_FILE_TELL_FAILED);
        EXPECT_EQ(out->close(handle), gnr::STATUS_COULD_NOT_CLOSE_FILE);
    }
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(out->open(nullptr, gnr::CT_UNDEFINED, L"n", SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::ALWAYS,
                        &status),
              0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    status = gnr::STATUS_OK;
    EXPECT_EQ(out->open(L"id", gnr::CT_UNDEFINED, nullptr, SimpleOutputCallbacks::SE_UTF8,
                        SimpleOutputCallbacks::ALWAYS, &status),
              0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    // The two refused opens, one without an encoder id and one without a name, left no block
    // behind.
    EXPECT_EQ(out->getNumBlocks(), 0u);
}

TEST(MemoryOutputCallbacks, TextHasNoByteOrderMark) {
    auto out = makeMemoryOutput();
    const auto wide = openBlock(*out, L"wide", SimpleOutputCallbacks::SE_UTF16);
    // LF becomes CR LF in the block. U+1F600 lies above U+FFFF and takes two UTF-16 units, D83D
    // and DE00, stored low byte first as 3D D8 00 DE.
    EXPECT_EQ(out->write(wide, L"x\n\U0001F600"), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 0), bytes({0x78, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    // For encoding value 3 the open and the write both report success, yet the text adds no bytes.
    const auto none = openBlock(*out, L"none", static_cast<SimpleOutputCallbacks::StringEncoding>(3));
    EXPECT_EQ(out->write(none, L"dropped"), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 1), "");
}

TEST(MemoryOutputCallbacks, GenerateErrorLogIsBlockZero) {
    auto out = makeMemoryOutput(SimpleOutputCallbacks::SE_UTF8, L"errors.log");
    // The log block exists right after create, before any error arrives. Blocks opened later
    // therefore start at index 1.
    ASSERT_EQ(out->getNumBlocks(), 1u);
    EXPECT_EQ(std::wstring(out->getBlockName(0)), L"errors.log");
    EXPECT_EQ(std::wstring(out->getBlockEncoderId(0)), L"(none)");
    EXPECT_EQ(out->getBlockContentType(0), gnr::CT_UNDEFINED);
    // The status is printed as a plain number, so a value without a name of its own, here -3,
    // still gives a readable line.
    EXPECT_EQ(out->generateError(12, static_cast<gnr::Status>(-3), L"x"), gnr::STATUS_OK);
    EXPECT_EQ(memoryBlock(*out, 0), "error at shape 12 (status -3): x\r\n");
    // Without a log name, generate errors go nowhere.
    auto quiet = makeMemoryOutput();
    EXPECT_EQ(quiet->generateError(0, gnr::STATUS_OK, L"x"), gnr::STATUS_OK);
    EXPECT_EQ(quiet->getNumBlocks(), 0u);
}

TEST(MemoryOutputCallbacks, XML) {
    auto out = makeMemoryOutput();
    openBlock(*out, L"a");
    openBlock(*out, L"b");
    // The XML gives the number of blocks and not their names or contents.
    const std::string expected =
        "<MemoryOutputCallbacks>\n\t<attribute key=\"numberOfBlocks\" value=\"2\" type=\"int\"/>"
        "\n</MemoryOutputCallbacks>";
    size_t size = 0;
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // A null buffer with size 0 asks for the needed size. The answer counts the terminating zero,
    // and the status says truncated because nothing could be stored.
    out->toXML(nullptr, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(size, expected.size() + 1);

    std::string small(10, 'x');
    // On input, size is the capacity of the buffer, including room for the terminating zero.
    size = small.size();
    out->toXML(small.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    // A capacity of 10 holds 9 characters and the terminator. Reading through c_str stops at that
    // terminator; without it the filling x at the end would show up and the comparison would fail.
    EXPECT_EQ(std::string(small.c_str()), expected.substr(0, 9));

    std::string buffer(expected.size() + 1, 'x');
    // Set again before the call, because toXML also uses size for its answer.
    size = buffer.size();
    out->toXML(buffer.data(), &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::string(buffer.c_str()), expected);
}
