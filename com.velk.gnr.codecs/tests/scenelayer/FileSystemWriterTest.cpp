/*
 * Follows members from the scene layer's writers to the output callbacks, on disk and in a
 * recording output. FileSystemWriter puts its root before the member path, opens an output, writes
 * and closes it, and turns a failure status into an exception. GZipWriter wraps such a writer and
 * compresses what it passes on, and JsonElement serializes into a JSON buffer before it writes its
 * member. The file output is created first and destroyed after the writers that use it, and the
 * files are read only then.
 */
#include "scenelayer/FileSystemWriter.h"
#include "scenelayer/GZipWriter.h"
#include "scenelayer/JsonElement.h"

#include "common/JsonWriter.h"
#include "gnr/FileOutputCallbacks.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using sltest::RecordingOutput;

TEST(FileSystemWriterTest, MembersBecomeFilesUnderTheRoot) {
    sltest::ScopedTempDir dir;
    gnr::Status status = gnr::STATUS_OK;
    gnr::FileOutputCallbacks* files = gnr::FileOutputCallbacks::create(
        dir.path.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status);
    ASSERT_NE(files, nullptr);
    {
        // The writer uses the file output without owning it, so this scope ends before the output
        // is destroyed.
        i3s::FileSystemWriter writer(L"layer/", files, false);
        writer.open();
        EXPECT_TRUE(writer.writeTextPlain(L"3dSceneLayer.json", "{\"a\":1}"));
        // A zero byte and 0xFF show that binary members pass through without any text encoding.
        const std::uint8_t bytes[] = {0, 1, 2, 0xFF};
        EXPECT_EQ(writer.writeBinaryPlain(L"nodes/0/geometries/0.bin", bytes, sizeof bytes, true), 4u);
        // The result is the number of bytes written. Null data with size 0 is valid and still
        // creates the file, as the checks below show.
        EXPECT_EQ(writer.writeBinaryPlain(L"empty.bin", nullptr, 0, false), 0u);
        writer.close();
    }
    files->destroy();
    EXPECT_EQ(sltest::readFile(dir.path / "layer/3dSceneLayer.json"), "{\"a\":1}");
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    EXPECT_EQ(sltest::readFile(dir.path / "layer/nodes/0/geometries/0.bin"), std::string("\0\1\2\xFF", 4));
    // Asserted before the size is asked for, since file_size throws when the file does not exist.
    ASSERT_TRUE(std::filesystem::is_regular_file(dir.path / "layer/empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(dir.path / "layer/empty.bin"), 0u);
}

// A second layer of one root through the same file output: the file output would write its
// members under suffixed names, which the layer's readers never find; the member fails instead,
// naming itself, and the first layer's file keeps its bytes.
TEST(FileSystemWriterTest, AMemberTheOutputWouldRenameFails) {
    sltest::ScopedTempDir dir;
    gnr::Status status = gnr::STATUS_OK;
    gnr::FileOutputCallbacks* files = gnr::FileOutputCallbacks::create(
        dir.path.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status);
    ASSERT_NE(files, nullptr);
    {
        i3s::FileSystemWriter first(L"layer/", files, false);
        EXPECT_TRUE(first.writeTextPlain(L"3dSceneLayer.json", "{\"a\":1}"));
        i3s::FileSystemWriter second(L"layer/", files, false);
        try {
            second.writeTextPlain(L"3dSceneLayer.json", "{\"a\":2}");
            // ADD_FAILURE lets the test run on to destroy the file output; FAIL would return from
            // here and skip that.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("'3dSceneLayer.json'"), std::string::npos) << e.what();
        }
    }
    files->destroy();
    EXPECT_EQ(sltest::readFile(dir.path / "layer/3dSceneLayer.json"), "{\"a\":1}");
}

TEST(FileSystemWriterTest, CallSequenceAndStatistics) {
    i3s::StatisticsList statistics(1);
    statistics[0].indices = {9};
    // Each round gets a fresh output, so the counts and handles below start over.
    for (bool log : {false, true}) {
        SCOPED_TRACE(log);
        RecordingOutput output;
        i3s::FileSystemWriter writer(L"root/", &output, log);
        EXPECT_EQ(writer.isLogEnabled(), log);
        // Member writers fill statistics only with logging on.
        writer.writeText(L"a.json", "{}", log ? statistics : i3s::StatisticsList());
        writer.writeBinary(L"b.bin", nullptr, 0, false, log ? statistics : i3s::StatisticsList());
        ASSERT_EQ(output.outputs.size(), 2u);
        EXPECT_EQ(output.outputs[0].name, L"root/a.json");
        EXPECT_EQ(output.outputs[0].encoding, gnr::SimpleOutputCallbacks::SE_UTF8);
        EXPECT_EQ(output.outputs[1].encoding, gnr::SimpleOutputCallbacks::SE_NATIVE);
        // An empty member still makes one write call, of zero bytes.
        EXPECT_EQ(output.outputs[1].writeSizes, (std::vector<std::size_t>{0}));
        for (const auto& o : output.outputs) {
            EXPECT_EQ(o.encoderId, L"com.velk.gnr.codecs.I3SEncoder");
            EXPECT_EQ(o.type, gnr::CT_GEOMETRY);
            EXPECT_TRUE(o.closed);
        }
        if (log) {
            ASSERT_EQ(output.stats.size(), 2u);
            // The handles tie each statistics entry to its own output: 1 is a.json, 2 is b.bin.
            EXPECT_EQ(output.stats[0].handle, 1u);
            EXPECT_EQ(output.stats[1].handle, 2u);
            EXPECT_EQ(output.stats[0].indices, (std::vector<std::uint64_t>{9}));
        } else {
            EXPECT_TRUE(output.stats.empty());
        }
    }
}

TEST(FileSystemWriterTest, RefusedOpenOrWriteRaises) {
    // Callbacks that leave the status alone report success; set one that reports failure.
    struct FailingOpen : RecordingOutput {
        // Reports failure through the status and returns handle 0. The status is dereferenced, so
        // the writer has to pass one.
        std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                           gnr::Status* status = nullptr) override {
            *status = static_cast<gnr::Status>(8);
            return 0;
        }
    } failingOpen;
    try {
        i3s::FileSystemWriter(L"r/", &failingOpen, false).writeTextPlain(L"a.json", "{}");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message names the member without the root "r/" and gives the status as a number.
        EXPECT_STREQ(e.what(), "Error writing member 'a.json'. Status: 8");
    }
    RecordingOutput failingWrite;
    failingWrite.writeStatus = static_cast<gnr::Status>(3);
    try {
        i3s::FileSystemWriter(L"r/", &failingWrite, false).writeBinaryPlain(L"b.bin", nullptr, 0, false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error writing member 'b.bin'. Status: 3");
    }
    ASSERT_EQ(failingWrite.outputs.size(), 1u);
    // The output was opened before the write failed, so it must be closed even though the writer
    // throws.
    EXPECT_TRUE(failingWrite.outputs[0].closed);
}

TEST(GZipWriterTest, CompressedBinaryReturnsTheCompressedSize) {
    RecordingOutput output;
    // The outer writer owns the file writer and answers isLogEnabled from it, hence the true
    // below.
    i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"", &output, true));
    EXPECT_TRUE(writer.isLogEnabled());
    // Ten thousand equal bytes shrink well, so the compressed size is sure to be below the input
    // size.
    std::vector<std::uint8_t> data(10000, 'x');
    const std::uint64_t n = writer.writeBinaryPlain(L"a.bin", data.data(), data.size(), true);
    ASSERT_EQ(output.outputs.size(), 1u);
    // The suffix is added by the gzip writer; the caller passes the plain member name.
    EXPECT_EQ(output.outputs[0].name, L"a.bin.gz");
    EXPECT_EQ(n, output.outputs[0].bytes.size());
    EXPECT_LT(n, data.size());
    // A gzip stream starts with the bytes 0x1F 0x8B, which shows that the recorded bytes are a
    // gzip stream and not bare deflate data.
    EXPECT_EQ(output.outputs[0].bytes[0], 0x1F);
    EXPECT_EQ(output.outputs[0].bytes[1], 0x8B);
}

// A JSON element whose content each test supplies as a function. Without a body serialize writes
// nothing, which gives the empty document case. Folder and file name are fixed, so its member is
// nodes/0/doc.json.
class Document : public i3s::JsonElement {
public:
    std::function<void(JsonWriter&, i3s::Writer&)> body;
    void serialize(JsonWriter& json, i3s::Writer& writer, i3s::StatisticsList&) override {
        if (body)
            body(json, writer);
    }
    std::wstring getFolder() const override { return L"nodes/0/"; }
    std::wstring getFileName() const override { return L"doc.json"; }
};

TEST(JsonElementTest, WritesTheSerializedTextUnderFolderAndName) {
    RecordingOutput output;
    i3s::FileSystemWriter writer(L"", &output, false);
    Document doc;
    doc.body = [](JsonWriter& json, i3s::Writer& w) {
        w.writeTextPlain(L"inner.json", "1"); // a member written from inside serialize comes first
        json.StartObject().String("a").Double(0.5).EndObject();
    };
    doc.write(writer);
    // The document's own member is written only once serialize has returned, so the inner one is
    // recorded before it.
    ASSERT_EQ(output.outputs.size(), 2u);
    EXPECT_EQ(output.outputs[0].name, L"inner.json");
    EXPECT_EQ(output.outputs[1].name, L"nodes/0/doc.json");
    EXPECT_EQ(std::string(output.outputs[1].bytes.begin(), output.outputs[1].bytes.end()), "{\"a\":0.5}");
}

TEST(JsonElementTest, EmptyAndThrowingSerialize) {
    RecordingOutput output;
    i3s::FileSystemWriter writer(L"", &output, false);
    Document empty;
    empty.write(writer);
    ASSERT_EQ(output.outputs.size(), 1u);
    EXPECT_EQ(output.outputs[0].name, L"nodes/0/doc.json");
    // A document without any JSON still becomes a member, with no bytes in it.
    EXPECT_TRUE(output.outputs[0].bytes.empty());

    Document throwing;
    throwing.body = [](JsonWriter& json, i3s::Writer&) {
        json.StartObject();
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(throwing.write(writer), std::runtime_error);
    // The one output is still that of the empty document. An exception in serialize leaves before
    // the member is opened, so no half-written JSON appears.
    EXPECT_EQ(output.outputs.size(), 1u);
}

} // namespace
