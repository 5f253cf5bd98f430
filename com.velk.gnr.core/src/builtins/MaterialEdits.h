#pragma once

#include "gc/GCArray.h"

#include "util/Material.h"

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace util {
class Texture;
}

namespace srb {

class Processor;

// The material model's share of the attribute built-ins: the operations `set` and the material
// edits call on a material. The material subsystem provides it (setMaterialEditModel); until one
// is installed, every "material." name ends the run with "Material attribute '<name>' is not yet
// built.".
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

// The installed model, or null. Installing returns the previous one; the caller keeps the model
// alive while it is installed.
const MaterialEditModel* materialEditModel();
const MaterialEditModel* setMaterialEditModel(const MaterialEditModel* model);

// A least-recently-used map of at most `capacity` entries from an edit key to the material the
// edit gave. Keys compare materials by identity of their interned values.
template <class Key> class MaterialEditLru {
public:
    explicit MaterialEditLru(std::size_t capacity = 64) : mCapacity(capacity) {}

    // The cached material, made the most recent entry; nothing on a miss.
    std::optional<util::Material> get(const Key& key) {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            if (it->first == key) {
                mEntries.splice(mEntries.begin(), mEntries, it);
                return mEntries.front().second;
            }
        }
        return std::nullopt;
    }
    // Stores the material as the most recent entry, dropping the least recent one when full.
    void put(const Key& key, const util::Material& material) {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            if (it->first == key) {
                mEntries.erase(it);
                break;
            }
        }
        mEntries.emplace_front(key, material);
        if (mEntries.size() > mCapacity)
            mEntries.pop_back();
    }
    std::size_t size() const { return mEntries.size(); }

private:
    std::size_t mCapacity;
    std::list<std::pair<Key, util::Material>> mEntries;
};

// The four memos of material edits of one run cache.
struct MaterialSetCache {
    using FloatKey = std::tuple<util::Material, std::wstring, double>;
    using StringKey = std::tuple<util::Material, std::wstring, std::wstring>;
    using ColorKey = std::tuple<util::Material, std::wstring, std::vector<double>>;
    using ListKey = std::tuple<util::Material, std::vector<std::wstring>>;

    MaterialEditLru<FloatKey> floats;
    MaterialEditLru<StringKey> strings;
    MaterialEditLru<ColorKey> colors;
    MaterialEditLru<ListKey> lists;
};

// The memo of the processor's run cache in use, made on first use.
MaterialSetCache& materialSetCacheOf(Processor& processor);

// Runtime error "Material attribute '<name>' is not yet built.".
[[noreturn]] void materialNotYetBuilt(const std::wstring& name);

} // namespace srb
