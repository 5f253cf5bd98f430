// The scene model on its own: ownership, settings, the node tree, layer element arrays, lookups.

#include "fbxrec/Scene.h"

#include <gtest/gtest.h>

using namespace fbxrec;

namespace {

// Counts its live instances, to see the manager destroy what it made.
struct Tracked : Object {
    // Shared by all instances, and changed just by the constructor and destructor, so it returns
    // to 0 when each object made has been destroyed exactly once.
    static inline int alive = 0;
    Tracked(Manager& m, std::string n) : Object(m, std::move(n)) { ++alive; }
    ~Tracked() override { --alive; }
    std::string_view className() const override { return "Tracked"; }
};

} // namespace

TEST(FbxSceneModel, ManagerDestroysEveryObjectItMade) {
    {
        Manager manager;
        for (int i = 0; i < 5; ++i)
            manager.create<Tracked>("t");
        // A scene with a child node is added so that the manager also tears down objects linked to
        // each other, not just unrelated ones.
        Scene* scene = manager.create<Scene>("s");
        scene->rootNode()->addChild(manager.create<Node>("n"));
        // Checked while the manager still lives: without it, the 0 below would also be reached if
        // nothing had been created or if objects died early.
        EXPECT_EQ(Tracked::alive, 5);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(FbxSceneModel, IdsAreUniqueAndSettingsKeepUnknownPaths) {
    Manager manager;
    auto* a = manager.create<Node>("a");
    auto* b = manager.create<Mesh>("b");
    // The two objects have different types, so ids have to be unique over the whole manager and
    // not just within a type.
    EXPECT_NE(a->uniqueId(), b->uniqueId());

    auto* settings = manager.create<IOSettings>("IOSRoot");
    settings->setBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Gobo", false);
    settings->setBoolProp("Some|Unknown|Path", true);
    // Each default passed here is the opposite of the stored value, so an answer that fell back to
    // the default would fail.
    EXPECT_FALSE(settings->getBoolProp("Import|AdvOptGrp|FileFormat|Fbx|Gobo", true));
    EXPECT_TRUE(settings->getBoolProp("Some|Unknown|Path", false));
    // For a path that was never set the caller's default is the answer, and the next line shows
    // that asking did not create the path.
    EXPECT_TRUE(settings->getBoolProp("Never|Set", true));
    EXPECT_FALSE(settings->hasProp("Never|Set"));
}

TEST(FbxSceneModel, AddChildRefusesSecondParentsAndCycles) {
    Manager manager;
    auto* a = manager.create<Node>("a");
    auto* b = manager.create<Node>("b");
    auto* c = manager.create<Node>("c");
    auto* other = manager.create<Node>("other");
    // Builds the chain a, b, c that the refused calls below are tried against.
    EXPECT_TRUE(a->addChild(b));
    EXPECT_TRUE(b->addChild(c));
    EXPECT_FALSE(other->addChild(c)) << "second parent";
    // a is c's grandparent, so finding this cycle takes a walk up the ancestors; a look at the
    // direct parent would miss it.
    EXPECT_FALSE(c->addChild(a)) << "cycle";
    EXPECT_FALSE(a->addChild(a)) << "itself";
    EXPECT_FALSE(a->addChild(nullptr));
    // Refused calls must leave the tree as it was: c still hangs under b, and a has its single
    // child.
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(a->childCount(), 1);
}

TEST(FbxSceneModel, MaterialsAnswerTheirIndexAndAttributesTheFirst) {
    Manager manager;
    auto* n = manager.create<Node>("n");
    // The answer is the position the material took in the node's list, the same number that
    // material() accepts.
    EXPECT_EQ(n->addMaterial(manager.create<SurfaceLambert>("m0")), 0);
    EXPECT_EQ(n->addMaterial(manager.create<SurfacePhong>("m1")), 1);
    // Null is refused with -1 and takes no place in the list, so the count below stays at 2.
    EXPECT_EQ(n->addMaterial(nullptr), -1);
    EXPECT_EQ(n->materialCount(), 2);
    EXPECT_EQ(n->material(1)->shadingModel(), "Phong");
    // An index just past the end gives null instead of throwing, unlike the element arrays further
    // down.
    EXPECT_EQ(n->material(2), nullptr);

    auto* mesh = manager.create<Mesh>("mesh");
    n->addNodeAttribute(mesh);
    n->addNodeAttribute(manager.create<LodGroup>("lod"));
    // Adding a second attribute does not replace the default one: the first added keeps that role.
    EXPECT_EQ(n->defaultAttribute(), mesh);
    // The enumerators are compared as plain numbers, so renumbering the enumeration fails here
    // even if the names stay the same.
    EXPECT_EQ(static_cast<int>(n->nodeAttribute(1)->attributeType()), 18);
    EXPECT_EQ(static_cast<int>(mesh->attributeType()), 4);
}

TEST(FbxSceneModel, PropertiesExistByExactName) {
    Manager manager;
    auto* lambert = manager.create<SurfaceLambert>("l");
    auto* phong = manager.create<SurfacePhong>("p");
    // These names must exist on both material types, while the next loop lists those that Phong
    // has and Lambert lacks.
    for (const char* name : {"ShadingModel", "DiffuseColor", "DiffuseFactor", "AmbientColor", "AmbientFactor",
                             "TransparentColor", "TransparencyFactor", "BumpFactor", "Bump", "NormalMap"}) {
        EXPECT_NE(lambert->findProperty(name), nullptr) << name;
        EXPECT_NE(phong->findProperty(name), nullptr) << name;
    }
    for (const char* name :
         {"SpecularColor", "SpecularFactor", "ShininessExponent", "ReflectionColor", "ReflectionFactor"}) {
        // Code can tell the two materials apart by asking for a property, so on Lambert the lookup
        // has to give null and not an unused property.
        EXPECT_EQ(lambert->findProperty(name), nullptr) << name;
        EXPECT_NE(phong->findProperty(name), nullptr) << name;
    }
    // Lookup respects case.
    EXPECT_EQ(phong->findProperty("diffusecolor"), nullptr);
}

TEST(FbxSceneModel, TextureNamesRefuseNul) {
    Manager manager;
    auto* t = manager.create<FileTexture>("t");
    EXPECT_TRUE(t->setFileName("/a/b.png"));
    // The length is given explicitly because a string_view made from the bare literal would end at
    // the NUL and see just "/a".
    EXPECT_FALSE(t->setFileName(std::string_view("/a\0b.png", 8)));
    EXPECT_FALSE(t->setRelativeFileName(std::string_view("\0", 1)));
    // A refused name leaves the earlier one in place.
    EXPECT_EQ(t->fileName(), "/a/b.png");
}

TEST(FbxSceneModel, ArraysAreBoundsCheckedAndAMissingDirectArrayThrows) {
    Manager manager;
    auto* mesh = manager.create<Mesh>("m");
    auto* normals = mesh->createElement<LayerElementNormal>("");
    normals->directArray().add({0, 0, 1, 1});
    // Caught by hand instead of with EXPECT_THROW because the text is checked too: it has to name
    // the array, the index and the size.
    try {
        (void)normals->directArray().getAt(3);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "normal direct array: index 3 outside size 1");
    }
    // Setting does not grow the array: index 0 of an empty one is already outside.
    EXPECT_THROW(normals->indexArray().setAt(0, 1), std::out_of_range);
    // A dropped direct array is a different state from an empty one. Reaching for it throws a
    // runtime_error, which std::out_of_range does not derive from, so callers can tell the two
    // cases apart.
    normals->dropDirectArray();
    try {
        (void)normals->directArray();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FbxLayerElementArrayTemplate - mDirectArray is NULL");
    }
}

TEST(FbxSceneModel, PolygonsNormalsAndUVsByName) {
    Manager manager;
    auto* mesh = manager.create<Mesh>("m");
    // Four points make a quad cut into two triangles. The corners in order are 0, 1, 2, 0, 2, 3,
    // and the checks below count along this list.
    mesh->initControlPoints(4);
    mesh->beginPolygon();
    for (int v : {0, 1, 2})
        mesh->addPolygon(v);
    mesh->endPolygon();
    mesh->beginPolygon();
    for (int v : {0, 2, 3})
        mesh->addPolygon(v);
    mesh->endPolygon();
    ASSERT_EQ(mesh->polygonCount(), 2);
    EXPECT_EQ(mesh->polygonSize(1), 3);
    EXPECT_EQ(mesh->polygonVertex(1, 2), 3);
    // There are polygons 0 and 1, so polygon 2 is outside and the answer is -1, not an exception.
    EXPECT_EQ(mesh->polygonVertex(2, 0), -1);

    mesh->createLayer();
    auto* n = mesh->createElement<LayerElementNormal>("");
    n->setMappingMode(MappingMode::ByControlPoint);
    // The z value repeats the index of the control point, so a normal read back tells which point
    // it came from.
    for (int i = 0; i < 4; ++i)
        n->directArray().add({0, 0, double(i), 1});
    mesh->layer(0)->setNormals(n);
    // Corner 2 of polygon 1 is control point 3, so the normal's z must be 3. Looking it up by
    // corner number would ask for entry 5 of an array of 4.
    EXPECT_EQ((*mesh->polygonVertexNormal(1, 2))[2], 3.0);

    auto* uv = mesh->createElement<LayerElementUV>("uvSet0");
    uv->setMappingMode(MappingMode::ByPolygonVertex);
    uv->setReferenceMode(ReferenceMode::IndexToDirect);
    uv->directArray().add({0.5, 0.25});
    for (int i : {0, 0, 0, 0, 0, 7}) // the last index lies outside the direct array
        uv->indexArray().add(i);
    EXPECT_TRUE(mesh->layer(0)->setUVs(uv));
    EXPECT_FALSE(mesh->layer(0)->setUVs(uv, 3));
    EXPECT_EQ(mesh->uvSetNames(), std::vector<std::string>{"uvSet0"});
    // Starts as true so that the successful lookup has to clear it.
    bool unmapped = true;
    // Corner 1 of polygon 1 is the fifth of all corners, at position 3 + 1 = 4. Its index is 0,
    // which gives (0.5, 0.25).
    auto got = mesh->polygonVertexUV(1, 1, "uvSet0", unmapped);
    ASSERT_TRUE(got);
    EXPECT_FALSE(unmapped);
    EXPECT_EQ((*got)[1], 0.25);
    // The next corner has index 7 while the direct array holds one entry. The lookup gives no
    // value and reports the corner as unmapped, without throwing.
    EXPECT_FALSE(mesh->polygonVertexUV(1, 2, "uvSet0", unmapped));
    EXPECT_TRUE(unmapped);
    // A set name the mesh does not have also gives no value.
    EXPECT_FALSE(mesh->polygonVertexUV(0, 0, "nope", unmapped));
}
