// What the element model records, and the calls that make no element.
#include "datasmith/DatasmithExport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

TEST(DatasmithElementModel, SceneKeepsTextsAndElementsInCallOrder) {
    auto scene = FDatasmithSceneFactory::CreateScene(L"QuarnelScene");
    scene->SetLabel(L"base");
    scene->SetHost(L"app");
    scene->SetVendor(L"vendor");
    scene->SetProductName(L"app");
    scene->SetProductVersion(L"1.2");
    // An ASSERT ends the test here if the count is wrong, before the indexing below could run past
    // the end.
    ASSERT_EQ(scene->texts().size(), 5u);
    EXPECT_EQ(scene->texts()[0].setter, "SetLabel");
    EXPECT_EQ(scene->texts()[2].value, L"vendor");
    EXPECT_EQ(scene->texts()[4].setter, "SetProductVersion");

    auto a = FDatasmithSceneFactory::CreateActor(L"a");
    auto b = FDatasmithSceneFactory::CreateMeshActor(L"b");
    // Added in the reverse of the order of creation, which shows that the list follows the
    // AddActor calls.
    scene->AddActor(b);
    scene->AddActor(a);
    ASSERT_EQ(scene->actors().size(), 2u);
    EXPECT_EQ(scene->actors()[0]->name(), L"b");
    EXPECT_EQ(scene->actors()[0]->kind(), EDatasmithActorKind::MeshActor);

    // b is now both a top-level actor and a child of a; the model allows both.
    a->AddChild(b, 1);
    a->SetRotation(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(a->GetChildrenCount(), 1);
    EXPECT_EQ(a->children()[0].rule, 1);
    EXPECT_EQ(a->rotation()[3], 0.9f);
    b->SetStaticMeshPathName(L"mesh");
    b->AddMaterialOverride(L"MI_a", 3);
    EXPECT_EQ(b->staticMesh(), L"mesh");
    EXPECT_EQ(b->materialOverrides()[0].slot, 3);
}

TEST(DatasmithElementModel, PbrMaterialRecordsExpressionsAndConnections) {
    auto material = FDatasmithSceneFactory::CreateUEPbrMaterial(L"MI_x");
    material->SetParentLabel(L"M_OpaqueMaster");
    // Expressions are numbered in the order they are added: the sample is 0, the color 1 and the
    // multiply 2. The connection checks below rely on these numbers.
    auto* sample = material->AddMaterialExpression(6);
    sample->SetName(L"ColorMap");
    sample->SetTextureName(L"T_a");
    auto* color = material->AddMaterialExpression(1);
    color->SetColor(FLinearColor(FColor(255, 127, 0)));
    auto* multiply = material->AddMaterialExpression(5);
    multiply->SetExpressionName(L"Multiply");
    sample->ConnectExpression(*multiply->GetInput(0), 0);
    color->ConnectExpression(*multiply->GetInput(1), 0);
    // Connects to an input of the material itself, which is recorded with target expression -1.
    multiply->ConnectExpression(material->GetBaseColor());
    // A second connection to the same input replaces the first.
    color->ConnectExpression(*multiply->GetInput(1), 4);

    ASSERT_EQ(material->expressions().size(), 3u);
    EXPECT_EQ(material->expressions()[2]->expressionName(), L"Multiply");
    EXPECT_FALSE(material->hasBlendMode());
    const auto& c = material->connections();
    // Four connect calls leave three entries. The last call drops the color's earlier entry and
    // appends the new one, so the multiply's link to the base color moves up to position 1 and the
    // new link, with output 4, sits at position 2.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].sourceExpression, 0);
    EXPECT_EQ(c[0].targetExpression, 2);
    EXPECT_EQ(c[1].targetExpression, -1);
    EXPECT_EQ(c[1].targetInput, static_cast<int>(EDatasmithMaterialInput::BaseColor));
    EXPECT_EQ(c[2].outputIndex, 4);
    EXPECT_EQ(c[2].targetInput, 1);
    EXPECT_THROW(material->AddMaterialExpression(3), std::invalid_argument);
}

TEST(DatasmithElementModel, MeshSetterOutOfRangeNamesTheSetterAndMarksTheMesh) {
    FDatasmithMesh mesh;
    mesh.SetVerticesCount(3);
    mesh.SetFacesCount(1);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // With 3 vertices and 1 face the valid indices are 0 to 2 and 0. The third case has a valid
    // face index but a corner at vertex 5, so its message counts vertices instead of faces. No UV
    // channels were set, hence "0 of 0".
    const Case cases[] = {
        {[&] { mesh.SetVertex(3, 0, 0, 0); }, "FDatasmithMesh::SetVertex: index 3 of 3"},
        {[&] { mesh.SetFace(1, 0, 1, 2); }, "FDatasmithMesh::SetFace: index 1 of 1"},
        {[&] { mesh.SetFace(0, 0, 1, 5); }, "FDatasmithMesh::SetFace: index 5 of 3"},
        {[&] { mesh.SetNormal(-1, 0, 0, 1); }, "FDatasmithMesh::SetNormal: index -1 of 3"},
        {[&] { mesh.SetVertexColor(3, FColor()); }, "FDatasmithMesh::SetVertexColor: index 3 of 3"},
        {[&] { mesh.SetUVCount(0, 1); }, "FDatasmithMesh::SetUVCount: index 0 of 0"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only if the setter did not throw. An exception of another type is not caught
            // here and fails the test.
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Catching the exceptions does not clear the mark: after a refused setter the mesh stays
    // invalid.
    EXPECT_FALSE(mesh.valid());
    FDatasmithMesh base;
    EXPECT_TRUE(base.valid());
    // A base mesh that was valid takes over the invalid state of a level added to it.
    base.AddLOD(mesh);
    EXPECT_FALSE(base.valid());
}

TEST(DatasmithElementModel, CaptureAndCallsWithoutElementsAreRecorded) {
    auto capture = FDatasmithSceneFactory::CreatePropertyCapture();
    const uint8_t one = 1;
    capture->SetCategory(16);
    capture->SetRecordedData(&one, 1);
    EXPECT_EQ(capture->category(), 16u);
    EXPECT_EQ(capture->recordedData(), std::vector<uint8_t>{1});

    // The record is shared by the whole process, so calls from other tests must be cleared for the
    // counts of 1 to hold. The reset also forgets the SDK thread, so Initialize has to come before
    // CollectGarbage and Shutdown.
    datasmith::resetSdkCalls();
    FDatasmithExporterManager::Initialize();
    CollectGarbage(0, true);
    // The count is in bytes: these two characters take three in UTF-8.
    FGenericPlatformString::LogBogusChars("a\xc3\xa9", 3);
    FDatasmithExportOptions::ResizeTexturesMode = EDSResizeTextureMode::NearestPowerOfTwo;
    FDatasmithExporterManager::Shutdown();
    const datasmith::SdkCalls calls = datasmith::sdkCalls();
    EXPECT_EQ(calls.initializeCount, 1);
    EXPECT_EQ(calls.shutdownCount, 1);
    ASSERT_EQ(calls.collectGarbage.size(), 1u);
    EXPECT_EQ(calls.collectGarbage[0], std::make_pair(uint64_t(0), true));
    EXPECT_EQ(calls.bogusChars, std::vector<std::string>{"a\xc3\xa9"});
    EXPECT_EQ(FDatasmithExportOptions::ResizeTexturesMode, EDSResizeTextureMode::NearestPowerOfTwo);
}

TEST(DatasmithElementModel, SdkThreadOperationsRefuseOtherThreads) {
    // Makes the test's own thread the SDK thread, so the threads started below are all foreign.
    FDatasmithExporterManager::Initialize();
    auto scene = FDatasmithSceneFactory::CreateScene(L"s");
    FDatasmithSceneExporter exporter;
    FDatasmithMesh mesh;
    // The names must match the operation names in the exception text, as the expected message is
    // built from them.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Export", [&] { exporter.Export(scene, false); }},
        {"ExportToUObject",
         [&] {
             FDatasmithMeshExporter().ExportToUObject(L".", L"m", mesh, nullptr, EDSExportLightmapUV::IfNotPresent);
         }},
        {"CollectGarbage", [] { CollectGarbage(0, true); }},
        {"Shutdown", [] { FDatasmithExporterManager::Shutdown(); }},
    };
    for (const auto& [operation, call] : calls) {
        // Stays empty if the call does not throw, which fails the comparison below.
        std::string message;
        // The exception has to be caught inside the thread, since one that leaves a thread
        // function ends the process. The join comes before message is read, so the two threads
        // never touch it at once.
        std::thread([&] {
            try {
                call();
            } catch (const std::logic_error& e) {
                message = e.what();
            }
        }).join();
        EXPECT_EQ(message, std::string("stand-in SDK: ") + operation + " called off the SDK thread");
    }
}
