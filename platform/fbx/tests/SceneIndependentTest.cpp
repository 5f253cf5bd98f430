// Scenes the layer writes, read by independent readers (assimp; Blender when installed), and
// files independent producers made (Blender's fixtures, assimp's exporter), read by the layer.

#include "SceneTestScenes.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// Axis-aligned bounds that the tests here reduce a scene to, so that scenes held by different
// libraries can be compared without matching vertex order or node names. The start values are
// inverted, lo at plus infinity and hi at minus infinity, so the first added point becomes both
// corners. A box that got no point keeps infinite corners and cannot come near a finite one.
struct Box {
    Vec3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity()};
    // This reads lo, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    Vec3 hi{-lo[0], -lo[1], -lo[2]};
    void add(const Vec3& p) {
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // Gives sizes without positions; on a box without points each component is minus infinity.
    Vec3 extent() const { return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}; }
};

// Compares corners rather than sizes, so a scene that kept its dimensions but moved also fails.
// The caller's text and the axis number name the failing case, as the check runs inside loops over
// writers and fixtures.
void expectSameBox(const Box& a, const Box& b, double tolerance, const std::string& what) {
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.lo[k], b.lo[k], tolerance) << what << " axis " << k;
        EXPECT_NEAR(a.hi[k], b.hi[k], tolerance) << what << " axis " << k;
    }
}

// The world box of every mesh node of the scene, from the layer's global transforms.
void layerBox(const Node* n, Box& box) {
    // A mesh attached to several nodes is added once for each of them, at that node's place.
    if (const Mesh* mesh = n->mesh()) {
        // The geometric transform is the right-hand factor, so it acts on the points first. It
        // belongs to this node's mesh alone and is therefore multiplied in here, while children
        // start from their own global transforms.
        const Matrix4 g = n->globalTransform() * n->geometricTransform();
        for (const Vec4& p : mesh->controlPoints())
            box.add(g.transformPoint({p[0], p[1], p[2]}));
    }
    // No matrix is handed down, because each node answers its own global transform; assimpBox
    // below has to accumulate it instead.
    for (int i = 0; i < n->childCount(); ++i)
        layerBox(n->child(i), box);
}

// Adds the world positions of the meshes below n. An aiNode holds just its transform relative to
// its parent, so the caller passes the product of the ancestors' matrices, and an identity for the
// root.
void assimpBox(const aiScene* s, const aiNode* n, const aiMatrix4x4& parent, Box& box) {
    const aiMatrix4x4 g = parent * n->mTransformation;
    for (unsigned i = 0; i < n->mNumMeshes; ++i) {
        // Nodes hold indices into the scene's mesh list, which is how two nodes can place one
        // mesh.
        const aiMesh* m = s->mMeshes[n->mMeshes[i]];
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            const aiVector3D p = g * m->mVertices[v];
            box.add({p.x, p.y, p.z});
        }
    }
    for (unsigned c = 0; c < n->mNumChildren; ++c)
        assimpBox(s, n->mChildren[c], g, box);
}

// One mesh placed twice (plain, and rotated, non-uniformly scaled and mirrored), a Phong
// material with a layered diffuse texture whose first layer is an embedded PNG.
OwnedScene sharedMeshScene() {
    // The expected counts of the tests follow from this scene: two nodes, but one mesh and one
    // material, and a mesh of six faces.
    OwnedScene s;
    Manager& m = *s.manager;
    s.scene->documentInfo().applicationName = "scene test";
    auto* mesh = m.create<Mesh>("box");
    fillBox(*mesh);
    auto* phong = m.create<SurfacePhong>("phong");
    auto* a = m.create<FileTexture>("tex_0");
    a->setFileName(fixturePath("box texture.png"));
    auto* b = m.create<FileTexture>("tex_1");
    b->setFileName(fixturePath("box texture.png"));
    // The second layer names a UV set while the first leaves the property as it was created.
    b->findProperty("UVSet")->set(std::string("uvSet0"));
    auto* layered = m.create<LayeredTexture>("DiffuseLayeredTexture");
    layered->connectSrcObject(a);
    layered->connectSrcObject(b);
    // The blend modes go by layer index, and the layers are the connected textures in order: 0 is
    // a, 1 is b.
    layered->setTextureBlendMode(0, LayeredTexture::Over);
    layered->setTextureBlendMode(1, LayeredTexture::Modulate);
    phong->findProperty("DiffuseColor")->connectSrcObject(layered);

    Node* plain = m.create<Node>("plain");
    Node* mirrored = m.create<Node>("mirrored");
    // Both nodes get the same mesh and material objects, not copies. Creating them inside the loop
    // would double the counts the readers are asked for.
    for (Node* n : {plain, mirrored}) {
        n->addNodeAttribute(mesh);
        n->addMaterial(phong);
        n->shadingMode = Node::ShadingMode::Texture;
        s.scene->rootNode()->addChild(n);
    }
    mirrored->lclTranslation = {5, -1, 2};
    // Turning about all three axes makes the box depend on the rotation order, and the unequal
    // scales below make it depend on which axis each factor lands on.
    mirrored->lclRotation = {30, 45, 10};
    mirrored->lclScaling = {-1, 2, 0.5};
    // The scale factors multiply to -1 * 2 * 0.5 = -1 and a rotation has determinant 1, so the
    // sign is negative: this node really is mirrored, which is the case the readers must get
    // right.
    EXPECT_LT(mirrored->globalTransform().determinant3(), 0);
    return s;
}

// Writes the bytes to the temporary directory and returns the path. The process id in the name
// keeps test processes running at the same time apart; within one process the same name overwrites
// the earlier file.
std::string tempFile(const std::string& name, const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    // The stream is an unnamed temporary, destroyed at the end of this statement. That flushes and
    // closes the file before another process is given its path. Binary mode keeps the bytes
    // unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace

TEST(FbxSceneIndependent, AssimpReadsTheBinaryAndTextFilesWithTheLayersCountsAndBox) {
    OwnedScene s = sharedMeshScene();
    // The expected box is taken once from the scene in memory, so both written forms are held to
    // the same numbers.
    Box want;
    layerBox(s.scene->rootNode(), want);
    const Bytes png = readFile(fixturePath("box texture.png"));
    for (int writer : {kBinaryWriterId, kAsciiWriterId}) {
        const bool binary = writer == kBinaryWriterId;
        // Embedding is asked for in the binary form alone, which is the form whose texture bytes
        // are checked below.
        const Bytes bytes = exportToBytes(*s.scene, writer, binary);
        EXPECT_EQ(objectRecordsWithoutList(bytes), std::vector<std::string>{}) << writer; // the Video's too
        // The importer owns the aiScene it returns, so it must live as long as the scene is read;
        // each writer gets a fresh one.
        Assimp::Importer importer;
        // Data in memory has no file extension, so the hint names the format. The flags are 0,
        // which leaves out post-processing such as triangulation: a box stays at 6 quads instead
        // of becoming 12 triangles.
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
        ASSERT_NE(scene, nullptr) << writer << ": " << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u) << writer;
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 6u) << writer;
        EXPECT_EQ(scene->mNumMaterials, 1u) << writer;
        Box got;
        assimpBox(scene, scene->mRootNode, aiMatrix4x4(), got);
        // The tolerance leaves room for assimp's usual single precision coordinates, while the
        // layer calculates in double.
        expectSameBox(got, want, 1e-4, binary ? "binary" : "ascii");
        if (binary) {
            ASSERT_GE(scene->mNumTextures, 1u);
            const aiTexture* t = scene->mTextures[0];
            // In assimp a height of 0 marks a texture kept in its compressed file form, with
            // mWidth then giving the length in bytes. The comparison below relies on that meaning,
            // so this check is fatal.
            ASSERT_EQ(t->mHeight, 0u);
            // pcData is typed as texels, so it is viewed as bytes here; the embedded PNG has to
            // come back byte for byte.
            EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(t->pcData),
                            reinterpret_cast<const std::uint8_t*>(t->pcData) + t->mWidth),
                      png);
        }
    }
}

// Blender is not a build dependency (about 540 MB installed): the test runs only where `blender`
// is on the PATH.
TEST(FbxSceneIndependent, BlenderImportsTheBinaryFileWithTheSameCountsAndBox) {
    // The shell's `command -v` answers nonzero when it finds no such program, and the test is then
    // reported as skipped rather than passed.
    if (std::system("command -v blender > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "blender is not on the PATH";
    OwnedScene s = sharedMeshScene();
    Box want;
    layerBox(s.scene->rootNode(), want);
    const std::string fbx = tempFile("shared.fbx", exportToBytes(*s.scene, kBinaryWriterId, true));
    const std::string out = fbx + ".txt";
    // The script reads its two paths from the end of the argument list, so Blender's own arguments
    // before them do not matter. It starts from an empty scene, because the default one would add
    // its own objects to the counts. Mesh names go into a set, so the mesh shared by two objects
    // counts once, while the box takes in the vertices of both. It writes nine numbers on one
    // line: three counts, then lo, then hi.
    const std::string script =
        "import bpy, sys\n"
        "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
        "bpy.ops.import_scene.fbx(filepath=sys.argv[-2])\n"
        "meshes = {o.data.name for o in bpy.data.objects if o.type == 'MESH'}\n"
        "faces = sum(len(bpy.data.meshes[n].polygons) for n in meshes)\n"
        "lo = [1e30] * 3; hi = [-1e30] * 3\n"
        "for o in bpy.data.objects:\n"
        "    if o.type != 'MESH': continue\n"
        "    for v in o.data.vertices:\n"
        "        p = o.matrix_world @ v.co\n"
        "        for k in range(3): lo[k] = min(lo[k], p[k]); hi[k] = max(hi[k], p[k])\n"
        "open(sys.argv[-1], 'w').write('%d %d %d %s %s' % (len(meshes), faces, len(bpy.data.materials),"
        " ' '.join(map(str, lo)), ' '.join(map(str, hi))))\n";
    const std::string py = tempFile("read.py", Bytes(script.begin(), script.end()));
    // Blender stops reading options at `--` and leaves what follows to the script: first the file
    // to import, then the one to write. Its output goes to a log, which the failure message below
    // prints.
    const std::string cmd =
        "blender -b --factory-startup --python '" + py + "' -- '" + fbx + "' '" + out + "' > '" + out + ".log' 2>&1";
    // A zero status shows that Blender ran, not that the script succeeded, as Blender by default
    // exits with 0 after a Python error. Reading the result file below settles that.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    int meshes = 0, faces = 0, materials = 0;
    Box got;
    in >> meshes >> faces >> materials >> got.lo[0] >> got.lo[1] >> got.lo[2] >> got.hi[0] >> got.hi[1] >> got.hi[2];
    // The extraction fails if the result file is missing or holds fewer than nine numbers. The
    // lambda runs just on failure, since the macro evaluates its message on that path alone.
    ASSERT_FALSE(in.fail()) << [&] {
        std::ifstream log(out + ".log");
        std::stringstream text;
        text << log.rdbuf();
        return text.str();
    }();
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(materials, 1);
    // Blender turns scenes Z up and reads centimetres as 0.01: map back to Y up in the file's unit.
    const double f = 100.0 / s.scene->globalSettings().systemUnit.centimetres();
    // Blender's (x, y, z) is (x, z, -y) in the file's axes. The negation swaps the ends of an
    // interval: y from -3 to 1 gives z values 3 and -1. Adding both corners as points sorts them
    // again into lo and hi; copying them straight across would leave the box inverted on Z.
    Box mapped;
    mapped.add({got.lo[0] * f, got.lo[2] * f, -got.lo[1] * f});
    mapped.add({got.hi[0] * f, got.hi[2] * f, -got.hi[1] * f});
    expectSameBox(mapped, want, 1e-3, "blender");
    // A fatal assertion above returns before this point and leaves the files and the log in the
    // temporary directory.
    std::filesystem::remove(fbx);
    std::filesystem::remove(out);
    std::filesystem::remove(py);
    std::filesystem::remove(out + ".log");
}

TEST(FbxSceneIndependent, BlenderFixturesGiveTheSameBoxInMetresYUp) {
    // The three fixtures differ in unit or axes but, once converted, must describe the same 1 by 3
    // by 2 box.
    for (const char* name : {"box_metres.fbx", "box_centimetres.fbx", "box_zup.fbx"}) {
        OwnedScene s = importFromBytes(readFile(fixturePath(name)));
        // Both conversions change the scene in place, so everything below sees metres and the
        // default axes.
        s.scene->convertUnit(SystemUnit::metre());
        s.scene->convertAxes(AxisSystem{});
        Box box;
        layerBox(s.scene->rootNode(), box);
        // Sizes are compared here, not corners, so the check does not depend on where a fixture
        // puts its box. The three sizes differ, so swapped axes would show.
        const Vec3 e = box.extent();
        EXPECT_NEAR(e[0], 1.0, 1e-5) << name;
        EXPECT_NEAR(e[1], 3.0, 1e-5) << name;
        EXPECT_NEAR(e[2], 2.0, 1e-5) << name;

        // The converted scene exports with its conversions baked in.
        OwnedScene again = importFromBytes(exportToBytes(*s.scene, kBinaryWriterId));
        Box box2;
        layerBox(again.scene->rootNode(), box2);
        // Both boxes come from the layer, so corners are compared, and more tightly than with the
        // other readers.
        expectSameBox(box2, box, 1e-6, name);
    }
}

TEST(FbxSceneIndependent, FilesAssimpExportsImportWithAssimpsCounts) {
    // Two objects with two material names and four faces: two quads and two triangles. OBJ numbers
    // vertices from 1 through the whole file, which is why the second object uses 7 to 9.
    const char* obj = "mtllib none.mtl\n"
                      "o Quads\n"
                      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                      "usemtl red\nf 1 2 3 4\nf 1 2 6 5\nf 2 3 6\n"
                      "o Tri\n"
                      "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
                      "usemtl blue\nf 7 8 9\n";
    // Owns the scene that the lambda below exports from, so it has to outlive each call of it.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(obj, std::strlen(obj), 0, "obj");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // assimp cannot read its own binary files back (they lack NULL records): its reading of
    // the text file it exported from the same scene gives the counts for both.
    auto exported = [&](const char* format) {
        // The exporter owns the blob, which ends with this call; the bytes are therefore copied
        // into the result.
        Assimp::Exporter exporter;
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, format);
        // A fatal assertion cannot be used in a lambda that returns a value, so a failed export is
        // recorded here and answered with empty bytes.
        EXPECT_NE(blob, nullptr) << format;
        const auto* data = blob ? static_cast<const std::uint8_t*>(blob->data) : nullptr;
        return blob ? Bytes(data, data + blob->size) : Bytes();
    };
    const Bytes text = exported("fbxa");
    Assimp::Importer again;
    const aiScene* theirs = again.ReadFileFromMemory(text.data(), text.size(), 0, "fbx");
    ASSERT_NE(theirs, nullptr) << again.GetErrorString();
    // Faces are summed over all meshes, because assimp may divide objects into meshes differently
    // from the layer.
    std::size_t theirPolygons = 0;
    for (unsigned i = 0; i < theirs->mNumMeshes; ++i)
        theirPolygons += theirs->mMeshes[i]->mNumFaces;
    // Checks the reference itself: 3 faces of the first object and 1 of the second. Were assimp's
    // reading short, agreeing with it would prove nothing.
    ASSERT_EQ(theirPolygons, 4u);
    for (const char* format : {"fbx", "fbxa"}) {
        const Bytes bytes = std::string(format) == "fbxa" ? text : exported(format);
        OwnedScene ours = importFromBytes(bytes);
        std::size_t polygons = 0;
        // A set of pointers counts a material once however many nodes use it, to match assimp's
        // list of distinct materials.
        std::set<const SurfaceMaterial*> materials;
        // Held in a std::function because the lambda calls itself, for which it needs a name it
        // can capture.
        std::function<void(const Node*)> walk = [&](const Node* n) {
            if (const Mesh* m = n->mesh())
                polygons += static_cast<std::size_t>(m->polygonCount());
            for (int i = 0; i < n->materialCount(); ++i)
                materials.insert(n->material(i));
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i));
        };
        walk(ours.scene->rootNode());
        EXPECT_EQ(polygons, theirPolygons) << format;
        EXPECT_EQ(materials.size(), theirs->mNumMaterials) << format;
    }
}

namespace {

// A grid mesh of n x n quads at height z, with the elements of `kind`: 0 direct normals and
// indexed UVs, 1 indexed normals, 2 indexed normals and holes, 3 a normal element without direct
// array.
Mesh* gridMesh(Manager& m, const std::string& name, int n, double z, int kind) {
    auto* mesh = m.create<Mesh>(name);
    // n quads in a row need n + 1 points, so the grid has (n + 1) squared points, stored row by
    // row: point (x, y) is at y * (n + 1) + x.
    mesh->initControlPoints(static_cast<std::size_t>((n + 1) * (n + 1)));
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            mesh->controlPoints()[static_cast<std::size_t>(y * (n + 1) + x)] = {double(x), double(y), z, 1.0};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The corners go round the quad, not row by row. For n = 2 the first quad is 0, 1, 4,
            // 3; the order 0, 1, 3, 4 would cross itself.
            mesh->beginPolygon();
            for (int v : {y * (n + 1) + x, y * (n + 1) + x + 1, (y + 1) * (n + 1) + x + 1, (y + 1) * (n + 1) + x})
                mesh->addPolygon(v);
            mesh->endPolygon();
        }
    mesh->createLayer();
    // One index for the whole mesh, 0, which selects the node's first material.
    auto* material = mesh->createElement<LayerElementMaterial>("");
    material->setMappingMode(MappingMode::AllSame);
    material->setReferenceMode(ReferenceMode::IndexToDirect);
    material->indexArray().add(0);
    mesh->layer(0)->setMaterials(material);
    // Read after the polygons are complete: 4 * n * n corners, the length the per-corner arrays
    // need.
    const std::size_t corners = mesh->polygonVertices().size();
    auto* normals = mesh->createElement<LayerElementNormal>("");
    normals->setMappingMode(MappingMode::ByPolygonVertex);
    normals->setReferenceMode(kind == 0 ? ReferenceMode::Direct : ReferenceMode::IndexToDirect);
    // Direct normals need one entry for each corner; indexed ones share two entries, up and down,
    // which the index array below picks in turn.
    for (std::size_t i = 0; i < (kind == 0 ? corners : 2); ++i)
        normals->directArray().data().push_back({0, 0, i % 2 == 0 ? 1.0 : -1.0, 1});
    if (kind != 0)
        for (std::size_t i = 0; i < corners; ++i)
            normals->indexArray().add(static_cast<int>(i % 2));
    // The indices stay and what they point to goes, so the element still says it is indexed.
    if (kind == 3)
        normals->dropDirectArray();
    mesh->layer(0)->setNormals(normals);
    if (kind == 0) {
        // UVs are stored once for each control point and divided by n to lie between 0 and 1. The
        // polygon's vertex indices then serve unchanged as UV indices.
        auto* uvs = mesh->createElement<LayerElementUV>("map1");
        uvs->setMappingMode(MappingMode::ByPolygonVertex);
        uvs->setReferenceMode(ReferenceMode::IndexToDirect);
        for (const Vec4& p : mesh->controlPoints())
            uvs->directArray().data().push_back({p[0] / n, p[1] / n});
        for (int v : mesh->polygonVertices())
            uvs->indexArray().add(v);
        mesh->layer(0)->setUVs(uvs);
    }
    if (kind == 2) {
        auto* holes = mesh->createElement<LayerElementHole>("");
        holes->setMappingMode(MappingMode::ByPolygon);
        // One flag for each polygon, true for polygons 3, 10, 17 and so on.
        for (int p = 0; p < mesh->polygonCount(); ++p)
            holes->directArray().data().push_back(p % 7 == 3);
        mesh->layer(0)->setHoles(holes);
    }
    return mesh;
}

} // namespace

// Meshes' arrays are made and deflated together on the exporter's parallel tasks: run on threads
// of their own in reverse order, the file is the one written in turn, and assimp reads every mesh.
TEST(FbxSceneIndependent, ParallelExportGivesTheBytesOfTheSerialOne) {
    OwnedScene s;
    Manager& m = *s.manager;
    auto* phong = m.create<SurfacePhong>("mat");
    // Sizes vary widely and out of order, so tasks finish at different times. The grids have 144,
    // 1, 900, 49, 400 and 81 quads.
    const int sizes[] = {12, 1, 30, 7, 20, 9};
    for (int i = 0; i < 6; ++i) {
        Node* node = m.create<Node>("n" + std::to_string(i));
        // The kinds come out as 0, 1, 2, 0, 1, 3, so the element without a direct array is on the
        // last mesh alone.
        node->addNodeAttribute(gridMesh(m, "g" + std::to_string(i), sizes[i], i, i == 5 ? 3 : i % 3));
        node->addMaterial(phong);
        s.scene->rootNode()->addChild(node);
        if (i == 2) { // a null attribute between meshes
            Node* empty = m.create<Node>("empty");
            empty->addNodeAttribute(m.create<NullAttribute>("null"));
            s.scene->rootNode()->addChild(empty);
        }
    }
    // Exports the same scene with a new exporter and stream each time, so the two runs differ just
    // in whether the parallel hook is set.
    auto exportWith = [&](bool parallel) {
        auto* settings = m.create<IOSettings>("IOSRoot");
        auto* exporter = m.create<Exporter>("");
        int calls = 0;
        if (parallel)
            exporter->setParallel([&calls](std::size_t count, const std::function<void(std::size_t)>& task) {
                ++calls;
                std::vector<std::thread> threads;
                // Counts down from count - 1 to 0. The test comes before the decrement takes
                // effect in the body, so an unsigned index works even for a count of 0.
                for (std::size_t i = count; i-- > 0;)
                    threads.emplace_back([&task, i] { task(i); });
                // The hook must not return before its tasks are done: the threads refer to `task`,
                // and the exporter goes on to use what they made.
                for (std::thread& t : threads)
                    t.join();
            });
        MemoryStream stream;
        char name[] = "grid.fbx";
        EXPECT_TRUE(exporter->initialize(&stream, name, kBinaryWriterId, settings));
        EXPECT_TRUE(exporter->exportScene(s.scene)) << exporter->errorText();
        // Shows that the hook was used in the parallel run; otherwise equal bytes would merely
        // compare two serial exports.
        EXPECT_EQ(calls > 0, parallel);
        return stream.bytes();
    };
    const Bytes serial = exportWith(false);
    EXPECT_EQ(exportWith(true), serial);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(serial.data(), serial.size(), 0, "fbx");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // Without normals to index, the last mesh is not read.
    ASSERT_EQ(scene->mNumMeshes, 5u);
    // A multiset compares the face counts without relying on the order of assimp's meshes. The 81
    // of the last grid is absent, and the 900 shows that polygons flagged as holes are still
    // counted.
    std::multiset<unsigned> faces;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        faces.insert(scene->mMeshes[i]->mNumFaces);
    EXPECT_EQ(faces, (std::multiset<unsigned>{1, 49, 144, 400, 900}));
}
