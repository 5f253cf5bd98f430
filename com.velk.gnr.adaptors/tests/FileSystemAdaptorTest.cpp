// The file-system adaptor, and UNC paths, which no open of the library looks up on this platform.
#include "AdaptorTestSupport.h"

#include "FileSystemAdaptor.h"
#include "SevenZip.h"
#include "ZipFile.h"

#include <gtest/gtest.h>

namespace {

using namespace adaptortest;

TEST(FileSystemAdaptor, ReadsAnExistingFileByteExact) {
    gnrtest::TempDir dir;
    // The length keeps the string from ending at the inner zero byte. The literal spells out ten
    // bytes, and the eleventh is its closing zero, so the file ends in a zero byte too. The line
    // ending and 0xFF would reveal a translation of the contents.
    const std::string bytes("bin\0ary\r\n\xFF", 11);
    // The space and the UTF-8 bytes of the accented letter make the name pass through the URI's
    // escaping and back to the same file.
    writeFile(dir / "a b \xC3\xA9.obj", bytes);
    FileSystemAdaptor adaptor;
    std::istream* stream = adaptor.createStream(fileURI(dir / "a b \xC3\xA9.obj"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), bytes);
    adaptor.destroyStream(stream);
}

TEST(FileSystemAdaptor, MissingFileThrowsWithThePath) {
    gnrtest::TempDir dir;
    const fs::path missing = dir / "missing.obj";
    FileSystemAdaptor adaptor;
    EXPECT_EQ(thrownText<std::invalid_argument>([&] { adaptor.createStream(fileURI(missing)); }),
              "URI does not represent an existing file: " + missing.string());
    // The adaptor stays usable.
    writeFile(dir / "there.obj", "x");
    std::istream* stream = adaptor.createStream(fileURI(dir / "there.obj"));
    EXPECT_EQ(readAll(*stream), "x");
    adaptor.destroyStream(stream);
}

TEST(FileSystemAdaptor, DirectoryGivesAFailedStream) {
    gnrtest::TempDir dir;
    FileSystemAdaptor adaptor;
    // The path exists, so nothing is thrown as for a missing file; the caller sees the problem in
    // the stream's state, and the stream still has to be handed back.
    std::istream* stream = adaptor.createStream(fileURI(dir.path()));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->fail());
    adaptor.destroyStream(stream);
}

// A working directory holding files whose names are the UNC paths, restored afterwards.
class UNCPaths : public testing::Test {
protected:
    // The old folder is remembered before the switch. Backslashes are ordinary name characters
    // here, so each UNC path is one relative file name, looked up in the working directory.
    UNCPaths() : mPrevious(fs::current_path()) {
        fs::current_path(mDir.path());
        write7z(mDir / "\\\\server\\share\\a.rpk", {{"x", "seven"}});
        writeZip(mDir / "\\\\server\\share\\a.zip", {{"x", "zip"}});
        // The fixtures exist under those literal names: a lookup would find them.
        EXPECT_EQ(list7z("\\\\server\\share\\a.rpk"), std::vector<std::string>{"x"});
        EXPECT_EQ(listZip("\\\\server\\share\\a.zip"), std::vector<std::string>{"x"});
    }
    // Runs before the members are destroyed, so the temporary folder is no longer the working
    // directory when mDir goes.
    ~UNCPaths() override { fs::current_path(mPrevious); }

    gnrtest::TempDir mDir;
    fs::path mPrevious;
};

TEST_F(UNCPaths, AreNeverOpened) {
    const std::string rpkPath = "\\\\server\\share\\a.rpk";
    const std::string zipPath = "\\\\server\\share\\a.zip";
    ErrorLog log;

    FileSystemAdaptor fileSystem;
    EXPECT_EQ(thrownText<std::invalid_argument>(
                  [&] { fileSystem.createStream(gnrx::URI::create(L"unc://server/share/a.rpk")); }),
              "URI does not represent an existing file: " + rpkPath);

    // For an archive they cannot open, the providers log and return null, whereas the adaptors in
    // this test throw.
    SevenZipResolveMapProvider sevenZipProvider;
    EXPECT_EQ(sevenZipProvider.createResolveMap(gnrx::URI::create(L"unc://server/share/a.rpk")), nullptr);
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"RPK/7zip file has invalid header: \\\\server\\share\\a.rpk"});

    SevenZipStreamAdaptor sevenZip;
    EXPECT_EQ(thrownText<std::runtime_error>(
                  [&] { sevenZip.createStream(gnrx::URI::create(L"rpk:unc://server/share/a.rpk!/x")); }),
              "error while reading 7zip archive: Failed to open '" + rpkPath + "'");

    // A fresh log for this part, so the list compared below holds nothing from the parts before
    // it.
    ErrorLog zipLog;
    ZipFileStreamAdaptor zip;
    EXPECT_EQ(thrownText<std::invalid_argument>(
                  [&] { zip.createStream(gnrx::URI::create(L"zip:unc://server/share/a.zip!/x")); }),
              "Could not read item '/x' in archive '" + zipPath + "'.");
    EXPECT_EQ(zipLog.messages(),
              std::vector<std::wstring>{L"readZipFileEntry: Could not open zip file '\\\\server\\share\\a.zip'"});

    ErrorLog providerLog;
    // Two messages are expected, in this order: first the one from reading an entry, then the
    // provider's own.
    ZipFileResolveMapProvider zipProvider;
    EXPECT_EQ(zipProvider.createResolveMap(gnrx::URI::create(L"unc://server/share/a.zip")), nullptr);
    EXPECT_EQ(providerLog.messages(),
              (std::vector<std::wstring>{L"readZipFileEntry: Could not open zip file '\\\\server\\share\\a.zip'",
                                         L"Could not open zip file '\\\\server\\share\\a.zip'"}));
}

} // namespace
