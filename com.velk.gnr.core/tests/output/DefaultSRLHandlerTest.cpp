/*
 * Checks how the handler opens its output blocks, hands back the statuses of its callbacks, and
 * turns wide text into bytes. A recording owner stands in for the callbacks: it notes the opens
 * and writes it receives and answers with statuses the test has set beforehand. The handler opens
 * the generate log while it is constructed and the error, print and report blocks on request, so
 * the log comes first in the record. The formatting and conversion functions are static and are
 * tested without an owner.
 */
#include "output/DefaultSRLHandler.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gnr::SimpleOutputCallbacks;

namespace {

// Records the opens and writes the handler makes and answers with set statuses.
class RecordingOwner : public gnrtest::NullOutputCallbacks {
public:
    // The arguments of one open call, with the strings copied so that they outlast the call.
    struct Open {
        std::wstring encoderId;
        gnr::ContentType contentType;
        std::wstring name;
        std::int32_t encoding;
        std::int32_t mode;
    };
    std::vector<Open> opens;
    std::vector<std::wstring> lines;
    gnr::Status openStatus = gnr::STATUS_OK;
    // When false, the caller's status variable is left untouched, as by callbacks that never
    // report.
    bool reportOpenStatus = true;
    gnr::Status writeStatus = gnr::STATUS_OK;

    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode openMode, gnr::Status* status) override {
        // Recorded before the outcome is decided, so refused opens count as well.
        opens.push_back({encoderId, contentType, name, encoding, openMode});
        if (reportOpenStatus)
            *status = openStatus;
        // Handles are the running number of the open, starting at 1; 0 stands for no block.
        return openStatus == gnr::STATUS_OK ? opens.size() : 0;
    }
    gnr::Status write(std::uint64_t, const wchar_t* text) override {
        // The text is kept even when the status returned is a failure, so the number of lines
        // equals the number of attempts.
        lines.emplace_back(text);
        return writeStatus;
    }
};

} // namespace

TEST(DefaultSRLHandler, OpensItsBlocksOnce) {
    RecordingOwner owner;
    core::DefaultSRLHandler handler(owner, 2, L"gen.log");
    EXPECT_EQ(handler.openErrorOutput(L"e.txt"), gnr::STATUS_OK);
    EXPECT_EQ(handler.openPrintOutput(L"p.txt"), gnr::STATUS_OK);
    EXPECT_EQ(handler.openReportOutput(L"r.txt"), gnr::STATUS_OK);
    // The report block is already open, so this succeeds without reaching the owner, and the new
    // name is ignored. That is why four opens are expected and not five.
    EXPECT_EQ(handler.openReportOutput(L"again.txt"), gnr::STATUS_OK);
    ASSERT_EQ(owner.opens.size(), 4u);
    const struct {
        const wchar_t* id;
        gnr::ContentType type;
        const wchar_t* name;
    } expected[] = {{L"(none)", gnr::CT_UNDEFINED, L"gen.log"},
                    {L"com.velk.gnr.core.SRLErrorEncoder", gnr::CT_SRLERROR, L"e.txt"},
                    {L"com.velk.gnr.core.SRLPrintEncoder", gnr::CT_SRLPRINT, L"p.txt"},
                    {L"com.velk.gnr.core.SRLReportEncoder", gnr::CT_SRLREPORT, L"r.txt"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(owner.opens[i].encoderId, expected[i].id);
        EXPECT_EQ(owner.opens[i].contentType, expected[i].type);
        EXPECT_EQ(owner.opens[i].name, expected[i].name);
        // The encoding given to the constructor is passed on with every open.
        EXPECT_EQ(owner.opens[i].encoding, 2);
        EXPECT_EQ(owner.opens[i].mode, 0);
    }
    // The report was the fourth open, so its handle is 4. Taking it leaves 0 behind, and therefore
    // the next openReportOutput makes a real open again.
    EXPECT_EQ(handler.takeReportBlock(), 4u);
    EXPECT_EQ(handler.reportBlock(), 0u);
    EXPECT_EQ(handler.openReportOutput(L"next.txt"), gnr::STATUS_OK);
    EXPECT_EQ(owner.opens.back().name, L"next.txt");
}

TEST(DefaultSRLHandler, FailedOpens) {
    RecordingOwner owner;
    owner.openStatus = gnr::STATUS_FILE_ALREADY_EXISTS;
    try {
        core::DefaultSRLHandler handler(owner, 1, L"gen.log");
        // Reached only if the constructor returns; a failed log open must throw, as a constructor
        // has no status to return.
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_FILE_ALREADY_EXISTS);
        EXPECT_EQ(std::string(e.what()),
                  "File already exists. Failed to open a generate error log file/block at gen.log");
    }
    // An open that reports nothing counts as failed.
    owner.reportOpenStatus = false;
    try {
        core::DefaultSRLHandler handler(owner, 1, L"gen.log");
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
    }
    // No name, no open.
    owner.opens.clear();
    // The owner would refuse an open at this point, so the constructor can return only because an
    // empty name skips it.
    core::DefaultSRLHandler quiet(owner, 1, L"");
    EXPECT_TRUE(owner.opens.empty());
    owner.reportOpenStatus = true;
    // After construction a refused open is returned as a status instead of thrown, and the block
    // stays 0.
    EXPECT_EQ(quiet.openErrorOutput(L"e.txt"), gnr::STATUS_FILE_ALREADY_EXISTS);
    EXPECT_EQ(quiet.errorBlock(), 0u);
}

TEST(DefaultSRLHandler, ReturnsTheWriteStatus) {
    RecordingOwner owner;
    core::DefaultSRLHandler handler(owner, 1, L"gen.log");
    handler.openErrorOutput(L"e.txt");
    handler.openReportOutput(L"r.txt");
    // Set after the opens, so that only the writes fail.
    owner.writeStatus = gnr::STATUS_FILE_WRITE_FAILED;
    EXPECT_EQ(handler.generateError(0, gnr::STATUS_OK, L"m"), gnr::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(handler.srlError(0, 0, 0, 0, 0, L"m"), gnr::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(handler.evalBool(0, 0, L"k", true), gnr::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(handler.srlReportFloat(0, 0, L"k", 1), gnr::STATUS_FILE_WRITE_FAILED);
    // Four calls gave four lines, so each made exactly one write and returned its status.
    EXPECT_EQ(owner.lines.size(), 4u);
}

TEST(DefaultSRLHandler, ArrayHeaders) {
    // The last two arguments are the number of values and of rows: 6 values in 2 rows are printed
    // as 2x3.
    EXPECT_EQ(core::DefaultSRLHandler::formatArrayHeader(1, 2, L"k", 6, 2), L"  1     2 'k' (2x3) [");
    // The columns come from a division that drops the rest: 7 / 3 = 2.
    EXPECT_EQ(core::DefaultSRLHandler::formatArrayHeader(1, 2, L"k", 7, 3), L"  1     2 'k' (3x2) [");
    // A single row is printed as a plain length. Zero rows, as below, must also take this form,
    // which avoids dividing by zero.
    EXPECT_EQ(core::DefaultSRLHandler::formatArrayHeader(1, 2, L"k", 3, 1), L"  1     2 'k' (3) [");
    EXPECT_EQ(core::DefaultSRLHandler::formatArrayHeader(1, 2, nullptr, 0, 0), L"  1     2 '(null)' (0) [");
}

TEST(DefaultSRLHandler, TextToBytes) {
    struct Case {
        const wchar_t* text;
        std::int32_t encoding;
        // A std::string rather than a C string, because UTF-16 bytes contain zeros; those cases
        // also pass their length.
        std::string bytes;
    };
    // Each \n becomes \r\n, and a \r already there is kept, so \r\n turns into \r\r\n. \x7F is the
    // last character of one byte and \x80 the first of two. Encoding 2 writes the low byte first:
    // U+1F600 is the pair D83D DE00, hence 3D D8 00 DE. Null text and the encodings 3 and -1 give
    // no bytes.
    const std::vector<Case> cases = {
        {L"a\nb", 0, "a\r\nb"},
        {L"\u00FC", 0, "\xC3\xBC"},
        {L"v 1 2 3\nf 1 2 3\n", 1, "v 1 2 3\r\nf 1 2 3\r\n"},
        {L"a\nb\u00FC\n", 1, "a\r\nb\xC3\xBC\r\n"}, // ASCII first, then a wider character
        {L"\x7F\n\x80", 0, "\x7F\r\n\xC2\x80"},
        {L"", 1, ""},
        {nullptr, 0, ""},
        {L"\xD800x", 0, "\xEF\xBF\xBDx"}, // a lone surrogate in the code page form
        {L"\xD800x", 1, "x"},             // dropped in UTF-8
        {L"\U0001F600", 2, std::string("\x3D\xD8\x00\xDE", 4)},
        {L"\r\n", 2, std::string("\r\0\r\0\n\0", 6)},
        {L"abc", 3, ""},
        {L"abc", -1, ""},
        {nullptr, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::DefaultSRLHandler::toNarrowLines(c.text, c.encoding), c.bytes) << "encoding " << c.encoding;
}

// The pieces a file write hands on join to the whole text's bytes, also for texts longer than
// the piece buffer with a line break or a wider character at its edge; a refused piece ends it.
TEST(DefaultSRLHandler, TextToBytesInPieces) {
    std::vector<std::wstring> texts = {L"", L"a\nb", L"a\nb\u00FC\n", L"\xD800x", L"\U0001F600\n"};
    // Lengths just below, at and above 16384, and one far beyond. With 16383 characters before it,
    // a line break takes bytes 16383 and 16384 in the narrow encodings and so lies across that
    // boundary.
    for (const std::size_t n : {16383u, 16384u, 16385u, 40000u}) {
        std::wstring line(n, L'x');
        texts.push_back(line);
        texts.push_back(line + L"\n\n");
        texts.push_back(std::wstring(n - 1, L'y') + L"\n" + line);
        texts.push_back(line + L"\u00FC\n" + line);
    }
    for (const std::wstring& text : texts) {
        for (const std::int32_t encoding : {0, 1, 2, 3}) {
            std::string joined;
            std::size_t pieces = 0;
            const bool done =
                core::DefaultSRLHandler::forEachNarrowPiece(text.c_str(), encoding, [&](const char* b, std::size_t n) {
                    // Empty pieces are not allowed, so text without bytes, such as any text in
                    // encoding 3, makes no call at all and still returns true.
                    EXPECT_GT(n, 0u);
                    joined.append(b, n);
                    ++pieces;
                    return true;
                });
            EXPECT_TRUE(done);
            // The conversion in one go is the reference, so the pieces may be cut anywhere as long
            // as the joined bytes agree.
            EXPECT_EQ(joined, core::DefaultSRLHandler::toNarrowLines(text.c_str(), encoding))
                << "length " << text.size() << ", encoding " << encoding;
            // Guards the test itself: if long texts came in one piece, the joining above would
            // prove nothing.
            if (encoding <= 1 && text.size() > 40000) {
                EXPECT_GT(pieces, 1u);
            }
        }
    }
    std::size_t calls = 0;
    // Long enough to need more than one piece, so a single call shows that the refusal stopped the
    // rest.
    const std::wstring longText(50000, L'z');
    EXPECT_FALSE(core::DefaultSRLHandler::forEachNarrowPiece(longText.c_str(), 1, [&](const char*, std::size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1u);
}
