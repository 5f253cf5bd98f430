// The encoder's actors: merged mesh actors, instance mesh actors, the instances actor with its
// hierarchical instanced actors, the shared mesh elements and the combined group attributes.
#include "unreal/UnrealEncoder.h"

#include "unreal/UnrealMetadata.h"
#include "unreal/UnrealOptions.h"

#include "gnrx/Geometry.h"
#include "gnrx/URI.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace unreal {

namespace {

using FinalizedInstance = gnrx::EncodePreparator::FinalizedInstance;
using HismActor = TSharedRef<IDatasmithHierarchicalInstancedStaticMeshActorElement>;

// Metadata key for the path of the asset file; an instance whose geometry has no local file gets
// no such property.
constexpr const wchar_t* ASSET_PATH_KEY = L"Quarnel_AssetPath";
constexpr const wchar_t* INSTANCES_PREFIX = L"Instances_";
constexpr const wchar_t* MESH_SUFFIX = L"Mesh";

bool isPrototypeInstance(const FinalizedInstance& instance) {
    return instance.getPrototypeIndex() != FinalizedInstance::NO_PROTOTYPE_INDEX;
}

// The local file the instance's geometry came from, else empty.
gnrx::URIPtr fileURI(const FinalizedInstance& instance) {
    const gnrx::URIPtr uri = instance.getGeometry() ? instance.getGeometry()->getURI() : nullptr;
    return uri && uri->isFilePath() ? uri : nullptr;
}

} // namespace

// The geometry, then its materials, by address; a list that is a prefix of another orders first.
struct HismKey {
    // Bare addresses that own nothing. The keys live within one createInstancesActor call, and the
    // instances passed to it keep the geometry and materials alive for that long.
    const gnrx::Geometry* geometry = nullptr;
    std::vector<const gnrx::Material*> materials;

    explicit HismKey(const FinalizedInstance& instance) : geometry(instance.getGeometry().get()) {
        for (const MaterialPtr& material : instance.getMaterials())
            materials.push_back(material.get());
    }
    // Instances with the same geometry but different materials get different keys and so separate
    // actors, because material overrides belong to an actor and not to a single instance in it.
    bool operator<(const HismKey& other) const {
        // std::less gives a total order even for pointers to unrelated objects, which the built-in
        // comparison does not promise.
        const std::less<const void*> less;
        if (geometry != other.geometry)
            return less(geometry, other.geometry);
        return std::lexicographical_compare(materials.begin(), materials.end(), other.materials.begin(),
                                            other.materials.end(), less);
    }
};

// One createInstancesActor call: the instances actor, the actors by key and the groups in the
// order their actors were made.
struct HismContext {
    TSharedRef<IDatasmithActorElement> instancesActor;
    // Maps a key to its position in groups. A position stays valid when the vector grows, where a
    // pointer or reference to an element would not.
    std::map<HismKey, std::size_t> registry;
    std::vector<std::pair<HismActor, FinalizedInstances>> groups;
    std::size_t lastGroup = 0; // the group of the instance added last
};

// Prototype instances get their actors first, either as children of one instances actor or as one
// mesh actor each; the remaining geometry follows as merged meshes. Both parts draw names from the
// same namespace, so changing their order can change the names handed out.
ActorSet UnrealEncoder::createActors(const FinalizedInstances& instances, const std::wstring& name,
                                     const Pivot& pivot) {
    ActorSet actors;
    if (mInstancing == INSTANCING_HISM)
        actors.instancesActor = createInstancesActor(instances, name);
    else
        createPrototypeInstanceActors(instances, actors.meshActors);

    if (mMeshMerging == MESH_MERGING_PER_INITIAL_SHAPE_BY_MATERIAL ||
        mMeshMerging == MESH_MERGING_GLOBALLY_BY_MATERIAL) {
        // In the by-material modes an instance yields a mesh of its own, so several actors can be
        // asked for under the same name; createMergedMeshActor makes the names unique. Meshes
        // without faces get no actor.
        for (const std::shared_ptr<UnrealMesh>& mesh : createMeshesByMaterial(instances, name, pivot))
            if (hasFaces(*mesh))
                actors.meshActors.push_back(createMergedMeshActor(name, *mesh));
        return actors;
    }
    // The atlases have to exist before the mesh, which takes them in its constructor. Without them
    // the default adapter is used and the materials stay as they are.
    const std::shared_ptr<UnrealTextureAtlases> atlases =
        mUseTextureAtlas ? createTextureAtlases(name, instances) : nullptr;
    UnrealMesh mesh(pivot, atlases, mMaterialExporter);
    addLodLevel(mesh, instances);
    if (hasFaces(mesh))
        actors.meshActors.push_back(createMergedMeshActor(name, mesh));
    return actors;
}

std::vector<std::shared_ptr<UnrealMesh>> UnrealEncoder::createMeshesByMaterial(const FinalizedInstances& instances,
                                                                               const std::wstring& name,
                                                                               const Pivot& pivot) {
    // Built once from all the instances and shared by the meshes made below, so these refer to the
    // same atlas materials.
    const std::shared_ptr<UnrealTextureAtlases> atlases =
        mUseTextureAtlas ? createTextureAtlases(name, instances) : nullptr;
    std::vector<std::shared_ptr<UnrealMesh>> meshes;
    for (const FinalizedInstance& instance : instances) {
        // With instancing on, createActors has already given the prototype instances their own
        // actors; a merged mesh as well would put their geometry into the scene twice.
        if (isPrototypeInstance(instance) && mInstancing != INSTANCING_DISABLED)
            continue;
        auto mesh = std::make_shared<UnrealMesh>(pivot, atlases, mMaterialExporter);
        mesh->addLod()->addInstance(instance);
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// Appends to the caller's list in instance order, one actor per prototype instance. Instances of
// the same geometry still share a mesh element through the cache in assignStaticMesh.
void UnrealEncoder::createPrototypeInstanceActors(const FinalizedInstances& instances,
                                                  std::vector<TSharedPtr<IDatasmithActorElement>>& meshActors) {
    for (const FinalizedInstance& instance : instances)
        if (isPrototypeInstance(instance))
            meshActors.push_back(createInstanceMeshActor(instance, toInstanceTransform(instance.getTransformation())));
}

TSharedRef<IDatasmithMeshActorElement> UnrealEncoder::createMergedMeshActor(const std::wstring& name,
                                                                            const UnrealMesh& mesh) {
    std::wstring actorName = name;
    // Changes actorName in place, so the mesh name has to be derived after this call, not from the
    // name passed in.
    mNamePreparator->legalizeAndUniquify(actorName, NAME_KIND_ACTOR, mActorNamespace);
    // Unique among the actor names, which name the instances' mesh elements: an asset "XMesh.obj"
    // beside a lot "X" would otherwise give two mesh elements one name.
    std::wstring meshName = actorName + MESH_SUFFIX;
    mNamePreparator->legalizeAndUniquify(meshName, NAME_KIND_ACTOR, mActorNamespace);
    addMeshElement(mesh, meshName);
    const TSharedRef<IDatasmithMeshActorElement> actor = FDatasmithSceneFactory::CreateMeshActor(actorName.c_str());
    actor->SetStaticMeshPathName(meshName.c_str());
    actor->SetDisplayName(actorName.c_str());
    actor->SetScale(1, 1, 1);
    actor->SetRotation(0, 0, 0, 1);
    actor->SetLabel(actorName.c_str());
    // The mesh's offset is in metres with y up, the actor's translation in centimetres with z up:
    // an offset of 1, 2, 3 becomes 100, 300, 200.
    actor->SetTranslation(static_cast<float>(100.0 * mesh.mOffset[0]), static_cast<float>(100.0 * mesh.mOffset[2]),
                          static_cast<float>(100.0 * mesh.mOffset[1]));
    return actor;
}

// One name serves the actor, its metadata element and, when this is the first instance of its
// geometry, the mesh element that later instances share.
TSharedRef<IDatasmithMeshActorElement> UnrealEncoder::createInstanceMeshActor(const FinalizedInstance& instance,
                                                                              const InstanceTransform& transform) {
    const std::wstring name = makeActorName(instance);
    const TSharedRef<IDatasmithMeshActorElement> actor = FDatasmithSceneFactory::CreateMeshActor(name.c_str());
    const TSharedRef<IDatasmithMetaDataElement> metadata = FDatasmithSceneFactory::CreateMetaData(name.c_str());
    if (const gnrx::URIPtr uri = fileURI(instance))
        addKeyValueProperty(*metadata, ASSET_PATH_KEY, uri->getPath().c_str());
    // Attributes are found by shape id. With no entry, or a null one, the metadata element is
    // still added, just without attribute properties.
    if (mMetadata == METADATA_ATTRIBUTES || mMetadata == METADATA_ALL)
        if (const auto found = mShapeAttributes.find(instance.getShapeId());
            found != mShapeAttributes.end() && found->second != nullptr)
            addAttributeProperties(*metadata, *found->second);
    metadata->SetAssociatedElement(actor);
    mScene->AddMetaData(metadata);
    actor->SetTranslation(transform.translation[0], transform.translation[1], transform.translation[2]);
    actor->SetScale(transform.scale[0], transform.scale[1], transform.scale[2]);
    actor->SetRotation(transform.rotation[0], transform.rotation[1], transform.rotation[2], transform.rotation[3]);
    assignStaticMesh(instance, *actor, name);
    return actor;
}

// Gives the actor the mesh element of the instance's geometry. The first instance exports it and
// caches it with its materials; later ones reuse the element and add overrides for the slots where
// their own material differs. Mesh actors and hierarchical instanced actors both go through here,
// so they share one cache.
void UnrealEncoder::assignStaticMesh(const FinalizedInstance& instance, IDatasmithMeshActorElement& actor,
                                     const std::wstring& name) {
    const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
    const auto found = mMeshElementCache.find(geometry);
    if (found == mMeshElementCache.end()) {
        // A zero pivot and no atlases, because the element is shared by actors that have their own
        // placement and may replace its materials slot by slot.
        UnrealMesh mesh({0.0, 0.0, 0.0}, nullptr, mMaterialExporter);
        mesh.addLod()->addInstance(instance);
        MeshCacheEntry entry;
        // The slot of each mesh (slots are shared by meshes of equal material and channels).
        if (geometry) {
            const std::vector<MeshPtr>& meshes = geometry->getMeshes();
            for (std::size_t i = 0; i < meshes.size(); ++i) {
                const MaterialPtr& material = instance.getMaterials()[i];
                entry.meshSlots.push_back(
                    createMeshToMaterialAdapter(meshes[i], nullptr, material)->materialSlot(meshes[i], material, mesh));
            }
        }
        entry.meshElement = addMeshElement(mesh, name);
        // The keys are copied after the loop above, which can register materials with the mesh, so
        // that the recorded slots can be used as positions in this list.
        entry.materialKeys = mesh.mMaterialKeys;
        // Without an element nothing is cached and the actor gets no static mesh; the next
        // instance of this geometry tries the export again.
        if (!entry.meshElement)
            return;
        // The name is read before the entry is moved into the cache, since the move takes the
        // element pointer with it.
        actor.SetStaticMeshPathName(entry.meshElement->GetName());
        mMeshElementCache.emplace(geometry, std::move(entry));
        return;
    }

    const MeshCacheEntry& entry = found->second;
    const std::vector<MaterialPtr>& materials = instance.getMaterials();
    // One text per slot, where empty means that the element's own material stays. The exports
    // finish before the actor is touched, so an exception from one of them does not leave the
    // actor with part of its overrides.
    std::vector<std::wstring> overrides(entry.materialKeys.size());
    for (std::size_t slot = 0; slot < entry.materialKeys.size(); ++slot) {
        // The instance's material of the slot's first mesh; a list too short for it overrides nothing.
        const auto mesh = std::find(entry.meshSlots.begin(), entry.meshSlots.end(), slot);
        // Turns a slot back into a mesh position, which is also the position in the instance's
        // material list. With mesh slots 0, 0, 1, slot 1 is first used at position 2, so
        // materials[2] decides it.
        const auto index = static_cast<std::size_t>(mesh - entry.meshSlots.begin());
        if (mesh == entry.meshSlots.end() || index >= materials.size())
            continue;
        const MaterialKey& key = entry.materialKeys[slot];
        // The override is exported for the UV channels of the slot it replaces, so it fits the
        // coordinates the shared mesh has.
        if (materials[index] != key.material)
            overrides[slot] = mMaterialExporter->exportMaterial(materials[index], key.uvChannels, false, Undecided);
    }
    actor.SetStaticMeshPathName(entry.meshElement->GetName());
    for (std::size_t slot = 0; slot < overrides.size(); ++slot)
        if (!overrides[slot].empty())
            actor.AddMaterialOverride(overrides[slot].c_str(), static_cast<std::int32_t>(slot));
}

// Gathers the prototype instances under one parent actor, with a hierarchical instanced actor for
// each distinct pair of geometry and material list. The actors and their groups are filled first
// and the metadata made afterwards, because the combined attributes need the complete group.
// Without prototype instances the parent is returned with no children.
TSharedRef<IDatasmithActorElement> UnrealEncoder::createInstancesActor(const FinalizedInstances& instances,
                                                                       const std::wstring& name) {
    std::wstring actorName = INSTANCES_PREFIX + name;
    mNamePreparator->legalizeAndUniquify(actorName, NAME_KIND_ACTOR, mActorNamespace);
    HismContext context{FDatasmithSceneFactory::CreateActor(actorName.c_str()), {}, {}};
    addHismInstances(instances, context);

    const bool attributes = mMetadata == METADATA_ATTRIBUTES || mMetadata == METADATA_ALL;
    for (const auto& [actor, group] : context.groups) {
        const TSharedRef<IDatasmithMetaDataElement> metadata = FDatasmithSceneFactory::CreateMetaData(actor->GetName());
        if (attributes) {
            gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
            // Stays null until createAttributeMap returns, which tells the handler below whether
            // there is a map to destroy.
            const gnr::AttributeMap* combined = nullptr;
            // The builder and the map are released by destroy() and no smart pointer holds them,
            // so an exception must release them here before it travels on.
            try {
                collectFloatAttributes(*builder, group);
                collectStringAttributes(*builder, group);
                combined = builder->createAttributeMap();
                addAttributeProperties(*metadata, *combined);
                metadata->SetAssociatedElement(actor);
                mScene->AddMetaData(metadata);
            } catch (...) {
                if (combined != nullptr)
                    combined->destroy();
                builder->destroy();
                throw;
            }
            combined->destroy();
            builder->destroy();
        }
        // Reaches the scene only with the attributes' metadata element.
        if (!group.empty())
            if (const gnrx::URIPtr uri = fileURI(group.front()))
                addKeyValueProperty(*metadata, ASSET_PATH_KEY, uri->getPath().c_str());
    }
    return context.instancesActor;
}

// Sorts the prototype instances into groups and skips the others, which the merged meshes take. An
// instance enters its group right after it enters the actor, so both keep the same order.
void UnrealEncoder::addHismInstances(const FinalizedInstances& instances, HismContext& context) {
    for (const FinalizedInstance& instance : instances) {
        if (!isPrototypeInstance(instance))
            continue;
        const InstanceTransform transform = toInstanceTransform(instance.getTransformation());
        addHismInstance(instance, transform, context);
        // Relies on addHismInstance having just set lastGroup; nothing may come between the two
        // calls that adds another instance.
        context.groups[context.lastGroup].second.push_back(instance);
    }
}

HismActor UnrealEncoder::addHismInstance(const FinalizedInstance& instance, const InstanceTransform& transform,
                                         HismContext& context) {
    // The value is the position the new group will have once it is appended, so it is right only
    // if exactly one group is added below. For a known key, try_emplace changes nothing and
    // returns the existing entry.
    const auto [at, inserted] = context.registry.try_emplace(HismKey(instance), context.groups.size());
    if (inserted) {
        try {
            context.groups.emplace_back(createHismActor(instance, context), FinalizedInstances{});
        } catch (...) {
            // Without this, a failed creation would leave a key pointing at a group that was never
            // appended, and the next instance with that key would index past the end.
            context.registry.erase(at);
            throw;
        }
    }
    context.lastGroup = at->second;
    // The reference is into groups and holds only until the vector grows again, so the actor is
    // returned by value.
    const HismActor& actor = context.groups[at->second].first;
    actor->AddInstance(FDatasmithInstance{transform.rotation, transform.translation, transform.scale});
    return actor;
}

// The mesh and its material overrides are set once, from the group's first instance. That suits
// the later ones as well, since the key admits only instances with the same geometry and the same
// materials.
HismActor UnrealEncoder::createHismActor(const FinalizedInstance& instance, HismContext& context) {
    const std::wstring name = makeActorName(instance);
    const HismActor actor = FDatasmithSceneFactory::CreateHierarchicalInstanceStaticMeshActor(name.c_str());
    assignStaticMesh(instance, *actor, name);
    context.instancesActor->AddChild(actor, 1);
    return actor;
}

namespace {

// One member of the family: the attribute type it takes, equality and text of its values.
template <class Value> struct AttributeFamily {
    // Keys of another type are skipped, so the float and string passes can run over the same maps
    // without reading a value as the wrong type.
    gnr::Attributable::PrimitiveType type;
    std::function<Value(const gnr::AttributeMap&, const wchar_t*)> read;
    std::function<bool(const Value&, const Value&)> equal;
    std::function<std::wstring(const Value&)> text;
};

// Joins the values of a group's instances under each key. A value equal throughout is written
// once; from the first difference on, the list has a value per instance. With 5, 5, 7, 5 the list
// stays at 5 for two instances, becomes 5, 5, 7 at the third and ends as the text "5,5,7,5".
template <class Value>
void collectAttributes(const AttributeFamily<Value>& family, const ShapeAttributes& shapeAttributes,
                       gnr::AttributeMapBuilder& builder, const FinalizedInstances& group) {
    std::map<std::wstring, std::vector<Value>, util::UTF16Less> lists;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const FinalizedInstance& instance = group[i];
        if (!isPrototypeInstance(instance))
            continue;
        const auto found = shapeAttributes.find(instance.getShapeId());
        // Instances without collected attributes are passed over but still count in i, which the
        // padding below uses.
        if (found == shapeAttributes.end() || found->second == nullptr)
            continue;
        const gnr::AttributeMap& map = *found->second;
        std::size_t count = 0;
        const wchar_t* const* keys = map.getKeys(&count);
        for (std::size_t k = 0; keys != nullptr && k < count; ++k) {
            if (map.getType(keys[k]) != family.type)
                continue;
            const Value v = family.read(map, keys[k]);
            std::vector<Value>& list = lists[keys[k]];
            if (list.empty())
                list.push_back(v);
            else if (list.size() == 1 && !family.equal(list.front(), v)) {
                // i copies of the first value, then the new one.
                const Value first = list.front();
                // The number of copies is the instance's position, which puts the new value at
                // that position in the list. The first value is copied out beforehand because
                // assign must not receive a reference into the list it overwrites.
                list.assign(i, first);
                list.push_back(v);
            } else if (list.size() >= 2)
                list.push_back(v);
        }
    }
    for (const auto& [key, values] : lists) {
        std::wstring text;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k > 0)
                text += L',';
            text += family.text(values[k]);
        }
        // Written as a string for both families, since a joined list is text; a float shared by
        // the whole group therefore also arrives as text.
        builder.setString(key.c_str(), text.c_str());
    }
}

} // namespace

// Floats are compared exactly, before formatting, so values that differ slightly produce a list
// even if their texts come out the same. A NaN equals nothing, itself included, and so starts a
// list too.
void UnrealEncoder::collectFloatAttributes(gnr::AttributeMapBuilder& builder, const FinalizedInstances& group) const {
    static const AttributeFamily<double> family{
        gnr::Attributable::PT_FLOAT, [](const gnr::AttributeMap& m, const wchar_t* k) { return m.getFloat(k); },
        [](const double& a, const double& b) { return a == b; }, [](const double& v) { return formatFloat(v); }};
    collectAttributes(family, mShapeAttributes, builder, group);
}

void UnrealEncoder::collectStringAttributes(gnr::AttributeMapBuilder& builder, const FinalizedInstances& group) const {
    static const AttributeFamily<std::wstring> family{
        gnr::Attributable::PT_STRING,
        [](const gnr::AttributeMap& m, const wchar_t* k) {
            // A null string is read as empty, because a std::wstring must not be built from a null
            // pointer. An empty value still takes its place in the list.
            const wchar_t* v = m.getString(k);
            return std::wstring(v != nullptr ? v : L"");
        },
        [](const std::wstring& a, const std::wstring& b) { return a == b; }, [](const std::wstring& v) { return v; }};
    collectAttributes(family, mShapeAttributes, builder, group);
}

} // namespace unreal
