// Fetching: instanced results sharing their prototype's geometry, merged results from the merge
// path, and the shared, uniquely named extension materials of both.
#include "encodeprep/EncodePreparatorImpl.h"

#include "material/MaterialImpl.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include "util/ShaderContainer.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace core {

namespace {

constexpr std::uint32_t MATERIAL_NAME_KIND = 0;

// Results of one fetch that carry equal interned names share one string.
class SharedNames {
public:
    std::shared_ptr<std::wstring> get(const gnrx::uri::InternedString& name) {
        const std::wstring& value = name.get();
        // The lookup inserts a null pointer for an address not seen before, which the next step
        // fills, so later equal names get the same string back.
        std::shared_ptr<std::wstring>& shared = mNames[&value];
        if (!shared)
            shared = std::make_shared<std::wstring>(value);
        return shared;
    }

private:
    // Keyed by the interned value's address: equal names have one. The instances hold them for
    // the whole fetch.
    std::map<const std::wstring*, std::shared_ptr<std::wstring>> mNames;
};

// Gives one word per mesh in the geometry's mesh order, 0 where none was determined. The words are
// read from the preparator's table, so the geometry has to be finalized before this is called.
std::vector<std::uint32_t> propertyWords(const EncodePreparatorImpl& preparator, const gnrx::Geometry& geometry) {
    std::vector<std::uint32_t> words;
    words.reserve(geometry.getMeshes().size());
    for (const auto& mesh : geometry.getMeshes())
        words.push_back(preparator.getMeshProperties(mesh));
    return words;
}

} // namespace

// Instanced results are appended first, merged ones after them. The instance list is emptied only
// at the very end, so a fetch that throws can be repeated with the same instances.
void EncodePreparatorImpl::fetchFinalizedInstances(std::vector<FinalizedInstance>& instances,
                                                   const PreparationFlags& flags,
                                                   gnr::SimpleOutputCallbacks* callbacks) {
    // Instances whose meshes went into entries made ahead merge by material, as prepareAhead was told.
    const bool mergesAsPrepared = flags.meshMerging() == gnrx::MeshMerging::MERGE_BY_MATERIAL &&
                                  !flags.createTextureAtlases() && !flags.cutoutTextures() &&
                                  flags.instancing() == mSettings.instancing;
    // Instances with a lot no longer hold meshes of their own, so no other kind of merging could
    // be done with them. Checking the whole list first means this throw comes before anything is
    // appended or finalized.
    for (const auto& instance : mInstances)
        if (instance->lot && !mergesAsPrepared)
            throw std::logic_error("EncodePreparator: a fetch with other merging than prepareAhead was told");
    instances.reserve(instances.size() + mInstances.size());
    SharedNames names;
    // Numbers the prototypes from 0 within this fetch, in the order in which they first give an
    // instanced result.
    std::map<const Prototype*, std::int32_t> prototypeIndices;
    std::vector<std::shared_ptr<Instance>> mergeList;
    const double* offset = flags.offset();

    if (flags.instancing()) {
        for (const auto& instance : mInstances) {
            Prototype& prototype = *instance->prototype;
            // Without a URI a prototype belongs to one instance only, so even with instancing on
            // its meshes take the merge path.
            if (!prototype.uri) {
                mergeList.push_back(instance);
                continue;
            }
            // The first instance of a prototype finalizes its geometry, and later ones get the
            // same object. Null means that no mesh was left, so the instance yields no result.
            const std::shared_ptr<gnrx::Geometry>& geometry = getPrototypeGeometry(prototype, flags);
            if (!geometry)
                continue;
            // A copy: the instance keeps its materials should this fetch fail and be repeated.
            std::vector<util::Material> materials = instance->materials;
            // Materials must stay parallel to the geometry's remaining meshes. Erasing from the
            // highest index down keeps the lower indices valid: with five materials and 1 and 3
            // dropped, 3 goes first, then 1, leaving 0, 2 and 4. Going upwards, erasing 1 would
            // shift the rest and index 3 would then hit material 4.
            for (auto it = prototype.droppedMeshIndices.rbegin(); it != prototype.droppedMeshIndices.rend(); ++it)
                if (*it < materials.size())
                    materials.erase(materials.begin() + static_cast<std::ptrdiff_t>(*it));

            FinalizedInstance result;
            FinalizedInstanceBase& base = getBase(result);
            base.mGeometry = geometry;
            for (const util::Material& material : materials)
                base.mMaterials.push_back(registerMaterial(material));
            base.mTransformation.assign(instance->transformation.begin(), instance->transformation.end());
            // Elements 12 to 14 are the translation of the column-major matrix. A translation x of
            // 2 with an origin x of 100 and an offset x of 10 becomes 112.
            for (std::size_t i = 0; i < 3; ++i)
                base.mTransformation[12 + i] += offset[i] + instance->origin[i];
            base.mShapeName = names.get(instance->shapeName);
            base.mInitialShapeName = names.get(instance->initialShapeName);
            base.mShapeId = static_cast<std::uint32_t>(instance->shapeId);
            base.mInitialShapeIndex = static_cast<std::uint32_t>(instance->initialShapeIndex);
            // The size is taken before the insertion, and emplace leaves an existing entry as it
            // is, so instances of prototypes A, B, A get the indices 0, 1, 0.
            const auto index = prototypeIndices.emplace(&prototype, static_cast<std::int32_t>(prototypeIndices.size()));
            base.mPrototypeIndex = index.first->second;
            if (flags.determineMeshProperties())
                base.mMeshProperties = propertyWords(*this, *geometry);
            base.mReports = instance->reports;
            instances.push_back(std::move(result));
        }
    } else {
        // Copies the pointers rather than moving the list, which has to survive a failure in the
        // merge.
        mergeList = mInstances;
    }

    if (!mergeList.empty()) {
        std::vector<MergedResult> merged;
        mergeAndFinalize(mergeList, flags, merged, callbacks);
        for (MergedResult& record : merged) {
            FinalizedInstance result;
            FinalizedInstanceBase& base = getBase(result);
            base.mGeometry = record.geometry;
            // Merged geometry is already in world coordinates, so it needs no placement of its
            // own.
            base.mTransformation = IDENTITY;
            // Here the meshes carry their materials themselves, unlike prototype geometry, which
            // is built without any and gets them from each instance.
            for (const auto& mesh : record.geometry->getMeshes()) {
                const auto& meshMaterials = mesh->getMaterials();
                base.mMaterials.insert(base.mMaterials.end(), meshMaterials.begin(), meshMaterials.end());
            }
            if (!record.initialShapeName.get().empty())
                base.mInitialShapeName = names.get(record.initialShapeName);
            if (!record.shapeName.get().empty())
                base.mShapeName = names.get(record.shapeName);
            // An index or id of -1, left where shapes were mixed, becomes 4294967295 in the
            // unsigned field.
            base.mInitialShapeIndex = static_cast<std::uint32_t>(record.initialShapeIndex);
            base.mShapeId = static_cast<std::uint32_t>(record.shapeId);
            base.mPrototypeIndex = FinalizedInstance::NO_PROTOTYPE_INDEX;
            if (flags.determineMeshProperties())
                base.mMeshProperties = propertyWords(*this, *record.geometry);
            base.mReports = std::move(record.reports);
            instances.push_back(std::move(result));
        }
    }

    // Prototypes and registered materials are kept, so a later fetch reuses their geometry and
    // names.
    mInstances.clear();
    mBoxValid = false;
    mTotalPerPrototype = 0;
    mTotalPerInstance = 0;
}

// Works on local lists and stores them in the prototype only after the last mesh, so a throw
// midway leaves no partial result there. The returned reference points into the prototype.
const std::shared_ptr<gnrx::Geometry>& EncodePreparatorImpl::getPrototypeGeometry(Prototype& prototype,
                                                                                  const PreparationFlags& flags) {
    if (prototype.finalizedGeometry)
        return prototype.finalizedGeometry;
    static const double ORIGIN[3] = {0.0, 0.0, 0.0};
    std::vector<std::shared_ptr<gnrx::Mesh>> kept;
    std::set<std::size_t> dropped;
    for (std::size_t i = 0; i < prototype.meshes.size(); ++i) {
        // The prototype's meshes are const and may belong to the shape's own geometry, so naming
        // and finalizing work on a copy.
        auto copy = std::make_unique<util::Mesh>(*prototype.meshes[i]);
        prepareMeshName(*copy);
        std::vector<std::shared_ptr<gnrx::Geometry>> results;
        // No material map is passed because instances sharing this geometry can differ in
        // materials, and the position is zero because each instance's matrix places it.
        addMeshToResults(std::move(copy), {}, ORIGIN, results, flags, nullptr);
        if (results.empty() || results.front()->getMeshes().empty())
            dropped.insert(i);
        else
            kept.push_back(results.front()->getMeshes().front());
    }
    prototype.droppedMeshIndices.insert(dropped.begin(), dropped.end());
    if (!kept.empty())
        prototype.finalizedGeometry = std::make_shared<GeometryImpl>(prototype.uri, kept, nullptr);
    return prototype.finalizedGeometry;
}

// The map is keyed by the material as it came, not by the renamed copy; otherwise an equal
// material would not be found again and would be given another unique name.
std::shared_ptr<gnrx::Material> EncodePreparatorImpl::registerMaterial(const util::Material& material) {
    const auto found = mMaterials.find(material);
    if (found != mMaterials.end())
        return found->second;
    auto made = std::make_shared<MaterialImpl>(prepareMaterialName(material));
    mMaterials.emplace(material, made);
    return made;
}

util::Material EncodePreparatorImpl::prepareMaterialName(const util::Material& material) {
    const util::detail::ShaderContainer& shader = material.getShader().getContainer();
    const auto key = shader.getKeyMap()->find(L"name");
    const std::wstring* value = key != shader.getKeyMap()->end() ? material.findString(key->second) : nullptr;
    const std::wstring old = value != nullptr ? *value : std::wstring();
    std::wstring name = old;
    mNamePreparator->legalizeAndUniquify(name, MATERIAL_NAME_KIND, mMaterialNamespace);
    // The argument stays unchanged, since registerMaterial still uses it as the map key after this
    // call.
    util::Material named = material;
    // A shader without a "name" key keeps no name to write.
    if (name != old && key != shader.getKeyMap()->end())
        named.setString(key->second, name);
    return named;
}

} // namespace core
