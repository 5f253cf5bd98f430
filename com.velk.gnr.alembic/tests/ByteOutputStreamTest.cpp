// The byte stream over the output callbacks: blocks, NUL bytes, seeks and failures.
#include "RecordingCallbacks.h"

#include "common/ByteOutputStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using objtest::RecordingCallbacks;
using Stream = common::ByteOutputStream;

// Records how many byte writes had arrived at each seek.
class SeekProbe : public RecordingCallbacks {
public:
    // Handles count from 1, hence the index handle - 1. The count is taken before the base class
    // handles the seek, so it shows just what had been written by then.
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        writesAtSeek.push_back(entities.at(handle - 1).byteWrites);
        return RecordingCallbacks::seek(handle, offset, origin);
    }
    // The base call is made only so that the call is recorded. The answer is 1000 plus the bytes
    // stored, a value that a stream counting its own bytes could not produce.
    std::uint64_t tell(std::uint64_t handle, gnr::Status* status = nullptr) override {
        RecordingCallbacks::tell(handle, status);
        return 1000 + entities.at(handle - 1).bytes.size();
    }
    std::vector<std::size_t> writesAtSeek;
};

// The default name matters to the failure test, which sets its failing status under the same
// "a.abc".
std::uint64_t openBlock(RecordingCallbacks& callbacks, const wchar_t* name = L"a.abc") {
    return callbacks.open(L"test", gnr::CT_GEOMETRY, name, gnr::SimpleOutputCallbacks::SE_NATIVE,
                          gnr::SimpleOutputCallbacks::ALWAYS);
}

TEST(ByteOutputStream, SmallWritesArriveAsOneWriteAtSyncWithTheirNulBytes) {
    RecordingCallbacks callbacks;
    const std::uint64_t handle = openBlock(callbacks);
    Stream out(&callbacks, handle);
    // Made: one position query, nothing written.
    EXPECT_EQ(callbacks.calls, (std::vector<std::wstring>{L"seek 1 0 1", L"tell 1"}));
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 1000; ++i) {
        // Every seventh byte is NUL, and i & 0xFF adds more, for example at 256. Code treating the
        // data as terminated text would cut it short.
        const char c = static_cast<char>(i % 7 == 0 ? 0 : i & 0xFF);
        out.put(c);
        expected.push_back(static_cast<std::uint8_t>(c));
    }
    // The default buffer is far larger than 1000 bytes, so nothing goes out before the flush.
    EXPECT_EQ(callbacks.entities[0].byteWrites, 0u);
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(callbacks.entities[0].byteWriteSizes, std::vector<std::size_t>{1000});
    EXPECT_EQ(callbacks.entities[0].bytes, expected);
    EXPECT_TRUE(callbacks.entities[0].text.empty()); // the text write is never used
}

TEST(ByteOutputStream, ASeekWritesThePendingBytesFirstAndReturnsTell) {
    SeekProbe callbacks;
    const std::uint64_t handle = openBlock(callbacks);
    Stream out(&callbacks, handle);
    out.write("abcdef", 6);
    const auto atEnd = out.tellp(); // seek by 0 from the current position, then tell
    // 1000 from the probe plus the six bytes that the seek had just pushed out.
    EXPECT_EQ(static_cast<std::int64_t>(atEnd), 1006);
    out.seekp(2, std::ios_base::beg);
    out.write("XY", 2);
    out.seekp(-1, std::ios_base::end);
    // The recorder appends whatever the position, so "XY" makes eight stored bytes and not six,
    // giving 1008.
    EXPECT_EQ(static_cast<std::int64_t>(out.tellp()), 1008);
    out.seekp(std::streampos(3));
    EXPECT_TRUE(out.good());
    EXPECT_EQ(callbacks.entities[0].byteWriteSizes, (std::vector<std::size_t>{6, 2}));
    // Construction's query, then each seek after the writes before it.
    EXPECT_EQ(callbacks.writesAtSeek, (std::vector<std::size_t>{0, 1, 1, 2, 2, 2}));
    // Each entry reads handle, offset, origin, with 0 for the beginning, 1 for the current
    // position and 2 for the end. Every seek is followed by one tell.
    const std::vector<std::wstring> seeks(callbacks.calls.begin(), callbacks.calls.end());
    EXPECT_EQ(seeks, (std::vector<std::wstring>{L"seek 1 0 1", L"tell 1", L"seek 1 0 1", L"tell 1", L"seek 1 2 0",
                                                L"tell 1", L"seek 1 -1 2", L"tell 1", L"seek 1 0 1", L"tell 1",
                                                L"seek 1 3 0", L"tell 1"}));
}

TEST(ByteOutputStream, BlocksOfTheUsableSize) {
    {
        RecordingCallbacks callbacks;
        const std::uint64_t handle = openBlock(callbacks);
        {
            Stream out(&callbacks, handle, 8);
            out.write("12345678", 8);
            EXPECT_EQ(callbacks.entities[0].byteWrites, 0u); // the full put area waits
        }
        EXPECT_EQ(callbacks.entities[0].byteWriteSizes, std::vector<std::size_t>{8}); // at destruction
    }
    {
        RecordingCallbacks callbacks;
        const std::uint64_t handle = openBlock(callbacks);
        {
            Stream out(&callbacks, handle, 8);
            // The ninth byte finds the put area full, so the first eight go out as one block and
            // the ninth waits for the destructor.
            out.write("123456789", 9);
            EXPECT_EQ(callbacks.entities[0].byteWriteSizes, std::vector<std::size_t>{8});
        }
        EXPECT_EQ(callbacks.entities[0].byteWriteSizes, (std::vector<std::size_t>{8, 1}));
        EXPECT_EQ(callbacks.entities[0].bytes,
                  (std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    }
    RecordingCallbacks callbacks;
    Stream out(&callbacks, openBlock(callbacks));
    // One less than the buffer size, while the small streams above use the full size they were
    // given.
    EXPECT_EQ(out.buffer().usableSize(), 268435455u);
    EXPECT_EQ(common::ByteOutputStream::Buffer::BUFFER_SIZE, 268435456u);
}

TEST(ByteOutputStream, AFailingWriteMakesTheStreamBad) {
    RecordingCallbacks callbacks;
    const std::uint64_t handle = openBlock(callbacks);
    callbacks.writeStatus[L"a.abc"] = gnr::STATUS_UNSPECIFIED_ERROR;
    {
        Stream out(&callbacks, handle, 4);
        out.write("ab", 2);
        out.flush(); // sync answers -1
        EXPECT_TRUE(out.bad());
        // The write was attempted once and counted, though it stored nothing.
        EXPECT_EQ(callbacks.entities[0].byteWrites, 1u);
    }
    {
        Stream out(&callbacks, handle, 4);
        out.write("abcdef", 6); // overflow answers end-of-file
        EXPECT_TRUE(out.bad());
    }
    {
        // Works on the buffer directly to see its raw return values. The failed sync drops the
        // three pending bytes: if they stayed, the four that follow would not fit and sputn could
        // not return 4. Then the area is full, so one more character forces a write, which fails
        // and answers end-of-file.
        common::SimpleOutputCallbackStreamBuf<char, 0> buffer(&callbacks, handle, 4);
        buffer.sputn("abc", 3);
        EXPECT_EQ(buffer.pubsync(), -1);
        EXPECT_EQ(buffer.sputn("abcd", 4), 4);
        EXPECT_EQ(buffer.sputc('e'), std::char_traits<char>::eof());
    }
    EXPECT_TRUE(callbacks.entities[0].bytes.empty());
    // The destructions flushed what was pending and ignored the failures.
}

TEST(ByteOutputStream, AnIllegalSeekDirectionThrows) {
    RecordingCallbacks callbacks;
    common::SimpleOutputCallbackStreamBuf<char, 0> buffer(&callbacks, openBlock(callbacks), 16);
    buffer.sputn("ab", 2);
    try {
        // The value 7 is none of the three directions. The buffer is called directly because an
        // ostream would catch the exception and only set its bad bit.
        buffer.pubseekoff(0, static_cast<std::ios_base::seekdir>(7), std::ios_base::out);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal seek direction");
    }
    // The pending bytes went out first.
    EXPECT_EQ(callbacks.entities[0].byteWriteSizes, std::vector<std::size_t>{2});
    // Neither seek nor tell was reached. It also shows that the position query at construction
    // belongs to the stream and not to the buffer.
    EXPECT_TRUE(callbacks.calls.empty());
}

} // namespace
