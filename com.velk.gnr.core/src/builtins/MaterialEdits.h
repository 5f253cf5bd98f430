#pragma once

#include "values/GCArray.h"

#include "material/MaterialSetCache.h"

#include "util/Material.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Texture;
}

namespace srb {

class Processor;

// The material model's share of the attribute built-ins: the operations `set` and the material
// edits call on a material.
class MaterialEditModel {
public:
    virtual ~MaterialEditModel() = default;
    // Applies the float setter of a full "material." key; false when the key has none.
    virtual bool setFloat(util::Material& material, const std::wstring& key, double value) const = 0;
    // Sets a string or texture key of the material (a texture decoded for the text); false for a
    // key the model does not know. A failure inside the model throws std::exception with its
    // message.
    virtual bool setString(Processor& processor, util::Material& material, const std::wstring& key,
                           const std::wstring& value) const = 0;
    // Applies key/value pairs (lists of equal length); a value its key does not allow is reported
    // as a rule error by the model.
    virtual void setFromLists(Processor& processor, util::Material& material, const std::vector<GC::RuleString>& keys,
                              const std::vector<GC::RuleString>& values) const = 0;
    virtual void setColor(util::Material& material, const std::vector<double>& components) const = 0;
    virtual void setOpacity(util::Material& material, double opacity) const = 0;
    // The texture decoded for a texture key or URI text.
    virtual std::shared_ptr<const util::Texture> textureData(Processor& processor, const std::wstring& text) const = 0;
};

// The installed model; the built-in one unless a test installed another. Installing returns the
// previous one (null installs the built-in model again); the caller keeps the model alive while
// it is installed.
const MaterialEditModel* materialEditModel();
const MaterialEditModel* setMaterialEditModel(const MaterialEditModel* model);

// The model of the built-in shader: setter tables, setting by name and the texture resolution.
const MaterialEditModel& builtinMaterialEditModel();

// The memo of the processor's run cache in use, made on first use.
core::MaterialSetCache& materialSetCacheOf(Processor& processor);

// Sets a string or texture attribute of the current shape's material by its full name through
// the installed model and the string-edit cache; false, with nothing changed, for a name the
// model does not know. A failure of the model passes as std::exception, the material unchanged.
bool applyMaterialStringEdit(Processor& processor, const std::wstring& key, const std::wstring& value);

// The cache-through step of an edit of a material: a hit assigns the stored result; on a miss
// the edit runs on a copy (returning false for an attribute it does not know: nothing changes,
// nothing is stored) and the result is assigned and stored unless `substitutions` (the
// processor's substitutedTextures) grew meanwhile. The key holds the material before the edit.
// Returns whether the attribute was known.
template <class Cache, class Key, class Edit>
bool applyCachedEdit(util::Material& target, Cache& cache, const Key& key, const std::uint64_t& substitutions,
                     Edit&& edit) {
    if (const util::Material* hit = cache.get(key)) {
        target = *hit;
        return true;
    }
    const std::uint64_t before = substitutions;
    util::Material edited = target;
    if (!edit(edited))
        return false;
    if (substitutions == before)
        cache.put(key, edited);
    target = edited;
    return true;
}

} // namespace srb
