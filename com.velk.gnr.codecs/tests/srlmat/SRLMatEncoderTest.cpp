// The .srlmat encoder: one file per distinct material below <baseName>/<name>/, its textures
// beside it (through the texture encoders), its failures; and through gnr::generate on
// the assembled export rules, with the files decoded back.
#include "RecordingCallbacks.h"
#include "obj/OBJDecodeSupport.h"

#include "srlmat/SRLMatEncoder.h"

#include "gnrtest/TempDir.h"
#include "gnrx/DataBackend.h"
#include "gnrx/MaterialUtils.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <cstring>

namespace {

using namespace objdecodetest;
using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;

// Names the encoder to gnr::generate and to the option validation, and is the id expected on the
// files it writes.
const wchar_t* const SRLMAT_ID = L"com.velk.gnr.codecs.SRLMatEncoder";

// A 2 x 2 RGB texture in memory named by the query.
TexturePtr texture(const std::wstring& name, std::uint8_t shade) {
    // 2 x 2 pixels of 3 bytes make 12. The array is handed to the texture builder and not freed
    // here.
    auto* pixels = new std::uint8_t[12];
    std::memset(pixels, shade, 12);
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, 12, L".raw"),
                                                      gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, 2, 2, gnrx::Texture::RGB8, pixels);
}

// No pixels and a null buffer: a texture that exists but is not valid, unlike a null pointer.
TexturePtr emptyTexture() {
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/none.png"), 0, 0,
                                                        gnrx::Texture::RGB8, nullptr);
}

// The maps become the items of diffuseMap in order; the encoder writes item 0 as colormap and item
// 1 as dirtmap. Green and blue are fixed, so red and the name tell materials apart.
MaterialPtr material(const std::wstring& name, double red, const std::vector<TexturePtr>& diffuseMaps = {},
                     const TexturePtr& opacity = nullptr) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", name);
    b.setFloatArray(L"diffuseColor", {red, 0.5, 0.25});
    if (!diffuseMaps.empty())
        b.setTextureArray(L"diffuseMap", diffuseMaps, std::vector<std::wstring>(diffuseMaps.size(), L""));
    if (opacity)
        b.setTextureArrayItem(L"opacityMap", 0, opacity, L"");
    return b.createSharedAndReset();
}

// The value of one key's line of a written file ("key," + value + "\n").
std::wstring lineValue(const std::wstring& text, const std::wstring& key) {
    // The comma belongs to the search text, so a key does not match a longer key that starts with
    // it.
    const std::wstring head = key + L",";
    std::size_t pos = text.rfind(L"\n" + head);
    // The first line has no line feed before it and is tested apart. Otherwise the position moves
    // past the line feed, but npos stays as it is, since adding 1 would wrap it to 0. In
    // "color.r,1\nname,brick\n" the key name is found at 9, moves to 10, and its value starts at
    // 15.
    pos = text.compare(0, head.size(), head) == 0 ? 0 : (pos == std::wstring::npos ? pos : pos + 1);
    // Differs from the empty string, which means that the key is there without a value.
    if (pos == std::wstring::npos)
        return L"(missing)";
    const std::size_t end = text.find(L'\n', pos);
    return text.substr(pos + head.size(), end - pos - head.size());
}

// Drives the encoder's static function directly, without a generate run. All writes of a test
// share one recorder and one namespace, so the recorded entities line up in the order they were
// opened.
class SRLMatEncoderTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
    // runtime.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
    void write(const std::vector<MaterialPtr>& materials, const std::wstring& baseName = L"out") {
        for (const MaterialPtr& m : materials)
            SRLMatEncoder::writeMaterialFile(callbacks, preparator, ns, baseName, m);
    }
    // The texture files written.
    std::size_t textureFiles() const {
        std::size_t n = 0;
        for (const auto& e : callbacks.entities)
            n += e.type == gnr::CT_TEXTURE ? 1 : 0;
        return n;
    }
    objtest::RecordingCallbacks callbacks;
    gnrx::DefaultNamePreparator preparator{L"_", L"_"};
    // Has to stay declared after preparator: members are initialised in order of declaration, and
    // this one calls it.
    gnrx::NamePreparator::NamespaceInfoPtr ns = preparator.newNamespace();
};

TEST_F(SRLMatEncoderTest, FolderPerMaterialWithItsTexturesOncePerFolder) {
    const TexturePtr bricks = texture(L"bricks", 10);
    // The same texture as colour and dirt map of one material, and as colour map of another.
    write({material(L"brick", 1.0, {bricks, bricks}), material(L"wall", 0.5, {bricks})});
    std::vector<std::wstring> names;
    for (const auto& e : callbacks.entities)
        names.push_back(e.name);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], L"out/brick/brick.srlmat");
    // "out/brick/" has 10 characters and "out/wall/" below has 9; what follows is the bare texture
    // file name, which is also the value expected in the material file.
    EXPECT_EQ(names[1].substr(0, 10), L"out/brick/");
    EXPECT_EQ(names[2], L"out/wall/wall.srlmat");
    EXPECT_EQ(names[3].substr(0, 9), L"out/wall/");
    // Three uses of one texture give two files: one for both maps of brick, one for wall, whose
    // folder does not refer to the other.
    EXPECT_EQ(textureFiles(), 2u);
    const std::wstring& brick = callbacks.entities[0].text;
    EXPECT_EQ(lineValue(brick, L"colormap"), names[1].substr(10));
    EXPECT_EQ(lineValue(brick, L"dirtmap"), names[1].substr(10));
    EXPECT_EQ(lineValue(callbacks.entities[2].text, L"colormap"), names[3].substr(9));
    EXPECT_EQ(lineValue(brick, L"name"), L"brick");
    for (const auto& e : callbacks.entities)
        EXPECT_TRUE(e.closed) << util::toOSNarrow(e.name);
    EXPECT_EQ(callbacks.entities[0].encoding, gnr::SimpleOutputCallbacks::SE_UTF8);
    EXPECT_EQ(callbacks.entities[0].encoderId, SRLMAT_ID);
    EXPECT_EQ(callbacks.entities[0].type, gnr::CT_MATERIAL);
    EXPECT_EQ(callbacks.entities[0].mode, gnr::SimpleOutputCallbacks::ALWAYS);
}

TEST_F(SRLMatEncoderTest, TextureKeyWithoutValidTextureHasNoValue) {
    write({material(L"plain", 1.0, {emptyTexture()}, emptyTexture())});
    ASSERT_EQ(callbacks.entities.size(), 1u);
    // An empty value, not "(missing)": the key's line is written even though there is no texture
    // to name.
    EXPECT_EQ(lineValue(callbacks.entities[0].text, L"colormap"), L"");
    EXPECT_EQ(textureFiles(), 0u);
}

TEST_F(SRLMatEncoderTest, FailuresRaiseTheirStatusWithTheFileClosed) {
    struct Row {
        const char* what;
        std::function<void(objtest::RecordingCallbacks&)> arrange;
        gnr::Status status;
    };
    // Each row injects the same callback status at another step, so the status raised depends on
    // the step that failed and not on the code the callback returned.
    const Row rows[] = {
        {"open", [](auto& c) { c.openStatus[L"out/m/m.srlmat"] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_COULD_NOT_OPEN_FILE},
        {"write", [](auto& c) { c.writeStatus[L"out/m/m.srlmat"] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_ENCODE_FAILED},
        {"close", [](auto& c) { c.closeStatus[L"out/m/m.srlmat"] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_ENCODE_FAILED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        objtest::RecordingCallbacks c;
        row.arrange(c);
        // A new preparator and namespace per row keep the material's name at m, and with it the
        // path that the injected failures are keyed by.
        gnrx::DefaultNamePreparator p(L"_", L"_");
        codecstest::LogCapture log;
        try {
            SRLMatEncoder::writeMaterialFile(c, p, p.newNamespace(), L"out", material(L"m", 1.0));
            // Reached only when nothing was thrown. It does not end the test, so the checks on
            // open files and the log still run.
            ADD_FAILURE() << "no failure";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), row.status);
        }
        for (const auto& e : c.entities)
            EXPECT_TRUE(e.closed);
        // One failure is logged once, not again at each level it passes through.
        ASSERT_EQ(log.messages(gnr::LOG_ERROR).size(), 1u);
        const std::wstring message = log.messages(gnr::LOG_ERROR).front();
        const std::wstring openFailure =
            L"Encoder 'com.velk.gnr.codecs.SRLMatEncoder' : failed to open file/block 'out/m/m.srlmat': ";
        // After the colon of the open failure comes a detail that is not compared; the message for
        // write and close is the same and is compared whole.
        if (row.status == gnr::STATUS_COULD_NOT_OPEN_FILE)
            EXPECT_EQ(message.substr(0, openFailure.size()), openFailure);
        else
            EXPECT_EQ(message, L"Encoder 'com.velk.gnr.codecs.SRLMatEncoder' : failed to write file/block "
                               L"'out/m/m.srlmat'.");
    }
}

// Through gnr::generate on the export rules, into files.
class SRLMatGenerate : public SRLMatEncoderTest {
protected:
    // Returns the status instead of checking it, so tests can expect failures too. The shapes
    // vector owns what pointers refers to and has to live until gnr::generate returns.
    gnr::Status generate(const std::vector<objtest::Lot>& lots, gnr::Callbacks* output,
                         const std::wstring& baseName = L"out") {
        std::vector<gnrtest::Owned<const gnr::InitialShape>> shapes;
        std::vector<const gnr::InitialShape*> pointers;
        for (const objtest::Lot& lot : lots) {
            shapes.push_back(objtest::makeShape(lot));
            pointers.push_back(shapes.back().get());
        }
        const auto options = objtest::validatedOptions(
            SRLMAT_ID, [&](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", baseName.c_str()); });
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        // Runs parallel to optionPointers: the count of 1 passed below holds for both arrays.
        const wchar_t* encoders[] = {SRLMAT_ID};
        return gnr::generate(pointers.data(), pointers.size(), nullptr, encoders, 1, optionPointers, output, nullptr,
                             nullptr);
    }
    // Differs from a plain quad in its start rule alone, which gives the leaf a colour of its own.
    static objtest::Lot coloured(const std::wstring& name, double x) {
        objtest::Lot lot = objtest::quad(name, 10, x);
        lot.startRule = L"Default$Coloured";
        return lot;
    }
    gnrtest::TempDir dir;
};

TEST_F(SRLMatGenerate, EqualMaterialsGiveOneFileAndDecodeBack) {
    auto output = objtest::fileOutput(dir.path());
    // Two leaves with the same colour, one of the default material: two files, both named after
    // the default name, the second made unique.
    ASSERT_EQ(generate({coloured(L"a", 0), coloured(L"b", 20), objtest::quad(L"c", 10, 40)}, output.get()),
              gnr::STATUS_OK);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir.path()));
    // Directory iteration has no set order. Once sorted, the folder with the plain default name
    // comes before the one with a suffix, so files[1] is the coloured material.
    std::sort(files.begin(), files.end());
    const std::string name = util::toOSNarrow(defaultMaterialName());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].parent_path().parent_path(), fs::path("out"));
    // Both materials carry the same name, so without unique names one file would overwrite the
    // other.
    EXPECT_NE(files[0].parent_path(), files[1].parent_path());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.filename().string(), file.parent_path().filename().string() + ".srlmat");
        EXPECT_EQ(file.parent_path().filename().string().substr(0, name.size()), name);
        // Two columns a line, CR LF line ends.
        const std::string text = objtest::readFile(dir / file);
        std::size_t lines = 0;
        // Each round takes one line and moves past its CR LF: "color.b,0\r\n" ends at 9 and the
        // next line starts at 11. Text after the last CR LF fails the assertion, and an empty file
        // gives 0 lines.
        for (std::size_t pos = 0; pos < text.size(); ++lines) {
            const std::size_t end = text.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos);
            const std::string line = text.substr(pos, end - pos);
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), 1) << line;
            pos = end + 2;
        }
        // The default material sets nothing of its own: its file is empty.
        EXPECT_EQ(lines == 0, file.parent_path().filename().string() == name) << text;
        std::wstring warnings;
        std::vector<MaterialPtr> decoded;
        gnrx::DataBackend::resolveMaterial(nullptr, decoded, fileURI(dir / file), nullptr, &warnings);
        // No warning means that the decoder knows every key the encoder wrote.
        EXPECT_EQ(warnings, L"");
        ASSERT_EQ(decoded.size(), 1u);
        // Written again, the decoded material gives the same lines.
        objtest::RecordingCallbacks again;
        gnrx::DefaultNamePreparator p(L"_", L"_");
        SRLMatEncoder::writeMaterialFile(again, p, p.newNamespace(), L"out", decoded.front());
        // The recorder holds the text with bare line feeds, while the file on disk has CR LF, so
        // line ends are converted before the two are compared byte for byte.
        std::wstring crlf;
        for (const wchar_t c : again.entities.at(0).text)
            crlf += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
        EXPECT_EQ(util::toUTF8FromUTF16(crlf), text);
    }
    // The coloured material's file, line by line.
    EXPECT_EQ(objtest::readFile(dir / files[1]), "color.b,0\r\ncolor.g,0.5019607843137256\r\ncolor.r,1\r\n");
}

TEST_F(SRLMatGenerate, BaseNameOutsideTheOutputFolderFails) {
    // The output folder is one level below the temporary one, so "../x" would land in dir, where
    // the test can look for it.
    fs::create_directories(dir / "inner");
    auto output = objtest::fileOutput(dir / "inner");
    EXPECT_EQ(generate({coloured(L"a", 0)}, output.get(), L"../x"), gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_FALSE(fs::exists(dir / "x"));
    // The refused run leaves nothing behind inside the output folder either.
    EXPECT_TRUE(fs::is_empty(dir / "inner"));
}

TEST_F(SRLMatGenerate, OtherCallbacksAreRefused) {
    // This recorder is another type than the objtest one of the fixture, and the encoder does not
    // accept it; generate reports that as a status.
    codecstest::RecordingCallbacks plain;
    EXPECT_EQ(generate({coloured(L"a", 0)}, &plain), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

} // namespace
