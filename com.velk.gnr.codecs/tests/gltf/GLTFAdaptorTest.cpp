// The glTF stream adaptor: resource paths and the ranges it reads from the resource it nests.
#include "GLTFEmbeddedTestSupport.h"

#include "gnrtest/TempDir.h"

#include <gmock/gmock.h>

namespace {

using namespace gltftest;

// The path is appended directly to this text and to SYNTAX. NUMBERS is finished by the cases,
// which add a % where the path goes and then the reason.
const std::wstring TOO_SHORT = L"Resource path is too short: ";
const std::wstring SYNTAX = L"Resource path does not follow offset/size/name syntax: ";
const std::wstring NUMBERS = L"Could not extract offset/size of embedded resource from ";

TEST(GLTFAdaptorPath, OffsetSizeNameSyntax) {
    ensureWorld();
    struct Case {
        const wchar_t* path;
        std::wstring error; // empty: accepted
        std::int64_t offset = 0, size = 0;
    };
    // Numbers follow stoi: leading blanks and a sign are accepted and trailing text is dropped, so
    // " +12" gives 12 and "34x" gives 34. 2147483647 is the largest 32-bit int, and one more is
    // out of range. A doubled slash passes after a number but not at the front. A negative offset
    // gets through the parser, whereas a negative size does not.
    const std::vector<Case> cases = {
        {L"/5176/30000/tree_0.png", L"", 5176, 30000},
        {L"/5176//30000/tree_0.png", L"", 5176, 30000},
        {L"/5176/30000//tree_0.png", L"", 5176, 30000},
        {L"/ +12/34x/a", L"", 12, 34},
        {L"/-5/2/x.png", L"", -5, 2},
        {L"/2147483647/0/", L"", 2147483647, 0},
        {L"/", TOO_SHORT},
        {L"", TOO_SHORT},
        {L"/1/2/x/", SYNTAX},
        {L"/1/2", SYNTAX},
        {L"/1/2/3/4", SYNTAX},
        {L"//1/2/x", SYNTAX},
        {L"/a/2/x.png", NUMBERS + L"%: invalid stoi argument"},
        {L"/1/b/x.png", NUMBERS + L"%: invalid stoi argument"},
        {L"/0/2147483648/x.png", NUMBERS + L"%: stoi argument out of range"},
        {L"/-2147483649/1/x.png", NUMBERS + L"%: stoi argument out of range"},
        {L"/0/-1/x.png", NUMBERS + L"%: negative value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::toUTF8FromUTF16(c.path));
        // Created anew for each case, so one case's records cannot satisfy or spoil the next.
        codecstest::LogCapture log;
        if (c.error.empty()) {
            const gltf::ResourceRange range = gltf::parseResourcePath(c.path);
            EXPECT_EQ(range.offset, c.offset);
            EXPECT_EQ(range.size, c.size);
            EXPECT_TRUE(log.records().empty());
            continue;
        }
        EXPECT_EQ(statusOf([&] { gltf::parseResourcePath(c.path); }), gnr::STATUS_ILLEGAL_VALUE);
        std::wstring message = c.error;
        // For "/a/2/x.png" the mark gives "... resource from /a/2/x.png: invalid stoi argument";
        // texts without a mark get the path at their end.
        if (const std::size_t mark = message.find(L'%'); mark != std::wstring::npos)
            message.replace(mark, 1, c.path);
        else
            message += c.path;
        EXPECT_THAT(log.messages(gnr::LOG_ERROR), testing::ElementsAre(message));
    }
}

TEST(GLTFAdaptorRange, ReadsExactlyTheRangeOrFails) {
    ensureWorld();
    gnrtest::TempDir dir;
    std::string bytes(1024, '\0');
    // Because 7 is odd, 256 consecutive bytes all differ, so a range that starts a few bytes off
    // does not compare equal. Byte 100 is 703 mod 256, which is 191.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    writeFile(dir / "data.bin", bytes);
    const gnrx::URIPtr file = fileURIOf(dir / "data.bin");
    const auto range = [&](const std::wstring& path) {
        return gnrx::URIUtils::createCompositeURI(file, L"gltf", path);
    };

    // Covers a range inside the file, the whole file, and empty ranges in the middle and exactly
    // at the end, where size 0 is a valid result and not a short read.
    EXPECT_EQ(served(range(L"/100/24/x.png")), bytes.substr(100, 24));
    EXPECT_EQ(served(range(L"/0/1024/x.png")), bytes);
    EXPECT_TRUE(served(range(L"/10/0/x.png")).empty());
    EXPECT_TRUE(served(range(L"/1024/0/x.png")).empty());
    EXPECT_EQ(GLTFAdaptorFactory().canHandleURI(range(L"/1/2/x.png")), true);
    GLTFAdaptor().destroyStream(nullptr);

    struct Failure {
        std::wstring path;
        gnr::Status status;
        std::wstring message; // "%" stands for the URI's text
    };
    // The file has 1024 bytes, so a read of 100 at offset 1000 gets 24. Offset 5000 lies past the
    // end, yet the failure is reported by the read, with 0 bytes; the negative offset already
    // fails at the seek. The last message quotes the bare path and has no mark, so it is compared
    // as it stands.
    const std::vector<Failure> failures = {
        {L"/-5/2/x.png", gnr::STATUS_FILE_SEEK_FAILED, L"Error while seeking to embedded resource data at URI %"},
        {L"/1000/100/x.png", gnr::STATUS_UNSPECIFIED_ERROR,
         L"Error while reading from URI %. Read 24 bytes instead of 100 bytes."},
        {L"/5000/10/x.png", gnr::STATUS_UNSPECIFIED_ERROR,
         L"Error while reading from URI %. Read 0 bytes instead of 10 bytes."},
        // A size from the URI allocates no more than what arrives.
        {L"/0/2147483647/x.png", gnr::STATUS_UNSPECIFIED_ERROR,
         L"Error while reading from URI %. Read 1024 bytes instead of 2147483647 bytes."},
        {L"/0/-1/x.png", gnr::STATUS_ILLEGAL_VALUE,
         L"Could not extract offset/size of embedded resource from /0/-1/x.png: negative value"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(util::toUTF8FromUTF16(f.path));
        codecstest::LogCapture log;
        const gnrx::URIPtr uri = range(f.path);
        EXPECT_EQ(statusOf([&] { served(uri); }), f.status);
        std::wstring message = f.message;
        if (const std::size_t mark = message.find(L'%'); mark != std::wstring::npos)
            message.replace(mark, 1, uri->getText());
        EXPECT_THAT(log.messages(gnr::LOG_ERROR), testing::ElementsAre(message));
    }

    // The outer resource cannot be opened (the file adaptor's stream of a folder fails).
    fs::create_directories(dir / "folder.bin");
    // Declared after the loop, whose captures are gone by then, so it sees just the message of
    // this last failure.
    codecstest::LogCapture log;
    const gnrx::URIPtr missing = fileURIOf(dir / "folder.bin");
    EXPECT_EQ(statusOf([&] { served(gnrx::URIUtils::createCompositeURI(missing, L"gltf", L"/0/1/x.png")); }),
              gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_THAT(log.messages(gnr::LOG_ERROR), testing::ElementsAre(L"Could not open stream for " + missing->getText()));
}

} // namespace
