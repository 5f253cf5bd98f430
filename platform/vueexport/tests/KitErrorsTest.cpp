// Every call on a bad handle or a bad range answers the kit's error and changes nothing; writes
// that cannot succeed leave no file behind.
#include "KitTestSupport.h"

#include "vueexport/Reader.h"
#include "vueexport/VueExport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

// The store outlives a test because it belongs to the thread, so TearDown empties it; otherwise
// entries and settings would carry over into the next test run on that thread. Each test gets its
// own folder.
class KitErrors : public ::testing::Test {
protected:
    void TearDown() override { VXPFreeAll(); }
    gnrtest::TempDir dir;
};

// Passes a handle off as one of another type, or a plain number as a handle. The compiler would
// refuse both, but a C caller can do it with a cast, so the lookup has to notice at run time.
template <class To, class From> To as(From handle) {
    return reinterpret_cast<To>(handle);
}

TEST_F(KitErrors, BadHandlesAndRangesChangeNothing) {
    // Handles of another thread's store.
    VXPMeshHandle foreignMesh = nullptr;
    VXPMaterialHandle foreignMaterial = nullptr;
    // The thread has ended by the time its handles are used, and its store with it. The numbers
    // are still unique in the process, so they can't happen to match an entry made below.
    std::thread([&] {
        foreignMesh = VXPMeshCreate(3, 1, true, 0);
        foreignMaterial = VXPMaterialCreateUTF16(L"theirs");
    }).join();
    // Stale handles: made, then freed.
    VXPMeshCreate(3, 1, false, 0);
    VXPObjectHandle staleObject = VXPObjectCreateUTF16(L"stale");
    VXPMeshHandle staleMesh = VXPMeshCreate(3, 1, false, 0);
    // Freeing doesn't restart the numbering: the entries made from here on get higher numbers, so
    // the stale handles stay unknown instead of pointing at the new scene.
    VXPFreeAll();

    // The scene the bad calls must not touch.
    VXPObjectHandle object = VXPObjectCreateUTF16(L"kept");
    VXPMaterialHandle material = VXPMaterialCreateUTF16(L"m");
    VXPMaterialLayerHandle layer = VXPMaterialLayerCreateUTF16(2, L"t.png", 1.0f);
    VXPMeshHandle mesh = VXPMeshCreate(4, 2, true, 0);
    VXPNodeHandle node = VXPNodeCreateUTF16(L"n");
    ASSERT_TRUE(object && material && layer && mesh && node);
    // Two triangles over the 4 vertices make 6 indices; the range cases below are measured against
    // these two counts.
    const std::uint32_t indices[] = {0, 1, 2, 2, 3, 0};
    std::copy(std::begin(indices), std::end(indices), VXPMeshGetIndices(mesh));

    // The getters and create calls return a pointer instead of a code, so their cases map null to
    // VXP_ERROR_HANDLE and the whole table can be compared in one way.
    struct Case {
        const char* name;
        std::function<VXPResult()> call;
        VXPResult expected;
    };
    // The values passed in the bad setter calls differ from the defaults, so a call that did reach
    // the scene would show in the file. Of the range cases, 4 + 3 = 7 indices exceeds 6 and 1 + 4
    // = 5 vertices exceeds 4. The wrapping ones would come to 2 and 1 in 32 bits and pass, which
    // is why the ends must be summed in 64.
    const std::vector<Case> cases{
        {"stale object", [&] { return VXPObjectAddMaterial(staleObject, material); }, VXP_ERROR_HANDLE},
        {"stale mesh on a node", [&] { return VXPNodeSetMesh(node, staleMesh); }, VXP_ERROR_HANDLE},
        {"stale mesh positions", [&] { return VXPMeshGetPositions(staleMesh) ? VXP_OK : VXP_ERROR_HANDLE; },
         VXP_ERROR_HANDLE},
        {"foreign mesh", [&] { return VXPNodeSetMesh(node, foreignMesh); }, VXP_ERROR_HANDLE},
        {"foreign mesh indices", [&] { return VXPMeshGetIndices(foreignMesh) ? VXP_OK : VXP_ERROR_HANDLE; },
         VXP_ERROR_HANDLE},
        {"foreign material", [&] { return VXPObjectAddMaterial(object, foreignMaterial); }, VXP_ERROR_HANDLE},
        {"foreign material diffuse", [&] { return VXPMaterialSetDiffuse(foreignMaterial, 0, 0, 0); }, VXP_ERROR_HANDLE},
        {"material as a mesh", [&] { return VXPNodeSetMesh(node, as<VXPMeshHandle>(material)); }, VXP_ERROR_HANDLE},
        {"mesh as a material", [&] { return VXPObjectAddMaterial(object, as<VXPMaterialHandle>(mesh)); },
         VXP_ERROR_HANDLE},
        {"node as an object", [&] { return VXPNodeAddChild(as<VXPObjectHandle>(node), node); }, VXP_ERROR_HANDLE},
        {"object as a node", [&] { return VXPNodeAddChild(object, as<VXPNodeHandle>(object)); }, VXP_ERROR_HANDLE},
        {"layer as a material", [&] { return VXPMaterialSetOpacity(as<VXPMaterialHandle>(layer), 0); },
         VXP_ERROR_HANDLE},
        {"material as a layer",
         [&] { return VXPMaterialAddMaterialLayer(material, as<VXPMaterialLayerHandle>(material)); }, VXP_ERROR_HANDLE},
        {"mesh as a layer", [&] { return VXPMaterialLayerSetUTiling(as<VXPMaterialLayerHandle>(mesh), 5); },
         VXP_ERROR_HANDLE},
        {"unknown handle", [&] { return VXPMaterialSetIOR(as<VXPMaterialHandle>(std::uintptr_t{0xDEADBEEF}), 2); },
         VXP_ERROR_HANDLE},
        {"null object", [&] { return VXPObjectAddMaterial(nullptr, material); }, VXP_ERROR_HANDLE},
        {"null node", [&] { return VXPNodeSetMesh(nullptr, mesh); }, VXP_ERROR_HANDLE},
        {"null layer", [&] { return VXPMaterialAddMaterialLayer(material, nullptr); }, VXP_ERROR_HANDLE},
        {"null mesh uvs", [&] { return VXPMeshGetUVCoords(nullptr) ? VXP_OK : VXP_ERROR_HANDLE; }, VXP_ERROR_HANDLE},
        {"null name", [&] { return VXPObjectCreateUTF16(nullptr) ? VXP_OK : VXP_ERROR_HANDLE; }, VXP_ERROR_HANDLE},
        {"null texture", [&] { return VXPMaterialLayerCreateUTF16(2, nullptr, 1) ? VXP_OK : VXP_ERROR_HANDLE; },
         VXP_ERROR_HANDLE},
        {"null path", [&] { return VXPWrite(nullptr, object); }, VXP_ERROR_HANDLE},
        {"write a node", [&] { return VXPWrite((dir / "n.vob").c_str(), as<VXPObjectHandle>(node)); },
         VXP_ERROR_HANDLE},
        {"indices beyond", [&] { return VXPMeshAddSubMesh(mesh, 4, 3, 0, 4, 0); }, VXP_ERROR_RANGE},
        {"vertices beyond", [&] { return VXPMeshAddSubMesh(mesh, 0, 6, 1, 4, 0); }, VXP_ERROR_RANGE},
        {"index range wrapping 32 bits", [&] { return VXPMeshAddSubMesh(mesh, 3, 0xFFFFFFFFu, 0, 4, 0); },
         VXP_ERROR_RANGE},
        {"vertex range wrapping 32 bits", [&] { return VXPMeshAddSubMesh(mesh, 0, 6, 0xFFFFFFFFu, 2, 0); },
         VXP_ERROR_RANGE},
        {"stale mesh sub-mesh", [&] { return VXPMeshAddSubMesh(staleMesh, 0, 0, 0, 0, 0); }, VXP_ERROR_HANDLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;

    // The scene holds only what the good calls made.
    ASSERT_EQ(VXPMeshAddSubMesh(mesh, 0, 6, 0, 4, 0), VXP_OK);
    ASSERT_EQ(VXPNodeSetMesh(node, mesh), VXP_OK);
    ASSERT_EQ(VXPNodeAddChild(object, node), VXP_OK);
    ASSERT_EQ(VXPMaterialAddMaterialLayer(material, layer), VXP_OK);
    ASSERT_EQ(VXPObjectAddMaterial(object, material), VXP_OK);
    const auto path = dir / "kept.vob";
    ASSERT_EQ(VXPWrite(path.c_str(), object), VXP_OK);
    const vxp::File file = vxp::readFile(path);
    ASSERT_EQ(file.materials.size(), 1u);
    // Would be 0 had the layer passed as a material been taken for this one; in the same way the
    // tiling below would be 5 through the mesh passed as a layer.
    EXPECT_EQ(file.materials[0].opacity, 1.0f);
    EXPECT_EQ(file.materials[0].ior, 1.0f);
    ASSERT_EQ(file.materials[0].layers.size(), 1u);
    EXPECT_EQ(file.materials[0].layers[0].uTiling, 1.0f);
    ASSERT_EQ(file.nodes.size(), 1u);
    ASSERT_EQ(file.meshes.size(), 1u);
    // One sub-mesh, from the good call: the refused ranges were not appended before the error was
    // returned.
    EXPECT_EQ(file.meshes[0].subMeshes.size(), 1u);
    // The attempt to write a node as an object must not have left n.vob or a temporary file.
    EXPECT_EQ(vxptest::listFolder(dir.path()), std::vector<std::string>{"kept.vob"});
    int status = 0;
    const std::string out = vxptest::checkWithPython({path}, status);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(KitErrors, FailedWritesLeaveNoFile) {
    VXPObjectHandle object = vxptest::makeScene(L"o", 1, {2});
    // A sub-mesh whose material is not among the object's.
    VXPObjectHandle noMaterial = vxptest::makeScene(L"none", 0, {2});
    // Holds one material, so 0 is the only valid index; the mesh asks for 1, the first one past
    // the end.
    VXPObjectHandle beyond = VXPObjectCreateUTF16(L"beyond");
    VXPObjectAddMaterial(beyond, VXPMaterialCreateUTF16(L"only"));
    VXPNodeHandle node = VXPNodeCreateUTF16(L"n");
    VXPNodeSetMesh(node, vxptest::makeFan(1, false, 1));
    VXPNodeAddChild(beyond, node);
    VXPObjectHandle negative = VXPObjectCreateUTF16(L"negative");
    VXPObjectAddMaterial(negative, VXPMaterialCreateUTF16(L"only"));
    VXPNodeHandle negativeNode = VXPNodeCreateUTF16(L"n");
    // An index of -1 has to be refused as well, and not be taken for a sub-mesh without a
    // material.
    VXPNodeSetMesh(negativeNode, vxptest::makeFan(1, false, -1));
    VXPNodeAddChild(negative, negativeNode);

    // A folder as the target lets the temporary file be written in full and makes the rename fail,
    // so the clean-up after a late failure is reached. The missing folder fails earlier, when the
    // temporary is created.
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::filesystem::path path;
        VXPObjectHandle object;
        VXPResult expected;
    };
    // The three material cases fail before a file is opened, the other three while writing. The
    // empty path has no parent, so its temporary goes to the working directory before the rename
    // onto an empty name fails.
    const std::vector<Case> cases{
        {"no material", dir / "a.vob", noMaterial, VXP_ERROR_MATERIAL},
        {"material beyond", dir / "b.vob", beyond, VXP_ERROR_MATERIAL},
        {"negative material", dir / "c.vob", negative, VXP_ERROR_MATERIAL},
        {"missing folder", dir / "missing" / "d.vob", object, VXP_ERROR_WRITE},
        {"onto a folder", dir / "folder", object, VXP_ERROR_WRITE},
        {"empty path", "", object, VXP_ERROR_WRITE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXPWrite(c.path.c_str(), c.object), c.expected) << c.name;
        // Checked after each case and not once at the end, so a file left behind is blamed on the
        // write that left it.
        EXPECT_EQ(vxptest::listFolder(dir.path()), std::vector<std::string>{"folder"}) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "folder")) << c.name;
    }
    // The objects stay usable after a failed write.
    EXPECT_EQ(VXPWrite((dir / "o.vob").c_str(), object), VXP_OK);
    EXPECT_EQ(vxp::readFile(dir / "o.vob").meshes.size(), 1u);
}

// Any name the folder takes is written, with the mode of any other new file (0666 less the
// umask), long names included: the temporary name beside the target stays within the limit.
TEST_F(KitErrors, WritesEveryLegalNameWithTheUmasksMode) {
    VXPObjectHandle object = vxptest::makeScene(L"o", 1, {2});
    // The mask can only be read by setting it. It belongs to the whole process, so the old one is
    // put back after the loop.
    const mode_t saved = ::umask(0);
    // The expected modes are 0644, 0640 and 0666. Mask 0 would expose a temporary file created
    // with a narrower mode, such as the 0600 that mkstemp uses.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
        ::umask(mask);
        // With ".vob" the names have 5, 249 and 255 characters. Where the limit is 255, the first
        // keeps its name in the temporary one; the second fits itself, but its temporary would
        // need 257; the third fills the limit. The last two therefore take the short stem.
        for (const std::size_t length : {std::size_t{1}, std::size_t{245}, std::size_t{251}}) {
            SCOPED_TRACE(std::to_string(length) + " characters, umask " + std::to_string(mask));
            const std::filesystem::path path = dir / (std::string(length, 'n') + ".vob");
            EXPECT_EQ(VXPWrite(path.c_str(), object), VXP_OK);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
            EXPECT_EQ(vxp::readFile(path).meshes.size(), 1u);
            EXPECT_EQ(vxptest::listFolder(dir.path()), std::vector<std::string>{path.filename().string()});
            // Removed so that the next listing again expects a single name.
            std::filesystem::remove(path);
        }
    }
    ::umask(saved);
}

// The reader refuses containers whose parts disagree; each case breaks one part of a good file.
TEST(KitReader, RefusesInconsistentContainers) {
    // Ends in a comma, as the object and the meshes are appended to it by the lambda below.
    const std::string head =
        R"({"format":"vxp-standin-object","version":1,"notice":"","unitToMeters":1,"keepYZ":true,)";
    const std::string material = R"({"name":"m","diffuse":[1,1,1],"specular":[0,0,0],"specularShine":0,)"
                                 R"("specularStrength":0,"opacity":1,"ior":1,"layers":[]})";
    // One triangle: 3 vertices (36 bytes of positions and normals), 3 indices (12 bytes).
    const std::string floats9 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    // 12 bytes make 16 base64 characters without padding, and the 36 bytes above make 48, so
    // cutting or adding 4 characters changes the data by exactly 3 bytes.
    const std::string indices3 = "AAAAAAEAAAACAAAA";
    auto file = [&](const std::string& mesh, const std::string& materials, const std::string& nodes) {
        return head + R"("object":{"name":"o","materials":[)" + materials + R"(],"nodes":[)" + nodes +
               R"(]},"meshes":[)" + mesh + "]}";
    };
    // The normals are the same good string in every mesh built here, so a refusal comes from the
    // argument a case has changed.
    auto mesh = [&](const std::string& positions, const std::string& indices, const std::string& subMesh) {
        return R"({"vertexCount":3,"faceCount":1,"flags":0,"positions":")" + positions + R"(","normals":")" + floats9 +
               R"(","uvCoords":null,"indices":")" + indices + R"(","subMeshes":[)" + subMesh + "]}";
    };
    const std::string goodSub = R"({"firstIndex":0,"indexCount":3,"firstVertex":0,"vertexCount":3,"material":0})";
    const std::string node = R"({"name":"n","mesh":0})";
    const std::string good = file(mesh(floats9, indices3, goodSub), material, node);
    // Shows that the unbroken text is accepted; without this, the refusals below could all come
    // from a mistake in the template.
    EXPECT_EQ(vxp::readText(good).meshes.size(), 1u);

    struct Case {
        const char* name;
        std::string text;
    };
    // The short positions hold 33 bytes instead of 36. The bad base64 keeps its 48 characters, so
    // a check of the length alone would miss it. The sub-mesh ends at 1 + 3 = 4 of 3 indices. The
    // huge count claims 51539607540 bytes of positions with no data behind it and must end in the
    // reader's own error, not in a failed allocation.
    const std::vector<Case> cases{
        {"not JSON", "{"},
        {"empty", ""},
        {"other format", R"({"format":"x","version":1})"},
        {"other version", R"({"format":"vxp-standin-object","version":2})"},
        {"short positions", file(mesh(floats9.substr(4), indices3, goodSub), material, node)},
        {"bad base64", file(mesh(floats9.substr(0, 47) + "!", indices3, goodSub), material, node)},
        {"long indices", file(mesh(floats9, indices3 + "AAAA", goodSub), material, node)},
        {"material beyond", file(mesh(floats9, indices3, goodSub), "", node)},
        {"sub-mesh beyond",
         file(
             mesh(floats9, indices3, R"({"firstIndex":1,"indexCount":3,"firstVertex":0,"vertexCount":3,"material":0})"),
             material, node)},
        {"node mesh beyond", file(mesh(floats9, indices3, goodSub), material, R"({"name":"n","mesh":1})")},
        {"name not a string", file(mesh(floats9, indices3, goodSub), material, R"({"name":3,"mesh":0})")},
        {"count out of range",
         file(R"({"vertexCount":-1,"faceCount":1,"flags":0,"positions":"","normals":"","uvCoords":null,)"
              R"("indices":"","subMeshes":[]})",
              material, node)},
        {"huge count, no data",
         file(R"({"vertexCount":4294967295,"faceCount":4294967295,"flags":0,"positions":"","normals":"",)"
              R"("uvCoords":null,"indices":"","subMeshes":[]})",
              material, node)},
    };
    // Another exception type fails the case too: callers are to get ReadError, whatever the reader
    // stumbled over.
    for (const Case& c : cases)
        EXPECT_THROW(vxp::readText(c.text), vxp::ReadError) << c.name;
}

} // namespace
