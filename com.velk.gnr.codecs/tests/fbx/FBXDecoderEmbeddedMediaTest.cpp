// The media embedded in FBX files: the provider's keys and values, the adaptor's bytes, names that
// need encoding, relative names, refusals.

#include "FBXDecoderTestSupport.h"

namespace {

using namespace fbxdectest;

// A binary file whose one material carries a diffuse texture per image; the images are embedded
// and stored under `storedNames` (one per image, in order).
std::string fileWithMedia(const gnrtest::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& images,
                          const std::vector<std::string>& storedNames) {
    // Builds a quad with one painted face, exports it with its textures and then changes the
    // stored names. The images are first written into `dir` under plain file names, since each
    // texture refers to its image by path.
    OwnedScene s;
    auto* mesh = quadMesh(*s.manager, "quad");
    setMaterialIndices(*mesh, {0});
    fbxrec::Node* node = s.node("quad", mesh);
    auto* material = s.manager->create<fbxrec::SurfacePhong>("paint");
    node->addMaterial(material);
    for (const auto& [file, bytes] : images) {
        writeBytes(dir / file, bytes);
        auto* texture = s.manager->create<fbxrec::FileTexture>(file);
        texture->setFileName((dir / file).string());
        texture->setRelativeFileName(file);
        // Every texture is connected to the same property, so one material carries all the images
        // in the order given.
        material->findProperty("DiffuseColor")->connectSrcObject(texture);
    }
    // Renaming after the export lets the file hold names that are awkward or impossible to create
    // on disk, such as "C:\tex\brick.png" or "b?.png". The names are matched by position, so
    // `storedNames` must follow the order of `images`.
    return renameMedia(exportScene(*s.scene, fbxrec::kBinaryWriterId, true), storedNames);
}

class FBXDecoderEmbeddedMedia : public testing::Test {
protected:
    void SetUp() override { ensureWorld(); }

    // Lists a file's media as the provider sees them, from name to URI text. A null map records a
    // failure and returns an empty list, so a test that expects an empty list still notices a
    // missing map.
    std::map<std::wstring, std::wstring> listed(const fs::path& file) {
        const FBXResolveMapProvider provider;
        codecstest::Owned<const gnr::ResolveMap> map(provider.createResolveMap(fileURIOf(file)));
        EXPECT_NE(map.get(), nullptr);
        if (map.get() == nullptr)
            return {};
        return entriesOf(map.get());
    }

    // googletest makes a new fixture for each test, so every test starts with its own empty folder
    // and can reuse names like model.fbx.
    gnrtest::TempDir dir;
};

TEST_F(FBXDecoderEmbeddedMedia, DriveLetterNamesListInOrderAndOpen) {
    const fs::path file = dir / "model.fbx";
    writeBytes(file, fileWithMedia(dir, {{"brick.png", "brick bytes"}, {"roof.png", "roof bytes"}},
                                   {"C:\\tex\\brick.png", "C:\\tex\\roof.png"}));
    // Collected in byte order, the order the provider adds them in.
    const std::set<std::string> names = FBXUtils::collectEmbeddedNames(fileURIOf(file));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"C:\\tex\\brick.png", "C:\\tex\\roof.png"}));
    const auto entries = listed(file);
    ASSERT_EQ(entries.size(), 2u);
    // The stored backslashes come back as forward slashes in the keys. The entries are sorted by
    // key, which puts brick before roof.
    EXPECT_EQ(entries.begin()->first, L"C:/tex/brick.png");
    EXPECT_EQ(std::next(entries.begin())->first, L"C:/tex/roof.png");
    const std::wstring& value = entries.at(L"C:/tex/brick.png");
    // ":" is encoded like the other delimiters; the URI's path is the name all the same.
    EXPECT_EQ(value, L"fbx:" + fileURIOf(file)->getText() + L"!/C%3A/tex/brick.png");
    // The two images have different contents, so an adaptor that served the wrong medium would be
    // noticed.
    EXPECT_EQ(served(gnrx::URI::create(value)), "brick bytes");
    EXPECT_EQ(served(gnrx::URI::create(entries.at(L"C:/tex/roof.png"))), "roof bytes");
    // A name that is not embedded.
    const gnrx::URIPtr missing = gnrx::URI::create(L"fbx:" + fileURIOf(file)->getText() + L"!/C:/tex/none.png");
    // The URI is well formed and its container exists, so the error has to come from the search
    // for the name and not from the check of the URI.
    EXPECT_EQ(statusOf([&] { served(missing); }), gnr::STATUS_FILE_NOT_FOUND);
}

TEST_F(FBXDecoderEmbeddedMedia, BlenderMediumWithASpaceIsEncodedAndOpens) {
    const fs::path file = dir / "box.fbx";
    fs::copy_file(fixture("box_metres.fbx"), file);
    const auto entries = listed(file);
    ASSERT_EQ(entries.size(), 1u);
    const auto& [key, value] = *entries.begin();
    // Only the end of the key is compared, as the name stored in the fixture has a path in front.
    // The key keeps the space, while the value has it encoded as %20.
    EXPECT_TRUE(key.ends_with(L"/box texture.png")) << util::toUTF8FromUTF16(key);
    EXPECT_TRUE(value.ends_with(L"/box%20texture.png")) << util::toUTF8FromUTF16(value);
    EXPECT_EQ(served(gnrx::URI::create(value)), readBytes(fixture("box texture.png")));
}

TEST_F(FBXDecoderEmbeddedMedia, ReservedCharactersAndRelativeNamesOpenThroughTheirValues) {
    const fs::path file = dir / "model.fbx";
    // The names hold "#", "?" and "!", which have a meaning in URIs, and a relative folder with a
    // backslash. Four different contents show that each value leads to its own image.
    writeBytes(file, fileWithMedia(dir, {{"1.png", "one"}, {"2.png", "two"}, {"3.png", "three"}, {"4.png", "four"}},
                                   {"a#b.png", "b?.png", "c!d.png", "model.fbm\\img.png"}));
    const auto entries = listed(file);
    const std::map<std::wstring, std::string> expected{
        {L"a#b.png", "one"}, {L"b?.png", "two"}, {L"c!d.png", "three"}, {L"model.fbm/img.png", "four"}};
    // Equal sizes together with the lookup of each expected key rule out additional entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (const auto& [key, bytes] : expected) {
        SCOPED_TRACE(util::toUTF8FromUTF16(key));
        // Fatal, because at() in the next line would throw for a missing key.
        ASSERT_EQ(entries.count(key), 1u);
        EXPECT_EQ(served(gnrx::URI::create(entries.at(key))), bytes);
    }
}

TEST_F(FBXDecoderEmbeddedMedia, TextFilesListNothing) {
    OwnedScene s;
    s.node("quad", quadMesh(*s.manager, "quad"));
    const fs::path file = dir / "text.fbx";
    writeBytes(file, exportScene(*s.scene, fbxrec::kAsciiWriterId));
    // The provider must return a map that is empty; listed() would record a failure for a null
    // one.
    EXPECT_TRUE(listed(file).empty());
}

TEST_F(FBXDecoderEmbeddedMedia, FactoriesAndRefusals) {
    const FBXAdaptorFactory adaptor;
    const FBXResolveMapProviderFactory provider;
    EXPECT_EQ(adaptor.getID(), L"com.velk.gnr.codecs.FBXAdaptor");
    EXPECT_EQ(adaptor.getName(), L"Adaptor for FBX embedded images");
    EXPECT_EQ(adaptor.getDescription(), L"Creates a Stream for FBX embedded data.");
    EXPECT_EQ(provider.getID(), L"com.velk.gnr.codecs.FBXResolveMapProvider");
    EXPECT_EQ(provider.getName(), L"ResolveMapProvider for FBX embedded images");
    EXPECT_EQ(provider.getDescription(), L"Resolves URIs for FBX embedded data.");

    // None of these files exists yet, so the answers of canHandleURI below can rest only on the
    // URI. The provider goes by the extension and minds its case, refusing .FBX; the adaptor goes
    // by the scheme and refuses both the plain and the zip URI.
    const gnrx::URIPtr plain = fileURIOf(dir / "model.fbx");
    const gnrx::URIPtr upper = fileURIOf(dir / "model.FBX");
    const gnrx::URIPtr zip = gnrx::URIUtils::createCompositeURI(plain, L"zip", L"/a.png");
    const gnrx::URIPtr fbxURI = gnrx::URIUtils::createCompositeURI(plain, L"fbx", L"/a.png");
    EXPECT_TRUE(provider.canHandleURI(plain));
    EXPECT_FALSE(provider.canHandleURI(upper));
    EXPECT_TRUE(adaptor.canHandleURI(fbxURI));
    EXPECT_FALSE(adaptor.canHandleURI(plain));
    EXPECT_FALSE(adaptor.canHandleURI(zip));

    const FBXAdaptor a;
    const FBXResolveMapProvider p;
    // Still without a file on disk: the wrong scheme or extension is reported as an illegal value,
    // not as a file that cannot be found.
    EXPECT_EQ(statusOf([&] { a.createStream(plain); }), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(statusOf([&] { a.createStream(zip); }), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(statusOf([&] { p.createResolveMap(upper); }), gnr::STATUS_ILLEGAL_VALUE);
    // Not an FBX file in either form.
    writeBytes(dir / "model.fbx", "not an FBX file at all");
    // The name is acceptable now, so the same status comes from the contents this time. Provider
    // and adaptor have to agree on it.
    EXPECT_EQ(statusOf([&] { p.createResolveMap(plain); }), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(statusOf([&] { a.createStream(fbxURI); }), gnr::STATUS_ILLEGAL_VALUE);
    // A folder: its stream cannot be opened.
    fs::create_directories(dir / "folder.fbx");
    codecstest::LogCapture log;
    // A folder whose name ends in .fbx passes the check of the name, and the failure to open it
    // has a status of its own, apart from that for unreadable contents.
    EXPECT_EQ(statusOf([&] { p.createResolveMap(fileURIOf(dir / "folder.fbx")); }), gnr::STATUS_COULD_NOT_OPEN_FILE);
}

TEST(FBXDecoderEmbeddedMediaReadFunction, AnswersOneZeroAndTwo) {
    // The return value is 1 for an entry that is not a video, 0 for a video without data, by null
    // pointer or by zero size, and 2 for one that was taken.
    FBXUtils::EmbeddedNameCollector collector;
    EXPECT_EQ(FBXUtils::readEmbeddedFile(&collector, fbxrec::ClassHint::Other, "a", "x", 1), 1);
    EXPECT_EQ(FBXUtils::readEmbeddedFile(&collector, fbxrec::ClassHint::Video, "b", nullptr, 4), 0);
    EXPECT_EQ(FBXUtils::readEmbeddedFile(&collector, fbxrec::ClassHint::Video, "c", "x", 0), 0);
    EXPECT_EQ(FBXUtils::readEmbeddedFile(&collector, fbxrec::ClassHint::Video, "d", "x", 1), 2);
    // A repeated name is answered with 2 again although its data differ, and the set still holds
    // it once.
    EXPECT_EQ(FBXUtils::readEmbeddedFile(&collector, fbxrec::ClassHint::Video, "d", "y", 1), 2);
    // Only the entry answered with 2 was collected; "a", "b" and "c" left no name behind.
    EXPECT_EQ(collector.names(), std::set<std::string>{"d"});

    EmbeddedFileFinder finder("/rel/x.png");
    // Backslashes count as slashes, and a relative stored name matches a path with "/" in front:
    // "rel\x.png" is found as "/rel/x.png".
    EXPECT_TRUE(finder.wantsFile("rel\\x.png"));
    // A drive name gets no leading slash, so "C:\x.png" is found as "C:/x.png" but not as
    // "/C:/x.png".
    EXPECT_FALSE(EmbeddedFileFinder("/C:/x.png").wantsFile("C:\\x.png"));
    EXPECT_TRUE(EmbeddedFileFinder("C:/x.png").wantsFile("C:\\x.png"));
    // A stored name that already begins with a slash does not get a second one.
    EXPECT_FALSE(EmbeddedFileFinder("//abs.png").wantsFile("/abs.png"));
}

} // namespace
