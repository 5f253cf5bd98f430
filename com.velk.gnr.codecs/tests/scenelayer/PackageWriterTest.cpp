/*
 * Writes layer packages into a recorded output and checks that independent ZIP and gzip tools can
 * read them back. The writer collects members in a temporary file and, on close, streams that file
 * to the output callbacks and deletes it. The tests therefore look at three places: the recorded
 * bytes, the callbacks' calls, and the temporary folder, which has to be empty afterwards. A hook
 * that runs when the output is opened is the moment to inspect the finished archive on disk.
 * Failure tests cover opening, member writes and streaming.
 */
#include "scenelayer/PackageWriter.h"
#include "scenelayer/FileSystemWriter.h"
#include "scenelayer/GZipWriter.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using i3s::PackageWriter;
using sltest::RecordingOutput;
using sltest::ScopedTempDir;

// Lists the archive's entries as "name<TAB>compress type<TAB>size<TAB>is dir" and extracts each
// into the folder, the ".gz" ones also inflated (".inflated") and checked as JSON when named so.
constexpr const char* READER = R"PY(
import gzip, json, os, sys, zipfile
path, out = sys.argv[1], sys.argv[2]
def refuse(c):
    raise ValueError("non-standard number " + c)
with zipfile.ZipFile(path) as z:
    for i, info in enumerate(z.infolist()):
        data = z.read(info)
        print("%s\t%d\t%d\t%d" % (info.filename, info.compress_type, info.file_size, info.is_dir()))
        with open(os.path.join(out, str(i)), "wb") as f:
            f.write(data)
        if info.filename.endswith(".gz"):
            text = gzip.decompress(data)
            with open(os.path.join(out, str(i) + ".inflated"), "wb") as f:
                f.write(text)
            if info.filename.endswith(".json.gz"):
                json.loads(text.decode("utf-8"), parse_constant=refuse)
)PY";

// ^[0-9a-f]{4}(-[0-9a-f]{4}){3}$ (no <regex>: GCC 12 warns inside it under the sanitizers).
bool isTemporaryName(const std::string& name) {
    // Four groups of four digits and three dashes make 19 characters. The dashes sit at indices 4,
    // 9 and 14, which are the ones with i % 5 == 4.
    if (name.size() != 19)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok = i % 5 == 4 ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok)
            return false;
    }
    return true;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// One line of the reader's listing. The method is the ZIP compression type, where 0 means stored.
struct Listed {
    std::string name;
    int method;
    std::uint64_t size;
    bool dir;
};

// Writes the package bytes out, runs unzip -t and the reader; returns the listing.
std::vector<Listed> readPackage(const std::filesystem::path& folder, const std::vector<std::uint8_t>& package) {
    const auto zip = folder / "package.slpk";
    sltest::writeFile(zip, package);
    std::string out;
    // unzip -t reads each member and checks its CRC. Failures here are EXPECTs, because the
    // function returns a value and can't use fatal assertions.
    EXPECT_EQ(sltest::run("unzip -tq '" + zip.string() + "'", out), 0) << out;
    const auto script = folder / "reader.py";
    sltest::writeFile(script, bytesOf(READER));
    const auto extracted = folder / "extracted";
    // The reader opens its output files without creating folders, so the target must exist first.
    // It names them by entry index, which spares it the subfolders of names such as
    // nodes/0/geometries/0.bin.
    std::filesystem::create_directories(extracted);
    EXPECT_EQ(sltest::run("python3 '" + script.string() + "' '" + zip.string() + "' '" + extracted.string() + "'", out),
              0)
        << out;
    std::vector<Listed> listed;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Listed l;
        int dir = 0;
        // The name is read up to the tab and so may contain spaces. The numbers after it are split
        // by the stream's own whitespace skipping.
        std::getline(fields, l.name, '\t');
        fields >> l.method >> l.size >> dir;
        l.dir = dir != 0;
        listed.push_back(l);
    }
    return listed;
}

// The writers get a plain pointer to the output, which as a fixture member outlives those made
// inside a test body.
class PackageWriterTest : public ::testing::Test {
protected:
    ScopedTempDir tmp;
    RecordingOutput output;
    // Reader files go beside the temporary folder, which must hold only the writer's file.
    std::filesystem::path work() {
        // The folder is a sibling of the temporary one, named after it with ".work" added. Each
        // call empties it, so a second call in the same test would delete the first one's files.
        // It isn't removed automatically; the tests delete it at their end.
        auto p = tmp.path.parent_path() / (tmp.path.filename().string() + ".work");
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }
};

TEST_F(PackageWriterTest, GzippedPackageReadsBackThroughIndependentReaders) {
    const std::string json = R"({"id":0,"name":"layer","values":[1.5,"nan"]})";
    const std::string binary = "\x01\x02\x03\x00\xff binary";
    const std::string raw = "kept as it is";
    {
        // The gzip writer takes ownership of the package writer and passes on members under a
        // changed name when it compresses them. The output itself stays with the fixture.
        i3s::GZipWriter writer(std::make_unique<PackageWriter>(L"out.slpk", &output, false));
        writer.open();
        EXPECT_TRUE(writer.writeTextPlain(L"3dSceneLayer.json", json));
        EXPECT_GT(writer.writeBinaryPlain(L"nodes/0/geometries/0.bin",
                                          reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size(), true),
                  0u);
        // With the last argument false the bytes pass through unchanged: the result is the raw
        // size and the name gets no ".gz". For the compressed member above the test asks just for
        // a nonzero size, as that depends on the compressor.
        EXPECT_EQ(writer.writeBinaryPlain(L"metadata.json", reinterpret_cast<const std::uint8_t*>(raw.data()),
                                          raw.size(), false),
                  raw.size());
        // A null pointer is accepted together with size 0 and still creates an entry, which the
        // listing below shows as the fourth.
        EXPECT_EQ(writer.writeBinaryPlain(L"empty.bin", nullptr, 0, false), 0u);
        writer.close();
    }
    ASSERT_EQ(output.outputs.size(), 1u);
    const RecordingOutput::Output& o = output.outputs[0];
    EXPECT_EQ(o.name, L"out.slpk");
    EXPECT_EQ(o.encoderId, L"com.velk.gnr.codecs.I3SEncoder");
    EXPECT_EQ(o.type, gnr::CT_GEOMETRY);
    EXPECT_TRUE(o.closed);
    // Logging was switched off by the constructor's last argument, so no statistics may arrive.
    EXPECT_TRUE(output.stats.empty());

    const auto folder = work();
    const auto listed = readPackage(folder, o.bytes);
    ASSERT_EQ(listed.size(), 4u);
    const char* names[] = {"3dSceneLayer.json.gz", "nodes/0/geometries/0.bin.gz", "metadata.json", "empty.bin"};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(listed[i].name, names[i]);
        // Members are stored and not deflated by the ZIP layer, including those that already went
        // through gzip.
        EXPECT_EQ(listed[i].method, 0); // ZIP_STORED
        EXPECT_FALSE(listed[i].dir);
    }
    EXPECT_EQ(listed[3].size, 0u);
    const auto extracted = folder / "extracted";
    std::string out;
    for (const char* gz : {"0", "1"}) {
        const auto member = extracted / (std::string(gz) + ".gz");
        // gzip ignores files without a known suffix, so the extracted entry is copied to a name
        // ending in ".gz" before the check.
        std::filesystem::copy_file(extracted / gz, member);
        EXPECT_EQ(sltest::run("gzip -t '" + member.string() + "'", out), 0) << out;
    }
    EXPECT_EQ(sltest::readFile(extracted / "0.inflated"), json);
    EXPECT_EQ(sltest::readFile(extracted / "1.inflated"), binary);
    EXPECT_EQ(sltest::readFile(extracted / "2"), raw);
    EXPECT_TRUE(tmp.entries().empty());
    std::filesystem::remove_all(folder);
}

TEST_F(PackageWriterTest, SeventyThousandMembersAllReadBack) {
    // The classic ZIP end record counts entries in 16 bits, at most 65535. 70000 entries need the
    // Zip64 record, and a count cut to 16 bits would read 4464. The Python text below repeats the
    // number and must change with it.
    constexpr int COUNT = 70000;
    {
        PackageWriter writer(L"many.slpk", &output, false);
        writer.open();
        for (int i = 0; i < COUNT; ++i) {
            const std::string text = std::to_string(i);
            writer.writeTextPlain(L"m/" + std::to_wstring(i), text);
        }
        writer.close();
    }
    ASSERT_EQ(output.outputs.size(), 1u);
    const auto folder = work();
    const auto zip = folder / "many.slpk";
    sltest::writeFile(zip, output.outputs[0].bytes);
    const auto script = folder / "count.py";
    // Entries must come back in the order written, each holding its own index as text, so lost,
    // swapped or repeated members are noticed.
    sltest::writeFile(script, bytesOf("import sys, zipfile\n"
                                      "z = zipfile.ZipFile(sys.argv[1])\n"
                                      "names = z.namelist()\n"
                                      "assert len(names) == 70000, len(names)\n"
                                      "for i, n in enumerate(names):\n"
                                      "    assert n == 'm/%d' % i, n\n"
                                      "    assert z.read(n) == str(i).encode(), n\n"
                                      "print('ok')\n"));
    std::string out;
    EXPECT_EQ(sltest::run("python3 '" + script.string() + "' '" + zip.string() + "'", out), 0) << out;
    std::filesystem::remove_all(folder);
}

// 0xFFFFFFFF is the largest size that 32 bits can hold. The two larger cases also catch a size cut
// to 32 bits: 0x100000000 would turn into 0 and 0x1FFFFFFFF into 0xFFFFFFFF, both of which answer
// false.
TEST(PackageWriterZip64, AskedExactlyAboveFourGibibytesMinusOne) {
    const struct {
        std::uint64_t size;
        bool zip64;
    } cases[] = {{0, false}, {0xFFFFFFFFull, false}, {0x100000000ull, true}, {0x1FFFFFFFFull, true}};
    for (const auto& c : cases)
        EXPECT_EQ(PackageWriter::needsZip64(c.size), c.zip64) << c.size;
}

TEST_F(PackageWriterTest, LargeEntryOfFourGibibytesAndOneByte) {
    // The test needs over 4 GiB of memory and of disk space, so it runs on request.
    if (std::getenv("GNR_LARGE_TESTS") == nullptr)
        GTEST_SKIP() << "set GNR_LARGE_TESTS to write a 4 GiB entry";
    constexpr std::uint64_t SIZE = 0x100000001ull;
    std::vector<std::uint8_t> data(SIZE, 0x5A);
    // The last byte, at offset 2^32, differs from the rest. The reader seeks there, and an offset
    // cut to 32 bits would land on byte 0 and yield 0x5A.
    data.back() = 0xA5;
    // This output adds up the sizes and drops the bytes, which would otherwise take another 4 GiB
    // of memory.
    struct Counting : RecordingOutput {
        std::uint64_t total = 0;
        gnr::Status write(std::uint64_t, const std::uint8_t*, size_t size) override {
            total += size;
            return gnr::STATUS_OK;
        }
    } counting;
    std::filesystem::path archive;
    counting.onOpen = [&] {
        const auto entries = tmp.entries();
        ASSERT_EQ(entries.size(), 1u);
        // Keep a copy for the reader: the writer deletes its file after streaming.
        archive = work() / "large.slpk";
        // A hard link costs no extra space, and the data survives when the writer removes its own
        // name for the file. Links work within one file system, which the sibling work folder
        // normally shares with the temporary one.
        std::filesystem::create_hard_link(entries[0], archive);
    };
    PackageWriter writer(L"large.slpk", &counting, false);
    writer.open();
    EXPECT_EQ(writer.writeBinaryPlain(L"large.bin", data.data(), data.size(), false), SIZE);
    // The source data is released before streaming starts, since clear() alone would keep the
    // capacity.
    data.clear();
    data.shrink_to_fit();
    writer.close();
    // The stream is larger than the member because it also carries the ZIP headers and the
    // directory.
    EXPECT_GT(counting.total, SIZE);
    std::string out;
    const std::string check = "import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1])\n"
                              "i = z.infolist()[0]\n"
                              "assert i.file_size == 0x100000001 and i.compress_type == 0\n"
                              "with z.open(i) as f:\n"
                              "    f.seek(0x100000000)\n"
                              "    assert f.read() == b'\\xa5'\n";
    // The quoted heredoc marker keeps the shell from expanding anything in the script, so its
    // quotes and the backslash in b'\xa5' reach Python as written.
    EXPECT_EQ(sltest::run("python3 -c \"$(cat <<'EOF'\n" + check + "EOF\n)\" '" + archive.string() + "'", out), 0)
        << out;
    std::filesystem::remove_all(archive.parent_path());
}

// The archive's size and name while the callbacks' open runs.
struct Observed {
    std::uintmax_t size = 0;
    std::string name;
    unsigned mode = 0;
    std::size_t files = 0;
};

// The returned function keeps references, so both arguments must outlive the output that calls it.
// If the folder is empty, the size, name and mode keep their defaults and the file count is 0.
std::function<void()> observe(const ScopedTempDir& tmp, Observed& seen) {
    return [&tmp, &seen] {
        const auto entries = tmp.entries();
        seen.files = entries.size();
        if (entries.empty())
            return;
        seen.size = std::filesystem::file_size(entries[0]);
        seen.name = entries[0].filename().string();
        struct stat st {};
        ::lstat(entries[0].c_str(), &st);
        // The mask keeps the permission bits and drops the file type. lstat describes the entry
        // itself, even if it were a symbolic link.
        seen.mode = st.st_mode & 07777;
    };
}

TEST_F(PackageWriterTest, ArchiveOfExactlyOneBufferEndsWithAZeroWrite) {
    // The archive's overhead for one member of this name, measured with a small member first.
    Observed probe;
    {
        RecordingOutput first;
        first.onOpen = observe(tmp, probe);
        PackageWriter writer(L"probe.slpk", &first, false);
        writer.open();
        std::vector<std::uint8_t> small(1000, 7);
        // The member name must be the same as in the real run, because the archive stores it and
        // its length is part of the overhead. The package's own name plays no part.
        writer.writeBinaryPlain(L"member.bin", small.data(), small.size(), false);
        writer.close();
    }
    // Besides checking the probe, this keeps the unsigned subtraction below from wrapping around.
    ASSERT_GT(probe.size, 1000u);
    // Stored members add their exact size, so everything beyond the 1000 bytes is overhead. If the
    // probe came to 1150 bytes, the overhead would be 150 and the member 52428800 - 150 = 52428650
    // bytes.
    const std::uint64_t member = PackageWriter::STREAM_BUFFER_SIZE - (probe.size - 1000);
    std::vector<std::uint8_t> data(member, 3);

    Observed seen;
    output.onOpen = observe(tmp, seen);
    PackageWriter writer(L"exact.slpk", &output, false);
    writer.open();
    writer.writeBinaryPlain(L"member.bin", data.data(), data.size(), false);
    writer.close();
    EXPECT_EQ(seen.size, PackageWriter::STREAM_BUFFER_SIZE);
    ASSERT_EQ(output.outputs.size(), 1u);
    // A full buffer doesn't reveal that the file has ended, so one more round follows with nothing
    // left to send. The callbacks must therefore accept a write of zero bytes.
    EXPECT_EQ(output.outputs[0].writeSizes, (std::vector<std::size_t>{52428800, 0}));
    EXPECT_TRUE(output.outputs[0].closed);
    EXPECT_TRUE(tmp.entries().empty());
}

TEST_F(PackageWriterTest, TemporaryFileIsPrivateAndNamedByTheModel) {
    Observed seen;
    output.onOpen = observe(tmp, seen);
    PackageWriter writer(L"a.slpk", &output, false);
    writer.open();
    writer.writeTextPlain(L"a.json", "{}");
    writer.close();
    EXPECT_EQ(seen.files, 1u);
    EXPECT_TRUE(isTemporaryName(seen.name)) << seen.name;
    // The helper is tested on near misses as well: a capital letter in the last place, and a valid
    // name with an extension that makes it 23 characters long.
    EXPECT_FALSE(isTemporaryName("abcd-0123-4567-89aB"));
    EXPECT_FALSE(isTemporaryName("abcd-0123-4567-89ab.zip"));
    // Just the owner may read and write the file, which holds the complete package until close
    // removes it.
    EXPECT_EQ(seen.mode, 0600u);
    EXPECT_TRUE(tmp.entries().empty());
}

// The writer has to start from a failing status, here 1, so that a callback which never sets it
// counts as failed and not as opened.
TEST_F(PackageWriterTest, OpenLeavingTheStatusUntouchedFails) {
    output.openLeavesStatus = true;
    PackageWriter writer(L"name.slpk", &output, false);
    writer.open();
    writer.writeTextPlain(L"a.json", "{}");
    try {
        writer.close();
        FAIL() << "close succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error when opening output file. Name: name.slpk, Status: 1");
    }
    EXPECT_TRUE(output.outputs.empty());
    EXPECT_TRUE(tmp.entries().empty()); // a failed close leaves nothing behind
}

TEST_F(PackageWriterTest, FailingCallbackWriteClosesTheOutput) {
    output.writeStatus = static_cast<gnr::Status>(5);
    PackageWriter writer(L"name.slpk", &output, false);
    writer.open();
    writer.writeTextPlain(L"a.json", "{}");
    try {
        writer.close();
        FAIL() << "close succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't write to callbacks. File handle: 1, Status: 5");
    }
    ASSERT_EQ(output.outputs.size(), 1u);
    // An output that was opened is closed even when writing to it fails, and the single recorded
    // write shows that streaming stops at the first error instead of trying again.
    EXPECT_TRUE(output.outputs[0].closed);
    EXPECT_EQ(output.outputs[0].writeSizes.size(), 1u);
}

TEST_F(PackageWriterTest, FailedMemberWriteLeavesNothingAfterDestruction) {
    {
        PackageWriter writer(L"name.slpk", &output, false);
        writer.open();
        // The temporary file exists as soon as open returns, before any member is written.
        ASSERT_EQ(tmp.entries().size(), 1u);
        // Files may not grow past 64 KiB for the moment: minizip's write of the entry fails.
        std::vector<std::uint8_t> data(1 << 20, 1);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Just the soft limit is lowered. The hard limit stays, which is why an unprivileged
        // process can raise the soft one again afterwards.
        rlimit low = old;
        low.rlim_cur = 1 << 16;
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error instead. It must be ignored before the limit
        // drops and restored after the limit is back.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &low);
        // The message is kept and checked after the limits are restored, so that reporting a
        // failure isn't itself subject to the file size limit. It stays empty if nothing was
        // thrown, which fails the check.
        std::string message;
        try {
            writer.writeBinaryPlain(L"big.bin", data.data(), data.size(), false);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(message, "Error while writing into file in zipfile");
    }
    // close was never called, so no output was opened, and the destructor alone has to remove the
    // temporary file.
    EXPECT_TRUE(output.outputs.empty());
    EXPECT_TRUE(tmp.entries().empty());
}

// The constructor opens no archive. A write without open is reported as an exception and not
// silently dropped.
TEST_F(PackageWriterTest, WriteBeforeOpenFails) {
    PackageWriter writer(L"name.slpk", &output, false);
    try {
        writer.writeTextPlain(L"a.json", "{}");
        FAIL() << "write succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error while opening file in zipfile");
    }
}

TEST_F(PackageWriterTest, UnwritableTemporaryDirectoryFailsOpen) {
    // The folder is named but never created, so the writer, which takes its location from TMPDIR,
    // can't create its file there.
    const auto missing = tmp.path / "missing";
    ::setenv("TMPDIR", missing.c_str(), 1);
    PackageWriter writer(L"name.slpk", &output, false);
    try {
        writer.open();
        FAIL() << "open succeeded";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // rfind with position 0 matches at the very start, which makes it a prefix test. The
        // random file name in the middle can't be predicted, so just the beginning and the last
        // two characters are compared.
        EXPECT_EQ(text.rfind("Error opening zip file '" + missing.string() + "/", 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 2), "'.");
    }
}

TEST_F(PackageWriterTest, StatisticsGoToLogStatsWithHandleZero) {
    // The first entry leaves its content type unset and the second sets one, so the checks below
    // also fix the default, CT_GEOMETRY.
    i3s::StatisticsList statistics(2);
    statistics[0].indices = {3, 4};
    statistics[1].contentType = gnr::CT_TEXTURE;
    PackageWriter writer(L"s.slpk", &output, true);
    EXPECT_TRUE(writer.isLogEnabled());
    writer.open();
    writer.writeText(L"a.json", "{}", statistics);
    writer.close();
    ASSERT_EQ(output.stats.size(), 2u);
    // Statistics are reported with handle 0 and not with the handle of an opened output. They
    // arrive in the order of the list, one call per entry.
    EXPECT_EQ(output.stats[0].handle, 0u);
    EXPECT_EQ(output.stats[0].indices, (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(output.stats[0].type, gnr::CT_GEOMETRY);
    EXPECT_EQ(output.stats[1].handle, 0u);
    EXPECT_EQ(output.stats[1].type, gnr::CT_TEXTURE);
}

} // namespace
