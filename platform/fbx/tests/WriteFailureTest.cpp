/*
 * Checks that the writers report trouble by throwing instead of leaving a damaged file behind a
 * normal return. One large record set is written to streams that fail after a chosen number of
 * bytes or on seeking, and read back where writing should succeed. The remaining tests feed the
 * writers names, versions and nesting that the formats cannot express.
 */
#include "FbxTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// Large enough that record headers leave the writer's buffer before their end offsets are known.
std::vector<Record> largeSet() {
    // The fixed seed repeats the same data on each run. Random doubles compress poorly, so the
    // 320000 bytes of values stay large in the compressed forms too.
    std::mt19937 rng(3);
    std::vector<double> values(40000);
    for (double& v : values)
        v = std::uniform_real_distribution<double>(-1, 1)(rng);
    return {Record("Objects", {}, {Record("Geometry", {std::int64_t(1)}, {Record("Vertices", {values})})}),
            Record("Connections", {}, {Record("C", {"OO", std::int64_t(1), std::int64_t(0)})})};
}

} // namespace

TEST(FbxWriteFailure, FailingWriteAfterNBytesFailsTheWholeWrite) {
    const std::vector<Record> records = largeSet();
    for (Form form : {Form::Binary74, Form::Binary75, Form::Ascii}) {
        // A complete write gives the length from which the late failure points are derived; full -
        // 1 leaves room for all but one byte.
        const std::size_t full = writeForm(form, records).size();
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(26), std::size_t(27), std::size_t(1000),
                              std::size_t(70000), full / 2, full - 17, full - 1}) {
            FailingStream stream;
            stream.failAfter = n;
            WriteOptions options;
            if (form == Form::Binary74)
                options.version = 7400;
            EXPECT_THROW(form == Form::Ascii ? writeAscii(stream, records, options)
                                             : writeBinary(stream, records, options),
                         std::runtime_error)
                << formName(form) << " failing after " << n;
        }
        // Patches write their headers twice: the stream takes more than the file's length.
        FailingStream stream;
        stream.failAfter = 2 * full;
        EXPECT_NO_THROW(form == Form::Ascii ? writeAscii(stream, records)
                                            : writeBinary(stream, records, {form == Form::Binary74 ? 7400u : 7500u}));
    }
}

TEST(FbxWriteFailure, FailingSeekFailsTheBinaryWriteOnly) {
    const std::vector<Record> records = largeSet();
    FailingStream binary;
    binary.failSeek = true;
    EXPECT_THROW(writeBinary(binary, records), std::runtime_error);
    // The text writer never seeks.
    FailingStream text;
    text.failSeek = true;
    EXPECT_NO_THROW(writeAscii(text, records));
    // Objects and Connections are the two top-level records, so the text arrived whole.
    EXPECT_EQ(readDocument(text.bytes()).records.size(), 2u);
}

TEST(FbxWriteFailure, PatchingThroughTheStreamGivesTheSameBytes) {
    // Raw arrays bypass the writer's buffer, so their records are patched by seeking back.
    const std::vector<Record> records = largeSet();
    WriteOptions raw;
    // Far above the array's 320000 bytes, so the values are written uncompressed.
    raw.compressionThreshold = std::size_t(1) << 30;
    const Bytes b = writeForm(Form::Binary75, records, raw);
    EXPECT_TRUE(readDocument(b).records == records);
}

TEST(FbxWriteFailure, TextWriterRefusesNamesItCannotWrite) {
    // Covers an empty name, a leading digit, a space, the colon that ends a name in the text form,
    // and a control character. The accepted name below shows that '|', '_' and later digits are
    // fine.
    for (const char* name : {"", "9lives", "two words", "a:b", "Model\x01"}) {
        MemoryStream out;
        EXPECT_THROW(writeAscii(out, std::vector<Record>{Record(name)}), std::runtime_error) << name;
    }
    MemoryStream out;
    EXPECT_NO_THROW(writeAscii(out, std::vector<Record>{Record("Properties70|x_1")}));
}

TEST(FbxWriteFailure, BinaryWriterRefusesWhatItsHeadersCannotHold) {
    MemoryStream out;
    // One character more than the 255 that a one-byte length can count.
    EXPECT_THROW(writeBinary(out, std::vector<Record>{Record(std::string(256, 'n'))}), std::runtime_error);
    // The version is refused even with no records to write.
    for (std::uint32_t version : {6100u, 8000u}) {
        MemoryStream o;
        WriteOptions options;
        options.version = version;
        EXPECT_THROW(writeBinary(o, std::vector<Record>{}, options), std::runtime_error) << version;
    }
    MemoryStream unbalanced;
    auto writer = makeBinaryWriter(unbalanced);
    // The record is begun but not ended, so finish has to throw.
    writer->begin("Open", {});
    EXPECT_THROW(writer->finish(), std::runtime_error);
}
