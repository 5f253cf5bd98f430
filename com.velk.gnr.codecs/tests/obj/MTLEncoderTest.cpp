/*
 * Runs the MTL encoder obtained from the extension manager and checks what reaches the recording
 * callbacks: library text, texture blocks, statistics, statuses and log messages. A test describes
 * materials as MaterialValues, turns them into real ones with material(), and passes them to the
 * fixture's encode, which validates the options first. Results are then read from the fixture's
 * callbacks, or from callbacks the test supplies. The extension world must be running, which SetUp
 * checks.
 */
#include "LogRecorder.h"
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnrtest/NullCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace objtest;
using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;

// A 2 x 2 RGB texture in memory named by the query, or with a file URI.
TexturePtr texture(const std::wstring& name, std::uint8_t shade, bool file = false) {
    // 2 x 2 pixels with three channels make 12 bytes, all set to the same shade. The array is
    // handed to the texture builder and not freed here.
    auto* pixels = new std::uint8_t[12];
    std::memset(pixels, shade, 12);
    // The file form needs no file on disk, since the pixels are supplied either way. The name ends
    // up in the output: "bricks" under the base name "lib" becomes lib_bricks.jpg.
    gnrx::URIPtr uri = file ? gnrx::URIUtils::createFileURI(L"/textures/" + name + L".png")
                            : gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, 12, L".raw"),
                                                       gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, 2, 2, gnrx::Texture::RGB8, pixels);
}

// Has a URI but no size and no pixels, for the case where a texture slot is filled with nothing to
// write.
TexturePtr emptyTexture() {
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/none.png"), 0, 0,
                                                        gnrx::Texture::RGB8, nullptr);
}

// The defaults describe an untextured material with white diffuse and black specular colour, so a
// test states just what differs.
struct MaterialValues {
    std::wstring name;
    std::vector<double> diffuse = {1, 1, 1};
    std::vector<double> specular = {0, 0, 0};
    double shininess = 0;
    std::vector<TexturePtr> diffuseMaps = {};
    TexturePtr bump = {}, opacity = {}, specularMap = {};
};

MaterialPtr material(const MaterialValues& values) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", values.name);
    b.setFloatArray(L"diffuseColor", values.diffuse);
    b.setFloatArray(L"specularColor", values.specular);
    b.setFloat(L"shininess", values.shininess);
    // The third argument needs one string per texture, hence the vector of the same length. Maps
    // that were not given are left unset.
    if (!values.diffuseMaps.empty())
        b.setTextureArray(L"diffuseMap", values.diffuseMaps, std::vector<std::wstring>(values.diffuseMaps.size(), L""));
    // Bump, opacity and specular maps take a single texture, placed at index 0.
    if (values.bump)
        b.setTextureArrayItem(L"bumpMap", 0, values.bump, L"");
    if (values.opacity)
        b.setTextureArrayItem(L"opacityMap", 0, values.opacity, L"");
    if (values.specularMap)
        b.setTextureArrayItem(L"specularMap", 0, values.specularMap, L"");
    return b.createSharedAndReset();
}

class MTLEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running.
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    // Encodes the materials into the recording callbacks.
    void encode(const std::vector<MaterialPtr>& materials, const OptionEdit& edit = {},
                RecordingCallbacks* target = nullptr) {
        // Declared before the encoder, so the options are destroyed after it; the encoder gets
        // just a raw pointer to them.
        const auto options = validatedOptions(MTL_ID, edit);
        auto encoder = gnrx::ExtensionManager::instance()->createEncoder(MTL_ID, options.get(),
                                                                         target != nullptr ? target : &callbacks);
        // A vector of material pointers does not convert to a vector of content pointers, so the
        // elements are copied one by one.
        std::vector<std::shared_ptr<gnrx::Content>> contents(materials.begin(), materials.end());
        encoder->encode(contents);
    }
    // The marker tells a library that was never opened from one that was opened and left empty,
    // whose text is "".
    std::wstring library(const std::wstring& name = L"gnr_mtl_encoder.mtl") const {
        const auto* e = callbacks.find(name);
        return e != nullptr ? e->text : L"<none>";
    }

    RecordingCallbacks callbacks;
};

// With no materials the library is still created, under its default name, and closed.
TEST_F(MTLEncoderTest, EmptyListOpensAndClosesTheDefaultLibrary) {
    encode({});
    ASSERT_EQ(callbacks.entities.size(), 1u);
    const auto& e = callbacks.entities[0];
    EXPECT_EQ(e.name, L"gnr_mtl_encoder.mtl");
    EXPECT_EQ(e.type, gnr::CT_MATERIAL);
    EXPECT_EQ(e.encoding, gnr::SimpleOutputCallbacks::SE_UTF8);
    EXPECT_EQ(e.text, L"");
    EXPECT_TRUE(e.closed);
}

TEST_F(MTLEncoderTest, PlainMaterialAndNumbersInDefaultFormat) {
    encode({material({L"plain"}), material({L"odd", {0.1234567, 0.0000001, 0.5}})});
    EXPECT_EQ(library(), L"newmtl plain\nillum 3\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n\n"
                         L"newmtl odd\nillum 3\nKa 0 0 0\nKd 0.123457 1e-07 0.5\nKs 0 0 0\nNs 0\nd 1\n"
                         L"Tf 1.0 1.0 1.0\nNi 1.0\n\n");
}

TEST_F(MTLEncoderTest, TexturesAreWrittenOnceAndNamedInTheirStatements) {
    // bricks is used three times, in two materials and three kinds of map, yet must give one
    // block. Together with shine that makes the two texture blocks counted below.
    const TexturePtr bricks = texture(L"bricks", 10);
    const TexturePtr shine = texture(L"shine", 20);
    MaterialValues first{L"first"};
    first.bump = bricks;
    first.diffuseMaps = {bricks};
    first.specularMap = shine; // black specular colour: still illum 4
    first.shininess = 7;
    MaterialValues second{L"second"};
    // The empty texture at index 0 yields no map_Kd line, and "later" does not move up to take its
    // place.
    second.diffuseMaps = {emptyTexture(), texture(L"later", 30)}; // only index 0 is written
    second.opacity = bricks;
    // The base name gives both the library's file name and the prefix of the texture names.
    // writeLog is switched on for the statistics checked at the end.
    encode({material(first), material(second)}, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"baseName", L"lib");
        b.setBool(L"writeLog", true);
    });
    // A specular map raises illum from 3 to 4; the opacity map of the second material does not.
    // Shared textures appear under the same file name in both materials.
    EXPECT_EQ(library(L"lib.mtl"),
              L"newmtl first\nillum 4\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 7\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n"
              L"bump -bm 1 lib_bricks.jpg\nmap_Kd lib_bricks.jpg\nmap_Ks lib_shine.jpg\n\n"
              L"newmtl second\nillum 3\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n"
              L"map_d lib_bricks.jpg\n\n");
    EXPECT_EQ(callbacks.count(gnr::CT_TEXTURE), 2u);
    ASSERT_NE(callbacks.find(L"lib_bricks.jpg"), nullptr);
    EXPECT_TRUE(isJPEG(callbacks.find(L"lib_bricks.jpg")->bytes));
    EXPECT_EQ(callbacks.find(L"lib_bricks.jpg")->encoderId, L"com.velk.gnr.codecs.JPGEncoder");
    // No "existingFiles" edit was made, and the texture is opened in the overwriting mode.
    EXPECT_EQ(callbacks.find(L"lib_bricks.jpg")->mode, gnr::SimpleOutputCallbacks::ALWAYS);
    ASSERT_EQ(callbacks.stats.size(), 1u);
    const auto& stats = callbacks.stats[0];
    EXPECT_EQ(stats.type, gnr::CT_MATERIAL);
    EXPECT_EQ(stats.values.at(L"Name"), (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(stats.values.at(L"Total Materials"), std::vector<std::wstring>{L"2"});
    // Texture_n holds the n-th texture statement of each material, and a material with fewer gets
    // an empty entry. The first has bump, map_Kd and map_Ks, the second just map_d, so its columns
    // 1 and 2 are empty.
    EXPECT_EQ(stats.values.at(L"Texture_0"), (std::vector<std::wstring>{L"lib_bricks.jpg", L"lib_bricks.jpg"}));
    EXPECT_EQ(stats.values.at(L"Texture_1"), (std::vector<std::wstring>{L"lib_bricks.jpg", L""}));
    EXPECT_EQ(stats.values.at(L"Texture_2"), (std::vector<std::wstring>{L"lib_shine.jpg", L""}));
}

// A file texture can be referred to by its path, but a memory texture has no path to point at. It
// is therefore encoded even with collecting off, and the count of one block belongs to it.
TEST_F(MTLEncoderTest, WithoutCollectingAFileTextureKeepsItsPathAndAMemoryTextureIsStillWritten) {
    MaterialValues values{L"m"};
    values.diffuseMaps = {texture(L"wall", 40, true)};
    values.opacity = texture(L"mask", 50);
    encode({material(values)}, [](gnr::AttributeMapBuilder& b) { b.setBool(L"collectTextures", false); });
    EXPECT_NE(library().find(L"map_Kd /textures/wall.png\n"), std::wstring::npos);
    EXPECT_NE(library().find(L"map_d gnr_mtl_encoder_mask.jpg\n"), std::wstring::npos);
    EXPECT_EQ(callbacks.count(gnr::CT_TEXTURE), 1u);
}

TEST_F(MTLEncoderTest, SkipWithTheLibraryPresentWritesNothing) {
    LogRecorder log;
    // Has to match the default library name, as the options set no "baseName".
    callbacks.existing.insert(L"gnr_mtl_encoder.mtl");
    MaterialValues values{L"m"};
    values.diffuseMaps = {texture(L"t", 1)};
    encode({material(values)}, [](gnr::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"SKIP"); });
    // No entity at all means the texture was not written either: a skipped library takes its
    // textures with it.
    EXPECT_TRUE(callbacks.entities.empty());
    EXPECT_EQ(log.at(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"Encoder 'com.velk.gnr.codecs.MTLEncoder' : must not override, skipping "
                                        L"write operation of 'gnr_mtl_encoder.mtl'."});
}

TEST_F(MTLEncoderTest, FailuresCloseTheLibraryAndRaise) {
    // A null error leaves the log unchecked for that row. opened tells whether the library shows
    // up among the recorded entities.
    struct Case {
        const char* what;
        std::function<void(RecordingCallbacks&)> arrange;
        gnr::Status thrown;
        const wchar_t* error;
        bool opened;
    };
    // Failures of the library itself are logged and raised as STATUS_ENCODE_FAILED, whatever
    // status the callback returned. A failing texture write keeps its own status, and by then the
    // library is already open, so it must still be closed.
    const Case cases[] = {
        {"open", [](RecordingCallbacks& c) { c.openStatus[L"gnr_mtl_encoder.mtl"] = gnr::STATUS_COULD_NOT_OPEN_FILE; },
         gnr::STATUS_ENCODE_FAILED,
         L"Encoder 'com.velk.gnr.codecs.MTLEncoder' : failed to create file/block 'gnr_mtl_encoder.mtl'.", false},
        {"write", [](RecordingCallbacks& c) { c.writeStatus[L"gnr_mtl_encoder.mtl"] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_ENCODE_FAILED,
         L"Encoder 'com.velk.gnr.codecs.MTLEncoder' : failed to write file/block 'gnr_mtl_encoder.mtl'.", true},
        {"close",
         [](RecordingCallbacks& c) { c.closeStatus[L"gnr_mtl_encoder.mtl"] = gnr::STATUS_COULD_NOT_CLOSE_FILE; },
         gnr::STATUS_ENCODE_FAILED,
         L"Encoder 'com.velk.gnr.codecs.MTLEncoder' : failed to close file/block 'gnr_mtl_encoder.mtl'.", true},
        {"texture write fails",
         [](RecordingCallbacks& c) { c.writeStatus[L"gnr_mtl_encoder_t.jpg"] = gnr::STATUS_FILE_WRITE_FAILED; },
         gnr::STATUS_FILE_WRITE_FAILED, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's member, so a status arranged for one row cannot affect the next.
        RecordingCallbacks callbacks;
        c.arrange(callbacks);
        LogRecorder log;
        MaterialValues values{L"m"};
        values.diffuseMaps = {texture(L"t", 1)};
        try {
            encode({material(values)}, {}, &callbacks);
            // Not fatal, so the remaining checks and rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), c.thrown);
        }
        const auto* e = callbacks.find(L"gnr_mtl_encoder.mtl");
        EXPECT_EQ(e != nullptr, c.opened);
        if (e != nullptr) {
            // Holds for the row with the failing close too: the recorder notes the attempt, not
            // its success.
            EXPECT_TRUE(e->closed);
        }
        if (c.error != nullptr) {
            EXPECT_EQ(log.at(gnr::LOG_ERROR), std::vector<std::wstring>{c.error});
        }
    }
}

TEST_F(MTLEncoderTest, OtherCallbacksAreRefused) {
    // Another kind of callbacks, which cannot receive file output.
    struct Plain : gnrtest::NullCallbacks<> {
        gnr::Status evalStringArray(size_t, std::int32_t, const wchar_t*, const wchar_t* const*, size_t,
                                    size_t) override {
            return gnr::STATUS_OK;
        }
    } plain;
    const auto options = validatedOptions(MTL_ID);
    // Creating the encoder must succeed with these callbacks; the refusal comes from encode.
    auto encoder = gnrx::ExtensionManager::instance()->createEncoder(MTL_ID, options.get(), &plain);
    try {
        // The list is empty, so the refusal does not depend on there being a material to write.
        encoder->encode({});
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

} // namespace
