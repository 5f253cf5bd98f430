// Outputs that fail or cannot seek: the archive reaches the output whole, or the generation ends
// with status 43 and a log line naming the file; never an archive cut short reported as Ok.
#include "AlembicExportSupport.h"

#include <algorithm>

namespace {

using namespace abctest;

bool contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class AlembicOutputFailure : public AlembicExportTest {
protected:
    // These cannot pass without the runtime.
    void SetUp() override { ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning(); }

    // Two lots into the callbacks; the status, the error lines and the archive's bytes.
    struct Run {
        gnr::Status status;
        std::vector<std::wstring> errors;
        std::vector<std::uint8_t> bytes;
        bool closed = false;
    };
    Run run(FailingCallbacks& callbacks) {
        objtest::LogRecorder log;
        const gnr::Status s = objtest::exportLots({objtest::quad(L"first"), objtest::quad(L"second", 10, 20)},
                                                  &callbacks, {}, ALEMBIC_ID);
        const auto* e = callbacks.find(L"base_name.abc");
        return {s, log.at(gnr::LOG_ERROR), e != nullptr ? e->bytes : std::vector<std::uint8_t>{},
                e != nullptr && e->closed};
    }
};

// Every failing byte write, and every seek that fails where the header patch needs it, ends the
// generation with 43 and names the file; a failing seek the writer does not depend on leaves the
// archive byte for byte as a good run writes it.
TEST_F(AlembicOutputFailure, AFailedWriteOrSeekGives43AndNamesTheFile) {
    FailingCallbacks good;
    const Run reference = run(good);
    ASSERT_EQ(reference.status, gnr::STATUS_OK);
    ASSERT_NO_THROW(good.archive());
    ASSERT_GE(good.writesSeen, 3u) << "the body, the root position and the frozen byte";
    ASSERT_GE(good.seeksSeen, 3u);

    for (std::size_t n = 1; n <= good.writesSeen; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        FailingCallbacks callbacks;
        callbacks.failWriteAt = n;
        const Run r = run(callbacks);
        EXPECT_EQ(r.status, gnr::STATUS_ENCODE_FAILED);
        EXPECT_TRUE(contains(r.errors, WRITE_FAILED));
        EXPECT_TRUE(r.closed);
    }
    std::size_t failed = 0;
    for (std::size_t n = 1; n <= good.seeksSeen; ++n) {
        SCOPED_TRACE("seek " + std::to_string(n));
        FailingCallbacks callbacks;
        callbacks.failSeekAt = n;
        const Run r = run(callbacks);
        EXPECT_TRUE(r.closed);
        if (r.status == gnr::STATUS_OK) {
            EXPECT_EQ(r.bytes, reference.bytes);
            EXPECT_TRUE(r.errors.empty());
            continue;
        }
        ++failed;
        EXPECT_EQ(r.status, gnr::STATUS_ENCODE_FAILED);
        EXPECT_TRUE(contains(r.errors, WRITE_FAILED));
        EXPECT_EQ(r.bytes.size(), reference.bytes.size()) << "nothing written at the wrong place";
    }
    EXPECT_GE(failed, 3u) << "to the root position, to the frozen byte and back to the end";
}

// Callbacks that cannot seek get the archive of a good run, in order, through byte writes only;
// a write that fails there is 43 as well.
TEST_F(AlembicOutputFailure, AnOutputThatCannotSeekGetsTheWholeArchive) {
    FailingCallbacks good;
    const Run reference = run(good);
    ASSERT_EQ(reference.status, gnr::STATUS_OK);

    FailingCallbacks callbacks;
    callbacks.seekable = false;
    const Run r = run(callbacks);
    EXPECT_EQ(r.status, gnr::STATUS_OK);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(std::count(callbacks.calls.begin(), callbacks.calls.end(), L"failed seek"), 0);
    EXPECT_EQ(r.bytes, reference.bytes);
    const abcr::Archive archive = callbacks.archive();
    const abcr::Object* cell = objectAt(archive.top, "/QuarnelRoot/c_0_0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(childNames(*cell), (std::vector<std::string>{"first", "second"}));

    FailingCallbacks failing;
    failing.seekable = false;
    failing.failWriteAt = 1;
    const Run f = run(failing);
    EXPECT_EQ(f.status, gnr::STATUS_ENCODE_FAILED);
    EXPECT_TRUE(contains(f.errors, WRITE_FAILED));
    EXPECT_TRUE(f.closed);
}

// The file output onto a link to /dev/full: 43 and the file named, as the OBJ encoder answers.
TEST_F(AlembicOutputFailure, ALinkToDevFullGives43AsObj) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    for (const wchar_t* encoder : {ALEMBIC_ID, objtest::OBJ_ID}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(encoder));
        const fs::path folder = dir.path() / util::toUTF8FromUTF16(encoder);
        fs::create_directories(folder);
        const bool alembic = std::wstring(encoder) == ALEMBIC_ID;
        fs::create_symlink("/dev/full", folder / (alembic ? "base_name.abc" : "base_name_0.obj"));
        const auto output = objtest::fileOutput(folder);
        objtest::LogRecorder log;
        EXPECT_EQ(objtest::exportLots({objtest::quad(L"lot")}, output.get(), {}, encoder), gnr::STATUS_ENCODE_FAILED);
        if (alembic) {
            EXPECT_TRUE(contains(log.at(gnr::LOG_ERROR), WRITE_FAILED));
        }
    }
}

} // namespace
