/*
 * Walks files the way a reader of embedded media does and checks which contents reach a registered
 * read function. The tests build small scenes with video and twoMedia, open them from a stream or
 * a path, and pass the walk to walkMedia. That helper enters Objects and each Video in turn and
 * calls readContent, which hands name and bytes to readFunction. readFunction notes them in a
 * Handler and returns the Handler's answer, which has to come back out of readContent unchanged.
 * Each record and block entered has to be left again in reverse order.
 */
#include "FbxTestSupport.h"

#include "fbxrec/RecordWalk.h"

#include <gnrtest/TempDir.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// One call of the read function. Name and bytes are copies, so they can be inspected after the
// walk is over.
struct Offered {
    ClassHint hint;
    std::string name;
    Bytes bytes;
};

// The user data of readFunction. offered grows inside the callback, while relativeNames is filled
// by walkMedia and so also lists videos without content.
struct Handler {
    std::vector<Offered> offered;
    std::vector<std::string> relativeNames;
    int answer = 2;
};

// userData must be the Handler given at registration, as it is cast back unchecked.
int readFunction(void* userData, ClassHint hint, const char* name, const void* bytes, std::size_t count) {
    auto* h = static_cast<Handler*>(userData);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // A null pointer is recorded as empty bytes and never used to form a range.
    h->offered.push_back({hint, name, b ? Bytes(b, b + count) : Bytes()});
    return h->answer;
}

Record video(std::int64_t id, const std::string& file, const Bytes& content, bool binaryNames) {
    // The binary form of the name joins its parts with a zero byte and a one. The explicit length
    // 2 is needed, since a string made from the literal alone would end at the zero.
    Record v("Video", {id, binaryNames ? "tex" + std::string("\0\1", 2) + "Video" : std::string("Video::tex"), "Clip"});
    v.children = {Record("Type", {"Clip"}), Record("Filename", {file}), Record("RelativeFilename", {"rel/" + file})};
    // Empty content leaves the Content child out altogether. A test that wants one without bytes
    // has to add it by hand.
    if (!content.empty())
        v.children.emplace_back("Content", std::vector<Property>{RawBytes{content}});
    return v;
}

std::vector<Record> twoMedia(bool binaryNames) {
    // Three videos, two of them with content. The one without stands between the others, and a
    // Model comes first, so an index that counted all children would go wrong. The zero byte
    // inside the first content catches code that treats it as text.
    return {Record("Objects", {},
                   {Record("Model", {std::int64_t(1), "m", "Mesh"}),
                    video(10, "C:\\tex\\brick.png", Bytes{1, 2, 3, 0, 4}, binaryNames),
                    video(11, "noContent.png", Bytes{}, binaryNames),
                    video(12, "C:\\tex\\roof.png", Bytes(3000, 7), binaryNames)})};
}

// The walk of the embedded-media reader: every Video of Objects, its Filename, its Content.
std::vector<int> walkMedia(RecordWalk& walk, Handler& handler) {
    EmbeddedFileCallback callback;
    callback.registerReadFunction(&readFunction, &handler);
    // The walk gets a pointer to a local object, which is why it is set back to null before
    // returning.
    walk.setEmbeddedFileCallback(&callback);
    std::vector<int> answers;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(walk.openMainSection());
    EXPECT_TRUE(walk.enterRecord("Objects"));
    EXPECT_TRUE(walk.enterBlock());
    const int count = walk.recordCount("Video");
    for (int i = 0; i < count; ++i) {
        // The index counts records named Video alone, so 0 is the first video although a Model
        // stands before it.
        if (!walk.enterRecord("Video", i))
            continue;
        EXPECT_TRUE(walk.enterBlock());
        const std::string file = walk.stringField("Filename");
        const std::string relative = walk.stringField("RelativeFilename");
        handler.relativeNames.push_back(relative);
        // A missing field gives an empty string, so hasField is what tells a missing Content from
        // an empty one.
        EXPECT_EQ(walk.stringField("Absent"), "");
        // A video without Content adds no answer: three videos in twoMedia give two answers.
        if (walk.hasField("Content"))
            answers.push_back(walk.readContent(file, relative, "", ClassHint::Video));
        walk.leaveBlock();
        walk.leaveRecord();
    }
    // Valid indices end at count - 1. The refused entry changes nothing, so the block of Objects
    // is still the one left next.
    EXPECT_FALSE(walk.enterRecord("Video", count));
    walk.leaveBlock();
    walk.leaveRecord();
    walk.setEmbeddedFileCallback(nullptr);
    return answers;
}

} // namespace

TEST(FbxRecordWalk, BinaryFileOffersBothMediaInFileOrderAndAnswersComeBack) {
    // Three answers, so that a walk which returned a fixed value or reduced the answer to true or
    // false would be noticed.
    for (int answer : {0, 1, 2}) {
        for (Form form : {Form::Binary74, Form::Binary75}) {
            MemoryStream stream(writeForm(form, twoMedia(true)));
            RecordWalk walk;
            // The refused attempt comes first on purpose: the same stream and walk have to be
            // usable for the right variant afterwards.
            EXPECT_FALSE(walk.open(stream, RecordWalk::Text));
            ASSERT_TRUE(walk.open(stream, RecordWalk::Binary)) << walk.errorText();
            Handler handler;
            handler.answer = answer;
            EXPECT_EQ(walkMedia(walk, handler), (std::vector<int>{answer, answer})) << formName(form);
            ASSERT_EQ(handler.offered.size(), 2u);
            EXPECT_EQ(handler.offered[0].hint, ClassHint::Video);
            EXPECT_EQ(handler.offered[0].name, "C:\\tex\\brick.png");
            EXPECT_EQ(handler.offered[0].bytes, (Bytes{1, 2, 3, 0, 4}));
            EXPECT_EQ(handler.offered[1].name, "C:\\tex\\roof.png");
            EXPECT_EQ(handler.offered[1].bytes, Bytes(3000, 7));
            EXPECT_EQ(handler.relativeNames, (std::vector<std::string>{"rel/C:\\tex\\brick.png", "rel/noContent.png",
                                                                       "rel/C:\\tex\\roof.png"}));
        }
    }
}

TEST(FbxRecordWalk, TextFileWithBase64ContentOffersNone) {
    MemoryStream stream(writeForm(Form::Ascii, twoMedia(false)));
    // The text form does carry the content.
    const Document doc = readDocument(stream.bytes());
    ASSERT_NE(doc.records[0].child("Video")->child("Content"), nullptr);

    RecordWalk walk;
    EXPECT_FALSE(walk.open(stream, RecordWalk::Binary));
    ASSERT_TRUE(walk.open(stream, RecordWalk::Text)) << walk.errorText();
    Handler handler;
    // walkMedia records an answer for each readContent call, so an empty list means that hasField
    // denied Content throughout the text file.
    EXPECT_TRUE(walkMedia(walk, handler).empty());
    EXPECT_TRUE(handler.offered.empty());
}

TEST(FbxRecordWalk, OpensByPathAndFailsBothVariantsOnOtherFiles) {
    gnrtest::TempDir dir;
    const Bytes whole = writeForm(Form::Binary75, twoMedia(true));
    struct Case {
        std::string file;
        Bytes bytes;
        bool binary, text;
    };
    const std::vector<Case> cases = {
        {"media file.fbx", whole, true, false},
        {"text.fbx", writeForm(Form::Ascii, twoMedia(false)), false, true},
        {"neither.fbx", Bytes{'P', 'K', 3, 4, 0, 0}, false, false},
        {"empty.fbx", Bytes{}, false, false},
        {"cut.fbx", Bytes(whole.begin(), whole.begin() + 100), false, false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.file).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the walk opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        RecordWalk walk;
        // Both variants are tried on one walk, so the second open also has to cope with what the
        // first left behind, whether it succeeded or failed.
        EXPECT_EQ(walk.open(path, RecordWalk::Binary), c.binary) << c.file << walk.errorText();
        EXPECT_EQ(walk.open(path, RecordWalk::Text), c.text) << c.file << walk.errorText();
        if (!c.binary && !c.text) {
            // After two failed opens there is no section to enter, and the error text has to
            // remain available.
            EXPECT_FALSE(walk.openMainSection());
            EXPECT_TRUE(walk.errorText().starts_with("FBX: ")) << walk.errorText();
        }
    }
    RecordWalk walk;
    ASSERT_TRUE(walk.open((dir / "media file.fbx").string(), RecordWalk::Binary));
    Handler handler;
    EXPECT_EQ(walkMedia(walk, handler).size(), 2u);
    EXPECT_FALSE(walk.open((dir / "missing.fbx").string(), RecordWalk::Binary));
}

TEST(FbxRecordWalk, VideoWithEmptyContentStillReachesTheReadFunction) {
    std::vector<Record> records = {Record("Objects", {}, {video(1, "a.png", Bytes{}, true)})};
    // Added here because video drops empty content. Objects is the only record and the video its
    // only child.
    records[0].children[0].children.emplace_back("Content", std::vector<Property>{RawBytes{}});
    MemoryStream stream(writeForm(Form::Binary75, records));
    RecordWalk walk;
    ASSERT_TRUE(walk.open(stream, RecordWalk::Binary));
    Handler handler;
    handler.answer = 0;
    // One answer of 0, not an empty list: the function was called although there were no bytes.
    EXPECT_EQ(walkMedia(walk, handler), std::vector<int>{0});
    ASSERT_EQ(handler.offered.size(), 1u);
    EXPECT_TRUE(handler.offered[0].bytes.empty());
}

TEST(FbxRecordWalk, BlenderFixturesEmbedTheirPng) {
    const Bytes png = readFile(fixturePath("box texture.png"));
    // With an empty file the comparison of the bytes below would prove nothing.
    ASSERT_FALSE(png.empty());
    for (const char* file : {"box_metres.fbx", "box_centimetres.fbx", "box_zup.fbx"}) {
        const Document doc = readDocument(readFile(fixturePath(file)));
        EXPECT_TRUE(doc.binary) << file;
        EXPECT_EQ(doc.version, 7400u) << file;
        RecordWalk walk;
        ASSERT_TRUE(walk.open(fixturePath(file), RecordWalk::Binary)) << walk.errorText();
        Handler handler;
        // 2 is the Handler's default answer, and a single entry means that each file holds one
        // video with content.
        EXPECT_EQ(walkMedia(walk, handler), std::vector<int>{2}) << file;
        ASSERT_EQ(handler.offered.size(), 1u) << file;
        // Only the end is compared, as the directory in front of the file name is not what this
        // test is about.
        EXPECT_TRUE(handler.offered[0].name.ends_with("box texture.png")) << handler.offered[0].name;
        EXPECT_EQ(handler.offered[0].bytes, png) << file;
    }
}
