/*
 * Runs the edits of the current shape's material through a replaceable model and a memo. An edit
 * loads the installed model, takes the processor's top shape, builds a key from the material as it
 * stands plus the edit's arguments, and hands applyCachedEdit a callback that calls the model on a
 * miss. The keys are scratch objects inside the cache, so each is assigned before its lookup and
 * has to stay untouched until the result is stored. The model pointer is shared by the whole
 * process, while the cache belongs to the processor's run cache.
 */
#include "builtins/MaterialEdits.h"

#include "interpreter/Processor.h"
#include "material/MaterialAttributes.h"
#include "operations/material/MaterialAttributeEdits.h"
#include "shape/Shape.h"

#include <atomic>
#include <stdexcept>

namespace srb {

namespace {

// The built-in shader's setter tables and the setting by name.
class BuiltinModel final : public MaterialEditModel {
public:
    bool setFloat(util::Material& material, const std::wstring& key, double value) const override {
        const core::MaterialFloatSetter* setter = core::findMaterialFloatSetter(key);
        // Two cases count as unknown: no table entry for the key, or an entry that holds a null
        // setter. Both leave the material as it was.
        if (setter == nullptr || *setter == nullptr)
            return false;
        (*setter)(material, value);
        return true;
    }
    bool setString(Processor& processor, util::Material& material, const std::wstring& key,
                   const std::wstring& value) const override {
        return core::setMaterialStringAttribute(processor, material, key, value);
    }
    void setFromLists(Processor& processor, util::Material& material, const std::vector<GC::RuleString>& keys,
                      const std::vector<GC::RuleString>& values) const override {
        core::applyMaterialAttributes(processor, material, keys, values);
    }
    void setColor(util::Material& material, const std::vector<double>& components) const override {
        // Row 8 is also the row the getter colorRgb reads its three components from, so the two
        // indices have to change together. The number of components is passed on unchecked.
        material.setFloatArray(core::builtinShaderKeyIndex()[8], components);
    }
    void setOpacity(util::Material& material, double opacity) const override {
        material.setFloat(core::builtinShaderKeyIndex()[2], opacity);
    }
    std::shared_ptr<const util::Texture> textureData(Processor& processor, const std::wstring& text) const override {
        return core::materialTextureData(processor, text);
    }
};

const BuiltinModel gBuiltinModel;
// Never null: it starts at the built-in model, and setMaterialEditModel replaces null by that
// model. The edits rely on this when they dereference materialEditModel() without a test.
std::atomic<const MaterialEditModel*> gModel{&gBuiltinModel};

// The reference is to the live top shape, so whatever an edit assigns to its material takes effect
// at once.
core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: material edit without a current shape");
    return *shape;
}

// These two names serve only as parts of memo keys; setColor and setOpacity of the model do not
// receive them. They keep the results apart from those of another attribute edited with equal
// numbers.
const std::wstring COLOR_KEY = L"material.color";
const std::wstring OPACITY_KEY = L"material.opacity";

} // namespace

const MaterialEditModel& builtinMaterialEditModel() {
    return gBuiltinModel;
}

const MaterialEditModel* materialEditModel() {
    // The acquire pairs with the release half of the exchange below: a thread that sees a newly
    // installed model also sees everything written to it before it was installed.
    return gModel.load(std::memory_order_acquire);
}

const MaterialEditModel* setMaterialEditModel(const MaterialEditModel* model) {
    // One atomic step both installs and returns the predecessor, so a caller can hand the returned
    // pointer back later to restore it.
    return gModel.exchange(model != nullptr ? model : &gBuiltinModel, std::memory_order_acq_rel);
}

core::MaterialSetCache& materialSetCacheOf(Processor& p) {
    if (p.runCache == nullptr)
        throw std::runtime_error("SPU: material edit without a run cache");
    // Made once per run cache; later edits find the same memo, and with it the results stored
    // earlier.
    if (!p.runCache->materialSetCache)
        p.runCache->materialSetCache = std::make_shared<core::MaterialSetCache>();
    return *p.runCache->materialSetCache;
}

bool applyMaterialStringEdit(Processor& p, const std::wstring& key, const std::wstring& value) {
    const MaterialEditModel& model = *materialEditModel();
    core::Shape& shape = currentShape(p);
    core::MaterialSetCache& cache = materialSetCacheOf(p);
    // The key must be taken before the edit, because applyCachedEdit overwrites shape.material.
    // Setting the same key and value on an equal material again then finds the stored result, and
    // setString is not called.
    cache.stringKey.assign(shape.material, key, value);
    return applyCachedEdit(shape.material, cache.stringEdits, cache.stringKey, p.substitutedTextures,
                           [&](util::Material& edited) { return model.setString(p, edited, key, value); });
}

void Processor::setMaterialColor(const std::vector<double>& components) {
    const MaterialEditModel& model = *materialEditModel();
    core::Shape& shape = currentShape(*this);
    core::MaterialSetCache& cache = materialSetCacheOf(*this);
    cache.listKey.assign(shape.material, COLOR_KEY, components);
    // A colour has no unknown-name case, so the callback answers true, and the result is stored
    // unless a texture was substituted meanwhile.
    applyCachedEdit(shape.material, cache.listEdits, cache.listKey, substitutedTextures, [&](util::Material& edited) {
        model.setColor(edited, components);
        return true;
    });
}

void Processor::setMaterialOpacity(double opacity) {
    const MaterialEditModel& model = *materialEditModel();
    core::Shape& shape = currentShape(*this);
    core::MaterialSetCache& cache = materialSetCacheOf(*this);
    cache.floatKey.assign(shape.material, OPACITY_KEY, opacity);
    applyCachedEdit(shape.material, cache.floatEdits, cache.floatKey, substitutedTextures, [&](util::Material& edited) {
        model.setOpacity(edited, opacity);
        return true;
    });
}

void Processor::setMaterialTexture(const std::wstring& key, const std::wstring& text,
                                   const MaterialTextureSetter& setter) {
    const MaterialEditModel& model = *materialEditModel();
    core::Shape& shape = currentShape(*this);
    core::MaterialSetCache& cache = materialSetCacheOf(*this);
    // The setter is not part of the key, and the map is shared with applyMaterialStringEdit. One
    // key and text must therefore mean the same edit everywhere, or a hit would deliver the result
    // of a different one.
    cache.stringKey.assign(shape.material, key, text);
    applyCachedEdit(shape.material, cache.stringEdits, cache.stringKey, substitutedTextures,
                    [&](util::Material& edited) {
                        // Decoding happens inside the callback, so a hit skips it. If it raises
                        // substitutedTextures, the edited material is still assigned but not
                        // stored, and the next equal edit decodes again.
                        setter(edited, model.textureData(*this, text), text);
                        return true;
                    });
}

void Processor::setMaterialAttributes(const std::vector<GC::RuleString>& entries) {
    const MaterialEditModel& model = *materialEditModel();
    core::Shape& shape = currentShape(*this);
    core::MaterialSetCache& cache = materialSetCacheOf(*this);
    // The key is made from the unsplit list; the pairs are separated only on a miss.
    cache.setListValueKey(shape.material, entries);
    applyCachedEdit(shape.material, cache.pairListEdits, cache.pairListKey, substitutedTextures,
                    [&](util::Material& edited) {
                        // Warned only when the edit is made, not for a memoised one.
                        if (entries.size() % 2 != 0)
                            addSRLWarning(L"material has illegal size " + std::to_wstring(entries.size()) +
                                          L", should be multiple of 2 - ignoring last entry.");
                        std::vector<GC::RuleString> keys, values;
                        keys.reserve(entries.size() / 2);
                        values.reserve(entries.size() / 2);
                        // Five entries give the pairs (0,1) and (2,3) and leave entry 4 out.
                        // Testing i + 1 rather than size() - 1 keeps an empty list from wrapping
                        // the unsigned size.
                        for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
                            keys.push_back(entries[i]);
                            values.push_back(entries[i + 1]);
                        }
                        model.setFromLists(*this, edited, keys, values);
                        return true;
                    });
}

} // namespace srb
