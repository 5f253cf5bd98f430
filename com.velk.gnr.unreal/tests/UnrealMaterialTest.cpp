// The material exporter and its caches, the opacity rules, texture elements and files, the
// diffuse/opacity preparation, the base converter and the library's constants.
#include "ObjExportSupport.h"
#include "UnrealTestSupport.h"

#include "unreal/UnrealConstants.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealNamePreparator.h"
#include "unreal/UnrealTextures.h"
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"
#include "datasmithcheck/SceneChecker.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using unreal::MaterialPtr;
using unreal::OpacityMode;
using unreal::TexturePtr;

using unrealtest::Edit;
using unrealtest::filled;
using unrealtest::material;
using unrealtest::texture;

// Builds an n by 1 FLOAT32 texture whose texels all hold the same value. The float is copied
// bytewise because the texture helper takes raw bytes, so floats(4, 0.5f) hands over 16 bytes.
TexturePtr floats(std::uint32_t n, float value) {
    std::vector<std::uint8_t> bytes(n * sizeof(float));
    for (std::uint32_t i = 0; i < n; ++i)
        std::memcpy(bytes.data() + i * sizeof(float), &value, sizeof value);
    return texture(gnrx::Texture::FLOAT32, n, 1, bytes);
}

// GoogleTest builds a new fixture for each test, so scene, name preparator, cache and temporary
// folder start fresh every time. The exact names and counts expected below, such as MI_mat_1 or
// two cache entries, rely on that.
class UnrealMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared SDK world has to be running before a test body starts. A fatal failure in
        // SetUp makes GoogleTest skip the body, so no test touches a world that did not come up.
        objtest::World& world = objtest::World::get();
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
    }
    // The exporter writes into mScene and draws names from mPreparator, but it keeps its own
    // caches. Tests that use it must look at materialElementCache() and textureNameCache() on the
    // exporter, not at mCache.
    std::unique_ptr<unreal::UnrealMaterialExporter> exporter(bool baseMaterials = false) {
        return std::make_unique<unreal::UnrealMaterialExporter>(mScene, mPreparator, assets().wstring(), baseMaterials);
    }
    // Only computes the path; nothing here creates the folder. The name is the scene's name plus
    // "_Assets", next to where the scene file is exported.
    fs::path assets() const { return fs::path(mDir.path()) / "scene_Assets"; }
    std::vector<fs::path> files() const {
        std::vector<fs::path> result;
        // A directory_iterator over a missing folder throws, and the folder is absent until
        // something has been written, so that case gives an empty list.
        if (fs::exists(assets()))
            for (const auto& entry : fs::directory_iterator(assets()))
                result.push_back(entry.path().filename());
        // Directory iteration has no defined order, hence the sort. The entries are bare file
        // names and need assets() in front before they can be opened.
        std::sort(result.begin(), result.end());
        return result;
    }
    // A base converter over a fresh cache, for the texture services.
    unreal::UnrealBaseMaterialConverter converter() {
        // The converter gets the address of mCache, so the fixture must outlive it. Converters
        // made in one test share mCache and mFileNamespace, while each call opens another
        // namespace for the remaining argument.
        return unreal::UnrealBaseMaterialConverter(mScene, &mCache, assets().wstring(), mPreparator,
                                                   mPreparator->newNamespace(), mFileNamespace);
    }
    const IDatasmithMasterMaterialElement& master(const std::wstring& name) const {
        // Finds the element by its exact name. The cast is to a reference, so an element of
        // another kind throws std::bad_cast instead of yielding null, and an unknown name throws
        // as well; either way the calling test fails. The returned reference is valid only as long
        // as the scene keeps the element.
        for (const auto& m : mScene->materials())
            if (m->name() == name)
                return dynamic_cast<const IDatasmithMasterMaterialElement&>(*m);
        throw std::logic_error("no material element");
    }
    // Keeps the order in which the converter added the properties, because the tests below check
    // positions as well as names and values.
    static std::vector<std::pair<std::wstring, std::wstring>> properties(const IDatasmithMasterMaterialElement& m) {
        std::vector<std::pair<std::wstring, std::wstring>> result;
        for (const auto& p : m.properties())
            result.emplace_back(p->name(), p->value());
        return result;
    }

    gnrtest::TempDir mDir;
    TSharedRef<IDatasmithScene> mScene = FDatasmithSceneFactory::CreateScene(L"scene");
    // Must stay declared before mFileNamespace, whose initializer already calls it; members are
    // initialized in declaration order.
    std::shared_ptr<unreal::UnrealNamePreparator> mPreparator = std::make_shared<unreal::UnrealNamePreparator>();
    unreal::TextureNameCache mCache;
    gnrx::NamePreparator::NamespaceInfoPtr mFileNamespace = mPreparator->newNamespace();
};

// Traces the names one call at a time. Every new element takes the next number after "mat" from
// the shared preparator, so a cache hit shows up as a repeated name and a miss as a higher number.
TEST_F(UnrealMaterialTest, TheElementCacheSharesEqualMaterialsPerUVChannelSet) {
    auto e = exporter();
    const MaterialPtr a = material();
    const MaterialPtr equal = material();
    EXPECT_EQ(e->exportMaterial(a, {0}, false, unreal::Undecided), L"MI_mat");
    // A different object with equal contents hits the entry of the first call. The requested Blend
    // does not matter either: the opacity mode is not part of what the cache compares.
    EXPECT_EQ(e->exportMaterial(equal, {0}, false, unreal::Blend), L"MI_mat");
    EXPECT_EQ(mScene->materials().size(), 1u);
    // The UV channel set is part of the key, so {0, 1} misses although the material is the same.
    EXPECT_EQ(e->exportMaterial(a, {0, 1}, false, unreal::Undecided), L"MI_mat_1");
    // With the third argument true the element cache is neither read nor filled: two identical
    // calls give two elements.
    EXPECT_EQ(e->exportMaterial(a, {0}, true, unreal::Undecided), L"MI_mat_2");
    EXPECT_EQ(e->exportMaterial(a, {0}, true, unreal::Undecided), L"MI_mat_3");
    const MaterialPtr other = material([](gnrx::MaterialBuilder& b) { b.opacity(0.5); });
    EXPECT_EQ(e->exportMaterial(other, {0}, false, unreal::Undecided), L"MI_mat_4");
    // Landscape materials are not cached either. They carry the prefix M_ instead of MI_ but
    // continue the same number sequence.
    EXPECT_EQ(e->exportLandscapeMaterial(a, 1, 2), L"M_mat_5");
    EXPECT_EQ(e->exportLandscapeMaterial(a, 1, 2), L"M_mat_6");
    // The three entries are a with {0}, a with {0, 1} and other with {0}. The scene has seven
    // elements: these three, two from the calls with true and two landscape materials.
    EXPECT_EQ(e->materialElementCache().size(), 3u);
    EXPECT_EQ(mScene->materials().size(), 7u);
}

TEST_F(UnrealMaterialTest, TheShaderChoosesTheConverter) {
    // The shader name is compared with case: "quarnelShader" is not taken for "QuarnelShader" and
    // becomes a plain master material. The base material flag wins over the shader, as the last
    // row shows.
    const struct {
        const wchar_t* shader;
        bool baseMaterials;
        const char* kind; // "master", "pbr", "base"
    } cases[] = {
        {L"QuarnelShader", false, "pbr"}, {L"QuarnelPBRShader", false, "pbr"}, {L"quarnelShader", false, "master"},
        {L"", false, "master"},           {L"QuarnelShader", true, "base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::toOSNarrow(c.shader));
        // Each case gets its own scene, so the single element found there must come from this
        // case, though the name preparator is shared.
        auto scene = FDatasmithSceneFactory::CreateScene(L"s");
        unreal::UnrealMaterialExporter e(scene, mPreparator, assets().wstring(), c.baseMaterials);
        gnrx::MaterialBuilder builder;
        builder.shader(c.shader);
        e.exportMaterial(builder.createShared(), {}, false, unreal::Undecided);
        ASSERT_EQ(scene->materials().size(), 1u);
        const auto* m = dynamic_cast<const IDatasmithMasterMaterialElement*>(scene->materials()[0].get());
        const bool pbr = dynamic_cast<const IDatasmithUEPbrMaterialElement*>(scene->materials()[0].get()) != nullptr;
        const bool stock = m != nullptr && (m->customMaterialPath() == unreal::STD_OPAQUE_MATERIAL ||
                                            m->customMaterialPath() == unreal::STD_TRANSLUCENT_MATERIAL);
        // The PBR test comes first, then the stock paths, and whatever is left counts as "master".
        // In that last case the shader name itself has to arrive as the custom material path, even
        // when it is empty.
        const std::string kind = pbr ? "pbr" : stock ? "base" : "master";
        if (!pbr && !stock) {
            EXPECT_EQ(m->customMaterialPath(), c.shader);
        }
        EXPECT_EQ(kind, c.kind);
    }
}

// An element or texture must enter its cache and the scene only after its conversion succeeded.
// Otherwise a second request would get the name of something the scene does not have.
TEST_F(UnrealMaterialTest, AConversionThatFailsLeavesNoEntry) {
    const fs::path fifo = fs::path(mDir.path()) / "pipe.png";
    // Opening a named pipe for reading blocks until a writer appears, and no writer exists here.
    // The export therefore has to refuse the pipe with an exception before it opens it, or the
    // test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const TexturePtr overFifo =
        texture(gnrx::Texture::RGB8, 1, 1, {1, 2, 3}, L"", gnrx::URI::create(L"file:" + fifo.wstring()));
    // The base converter is chosen because this diffuse map then goes through the texture file
    // handling, where the exception arises.
    auto e = exporter(true);
    const MaterialPtr m = material([&](gnrx::MaterialBuilder& b) { b.diffuseMap({overFifo}, {L"pipe.png"}); });
    EXPECT_THROW(e->exportMaterial(m, {0}, false, unreal::Undecided), fs::filesystem_error);
    EXPECT_TRUE(e->materialElementCache().empty());
    EXPECT_TRUE(e->textureNameCache().empty());
    EXPECT_TRUE(mScene->materials().empty());
    EXPECT_TRUE(mScene->textures().empty());
}

TEST_F(UnrealMaterialTest, OpacityRules) {
    // The alphas are 0 and 255 only, which gives Masked.
    const TexturePtr binary = texture(gnrx::Texture::RGBA8, 2, 1, {9, 9, 9, 0, 9, 9, 9, 255});
    const TexturePtr half = filled(gnrx::Texture::RGBA8, 4, 4, {0, 0, 0, 128});
    std::vector<std::uint8_t> mixed;
    // Four alphas of 255 and four of 128. With half of the texels fully opaque the result is
    // Opaque, whereas the 4 by 4 texture with 128 throughout is Blend.
    for (int i = 0; i < 8; ++i)
        mixed.insert(mixed.end(), {0, 0, 0, static_cast<std::uint8_t>(i < 4 ? 255 : 128)});
    const TexturePtr halfOpaque = texture(gnrx::Texture::RGBA8, 8, 1, mixed);
    // The pixel data is there, but the texture has an empty URI and counts as invalid, so the
    // searches further down pass over it.
    const TexturePtr invalid = texture(gnrx::Texture::RGB8, 1, 1, {0, 0, 0}, L"", gnrx::URI::create());
    EXPECT_EQ(unreal::classifyOpacityTexture(*binary), unreal::Masked);
    EXPECT_EQ(unreal::classifyOpacityTexture(*half), unreal::Blend);
    EXPECT_EQ(unreal::classifyOpacityTexture(*halfOpaque), unreal::Opaque);
    EXPECT_EQ(unreal::classifyOpacityTexture(*floats(4, 0.5f)), unreal::Blend);
    // A texture without texels is classified as Masked, not as Opaque.
    EXPECT_EQ(unreal::classifyOpacityTexture(*texture(gnrx::Texture::GREY8, 0, 0, {})), unreal::Masked);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The opacity value is looked at before the mode string: 0.97 gives Blend even with "opaque",
    // while 0.98 already counts as opaque and leaves the decision to the mode. NaN compares false
    // with everything and so falls through to the mode too. With "blend" the texture decides, and
    // without one the result is Opaque.
    const struct {
        const char* what;
        TexturePtr texture;
        double opacity;
        std::wstring mode;
        OpacityMode expected;
    } deduced[] = {
        {"0.97", nullptr, 0.97, L"opaque", unreal::Blend},
        {"0.98", nullptr, 0.98, L"mask", unreal::Masked},
        {"nan", nullptr, nan, L"opaque", unreal::Opaque},
        {"mask", nullptr, 1.0, L"mask", unreal::Masked},
        {"blend, none", nullptr, 1.0, L"blend", unreal::Opaque},
        {"blend, binary", binary, 1.0, L"blend", unreal::Masked},
    };
    for (const auto& c : deduced) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unreal::deduceOpacityMode(c.texture, c.opacity, c.mode), c.expected);
    }

    // Through the material: the explicit mode first, then the deduction over the first valid texture.
    const MaterialPtr explicitOpaque = material([](gnrx::MaterialBuilder& b) {
        // An opacity of 0.5 alone would deduce Blend; the mode set on the material overrides it.
        b.opacity(0.5);
        b.opacitymap_mode(L"opaque");
    });
    EXPECT_EQ(unreal::getExplicitOpacityMode(*explicitOpaque), unreal::Opaque);
    EXPECT_EQ(unreal::getOpacityMode(*explicitOpaque, unreal::Undecided), unreal::Opaque);
    // A mode passed by the caller ranks above even the explicit one. Undecided is the value that
    // lets the material speak for itself.
    EXPECT_EQ(unreal::getOpacityMode(*explicitOpaque, unreal::Masked), unreal::Masked);
    EXPECT_EQ(unreal::getExplicitOpacityMode(*material()), unreal::Undecided);
    // The result pairs the index in the list with the texture: entry 0 is invalid, so index 1 is
    // returned. When no entry is valid, the second argument is returned with index -1, as the last
    // check of this test shows.
    EXPECT_EQ(unreal::findFirstValidTexture({invalid, binary}), std::make_pair(1, binary));
    // "blend" is explicit; as the map mode with an invalid texture it deduces Opaque.
    EXPECT_EQ(unreal::getOpacityMode(*material([](gnrx::MaterialBuilder& b) { b.opacitymap_mode(L"blend"); }),
                                     unreal::Undecided),
              unreal::Blend);
    EXPECT_EQ(unreal::deduceOpacityMode(unreal::getFirstValidTexture({invalid}), 1.0, L"blend"), unreal::Opaque);
    EXPECT_EQ(unreal::findFirstValidTexture({invalid}, binary), std::make_pair(-1, binary));
}

TEST_F(UnrealMaterialTest, TextureElementsAndTheirFiles) {
    auto c = converter();
    const TexturePtr color = filled(gnrx::Texture::RGB8, 4, 4, {200, 100, 50}, L"color");
    // The arguments after the texture are the map name, the flag that bypasses the cache and the
    // address mode. The call returns the element's name and, on a cache miss, also adds the
    // element to the scene and writes the file.
    const std::wstring first = unreal::getTextureElementName(c, color, L"ColorMap", false, 0);
    EXPECT_EQ(unreal::getTextureElementName(c, color, L"ColorMap", false, 0), first);
    // The same texture under another map name is a separate entry with its own element, texture
    // mode and file, so the cache cannot be keyed by the texture alone.
    const std::wstring normal = unreal::getTextureElementName(c, color, L"NormalMap", false, 0);
    EXPECT_NE(normal, first);
    ASSERT_EQ(mScene->textures().size(), 2u);
    EXPECT_EQ(mScene->textures()[0]->textureMode(), 0);
    EXPECT_EQ(mScene->textures()[1]->textureMode(), 3);
    EXPECT_EQ(mCache.size(), 2u);
    EXPECT_EQ(files().size(), 2u);

    // Bypassing leaves the cache at two entries but still writes a third file and adds a third
    // element, under a name of its own.
    const std::wstring bypass = unreal::getTextureElementName(c, color, L"ColorMap", true, 1);
    EXPECT_NE(bypass, first);
    EXPECT_EQ(mCache.size(), 2u);
    EXPECT_EQ(files().size(), 3u);
    EXPECT_EQ(mScene->textures()[2]->addressX(), 1);

    // Colour space 2 for the three exact names only.
    const TexturePtr grey = filled(gnrx::Texture::RGBA8, 2, 2, {1, 2, 3, 4}, L"grey");
    // The cache is bypassed so that every pass adds an element and back() is the one just made.
    // The lower case "roughnessmap" shows that the names are compared with case.
    for (const std::wstring name : {L"RoughnessMap", L"MetallicMap", L"OcclusionMap", L"roughnessmap"}) {
        SCOPED_TRACE(util::toOSNarrow(name));
        unreal::getTextureElementName(c, grey, name, true, 0);
        EXPECT_EQ(mScene->textures().back()->hasColorSpace(), name != L"roughnessmap");
        if (name != L"roughnessmap") {
            EXPECT_EQ(mScene->textures().back()->colorSpace(), 2);
        }
    }

    // A plain file is copied under its own legal name.
    const fs::path in = fs::path(mDir.path()) / "in";
    fs::create_directories(in);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is copied. The content is plain text, so the request can succeed only if the
    // file is copied without being decoded.
    std::ofstream(in / "brick.jpg") << "copied as it is";
    const TexturePtr brick =
        texture(gnrx::Texture::RGB8, 1, 1, {1, 2, 3}, L"", gnrx::URI::create(L"file:" + (in / "brick.jpg").wstring()));
    // The element name is the file's stem with the prefix T_, while the copy keeps its full name
    // brick.jpg.
    EXPECT_EQ(unreal::getTextureElementName(c, brick, L"ColorMap", false, 0), L"T_brick");
    EXPECT_TRUE(fs::exists(assets() / "brick.jpg"));
    EXPECT_EQ(mScene->textures().back()->file(), (assets() / "brick.jpg").wstring());

    // Every encoded image passes its own checker.
    for (const fs::path& file : files()) {
        SCOPED_TRACE(file.string());
        if (file == "brick.jpg")
            continue;
        EXPECT_EQ(unrealtest::checkImage(assets() / file), 0);
    }

    // The scene checker resolves every texture element's file.
    unrealtest::WorkerScope worker;
    FDatasmithSceneExporter sceneExporter;
    sceneExporter.SetName(L"scene");
    // The output path is the parent of the assets folder. With the scene name "scene" the scene
    // file lands beside scene_Assets, where the texture files already are.
    sceneExporter.SetOutputPath(fs::path(mDir.path()).wstring().c_str());
    sceneExporter.SetLogger(std::make_shared<FDatasmithLogger>());
    sceneExporter.PreExport();
    bool exported = false;
    // The export has to run on the SDK worker. The lambda writes its result to a local by
    // reference, so run() must have finished the job when it returns; the true it returns is for
    // the worker and says nothing about the export.
    unreal::gSdkWorker->run([&] {
        exported = sceneExporter.Export(mScene, false);
        return true;
    });
    ASSERT_TRUE(exported);
    const datasmithcheck::CheckResult check =
        datasmithcheck::checkScene(util::toOSNarrow(sceneExporter.sceneFilePath()));
    for (const std::string& finding : check.findings)
        ADD_FAILURE() << finding;
    // Equal counts show that no texture element was dropped or merged on the way into the file.
    EXPECT_EQ(check.model.textures.size(), mScene->textures().size());
}

// The same pipe case one level lower: the texture service is called directly, so mCache and the
// scene are checked without a material around them.
TEST_F(UnrealMaterialTest, ATextureOverAFifoFailsAtOnceAndLeavesNoEntry) {
    auto c = converter();
    const fs::path fifo = fs::path(mDir.path()) / "pipe.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const TexturePtr overFifo =
        texture(gnrx::Texture::RGB8, 1, 1, {1, 2, 3}, L"", gnrx::URI::create(L"file:" + fifo.wstring()));
    EXPECT_THROW(unreal::getTextureElementName(c, overFifo, L"ColorMap", false, 0), fs::filesystem_error);
    EXPECT_TRUE(mCache.empty());
    EXPECT_TRUE(mScene->textures().empty());
}

TEST_F(UnrealMaterialTest, TextureRequestsThatCannotBeWrittenLeaveNoEntry) {
    const TexturePtr color = filled(gnrx::Texture::RGB8, 2, 2, {1, 2, 3});
    // The assets folder is a file: the texture output cannot write into it.
    {
        // A regular file now occupies the path of the assets folder, so nothing can be created
        // beneath it.
        std::ofstream(assets()) << "a file";
        gnrtest::ScopedLogRecorder log(gnr::LOG_FATAL);
        auto c = converter();
        EXPECT_ANY_THROW(unreal::getTextureElementName(c, color, L"ColorMap", false, 0));
        // The file has to go before the next block, which needs scene_Assets to be absent, not to
        // be a file.
        fs::remove(assets());
    }
    // An assets folder whose parent is missing.
    {
        // With scene_Assets gone, "deeper" has no parent. The expected filesystem_error means that
        // missing parent folders are not created along the way.
        unreal::UnrealBaseMaterialConverter c(mScene, &mCache, (assets() / "deeper").wstring(), mPreparator,
                                              mPreparator->newNamespace(), mFileNamespace);
        EXPECT_THROW(unreal::getTextureElementName(c, color, L"ColorMap", false, 0), fs::filesystem_error);
    }
    // An invalid texture: the texture output's status 30 passes.
    {
        auto c = converter();
        const TexturePtr invalid = texture(gnrx::Texture::RGB8, 1, 1, {0, 0, 0}, L"", gnrx::URI::create());
        // A plain try is used because the status inside the exception matters as well as its type.
        // Any other exception type escapes and fails the test.
        try {
            unreal::getTextureElementName(c, invalid, L"ColorMap", false, 0);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& x) {
            EXPECT_EQ(x.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
        }
    }
    // All three converters used the same mCache and mScene, so one check at the end covers the
    // three failures.
    EXPECT_TRUE(mCache.empty());
    EXPECT_TRUE(mScene->textures().empty());
}

TEST_F(UnrealMaterialTest, DiffuseAndOpacityArePreparedIntoOneTexture) {
    const TexturePtr rgb = filled(gnrx::Texture::RGB8, 2, 2, {10, 20, 30});
    const TexturePtr rgba = filled(gnrx::Texture::RGBA8, 2, 2, {10, 20, 30, 40});
    const TexturePtr mask = filled(gnrx::Texture::GREY8, 2, 2, {77});
    const MaterialPtr rgbAlone = material([&](gnrx::MaterialBuilder& b) { b.diffuseMap({rgb}, {L"a"}); });
    // The comparison is between pointers: when nothing needs preparing, the same material object
    // comes back, not an equal copy. RGB without an opacity map is such a case, and so is one RGBA
    // texture used as both maps.
    EXPECT_EQ(unreal::prepareDiffuseOpacity(rgbAlone), rgbAlone);
    const MaterialPtr sameMap = material([&](gnrx::MaterialBuilder& b) {
        b.diffuseMap({rgba}, {L"a"});
        b.opacityMap({rgba}, {L"a"});
    });
    EXPECT_EQ(unreal::prepareDiffuseOpacity(sameMap), sameMap);

    const MaterialPtr rgbaAlone = material([&](gnrx::MaterialBuilder& b) { b.diffuseMap({rgba}, {L"a"}); });
    // An RGBA diffuse map without an opacity map loses its alpha, so the alpha cannot act as
    // opacity by accident. The result is a new material with an RGB8 map.
    const MaterialPtr dropped = unreal::prepareDiffuseOpacity(rgbaAlone);
    ASSERT_NE(dropped, rgbaAlone);
    EXPECT_EQ(dropped->diffuseMap().at(0)->getFormat(), gnrx::Texture::RGB8);

    const TexturePtr maskFile = texture(gnrx::Texture::GREY8, 1, 1, {77}, L"", gnrx::URI::create(L"file:/in/mask.png"));
    const MaterialPtr opacityAlone = material([&](gnrx::MaterialBuilder& b) { b.opacityMap({mask}, {L"m"}); });
    // Without a diffuse map the colour is filled with white and the mask becomes alpha, so grey 77
    // turns into 255, 255, 255, 77.
    const MaterialPtr combined = unreal::prepareDiffuseOpacity(opacityAlone);
    const TexturePtr t = combined->diffuseMap().at(0);
    EXPECT_EQ(t->getFormat(), gnrx::Texture::RGBA8);
    EXPECT_EQ(std::vector<std::uint8_t>(t->getBuffer(), t->getBuffer() + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 77}));
    // Compares the textures by value: the combined texture serves as the opacity map too, which
    // marks its alpha as meant.
    EXPECT_TRUE(*combined->opacityMap().at(0) == *t);

    const TexturePtr wall = texture(gnrx::Texture::RGB8, 4, 1, std::vector<std::uint8_t>(12, 9), L"",
                                    gnrx::URI::create(L"file:/in/wall.png"));
    const TexturePtr wallMask = texture(gnrx::Texture::GREY8, 2, 3, std::vector<std::uint8_t>(6, 1), L"",
                                        gnrx::URI::create(L"file:/in/wall_mask.png"));
    const MaterialPtr both = material([&](gnrx::MaterialBuilder& b) {
        b.diffuseMap({wall}, {L"wall.png"});
        b.opacityMap({wallMask}, {L"wall_mask.png"});
    });
    // Maps of different sizes are combined at the larger value of each dimension: 4 by 1 and 2 by
    // 3 give 4 by 3. The name joins both file stems with an underscore, "wall" and "wall_mask".
    const TexturePtr w = unreal::prepareDiffuseOpacity(both)->diffuseMap().at(0);
    EXPECT_EQ(w->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME), L"wall_wall_mask");
    EXPECT_EQ(w->getWidth(), 4u);
    EXPECT_EQ(w->getHeight(), 3u);
    (void)maskFile;
}

TEST_F(UnrealMaterialTest, TheBaseConverterWritesTheStockMaterials) {
    auto e = exporter(true);
    // Translucent without a diffuse texture.
    e->exportMaterial(material([](gnrx::MaterialBuilder& b) {
                          b.name(L"glass");
                          b.opacity(0.5);
                          b.diffuseColor({1.0, 0.5, 0.0});
                      }),
                      {0}, false, unreal::Undecided);
    const auto& glass = master(L"MI_glass");
    EXPECT_EQ(glass.customMaterialPath(), unreal::STD_TRANSLUCENT_MATERIAL);
    EXPECT_EQ(glass.quality(), 0);
    EXPECT_EQ(glass.materialType(), 4);
    const auto props = properties(glass);
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(props.size(), 5u);
    // Colours are written in linear space. The expected green is what byte 127 gives, 0.5 * 255
    // cut down and then decoded from sRGB: 0.212231. Decoding 0.5 directly would give about
    // 0.214041.
    EXPECT_EQ(props[0], std::make_pair(std::wstring(L"TintColor"),
                                       std::wstring(L"(R=1.000000,G=0.212231,B=0.000000,A=1.000000)")));
    EXPECT_EQ(props[1].first, L"MetallicAmount");
    EXPECT_EQ(props[2].first, L"RoughnessAmount");
    EXPECT_EQ(props[3], std::make_pair(std::wstring(L"NormalMapAmount"), std::wstring(L"1.0")));
    // R carries the material's opacity of 0.5.
    EXPECT_EQ(props[4], std::make_pair(std::wstring(L"OpacityAndRefraction"),
                                       std::wstring(L"(R=0.500000,G=1.520000,B=5.000000,A=1.000000)")));

    // Opaque with a diffuse texture: no opacity, the maps, then the luminance.
    const TexturePtr diffuse = filled(gnrx::Texture::RGB8, 2, 2, {10, 20, 30}, L"wall");
    const TexturePtr emissive = filled(gnrx::Texture::RGB8, 1, 1, {200, 100, 50}, L"glow");
    const TexturePtr rm = texture(gnrx::Texture::RGB8, 2, 1, {1, 2, 3, 4, 5, 6}, L"rm");
    e->exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                          b.name(L"wall");
                          // The same opacity made the glass translucent; with the diffuse texture
                          // it has no effect, and the property list below has no
                          // OpacityAndRefraction.
                          b.opacity(0.5);
                          b.diffuseMap({diffuse}, {L"wall"});
                          b.roughnessMap({rm}, {L"rm"});
                          b.metallicMap({rm}, {L"rm"});
                          b.emissiveMap({emissive}, {L"glow"});
                          b.emissiveColor({0.5, 0.25, 0.0});
                      }),
                      {0}, false, unreal::Undecided);
    const auto& wall = master(L"MI_wall");
    EXPECT_EQ(wall.customMaterialPath(), unreal::STD_OPAQUE_MATERIAL);
    std::vector<std::wstring> names;
    for (const auto& [name, value] : properties(wall))
        names.push_back(name);
    // The whole sequence is compared: four properties that the glass has as well, then one
    // property per map, and the luminance amount at the end, where back() picks it up.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"TintColor", L"MetallicAmount", L"RoughnessAmount", L"NormalMapAmount",
                                                L"ColorMap", L"MetallicMap", L"RoughnessMap", L"LuminanceFilterMap",
                                                L"LuminanceAmount"}));
    // The amount is the largest emissive component, here 0.5 of 0.5, 0.25 and 0.
    EXPECT_EQ(properties(wall).back().second, L"0.5");
}

TEST_F(UnrealMaterialTest, LuminanceRoughnessAndMetallic) {
    auto c = converter();
    // The bake: E / max(E) per channel, truncated; alpha of RGBA8 unchanged; missing components 0.
    const struct {
        std::vector<double> emissive;
        TexturePtr map;
        bool filter;
        std::vector<std::uint8_t> pixel;
        std::wstring amount;
    } cases[] = {
        {{0, 0, 0}, nullptr, false, {}, L""},
        {{1, 1, 1}, nullptr, true, {255, 255, 255}, L"1.0"},
        {{0.5, 0.25, 0}, filled(gnrx::Texture::RGB8, 1, 1, {201, 101, 51}), true, {201, 50, 0}, L"0.5"},
        {{0.5, 0.25, 0}, filled(gnrx::Texture::RGBA8, 1, 1, {201, 101, 51, 77}), true, {201, 50, 0, 77}, L"0.5"},
        {{0.5}, filled(gnrx::Texture::RGB8, 1, 1, {201, 101, 51}), true, {201, 0, 0}, L"0.5"},
    };
    for (const auto& k : cases) {
        auto scene = FDatasmithSceneFactory::CreateScene(L"s");
        // A new exporter and scene per case keep cached textures of one case from changing the
        // counts of the next.
        unreal::UnrealMaterialExporter e(scene, mPreparator, assets().wstring(), true);
        e.exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                             b.emissiveColor(k.emissive);
                             if (k.map)
                                 b.emissiveMap({k.map}, {L"glow"});
                         }),
                         {}, false, unreal::Undecided);
        const auto& m = dynamic_cast<const IDatasmithMasterMaterialElement&>(*scene->materials().at(0));
        const auto props = properties(m);
        // Four properties are present in every case, so a count above four means optional ones
        // follow. The size test also keeps size() - 2 from wrapping around. The filter map stands
        // directly before the amount.
        const bool hasFilter = props.size() > 4 && props[props.size() - 2].first == L"LuminanceFilterMap";
        EXPECT_EQ(hasFilter, k.filter);
        if (!hasFilter)
            continue;
        EXPECT_EQ(props.back(), std::make_pair(std::wstring(L"LuminanceAmount"), k.amount));
        // Without an emissive map the filter still needs a texture, so exactly one texture element
        // must have been added.
        if (!k.map) {
            EXPECT_EQ(scene->textures().size(), 1u);
            continue;
        }
    }
    // The baked buffer itself, read back from the cache's texture.
    for (const auto& k : cases) {
        if (!k.map)
            continue;
        // The converter is driven directly with a cache of its own, because the baked texture is
        // reachable as the key of the cache entry.
        unreal::TextureNameCache cache;
        auto scene = FDatasmithSceneFactory::CreateScene(L"s");
        unreal::UnrealBaseMaterialConverter base(scene, &cache, assets().wstring(), mPreparator,
                                                 mPreparator->newNamespace(), mPreparator->newNamespace());
        base.convert(material([&](gnrx::MaterialBuilder& b) {
                         b.emissiveColor(k.emissive);
                         b.emissiveMap({k.map}, {L"glow"});
                     }),
                     {}, L"MI_x", false, unreal::Undecided);
        // Must hold before begin() is dereferenced, and it makes sure that the entry is the baked
        // texture and not some other map.
        ASSERT_EQ(cache.size(), 1u);
        const TexturePtr baked = cache.begin()->first.texture;
        EXPECT_EQ(std::vector<std::uint8_t>(baked->getBuffer(), baked->getBuffer() + baked->getBufferSize()), k.pixel);
    }

    // Roughness from green, metallic from blue; one value for the other formats; NaN samples 0.
    const TexturePtr rgb = texture(gnrx::Texture::RGB8, 2, 1, {1, 2, 3, 4, 5, 6});
    // One RGB texture feeds both maps. From the pixels 1, 2, 3 and 4, 5, 6 roughness takes the
    // green bytes 2 and 5, metallic the blue bytes 3 and 6, each as a GREY8 texture.
    auto [roughness, metallic] = unreal::extractRoughnessAndMetallic(*material([&](gnrx::MaterialBuilder& b) {
        b.roughnessMap({rgb}, {L"r"});
        b.metallicMap({rgb}, {L"m"});
    }));
    ASSERT_TRUE(roughness && metallic);
    EXPECT_EQ(roughness->getFormat(), gnrx::Texture::GREY8);
    EXPECT_EQ(std::vector<std::uint8_t>(roughness->getBuffer(), roughness->getBuffer() + 2),
              (std::vector<std::uint8_t>{2, 5}));
    EXPECT_EQ(std::vector<std::uint8_t>(metallic->getBuffer(), metallic->getBuffer() + 2),
              (std::vector<std::uint8_t>{3, 6}));
    EXPECT_EQ(roughness->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME), L"roughnessMap");
    // Each map is handled on its own: no metallic map is set, so the second result is null while
    // the first still has one byte for each of the three texels.
    auto [constant, none] = unreal::extractRoughnessAndMetallic(
        *material([&](gnrx::MaterialBuilder& b) { b.roughnessMap({floats(3, 0.25f)}, {L"f"}); }));
    ASSERT_TRUE(constant);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(constant->getBuffer(), constant->getBuffer() + 3),
              (std::vector<std::uint8_t>(3, 0)));
    (void)c;
}

TEST_F(UnrealMaterialTest, ConstantsAndDefaultTextures) {
    const auto& suffixes = unreal::textureTransformSuffixes();
    EXPECT_EQ(suffixes.size(), 5u);
    // The keys run from 0 to 4, one for each transform component; at() with 5 would throw.
    EXPECT_EQ(suffixes.count(5), 0u);
    EXPECT_EQ(suffixes.at(0), L"SU");
    EXPECT_EQ(suffixes.at(4), L"RW");
    const unreal::DefaultTextures& d = unreal::defaultTextures();
    // Both emissive defaults carry the same texture name, checked below, so only the object or its
    // pixels tell them apart.
    EXPECT_NE(d.whiteEmissive, d.blackEmissive);
    for (const TexturePtr& t : {d.whiteEmissive, d.diffuse, d.normal, d.metallicRoughness, d.blackEmissive}) {
        EXPECT_EQ(t->getWidth(), 64u);
        EXPECT_EQ(t->getHeight(), 64u);
    }
    EXPECT_EQ(d.whiteEmissive->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME), L"defaultEmissiveTex");
    EXPECT_EQ(d.blackEmissive->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME), L"defaultEmissiveTex");
    EXPECT_EQ(d.whiteEmissive->getBuffer()[100], 255);
    EXPECT_EQ(d.blackEmissive->getBuffer()[100], 0);
    // Diffuse has four bytes per texel, 16384 in all, and the normal map three, 12288 in all.
    EXPECT_EQ(d.diffuse->getBufferSize(), 64u * 64u * 4u);
    EXPECT_EQ(d.normal->getBufferSize(), 64u * 64u * 3u);
    // The colour 128, 128, 255 is the usual encoding of a normal that points straight out of the
    // surface, so the default leaves the shading unchanged.
    EXPECT_EQ(std::vector<std::uint8_t>(d.normal->getBuffer(), d.normal->getBuffer() + 3),
              (std::vector<std::uint8_t>{128, 128, 255}));
}

TEST_F(UnrealMaterialTest, TextureTransformsAndNumbersIgnoreTheLocale) {
    const MaterialPtr m = material([](gnrx::MaterialBuilder& b) {
        // The attribute key is the map name in lower case followed by "Trafo": asking for
        // "ColorMap" reads "colormapTrafo".
        b.setFloatArray(L"colormapTrafo", {2, 3, 0, 0, 45});
    });
    EXPECT_EQ(unreal::getTextureTransform(*m, L"ColorMap"), (std::vector<double>{2, 3, 0, 0, 45}));
    // A map without a transform attribute gives an empty vector, not an exception, and a letter
    // outside ASCII in the name does no harm.
    EXPECT_TRUE(unreal::getTextureTransform(*m, L"ColorMÄp").empty());
    // German number formatting uses a decimal comma, so code that follows the C locale would write
    // 0,25. A null result means the locale is not installed; the test then stops, because the
    // checks below would prove nothing.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(unreal::makeFloatProperty(L"x", 0.25)->value(), L"0.25");
    EXPECT_EQ(unreal::makeTintColorProperty({1.0, 0.5, 0.0})->value(),
              L"(R=1.000000,G=0.212231,B=0.000000,A=1.000000)");
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, "C");
}

} // namespace
