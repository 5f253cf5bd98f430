// Actors on the stand-in's recorded scene: merged, instance and hierarchical instanced actors,
// shared mesh elements and their material overrides, combined group attributes, metadata under
// every metadata option, attribute and report properties.
#include "ObjExportSupport.h"
#include "UnrealMeshSupport.h"
#include "UnrealTestSupport.h"

#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealMetadata.h"
#include "unreal/UnrealReportsAccumulator.h"

#include "datasmithcheck/SceneChecker.h"
#include "gnrtest/TempDir.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace unrealtest;
using FinalizedInstance = gnrx::EncodePreparator::FinalizedInstance;
using unreal::FinalizedInstances;
using unreal::MaterialPtr;

// The name is all that tells these materials apart; in overrides it comes back with a prefix, so
// "c" is expected as "MI_c".
MaterialPtr named(const std::wstring& name) {
    return material([&](gnrx::MaterialBuilder& b) { b.name(name); });
}

// A geometry of one triangle per material (its meshes' own materials), from the URI when given.
std::shared_ptr<gnrx::Geometry> geometryOf(const std::vector<MaterialPtr>& materials,
                                           const gnrx::URIPtr& uri = nullptr) {
    gnrx::GeometryBuilder builder;
    if (uri)
        builder.setURI(uri);
    for (const MaterialPtr& m : materials)
        builder.addMesh(meshOf(triangle(m)));
    return builder.createShared();
}

// Finalized instances over given geometries, as the preparator writes them.
struct Instances : gnrx::EncodePreparator {
    // The defaults describe an instance of prototype 0 at the origin. Passing NO_PROTOTYPE_INDEX
    // instead makes it part of the merged geometry, which takes another path through createActors.
    static FinalizedInstance of(const std::shared_ptr<gnrx::Geometry>& geometry,
                                const std::vector<MaterialPtr>& materials, std::uint32_t shapeId = 1,
                                std::vector<double> transformation = IDENTITY, std::int32_t prototype = 0,
                                const std::wstring& shapeName = L"shape") {
        FinalizedInstance instance;
        FinalizedInstanceBase& base = getBase(instance);
        base.mGeometry = geometry;
        base.mMaterials = materials;
        base.mShapeId = shapeId;
        base.mTransformation = std::move(transformation);
        base.mPrototypeIndex = prototype;
        base.mShapeName = std::make_shared<std::wstring>(shapeName);
        return instance;
    }
};

// The translation sits in elements 12 to 14 of the 16-element matrix; the rest stays the identity.
std::vector<double> translated(double x, double y, double z) {
    std::vector<double> m = gnrx::EncodePreparator::IDENTITY;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

Owned<const gnr::AttributeMap> attributeMap(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    fill(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// Easy to look up by name, but a name that occurs twice keeps only its last value, so a test that
// cares about duplicates must also compare the number of properties.
std::map<std::wstring, std::wstring> propertiesOf(const IDatasmithMetaDataElement& metadata) {
    std::map<std::wstring, std::wstring> result;
    for (const auto& p : metadata.properties())
        result[p->name()] = p->value();
    return result;
}

// Keeps the order and any duplicates, for tests in which the sequence of properties matters.
std::vector<std::pair<std::wstring, std::wstring>> orderedProperties(const IDatasmithMetaDataElement& metadata) {
    std::vector<std::pair<std::wstring, std::wstring>> result;
    for (const auto& p : metadata.properties())
        result.emplace_back(p->name(), p->value());
    return result;
}

class UnrealActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        objtest::World& world = objtest::World::get();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the world.
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
    }
    // Each call replaces the options and the encoder, and so gives an empty scene and cache. Tests
    // that loop over cases rely on this. A reference from an earlier call dangles afterwards.
    unreal::UnrealEncoder& encoder(const OptionEdit& edit = {}) {
        mOptions = options([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"outputPath", fs::path(mDir.path()).wstring().c_str());
            if (edit)
                edit(b);
        });
        // The encoder is handed a bare pointer to the options, which is why the map is kept in a
        // member and not in a local variable.
        mEncoder = std::make_unique<unreal::UnrealEncoder>(unreal::ENCODER_ID, mOptions.get(), nullptr);
        mEncoder->init(mContext);
        return *mEncoder;
    }
    // The lambda copies the two pointers and not the text, so the strings must outlive the call to
    // encoder; the tests pass literals or pointers to them.
    static OptionEdit with(const wchar_t* key, const wchar_t* value) {
        return [=](gnr::AttributeMapBuilder& b) { b.setString(key, value); };
    }
    // Takes over the map as the shape's stored attributes.
    void storeAttributes(std::uint32_t shapeId, Owned<const gnr::AttributeMap> map) {
        // Needs an encoder, so encoder() has to be called first. Attributes stored for one encoder
        // are not carried over to the next.
        mEncoder->shapeAttributes()[shapeId] = map.release();
    }
    // Finds metadata by the name of the element it is attached to, not by its own name. Gives the
    // first match, or null when the element has none; the scene keeps ownership of the result.
    const IDatasmithMetaDataElement* metadataOf(const std::wstring& element) const {
        for (const auto& m : mEncoder->scene()->metaData())
            if (m->associatedElement() && m->associatedElement()->name() == element)
                return m.get();
        return nullptr;
    }
    // Finishes the encoder and then judges the file on disk: it has to be well-formed for xmllint
    // and pass the scene checker, with each finding reported as a failure of its own. Actors must
    // be in the scene before this is called. The result holds the model read back from the file,
    // for further checks.
    datasmithcheck::CheckResult finishAndCheck() {
        mEncoder->finish(mContext);
        const fs::path scene = fs::path(mDir.path()) / "default_name.udatasmith";
        EXPECT_EQ(xmllint(scene), 0);
        datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
        for (const std::string& finding : check.findings)
            ADD_FAILURE() << finding;
        return check;
    }

    // Members are destroyed in reverse order, so the encoder goes first, while its context, its
    // options, the output folder and the worker still exist. Keep the worker scope first and the
    // encoder last.
    WorkerScope mWorker;
    gnrtest::TempDir mDir;
    Owned<const gnr::AttributeMap> mOptions;
    TestContext mContext;
    std::unique_ptr<unreal::UnrealEncoder> mEncoder;
};

using MeshActor = IDatasmithMeshActorElement;
using Hism = IDatasmithHierarchicalInstancedStaticMeshActorElement;

// Pairs of material name and slot, in the order in which the actor holds them.
std::vector<std::pair<std::wstring, int>> overridesOf(const MeshActor& actor) {
    std::vector<std::pair<std::wstring, int>> result;
    for (const auto& o : actor.materialOverrides())
        result.emplace_back(o.material, o.slot);
    return result;
}

TEST_F(UnrealActorsTest, HismInstancesOfOneGeometryAndMaterialListShareOneActor) {
    unreal::UnrealEncoder& e = encoder(with(L"instancing", L"instancingHISM"));
    const MaterialPtr a = named(L"a"), b = named(L"b");
    const auto geometry = geometryOf({a, b});
    // Both instances use the same geometry object and equal material lists and differ only in
    // shape id and position, so they are expected as two instances of one actor.
    const unreal::ActorSet set =
        e.createActors({Instances::of(geometry, {a, b}, 1, translated(1, 2, 3)), Instances::of(geometry, {a, b}, 2)},
                       L"lot", {0, 0, 0});
    EXPECT_TRUE(set.meshActors.empty()) << "no merged geometry";
    ASSERT_TRUE(set.instancesActor);
    EXPECT_EQ(set.instancesActor->name(), L"Instances_lot");
    ASSERT_EQ(set.instancesActor->children().size(), 1u);
    EXPECT_EQ(set.instancesActor->children()[0].rule, 1);
    const auto hism = std::dynamic_pointer_cast<Hism>(set.instancesActor->children()[0].actor);
    ASSERT_TRUE(hism);
    ASSERT_EQ(hism->instances().size(), 2u);
    // The input (1, 2, 3) arrives as (100, 300, 200): each value is multiplied by 100, and y and z
    // change places.
    EXPECT_EQ(hism->instances()[0].translation, (std::array<float, 3>{100, 300, 200}));
    // The mesh element was made with these very materials, so there is nothing to override.
    EXPECT_TRUE(hism->materialOverrides().empty());
    ASSERT_EQ(e.scene()->meshes().size(), 1u);
    EXPECT_EQ(hism->staticMesh(), e.scene()->meshes()[0]->name());
}

TEST_F(UnrealActorsTest, DifferentMaterialsShareTheMeshElementAndOverrideOnlyTheDifferingSlots) {
    for (const wchar_t* instancing : {L"instancingHISM", L"useInstancing"}) {
        SCOPED_TRACE(util::toOSNarrow(instancing));
        unreal::UnrealEncoder& e = encoder(with(L"instancing", instancing));
        const MaterialPtr a = named(L"a"), b = named(L"b"), c = named(L"c");
        const auto geometry = geometryOf({a, b});
        const unreal::ActorSet set =
            e.createActors({Instances::of(geometry, {a, b}, 1), Instances::of(geometry, {a, c}, 2)}, L"lot", {0, 0, 0});
        std::vector<std::shared_ptr<MeshActor>> actors;
        // With hierarchical instancing the mesh actors are children of the instances actor;
        // without one they stand directly in the set. Collecting both into one list lets the same
        // checks serve both options.
        if (set.instancesActor)
            for (const auto& child : set.instancesActor->children())
                actors.push_back(std::dynamic_pointer_cast<MeshActor>(child.actor));
        else
            for (const auto& actor : set.meshActors)
                actors.push_back(std::dynamic_pointer_cast<MeshActor>(actor));
        ASSERT_EQ(actors.size(), 2u);
        ASSERT_EQ(e.scene()->meshes().size(), 1u);
        const std::wstring mesh = e.scene()->meshes()[0]->name();
        EXPECT_EQ(actors[0]->staticMesh(), mesh);
        EXPECT_EQ(actors[1]->staticMesh(), mesh);
        EXPECT_TRUE(actors[0]->materialOverrides().empty());
        // The first instance made the mesh element with {a, b}. The second brings {a, c}: slot 0
        // agrees and gets no entry, slot 1 has c in place of b and gets one.
        EXPECT_EQ(overridesOf(*actors[1]), (std::vector<std::pair<std::wstring, int>>{{L"MI_c", 1}}));
        EXPECT_NE(actors[0]->name(), actors[1]->name());
    }
}

// The slot of each mesh is kept: two meshes of equal materials share a slot, so the instance's
// materials are not taken slot by list position.
TEST_F(UnrealActorsTest, OverridesFollowTheSlotsOfTheMeshesAndAShortListOverridesNothing) {
    unreal::UnrealEncoder& e = encoder(with(L"instancing", L"useInstancing"));
    // Two separate materials with the same content, so that sharing a slot depends on equality and
    // not on identity.
    const MaterialPtr a = named(L"a"), a2 = named(L"a"), b = named(L"b"), c = named(L"c");
    const auto geometry = geometryOf({a, a2, b}); // slots: {a, a2} 0, b 1
    // The first instance makes the mesh element, the second repeats its materials, the third
    // differs in the last mesh only, and the fourth has one material for three meshes.
    FinalizedInstances instances{Instances::of(geometry, {a, a2, b}, 1), Instances::of(geometry, {a, a2, b}, 2),
                                 Instances::of(geometry, {a, a2, c}, 3), Instances::of(geometry, {c}, 4)};
    const unreal::ActorSet set = e.createActors(instances, L"lot", {0, 0, 0});
    ASSERT_EQ(set.meshActors.size(), 4u);
    ASSERT_EQ(e.scene()->meshes().size(), 1u);
    const auto overrides = [&](std::size_t k) {
        return overridesOf(*std::dynamic_pointer_cast<MeshActor>(set.meshActors[k]));
    };
    EXPECT_TRUE(overrides(1).empty()) << "the same materials again";
    // The c is third in the list, but the third mesh uses slot 1, so the override names slot 1 and
    // not 2.
    EXPECT_EQ(overrides(2), (std::vector<std::pair<std::wstring, int>>{{L"MI_c", 1}}));
    // The single material belongs to the first mesh and so to slot 0. The list ends before the
    // mesh of slot 1, which therefore keeps the material of the mesh element.
    EXPECT_EQ(overrides(3), (std::vector<std::pair<std::wstring, int>>{{L"MI_c", 0}})) << "no material for slot 1";
    const auto& entry = e.meshElementCache().at(geometry);
    // One slot number for each of the three meshes, but one material key for each of the two
    // slots.
    EXPECT_EQ(entry.meshSlots, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(entry.materialKeys.size(), 2u);
}

TEST_F(UnrealActorsTest, WithoutPrototypeInstancesTheInstancesActorIsMadeEmptyAndNotAttached) {
    unreal::UnrealEncoder& e = encoder(with(L"instancing", L"instancingHISM"));
    const MaterialPtr a = named(L"a");
    // An instance without a prototype index is merged, so nothing is left to go below the
    // instances actor.
    const FinalizedInstances merged{Instances::of(geometryOf({a}), {a}, 1, gnrx::EncodePreparator::IDENTITY,
                                                  FinalizedInstance::NO_PROTOTYPE_INDEX)};
    const unreal::ActorSet set = e.createActors(merged, L"lot", {1, 2, 3});
    ASSERT_TRUE(set.instancesActor);
    EXPECT_EQ(set.instancesActor->GetChildrenCount(), 0);
    ASSERT_EQ(set.meshActors.size(), 1u);
    const auto mergedActor = std::dynamic_pointer_cast<MeshActor>(set.meshActors[0]);
    EXPECT_EQ(mergedActor->name(), L"lot");
    // A merged mesh is named after the actor with "Mesh" added, while an instance mesh takes its
    // name from the asset or is given one.
    EXPECT_EQ(mergedActor->staticMesh(), L"lotMesh");
    EXPECT_EQ(mergedActor->label(), L"lot");
    EXPECT_EQ(mergedActor->displayName(), L"lot");
    // The merged actor stands at the offset (1, 2, 3) passed to createActors, converted to (100,
    // 300, 200).
    EXPECT_EQ(mergedActor->translation(), (std::array<float, 3>{100, 300, 200}));
    const auto root = e.createRootActor(set.meshActors, set.instancesActor, L"lot", {0, 0, 0});
    // The empty instances actor is passed in, yet the root gets the merged actor as its only
    // child.
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0].actor, set.meshActors[0]);
}

// A merged mesh named "<lot>Mesh" beside an instance actor of an asset of that name: the name
// that comes second is numbered, and the scene holds no duplicate.
TEST_F(UnrealActorsTest, AMergedMeshNameTakenByAnInstanceMeshIsNumbered) {
    unreal::UnrealEncoder& e = encoder(with(L"instancing", L"useInstancing"));
    const MaterialPtr a = named(L"a");
    // The asset file XMesh.obj yields the mesh name "XMesh", and the merged geometry of "X" asks
    // for the same name.
    const FinalizedInstances instances{
        Instances::of(geometryOf({a}, gnrx::URI::create(L"file:/assets/XMesh.obj")), {a}, 1),
        Instances::of(geometryOf({a}), {a}, 2, gnrx::EncodePreparator::IDENTITY,
                      FinalizedInstance::NO_PROTOTYPE_INDEX)};
    const unreal::ActorSet set = e.createActors(instances, L"X", {0, 0, 0});
    ASSERT_EQ(set.meshActors.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<MeshActor>(set.meshActors[0])->staticMesh(), L"XMesh");
    // The instance mesh is named first and keeps the plain name, so the merged one gets the suffix
    // "_1".
    EXPECT_EQ(std::dynamic_pointer_cast<MeshActor>(set.meshActors[1])->staticMesh(), L"XMesh_1");
    e.scene()->AddActor(e.createRootActor(set.meshActors, set.instancesActor, L"X", {0, 0, 0}));
    const datasmithcheck::CheckResult check = finishAndCheck();
    // Counts the meshes in the written file, so a clash that appears only on output would show as
    // well.
    EXPECT_EQ(check.model.meshes.size(), 2u);
    EXPECT_EQ(check.model.meshes.count("XMesh"), 1u);
    EXPECT_EQ(check.model.meshes.count("XMesh_1"), 1u);
}

// Values of one key over the instances of a group (none: the instance lacks the key).
TEST_F(UnrealActorsTest, GroupAttributesCombineIntoOneTextPerKey) {
    // One row gives the value of the key for each instance in turn, then the text expected for the
    // whole group.
    struct Case {
        const char* name;
        std::vector<std::optional<double>> floats;
        std::wstring text; // empty: no entry
    };
    // Equal values collapse to one. At the first different value, the common value is repeated
    // once for every instance before it, including those without the key; after that, each value
    // found is appended. So 3, none, 5, none, 6 starts as "3.0", becomes "3.0,3.0,5.0" at the
    // third instance, skips the fourth and ends as "3.0,3.0,5.0,6.0". NaN differs even from
    // itself, so two of them are listed and not collapsed.
    const Case cases[] = {
        {"3, 3, 5", {3.0, 3.0, 5.0}, L"3.0,3.0,5.0"},
        {"3, 3, 3", {3.0, 3.0, 3.0}, L"3.0"},
        {"true, false as floats", {1.0, 0.0}, L"1.0,0.0"},
        {"a missing key adds nothing", {std::nullopt, 3.0, 3.0}, L"3.0"},
        {"expanded from the first difference on", {3.0, std::nullopt, 5.0, std::nullopt, 6.0}, L"3.0,3.0,5.0,6.0"},
        {"NaN equals nothing", {std::nan(""), std::nan("")}, L"nan,nan"},
        {"no instance holds the key", {std::nullopt, std::nullopt}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unreal::UnrealEncoder& e = encoder(with(L"metadata", L"attributes"));
        const MaterialPtr a = named(L"a");
        const auto geometry = geometryOf({a});
        FinalizedInstances group;
        for (std::size_t i = 0; i < c.floats.size(); ++i) {
            // Ids start at 10 and stay clear of 99, the id of the merged instance added below.
            const auto id = static_cast<std::uint32_t>(10 + i);
            group.push_back(Instances::of(geometry, {a}, id));
            storeAttributes(id, attributeMap([&](gnr::AttributeMapBuilder& b) {
                                if (c.floats[i])
                                    b.setFloat(L"h", *c.floats[i]);
                                // Neighbouring instances always differ in this string, so the
                                // string path has to list every value in each case.
                                b.setString(L"kind", i % 2 == 0 ? L"x" : L"y");
                            }));
        }
        group.push_back(Instances::of(geometry, {a}, 99, gnrx::EncodePreparator::IDENTITY,
                                      FinalizedInstance::NO_PROTOTYPE_INDEX)); // skipped
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        e.collectFloatAttributes(*builder, group);
        e.collectStringAttributes(*builder, group);
        const Owned<const gnr::AttributeMap> combined(builder->createAttributeMap());
        // A key that no instance holds must be absent, not present with an empty text.
        if (c.text.empty())
            EXPECT_FALSE(combined->hasKey(L"h"));
        else {
            // The combined value is a string even for float attributes, since one entry may have
            // to hold several numbers.
            ASSERT_EQ(combined->getType(L"h"), gnr::Attributable::PT_STRING);
            EXPECT_EQ(std::wstring(combined->getString(L"h")), c.text);
        }
        // Builds the expected list from the same alternation: three instances give "x,y,x". The
        // merged instance must add nothing to it.
        std::wstring kinds;
        for (std::size_t i = 0; i < c.floats.size(); ++i)
            kinds += std::wstring(i > 0 ? L"," : L"") + (i % 2 == 0 ? L"x" : L"y");
        EXPECT_EQ(std::wstring(combined->getString(L"kind")), kinds);
    }
}

TEST_F(UnrealActorsTest, HismActorsCarryTheCombinedAttributesAndTheAssetPath) {
    unreal::UnrealEncoder& e = encoder([](gnr::AttributeMapBuilder& b) {
        b.setString(L"instancing", L"instancingHISM");
        b.setString(L"metadata", L"attributes");
    });
    const MaterialPtr a = named(L"a");
    const auto geometry = geometryOf({a}, gnrx::URI::create(L"file:/assets/tree.obj"));
    FinalizedInstances instances;
    for (std::uint32_t id : {1u, 2u, 3u}) {
        // The instances differ in position and attributes but share geometry and materials, so
        // they still form one group.
        instances.push_back(Instances::of(geometry, {a}, id, translated(id, 0, 0)));
        // Shapes 1, 2 and 3 get the heights 3, 3 and 5, which differ, so all three values are
        // expected in the text.
        storeAttributes(id, attributeMap([&](gnr::AttributeMapBuilder& b) { b.setFloat(L"h", id == 3 ? 5 : 3); }));
    }
    const auto actor = e.createInstancesActor(instances, L"lot");
    ASSERT_EQ(actor->children().size(), 1u);
    // The actor is called "tree" after the asset file tree.obj, without its folder and extension.
    const IDatasmithMetaDataElement* metadata = metadataOf(L"tree");
    ASSERT_NE(metadata, nullptr);
    // Attributes come before the asset path, and the path is written without the "file:" scheme.
    EXPECT_EQ(orderedProperties(*metadata), (std::vector<std::pair<std::wstring, std::wstring>>{
                                                {L"h", L"3.0,3.0,5.0"}, {L"Quarnel_AssetPath", L"/assets/tree.obj"}}));
}

// Root, instance and hierarchical instanced actors under each metadata option.
TEST_F(UnrealActorsTest, MetadataFollowsTheOptionOnEveryKindOfActor) {
    struct Case {
        const wchar_t* option;
        bool reports, attributes;
    };
    // The last row is a value that names no option; it has to behave like "none".
    const Case cases[] = {{L"none", false, false},
                          {L"attributes", false, true},
                          {L"reports", true, false},
                          {L"all", true, true},
                          {L"everything", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(util::toOSNarrow(c.option));
        for (const wchar_t* instancing : {L"useInstancing", L"instancingHISM"}) {
            unreal::UnrealEncoder& e = encoder([&](gnr::AttributeMapBuilder& b) {
                b.setString(L"metadata", c.option);
                b.setString(L"instancing", instancing);
            });
            const MaterialPtr a = named(L"a");
            const auto geometry = geometryOf({a}, gnrx::URI::create(L"file:/assets/tree.obj"));
            // Stored again in each round, because the call to encoder above has replaced the
            // encoder that held the attributes.
            storeAttributes(1, attributeMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"h", 3); }));
            const unreal::ActorSet set = e.createActors({Instances::of(geometry, {a}, 1)}, L"lot", {0, 0, 0});
            const IDatasmithMetaDataElement* metadata = metadataOf(L"tree");
            // A plain instance actor gets metadata with the asset path under every option, and the
            // option decides only about the attributes. A hierarchical actor gets no metadata at
            // all unless attributes are asked for.
            if (std::wstring(instancing) == L"useInstancing") {
                ASSERT_NE(metadata, nullptr);
                const auto properties = propertiesOf(*metadata);
                EXPECT_EQ(properties.at(L"Quarnel_AssetPath"), L"/assets/tree.obj");
                EXPECT_EQ(properties.count(L"h"), c.attributes ? 1u : 0u);
            } else {
                EXPECT_EQ(metadata != nullptr, c.attributes);
                if (metadata != nullptr) {
                    EXPECT_EQ(propertiesOf(*metadata).count(L"Quarnel_AssetPath"), 1u);
                }
            }

            // The root actor is made by hand and passed straight to createRootActorMetadata, so
            // its result does not depend on how createActors builds a tree.
            const auto root = FDatasmithSceneFactory::CreateActor(L"lot_Root");
            auto reports = std::make_shared<gnrx::Reports>();
            reports->floats.emplace_back(std::make_shared<const std::wstring>(L"area"), 40.0);
            const Owned<const gnr::AttributeMap> shapeAttributes =
                attributeMap([](gnr::AttributeMapBuilder& b) { b.setString(L"style", L"old"); });
            unreal::createRootActorMetadata(e, root, reports, shapeAttributes.get());
            const IDatasmithMetaDataElement* rootMetadata = metadataOf(L"lot_Root");
            // The root gets its metadata element even under "none"; only the report and attribute
            // entries follow the option.
            ASSERT_NE(rootMetadata, nullptr);
            EXPECT_EQ(rootMetadata->name(), L"lot_Root");
            const auto properties = propertiesOf(*rootMetadata);
            EXPECT_EQ(properties.count(L"area"), c.reports ? 1u : 0u);
            EXPECT_EQ(properties.count(L"style"), c.attributes ? 1u : 0u);
        }
    }
}

// Under "all": float, string and bool reports, then the initial shape's attributes; after the
// accumulator's finish a bool report arrives as a string.
TEST_F(UnrealActorsTest, RootMetadataUnderAllListsReportsByKindThenAttributes) {
    unreal::UnrealEncoder& e = encoder(with(L"metadata", L"all"));
    const auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    auto reports = std::make_shared<gnrx::Reports>();
    // The bool is added first on purpose: the expected order comes from the kind of report and not
    // from the order of insertion.
    reports->bools.emplace_back(key(L"flat"), true);
    reports->floats.emplace_back(key(L"a/b"), 2.5);
    reports->strings.emplace_back(key(L"kind"), key(L"x"));
    const Owned<const gnr::AttributeMap> attributes =
        attributeMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"/rule/h", 4); });
    const auto root = FDatasmithSceneFactory::CreateActor(L"r");
    unreal::createRootActorMetadata(e, root, reports, attributes.get());
    using Properties = std::vector<std::pair<std::wstring, std::wstring>>;
    // A report keeps its full key "a/b", while the attribute "/rule/h" is cut to its last piece
    // "h".
    EXPECT_EQ(orderedProperties(*metadataOf(L"r")),
              (Properties{{L"a/b", L"2.5"}, {L"kind", L"x"}, {L"flat", L"True"}, {L"h", L"4.0"}}));

    const auto accumulator = unreal::UnrealReportsAccumulator::create();
    gnrx::ReportsMap collection;
    accumulator->add(collection, 0, reports);
    // After finish the bool "flat" is one of the strings, so it is listed before "kind" and no
    // longer behind it.
    accumulator->finish(collection);
    const auto condensed = FDatasmithSceneFactory::CreateActor(L"c");
    // Null stands for a shape without attributes: even under "all" only the reports are written.
    unreal::createRootActorMetadata(e, condensed, collection.at(0), nullptr);
    EXPECT_EQ(orderedProperties(*metadataOf(L"c")),
              (Properties{{L"a/b", L"2.5"}, {L"flat", L"True"}, {L"kind", L"x"}}));
}

TEST_F(UnrealActorsTest, AttributePropertiesSkipTheHiddenPrefixAndNameByTheLastPiece) {
    const wchar_t* strings[] = {L"a", L"b", L"c"};
    const double floats[] = {1, 2.5};
    const bool bools[] = {true, false};
    const std::int32_t ints[] = {3, -1};
    const Owned<const gnr::AttributeMap> map = attributeMap([&](gnr::AttributeMapBuilder& b) {
        // Only a leading "/qn/" in lower case hides an attribute. "/QN/upper" and "/a/qn/b" are
        // both kept and named "upper" and "b".
        b.setFloat(L"/qn/hidden", 1);
        b.setFloat(L"/QN/upper", 1);
        b.setFloat(L"/a/qn/b", 2);
        b.setFloat(L"x/y/z", 3);
        b.setString(L"plain", L"text");
        b.setBool(L"flag", false);
        // Integers are written like floats, so 7 becomes "7.0"; the integer array below follows
        // the same rule.
        b.setInt(L"count", 7);
        b.setStringArray(L"parts", strings, 3);
        // An array of length 0 still yields a property, with an empty value.
        b.setStringArray(L"none", strings, 0);
        b.setFloatArray(L"floats", floats, 2);
        b.setBoolArray(L"bools", bools, 2);
        b.setIntArray(L"ints", ints, 2);
        // The space and the exclamation mark each become an underscore, giving "odd_name_".
        b.setString(L"odd name!", L"s");
        // Nothing follows the last slash, so the name of this property is empty.
        b.setString(L"trailing/", L"t");
    });
    const auto metadata = FDatasmithSceneFactory::CreateMetaData(L"m");
    unreal::addAttributeProperties(*metadata, *map);
    const std::map<std::wstring, std::wstring> expected = {{L"upper", L"1.0"},
                                                           {L"b", L"2.0"},
                                                           {L"z", L"3.0"},
                                                           {L"plain", L"text"},
                                                           {L"flag", L"False"},
                                                           {L"count", L"7.0"},
                                                           {L"parts", L"a;b;c"},
                                                           {L"none", L""},
                                                           {L"floats", L"1.0;2.5"},
                                                           {L"bools", L"True;False"},
                                                           {L"ints", L"3.0;-1.0"},
                                                           {L"odd_name_", L"s"},
                                                           {L"", L"t"}};
    EXPECT_EQ(propertiesOf(*metadata), expected);
    // The map above would hide a property written twice. 14 attributes less the hidden one leave
    // 13.
    EXPECT_EQ(metadata->properties().size(), expected.size());
}

TEST_F(UnrealActorsTest, NumberTextsIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer that the pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // A refused locale changes nothing, so the test can be skipped without restoring anything.
    // Where it is set, the decimal separator is a comma, and locale-dependent formatting would
    // give "2,5".
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(unreal::formatFloat(3), L"3.0");
    EXPECT_EQ(unreal::formatFloat(2.5), L"2.5");
    // The locale belongs to the whole process and would affect later tests. The checks above do
    // not end the test on failure, so this line is still reached.
    std::setlocale(LC_ALL, saved.c_str());
}

// A zero-length axis gives rotation values of 0, so the scene file holds no NaN.
TEST_F(UnrealActorsTest, AZeroLengthAxisWritesNoNaN) {
    unreal::UnrealEncoder& e = encoder(with(L"instancing", L"useInstancing"));
    const MaterialPtr a = named(L"a");
    std::vector<double> flat = gnrx::EncodePreparator::IDENTITY;
    // Element 5 is the y scale on the diagonal, so the second axis has length 0 and cannot be
    // normalised by dividing by its length.
    flat[5] = 0; // y scaled to 0
    const auto actor =
        e.createInstanceMeshActor(Instances::of(geometryOf({a}), {a}, 1, flat), unreal::toInstanceTransform(flat));
    // NaN compares unequal to everything, so this comparison fails if any of the four values is
    // NaN.
    EXPECT_EQ(actor->rotation(), (std::array<float, 4>{0, 0.5f, 0, 0}));
    e.scene()->AddActor(actor);
    finishAndCheck();
    const std::string text = objtest::readFile(fs::path(mDir.path()) / "default_name.udatasmith");
    // Searches the whole file, names included, so no name used in this test may contain "nan".
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

} // namespace
