// The written scene folder, read back by the scene checker and xmllint.
#include "SceneTestSupport.h"

#include "datasmithcheck/SceneChecker.h"
#include "util/base/StringConversion.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

int datasmithtest::xmllint(const fs::path& file) {
    // The quotes keep paths with spaces in one argument. Only standard output is discarded, so
    // schema messages on standard error still reach the test log. Callers compare the result with
    // 0 and nothing else, since std::system returns a platform-dependent status.
    const std::string command = std::string(GNR_XMLLINT) + " --noout --nonet --schema '" + GNR_DATASMITH_SCHEMA +
                                "' '" + file.string() + "' >/dev/null";
    return std::system(command.c_str());
}

namespace {

class DatasmithSceneExport : public ::testing::Test {
protected:
    void SetUp() override {
        FDatasmithExporterManager::Initialize();
        mLogger = std::make_shared<FDatasmithLogger>();
        mExporter.SetName(L"Scene");
        mExporter.SetOutputPath(util::fromOSNarrow(mDir.path().string()).c_str());
        mExporter.SetLogger(mLogger);
        // Has to follow SetName and SetOutputPath, which decide the assets folder. It also has to
        // come before fillEveryKind, which writes a mesh and a texture into that folder ahead of
        // the scene export.
        mExporter.PreExport();
        // The scene's name differs from the exporter's on purpose of telling them apart: the
        // exporter's name gives the file Scene.udatasmith, while QuarnelScene is what the checker
        // reads as the model name.
        mScene = FDatasmithSceneFactory::CreateScene(L"QuarnelScene");
    }

    // Writes the GLB into the assets folder at once and returns the element that describes it. The
    // mesh itself is local and gone afterwards, so the tests work with the element alone.
    TSharedPtr<IDatasmithMeshElement> exportMesh(const wchar_t* name) {
        FDatasmithMesh mesh = datasmithtest::triangle();
        return FDatasmithMeshExporter().ExportToUObject(mExporter.GetAssetsOutputPath(), name, mesh, &mesh,
                                                        EDSExportLightmapUV::IfNotPresent);
    }

    fs::path sceneFile() const { return mDir / "Scene.udatasmith"; }

    // Fills the scene with one element of every kind, all references resolved.
    void fillEveryKind(const std::wstring& actorName) {
        // These five calls yield the five texts that the checker test counts, in this order, with
        // the host at index 1.
        mScene->SetLabel(L"Scene");
        mScene->SetHost(L"app");
        mScene->SetVendor(L"vendor");
        mScene->SetProductName(L"app");
        mScene->SetProductVersion(L"1.0");
        auto mesh = exportMesh(L"box");
        // A failed assertion returns from this helper only, which therefore has to be void; the
        // calling test would carry on with a partly filled scene.
        ASSERT_TRUE(mesh);
        // Slots name materials that are added further down. References go by name, so the order of
        // adding does not matter as long as both sides are present at export. Slot 1 has no face
        // in the triangle.
        mesh->SetMaterial(L"MI_pbr", 0);
        mesh->SetMaterial(L"MI_master", 1);
        mScene->AddMesh(mesh);

        // Each temporary stream closes at the end of its statement, so the files are complete
        // before they are referred to. The texture lies inside the assets folder and the heightmap
        // outside it, which covers both places. The contents are not real images.
        std::ofstream(mDir / "Scene_Assets" / "tex.png") << "png";
        std::ofstream(mDir / "height.png") << "png";
        auto texture = FDatasmithSceneFactory::CreateTexture(L"T_tex");
        texture->SetFile(util::fromOSNarrow((mDir / "Scene_Assets" / "tex.png").string()).c_str());
        texture->SetTextureMode(3);
        texture->SetColorSpace(2);
        mScene->AddTexture(texture);

        auto master = FDatasmithSceneFactory::CreateMasterMaterial(L"MI_master");
        master->SetMaterialType(4);
        master->SetCustomMaterialPathName(L"/Game/M");
        auto opacity = FDatasmithSceneFactory::CreateKeyValueProperty(L"Opacity");
        opacity->SetPropertyType(2);
        opacity->SetValue(*FString::SanitizeFloat(0.5));
        master->AddProperty(opacity);
        auto map = FDatasmithSceneFactory::CreateKeyValueProperty(L"ColorMap");
        // The value of a texture property is the name of a texture element, here the one added
        // above, so it counts as a reference that must resolve.
        map->SetPropertyType(KEY_VALUE_TEXTURE);
        map->SetValue(L"T_tex");
        master->AddProperty(map);
        mScene->AddMaterial(master);

        auto pbr = FDatasmithSceneFactory::CreateUEPbrMaterial(L"MI_pbr");
        pbr->SetParentLabel(L"M_OpaqueMaster");
        pbr->SetBlendMode(0);
        pbr->SetTwoSided(true);
        // Links run from a source expression to an input of its target. The coordinate feeds the
        // sample, sample and colour feed the multiply, and the multiply feeds the base colour; the
        // scalar feeds the roughness. The function and the flag stay unconnected and are there to
        // have their kinds written.
        auto* sample = pbr->AddMaterialExpression(6);
        sample->SetName(L"ColorMap");
        sample->SetTextureName(L"T_tex");
        auto* coordinate = pbr->AddMaterialExpression(7);
        coordinate->SetCoordinateIndex(2);
        coordinate->ConnectExpression(*sample->GetInput(0));
        auto* scalar = pbr->AddMaterialExpression(2);
        scalar->SetScalar(0.25f);
        auto* function = pbr->AddMaterialExpression(4);
        function->SetFunctionPathName(L"/Engine/Functions/MakeFloat2");
        auto* flag = pbr->AddMaterialExpression(0);
        flag->SetBool(true);
        auto* color = pbr->AddMaterialExpression(1);
        color->SetColor(FLinearColor(FColor(255, 127, 0)));
        auto* multiply = pbr->AddMaterialExpression(5);
        multiply->SetExpressionName(L"Multiply");
        sample->ConnectExpression(*multiply->GetInput(0));
        color->ConnectExpression(*multiply->GetInput(1));
        multiply->ConnectExpression(pbr->GetBaseColor());
        scalar->ConnectExpression(pbr->GetRoughness());
        mScene->AddMaterial(pbr);

        // The name goes into the actor's name, label and display name and, below, into the
        // metadata name, so one awkward string exercises all four places.
        auto root = FDatasmithSceneFactory::CreateActor(actorName.c_str());
        root->SetTranslation(1.5f, -2.0f, 3.0f);
        root->SetLabel(actorName.c_str());
        root->SetDisplayName(actorName.c_str());
        auto meshActor = FDatasmithSceneFactory::CreateMeshActor(L"boxActor");
        meshActor->SetStaticMeshPathName(L"box");
        meshActor->AddMaterialOverride(L"MI_master", 0);
        // A unit quaternion: both parts are sqrt(1/2), the sine and cosine of 45 degrees, which
        // gives a quarter turn. The checker test compares the value exactly, so its text must keep
        // full float precision.
        meshActor->SetRotation(0, 0, 0.70710677f, 0.70710677f);
        // Children hang on root and are not added to the scene as well; the checker still finds
        // them by name. Adding them twice would repeat their names.
        root->AddChild(meshActor, 1);
        auto hism = FDatasmithSceneFactory::CreateHierarchicalInstanceStaticMeshActor(L"Instances_box");
        hism->SetStaticMeshPathName(L"box");
        hism->AddInstance(FDatasmithInstance{{0, 0, 0, 1}, {10, 20, 30}, {1, 1, 2}});
        hism->AddInstance(FDatasmithInstance{});
        root->AddChild(hism, 1);
        mScene->AddActor(root);
        auto landscape = FDatasmithSceneFactory::CreateLandscape(L"terrain");
        landscape->SetHeightmap(util::fromOSNarrow((mDir / "height.png").string()).c_str());
        landscape->SetMaterial(L"MI_pbr");
        mScene->AddActor(landscape);

        // Metadata is looked up by its own name in the tests, so it takes the actor's name besides
        // the link to the actor.
        auto metadata = FDatasmithSceneFactory::CreateMetaData(actorName.c_str());
        metadata->SetAssociatedElement(root);
        auto height = FDatasmithSceneFactory::CreateKeyValueProperty(L"height");
        height->SetValue(*FString::SanitizeFloat(3.0));
        metadata->AddProperty(height);
        mScene->AddMetaData(metadata);

        // The variant tree is built from the inside out: capture, binding, variant, variant set,
        // level variant sets. The single recorded byte 1 is read back as the hexadecimal text
        // "01".
        auto capture = FDatasmithSceneFactory::CreatePropertyCapture();
        const uint8_t active = 1;
        capture->SetCategory(16);
        capture->SetRecordedData(&active, 1);
        auto binding = FDatasmithSceneFactory::CreateActorBinding();
        binding->SetActor(root);
        binding->AddPropertyCapture(capture);
        auto variant = FDatasmithSceneFactory::CreateVariant(L"scenario A");
        variant->AddActorBinding(binding);
        auto set = FDatasmithSceneFactory::CreateVariantSet(L"Scene");
        set->AddVariant(variant);
        auto sets = FDatasmithSceneFactory::CreateLevelVariantSets(L"LVS_Scene");
        sets->AddVariantSet(set);
        mScene->AddLevelVariantSets(sets);
    }

    // Narrow copies of the logged errors, in logging order, so that tests can compare them with
    // plain string literals and paths.
    std::vector<std::string> generalErrors() const {
        std::vector<std::string> out;
        for (const auto& e : mLogger->generalErrors())
            out.push_back(util::toOSNarrow(e));
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the exporter and the scene.
    gnrtest::TempDir mDir;
    TSharedPtr<FDatasmithLogger> mLogger;
    FDatasmithSceneExporter mExporter;
    TSharedRef<IDatasmithScene> mScene;
};

} // namespace

TEST_F(DatasmithSceneExport, EveryElementKindPassesTheCheckerAndXmllint) {
    fillEveryKind(L"root");
    ASSERT_TRUE(mExporter.Export(mScene, false));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mLogger->generalErrors().empty()) << util::toOSNarrow(mLogger->generalErrors().front());
    EXPECT_EQ(datasmith::sdkCalls().exportFlags.back(), false);

    const auto result = datasmithcheck::checkScene(sceneFile().string());
    // Reports each finding as a failure of its own and lets the test go on, so one run shows them
    // all.
    for (const auto& finding : result.findings)
        ADD_FAILURE() << finding;
    EXPECT_EQ(datasmithtest::xmllint(sceneFile()), 0);

    const auto& model = result.model;
    EXPECT_EQ(model.name, "QuarnelScene");
    ASSERT_EQ(model.texts.size(), 5u);
    EXPECT_EQ(model.texts[1], std::make_pair(std::string("SetHost"), std::string("app")));
    // Stops here if the actor is missing; at() below would otherwise throw and hide the reason.
    ASSERT_EQ(model.actors.count("root"), 1u);
    const auto& root = model.actors.at("root");
    EXPECT_TRUE(root.topLevel);
    EXPECT_EQ(root.translation, (std::array<float, 3>{1.5f, -2.0f, 3.0f}));
    EXPECT_EQ(root.children.size(), 2u);
    EXPECT_EQ(model.actors.at("boxActor").mesh, "box");
    EXPECT_EQ(model.actors.at("boxActor").rotation[2], 0.70710677f);
    EXPECT_EQ(model.actors.at("Instances_box").instances.size(), 2u);
    EXPECT_EQ(model.actors.at("terrain").landscapeMaterial, "MI_pbr");
    EXPECT_EQ(model.meshes.at("box").slots.at(1), "MI_master");
    // The path is relative to the folder of the scene file, with a forward slash.
    EXPECT_EQ(model.meshes.at("box").file, "Scene_Assets/box.glb");
    EXPECT_EQ(model.metadata.at("root").at("height"), "3.0");
    EXPECT_EQ(model.materialProperties.at("MI_master").at("ColorMap"), "T_tex");
    ASSERT_EQ(model.levelVariantSets.size(), 1u);
    EXPECT_EQ(model.levelVariantSets[0].name, "LVS_Scene");
    ASSERT_EQ(model.levelVariantSets[0].variantSets.size(), 1u);
    const auto& set = model.levelVariantSets[0].variantSets[0];
    EXPECT_EQ(set.name, "Scene");
    ASSERT_EQ(set.variants.size(), 1u);
    EXPECT_EQ(set.variants[0].name, "scenario A");
    ASSERT_EQ(set.variants[0].bindings.size(), 1u);
    EXPECT_EQ(set.variants[0].bindings[0].actor, "root");
    EXPECT_EQ(set.variants[0].bindings[0].captures, (std::vector<std::pair<int, std::string>>{{16, "01"}}));
}

TEST_F(DatasmithSceneExport, ALandscapeWithoutHeightmapHasNoHeightmapElement) {
    fillEveryKind(L"root");
    // Joins the complete landscape "terrain" in one scene, so the test shows both that the element
    // is left out when no heightmap is set and that it is still written when one is. The schema
    // has to accept both forms.
    auto bare = FDatasmithSceneFactory::CreateLandscape(L"bare");
    bare->SetMaterial(L"MI_pbr");
    mScene->AddActor(bare);
    ASSERT_TRUE(mExporter.Export(mScene, false));
    const auto result = datasmithcheck::checkScene(sceneFile().string());
    for (const auto& finding : result.findings)
        ADD_FAILURE() << finding;
    EXPECT_EQ(datasmithtest::xmllint(sceneFile()), 0);
    EXPECT_EQ(result.model.actors.at("bare").heightmap, "");
    EXPECT_EQ(result.model.actors.at("bare").landscapeMaterial, "MI_pbr");
    EXPECT_NE(result.model.actors.at("terrain").heightmap, "");
}

TEST_F(DatasmithSceneExport, AwkwardNamesReadBackUnchanged) {
    // The literal is split after \x01 because a hexadecimal escape takes in all following hex
    // digits, and "f" is one. U+0001 cannot occur in XML 1.0 at all, so U+FFFD is expected in its
    // place. Tab and newline need escaping in an attribute, where a parser turns raw ones into
    // spaces.
    const std::wstring name = L"a<b&c\"d'e\x01"
                              L"f\U0001F600\t\n";
    fillEveryKind(name);
    ASSERT_TRUE(mExporter.Export(mScene, true));
    const auto result = datasmithcheck::checkScene(sceneFile().string());
    for (const auto& finding : result.findings)
        ADD_FAILURE() << finding;
    EXPECT_EQ(datasmithtest::xmllint(sceneFile()), 0);
    const std::string expected = util::toOSNarrow(std::wstring(L"a<b&c\"d'e\uFFFD"
                                                               L"f\U0001F600\t\n"));
    ASSERT_EQ(result.model.actors.count(expected), 1u);
    EXPECT_EQ(result.model.actors.at(expected).label, expected);
    EXPECT_EQ(result.model.actors.at(expected).displayName, expected);
    EXPECT_EQ(result.model.metadata.count(expected), 1u);
}

TEST_F(DatasmithSceneExport, DuplicatesAndDanglingReferencesAreGeneralErrorsAndStillValidate) {
    fillEveryKind(L"root");
    // Adds a second actor named root beside the one from fillEveryKind. Neither this nor the
    // dangling reference below makes the export return false.
    mScene->AddActor(FDatasmithSceneFactory::CreateActor(L"root"));
    auto dangling = FDatasmithSceneFactory::CreateMeshActor(L"lost");
    dangling->SetStaticMeshPathName(L"noSuchMesh");
    mScene->AddActor(dangling);
    ASSERT_TRUE(mExporter.Export(mScene, false));

    const auto errors = generalErrors();
    // Searching the list leaves the order of the errors open; the size check further down makes
    // sure nothing else was logged.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "duplicate actor name \"root\""), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "actor \"lost\" refers to mesh \"noSuchMesh\", which is not in the scene"),
              errors.end());
    EXPECT_EQ(errors.size(), 2u);

    EXPECT_EQ(datasmithtest::xmllint(sceneFile()), 0);
    const auto findings = datasmithcheck::checkScene(sceneFile().string()).findings;
    // Comparing whole vectors fixes the order as well: the unresolved reference comes before the
    // duplicate.
    EXPECT_EQ(findings, (std::vector<std::string>{"unresolved static mesh reference \"noSuchMesh\"",
                                                  "duplicate Actor name \"root\""}));
}

TEST_F(DatasmithSceneExport, SchemaRejectsAReferenceToAMissingElement) {
    fillEveryKind(L"root");
    ASSERT_TRUE(mExporter.Export(mScene, false));
    // Edit a resolved reference so that it names nothing: the keyrefs alone must catch it.
    std::ifstream in(sceneFile());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The input must be closed before the same file is truncated and rewritten.
    in.close();
    const std::string from = "<StaticMesh ref=\"box\"/>";
    // Guards the replacement, since std::string::replace throws when given npos as its position.
    ASSERT_NE(text.find(from), std::string::npos);
    // Changes the first occurrence only; one reference to the unknown "boxx" is enough for the
    // schema to reject the file.
    text.replace(text.find(from), from.size(), "<StaticMesh ref=\"boxx\"/>");
    std::ofstream(sceneFile(), std::ios::trunc) << text;
    EXPECT_NE(datasmithtest::xmllint(sceneFile()), 0);
    EXPECT_FALSE(datasmithcheck::checkScene(sceneFile().string()).ok());
}

TEST_F(DatasmithSceneExport, UnwritableSceneFileFailsAndLeavesNothing) {
    fillEveryKind(L"root");
    // The helper above has written the assets through the fixture's exporter into a valid folder.
    // This second exporter shares only the scene and the logger, so the failure comes from its own
    // output path, and that path must not be created on the way.
    FDatasmithSceneExporter exporter;
    exporter.SetName(L"Scene");
    exporter.SetOutputPath(util::fromOSNarrow((mDir / "missing" / "folder").string()).c_str());
    exporter.SetLogger(mLogger);
    EXPECT_FALSE(exporter.Export(mScene, false));
    const auto errors = generalErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "cannot write scene file " + (mDir / "missing" / "folder" / "Scene.udatasmith").string());
    EXPECT_FALSE(fs::exists(mDir / "missing"));
}

TEST_F(DatasmithSceneExport, SceneNameCannotLeaveTheOutputFolder) {
    FDatasmithSceneExporter exporter;
    exporter.SetName(L"../../escape");
    exporter.SetOutputPath(util::fromOSNarrow(mDir.path().string()).c_str());
    exporter.SetLogger(mLogger);
    exporter.PreExport();
    ASSERT_TRUE(exporter.Export(mScene, false));
    // The slashes become underscores while the dots stay: "../../escape" turns into
    // ".._.._escape", a plain file name. The scene file, the assets folder and the reported assets
    // path must all use the same cleaned name.
    EXPECT_TRUE(fs::is_regular_file(mDir / ".._.._escape.udatasmith"));
    EXPECT_TRUE(fs::is_directory(mDir / ".._.._escape_Assets"));
    EXPECT_EQ(fs::path(util::toOSNarrow(exporter.GetAssetsOutputPath())), mDir / ".._.._escape_Assets");
}
