// The memory adaptor: streams over a caller's block, parts of it selected by the fragment, and
// no byte outside the block.
#include "../log/LogTestSupport.h"

#include "extension/MemoryAdaptor.h"

#include "gnr/Log.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// Gives each test a block with known bytes, an adaptor and a registered recorder. The URIs made
// here carry the address of the block, so they are usable only while the fixture lives.
class MemoryAdaptorTest : public testing::Test {
protected:
    MemoryAdaptorTest() {
        // Since 7 is odd, the byte values repeat only after 256 positions, so a range that starts
        // a few bytes off cannot match by accident. Byte 16, for example, is 16 * 7 + 3 = 115.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7 + 3);
        gnr::setLogLevel(gnr::LOG_TRACE);
    }

    gnrx::URIPtr blockURI(const std::wstring& fragment = L"") const {
        gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(block.data(), block.size(), L".bin");
        return fragment.empty() ? uri : gnrx::URIUtils::addFragment(uri, fragment);
    }

    // The stream buffer iterators copy raw bytes, including those that formatted reading would
    // skip as white space. The stream goes back to the adaptor that made it.
    std::string read(const gnrx::URIPtr& uri) const {
        std::istream* stream = adaptor.createStream(uri);
        std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        adaptor.destroyStream(stream);
        return bytes;
    }

    // Gives the status carried by a StatusException, or STATUS_OK when the stream could be
    // created. Other exception types are not caught here and would fail the test.
    gnr::Status failure(const gnrx::URIPtr& uri) const {
        try {
            adaptor.destroyStream(adaptor.createStream(uri));
        } catch (const gnrx::StatusException& e) {
            return e.getStatus();
        }
        return gnr::STATUS_OK;
    }

    std::array<char, 1000> block{};
    core::MemoryAdaptor adaptor;
    logtest::RecordingHandler recorder;
    // Declared after the recorder, so it is destroyed first and the recorder is still alive when
    // the registration ends.
    logtest::Registration registration{&recorder};
};

TEST_F(MemoryAdaptorTest, FragmentSelectsTheRangeInsideTheBlock) {
    struct Case {
        const wchar_t* fragment;
        std::size_t first;
        std::size_t count;
    };
    // A range that starts inside the block but runs too far is shortened, not refused: from offset
    // 16, 1000 - 16 = 984 bytes remain. In the last row the leading space and the plus sign are
    // accepted and reading stops at the x, giving 16 and 100.
    const Case cases[] = {
        {L"", 0, 1000},                  // no fragment: the whole block
        {L"off=16&len=100", 16, 100},    // exactly the bytes asked for
        {L"off=0&len=2000", 0, 1000},    // cut to the block
        {L"off=16&len=2000", 16, 984},   // cut at the block's end
        {L"off=1000&len=10", 1000, 0},   // at the end: empty
        {L"off= 16&len=+100x", 16, 100}, // read as std::stoi reads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.fragment)));
        EXPECT_EQ(read(blockURI(c.fragment)), std::string(block.data() + c.first, c.count));
    }
}

TEST_F(MemoryAdaptorTest, MemoryUriWrittenAsTextIsServedTheSame) {
    std::wostringstream text;
    // std::hex stays in force for the size too, so 1000 is written as 3e8. The numbers in the
    // fragment are plain text and stay decimal.
    text << L"memory://" << std::hex << reinterpret_cast<std::uintptr_t>(block.data()) << L"/" << block.size()
         << L".bin#off=16&len=100";
    const gnrx::URIPtr uri = gnrx::URI::create(text.str());
    ASSERT_TRUE(uri->isValid());
    EXPECT_EQ(read(uri), std::string(block.data() + 16, 100));
}

// Positions count from the start of the selected range, not from the start of the block.
TEST_F(MemoryAdaptorTest, StreamIsSeekableAndReportsTheEnd) {
    std::istream* stream = adaptor.createStream(blockURI(L"off=16&len=100"));
    stream->seekg(0, std::ios::end);
    EXPECT_EQ(stream->tellg(), std::streampos(100));
    stream->seekg(10);
    // Position 10 in the range is byte 16 + 10 = 26 of the block, with the value 185. get returns
    // it as a non-negative int, so the cast keeps a signed char from comparing as negative.
    EXPECT_EQ(stream->get(), static_cast<unsigned char>(block[26]));
    char rest[200];
    stream->read(rest, sizeof(rest));
    // Eleven of the 100 bytes are already behind the read position, so 89 are left and the request
    // for 200 runs into the end.
    EXPECT_EQ(stream->gcount(), 89);
    EXPECT_TRUE(stream->eof());
    adaptor.destroyStream(stream);
    // Giving back a null stream must be harmless.
    adaptor.destroyStream(nullptr);
}

// An offset of 1001 lies past the block and is refused, while 1000 with a length is accepted as
// empty. A missing, non-numeric or too large number gets the message that names its key;
// 99999999999 does not fit a 32-bit int.
TEST_F(MemoryAdaptorTest, BadFragmentsGiveInvalidUriAndTheirErrorLine) {
    const std::wstring range = L"Invalid URI fragments, 'off' and 'len' must select a range inside the memory block.";
    struct Case {
        const wchar_t* fragment;
        std::wstring message;
    };
    const Case cases[] = {
        {L"off=1001&len=1", range},
        {L"off=-1&len=10", range},
        {L"off=0&len=-1", range},
        {L"off=16", L"Invalid URI fragments, expected 'len' with integer value."},
        {L"len=16", L"Invalid URI fragments, expected 'off' with integer value."},
        {L"off=x&len=1", L"Invalid URI fragments, expected 'off' with integer value."},
        {L"off=99999999999&len=1", L"Invalid URI fragments, expected 'off' with integer value."},
        {L"off=1&len=", L"Invalid URI fragments, expected 'len' with integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.fragment)));
        // The recorder collects over all rows, so the count taken here shows that this row adds
        // exactly one record.
        const std::size_t before = recorder.records().size();
        EXPECT_EQ(failure(blockURI(c.fragment)), gnr::STATUS_INVALID_URI);
        ASSERT_EQ(recorder.records().size(), before + 1);
        EXPECT_EQ(recorder.records().back().first, c.message);
        EXPECT_EQ(recorder.records().back().second, gnr::LOG_ERROR);
    }
}

// A URI of another scheme raises std::invalid_argument instead of a StatusException, so the
// failure helper could not report it.
TEST_F(MemoryAdaptorTest, NonMemoryUrisFailInTheParser) {
    EXPECT_THROW(adaptor.createStream(gnrx::URI::create(L"file:/tmp/x.bin")), std::invalid_argument);
}

TEST(MemoryAdaptorFactory, AcceptsExactlyTheMemoryScheme) {
    const core::MemoryAdaptorFactory factory;
    EXPECT_EQ(factory.getID(), L"com.velk.gnr.core.MemoryAdaptor");
    EXPECT_EQ(factory.getName(), L"Memory Block Adaptor");
    EXPECT_EQ(factory.getDescription(), L"Reads data in memory into a stream for decoding.");
    EXPECT_EQ(factory.getMerit(), 1.0f);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_STREAM_ADAPTOR);
    const char data[4] = {};
    EXPECT_TRUE(factory.canHandleURI(gnrx::URIUtils::createMemoryURI(data, sizeof(data), L".bin")));
    EXPECT_FALSE(factory.canHandleURI(gnrx::URI::create(L"file:/tmp/x.bin")));
    // A scheme that merely begins with "memory" must not be accepted.
    EXPECT_FALSE(factory.canHandleURI(gnrx::URI::create(L"memoryx://1/2.bin")));
    const std::unique_ptr<gnrx::Extension> adaptor(factory.create());
    EXPECT_NE(dynamic_cast<core::MemoryAdaptor*>(adaptor.get()), nullptr);
}

} // namespace
