// Scoped temporary files and directories, their names and modes, and the dumps of streams,
// bytes and URIs into them.
#include "USDTestSupport.h"

#include "resolver/USDTempFiles.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"
#include "gnrx/StreamAdaptor.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using usdtest::fileText;
using usdtest::writeFile;

// prefix + "_hhhh_hhhh_hhhh_hhhh" + suffix, h a lower-case hexadecimal digit.
bool isTempName(const std::string& name, const std::string& prefix, const std::string& suffix) {
    // The size test runs first and keeps the rest in range: a name shorter than the suffix would
    // wrap the start of the compare, and the loop below reads 20 characters after the prefix. For
    // "gnr_decoder" and ".usda" the name must have 11 + 20 + 5 = 36 characters.
    if (name.size() != prefix.size() + 20 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = 0; i < 20; ++i) {
        const char c = name[prefix.size() + i];
        // Positions 0, 5, 10 and 15 of the middle part hold the underscores; the four after each
        // hold digits. Upper-case digits fail.
        if (i % 5 == 0 ? c != '_' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Reads the entry itself through lstat, so a symlink would give its own mode and not its target's.
// The mask drops the file type and keeps the permission, set-id and sticky bits. If lstat fails,
// the zeroed struct gives 0 next to the recorded failure.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every way a dump target can be taken: a file, a symlink to a file, a dangling symlink. None is
// written through; each refusal is logged.
TEST(USDTempFiles, TakenTargetsAreRefusedAndLeftUntouched) {
    gnrtest::TempDir dir;
    writeFile(dir / "existing", "old");
    writeFile(dir / "victim", "victim");
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "absent", dir / "dangling");
    for (const char* name : {"existing", "link", "dangling"}) {
        SCOPED_TRACE(name);
        // The stream writer goes first, then the bytes writer, at the same target, so the second
        // attempt also shows that the first refusal left the target taken.
        for (const bool bytes : {false, true}) {
            // A new recorder for each attempt: the comparison below expects exactly one error line
            // from this attempt alone.
            gnrtest::ScopedLogRecorder log;
            std::istringstream in("new");
            const bool written =
                bytes ? writeBytesToNewFile(dir / name, {'n', 'e', 'w'}) : writeStreamToNewFile(dir / name, in);
            EXPECT_FALSE(written);
            EXPECT_EQ(log.lines(gnr::LOG_ERROR),
                      std::vector<std::wstring>{L"USD decoder: refusing to dump stream into existing file at " +
                                                (dir / name).wstring()});
        }
    }
    EXPECT_EQ(fileText(dir / "existing"), "old");
    EXPECT_EQ(fileText(dir / "victim"), "victim");
    EXPECT_EQ(fs::read_symlink(dir / "link"), dir / "victim");
    // A write through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(USDTempFiles, NamesModesAndRemoval) {
    // Must exist before the first dump, since the temporary files are expected in the folder
    // TMPDIR names. It outlives both inner scopes, so their removals can be checked while the
    // folder is still there.
    const usdtest::ScopedTempDirectory tmp;
    std::istringstream in("#usda 1.0\n");
    fs::path dumped;
    {
        const std::shared_ptr<USDScopedFile> file = dumpStreamToTempFile(in, ".usda");
        ASSERT_NE(file, nullptr);
        // The path is copied out because the check after the scope needs it when the file object
        // is gone.
        dumped = file->path;
        EXPECT_EQ(dumped.parent_path(), tmp.path());
        EXPECT_TRUE(isTempName(dumped.filename().string(), "gnr_decoder", ".usda")) << dumped;
        // Zero means the destructor removes the file, which the check after this scope confirms.
        EXPECT_EQ(file->keep, 0);
        EXPECT_EQ(modeOf(dumped), 0600u);
        EXPECT_EQ(fileText(dumped), "#usda 1.0\n");
    }
    EXPECT_FALSE(fs::exists(dumped));

    fs::path kept;
    {
        // The second argument sets keep: the first folder goes at the end of the scope, the second
        // stays.
        const std::unique_ptr<USDScopedDir> removed = createTempDir("gnr_encoder_usd", 0);
        const std::unique_ptr<USDScopedDir> keptDir = createTempDir("gnr_encoder_usdz", 1);
        EXPECT_TRUE(isTempName(removed->path.filename().string(), "gnr_encoder_usd", "")) << removed->path;
        EXPECT_EQ(modeOf(removed->path), 0700u);
        EXPECT_EQ(modeOf(keptDir->path), 0700u);
        // writeFile creates the folders a and a/b as well, so the removal has to take a nested
        // tree and not just an empty folder.
        writeFile(removed->path / "a" / "b" / "c.usda", "x");
        writeFile(keptDir->path / "a" / "c.usda", "x");
        kept = keptDir->path;
    }
    // Compares the whole listing, so neither the dumped file of the first scope nor the removed
    // folder may have left anything.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{kept.filename().string()});
    EXPECT_EQ(fileText(kept / "a" / "c.usda"), "x");
}

TEST(USDTempFiles, ScopedFileWritesBytesOnceAndRemovesThem) {
    const usdtest::ScopedTempDirectory tmp;
    fs::path path;
    {
        // Constructing from a suffix picks a path but creates no file. Until the bytes are written
        // keep is 1, so the destructor has nothing to delete; a successful write turns it to 0.
        USDScopedFile file(".png");
        path = file.path;
        EXPECT_EQ(file.keep, 1);
        EXPECT_FALSE(fs::exists(path));
        file.writeBytes({1, 2, 3});
        EXPECT_EQ(file.keep, 0);
        EXPECT_EQ(fileText(path), std::string("\1\2\3"));
        gnrtest::ScopedLogRecorder log;
        EXPECT_THROW(
            {
                try {
                    // The path is taken by the first write, so this one throws. The handler checks
                    // the message and rethrows, because EXPECT_THROW has to see the exception to
                    // check its type.
                    file.writeBytes({4});
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "Couldn't write to temporary file");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_EQ(fileText(path), std::string("\1\2\3")) << "a second write never replaces the first";
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(USDTempFiles, FailedWritesAreLoggedAndThrownOrFalse) {
    gnrtest::TempDir dir;
    // The parent folder is never created, so opening the file fails for a reason other than a
    // taken target.
    const fs::path target = dir / "missing-folder" / "file.usda";
    gnrtest::ScopedLogRecorder log;
    std::istringstream in("x");
    try {
        writeStreamToNewFile(target, in);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "USD decoder: error while writing stream into file");
    }
    // Same failure, other report: the bytes writer returns false where the stream writer throws.
    // Both log the same line, hence the two equal entries expected below.
    EXPECT_FALSE(writeBytesToNewFile(target, {'x'}));
    const std::wstring line = L"USD decoder: error while writing stream into file at " + target.wstring();
    EXPECT_EQ(log.lines(gnr::LOG_ERROR), (std::vector<std::wstring>{line, line}));
}

TEST(USDTempFiles, FailedRemovalIsAWarning) {
    gnrtest::TempDir dir;
    // A folder with a file in it cannot be removed by a plain, non-recursive delete, which makes
    // the destructor of the scoped file fail.
    writeFile(dir / "full" / "inside", "x");
    gnrtest::ScopedLogRecorder log;
    { USDScopedFile notAFile(dir / "full", 0); }
    const std::vector<std::wstring> warnings = log.lines(gnr::LOG_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    // A starts-with test: the reason after the last colon is left open, since its wording is the
    // system's.
    EXPECT_EQ(
        warnings[0].rfind(L"USD decoder: failed to delete temporary file at " + (dir / "full").wstring() + L": ", 0),
        0u)
        << warnings[0];
    EXPECT_TRUE(fs::exists(dir / "full" / "inside"));
}

TEST(USDTempFiles, FileURIIsUsedInPlaceAndSurvives) {
    gnrtest::TempDir dir;
    writeFile(dir / "asset.usda", "#usda 1.0\n");
    {
        const std::shared_ptr<USDScopedFile> file =
            getLocalFileForURI(gnrx::URI::create(L"file:" + (dir / "asset.usda").wstring()));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->path, dir / "asset.usda");
        // The path belongs to the caller, so keep is 1 and dropping the handle must leave the file
        // in place.
        EXPECT_EQ(file->keep, 1);
    }
    EXPECT_EQ(fileText(dir / "asset.usda"), "#usda 1.0\n");
}

// Streams of the scheme "usdtest": "/none" gives none, "/bad" a failed one, others text.
class TestAdaptor : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr uri) const override {
        if (uri->getPath() == L"/none")
            return nullptr;
        // For "/bad" the stream is not null but already failed, so a caller has to test its state
        // as well as the pointer. Whatever is created here is meant to come back through
        // destroyStream.
        auto* stream = new std::istringstream("member bytes");
        if (uri->getPath() == L"/bad")
            stream->setstate(std::ios_base::failbit);
        return stream;
    }
    void destroyStream(std::istream* stream) const override { delete stream; }
};

class TestAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override { return new TestAdaptor; }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    // The null test must stay first, as the scheme is read through the pointer.
    bool canHandleURI(gnrx::URIPtr uri) const override { return uri && uri->getScheme() == L"usdtest"; }

private:
    std::wstring mID = L"test.USDTestAdaptor";
};

TEST(USDTempFiles, URIsOfAnAdaptorAreDumpedOrRefusedWithStatusEight) {
    usdtest::ensureRuntime();
    gnrx::ExtensionManager::instance()->addFactory(new TestAdaptorFactory);
    const usdtest::ScopedTempDirectory tmp;
    fs::path dumped;
    {
        const std::shared_ptr<USDScopedFile> file = getLocalFileForURI(gnrx::URI::create(L"usdtest:/good.usda"));
        ASSERT_NE(file, nullptr);
        dumped = file->path;
        // The dump takes over the extension of the URI's path.
        EXPECT_EQ(dumped.extension(), ".usda");
        EXPECT_EQ(fileText(dumped), "member bytes");
    }
    EXPECT_FALSE(fs::exists(dumped));
    // A missing stream and a failed one must look the same to the caller: one status and one log
    // line naming the URI.
    for (const wchar_t* text : {L"usdtest:/none", L"usdtest:/bad"}) {
        gnrtest::ScopedLogRecorder log;
        const gnrx::URIPtr uri = gnrx::URI::create(text);
        try {
            openStreamForURI(uri);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_COULD_NOT_OPEN_FILE);
        }
        EXPECT_EQ(log.lines(gnr::LOG_ERROR), std::vector<std::wstring>{L"Could not open stream for " + uri->getText()});
    }
    // The good dump went with its handle, and the refused URIs left no file behind.
    EXPECT_TRUE(tmp.entries().empty());
}

} // namespace
