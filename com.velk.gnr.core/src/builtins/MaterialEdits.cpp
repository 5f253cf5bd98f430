#include "builtins/MaterialEdits.h"

#include "interpreter/Processor.h"
#include "shape/Shape.h"

#include "util/StringConversion.h"

#include <atomic>
#include <stdexcept>

namespace srb {

namespace {

std::atomic<const MaterialEditModel*> gModel{nullptr};

const MaterialEditModel& requireModel(const std::wstring& name) {
    const MaterialEditModel* model = materialEditModel();
    if (model == nullptr)
        materialNotYetBuilt(name);
    return *model;
}

core::Shape& currentShape(Processor& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: material edit without a current shape");
    return *shape;
}

const std::wstring COLOR_KEY = L"material.color";
const std::wstring OPACITY_KEY = L"material.opacity";

} // namespace

const MaterialEditModel* materialEditModel() {
    return gModel.load(std::memory_order_acquire);
}

const MaterialEditModel* setMaterialEditModel(const MaterialEditModel* model) {
    return gModel.exchange(model, std::memory_order_acq_rel);
}

MaterialSetCache& materialSetCacheOf(Processor& p) {
    if (p.runCache == nullptr)
        throw std::runtime_error("SPU: material edit without a run cache");
    if (!p.runCache->materialSetCache)
        p.runCache->materialSetCache = std::make_shared<MaterialSetCache>();
    return *p.runCache->materialSetCache;
}

void materialNotYetBuilt(const std::wstring& name) {
    throw std::runtime_error("Material attribute '" + util::toOSNarrow(name) + "' is not yet built.");
}

// The edit memo: the material a cached edit made, else the edit applied to a copy and memoised.
template <class Cache, class Key, class Edit>
void applyCachedEdit(core::Shape& shape, Cache& cache, const Key& key, Edit&& edit) {
    if (auto hit = cache.get(key)) {
        shape.material = *hit;
        return;
    }
    util::Material edited = shape.material;
    edit(edited);
    cache.put(key, edited);
    shape.material = edited;
}

void Processor::setMaterialColor(const std::vector<double>& components) {
    const MaterialEditModel& model = requireModel(COLOR_KEY);
    core::Shape& shape = currentShape(*this);
    const MaterialSetCache::ColorKey key{shape.material, COLOR_KEY, components};
    applyCachedEdit(shape, materialSetCacheOf(*this).colors, key,
                    [&](util::Material& edited) { model.setColor(edited, components); });
}

void Processor::setMaterialOpacity(double opacity) {
    const MaterialEditModel& model = requireModel(OPACITY_KEY);
    core::Shape& shape = currentShape(*this);
    const MaterialSetCache::FloatKey key{shape.material, OPACITY_KEY, opacity};
    applyCachedEdit(shape, materialSetCacheOf(*this).floats, key,
                    [&](util::Material& edited) { model.setOpacity(edited, opacity); });
}

void Processor::setMaterialTexture(const std::wstring& key, const std::wstring& text,
                                   const MaterialTextureSetter& setter) {
    const MaterialEditModel& model = requireModel(key);
    core::Shape& shape = currentShape(*this);
    const MaterialSetCache::StringKey cacheKey{shape.material, key, text};
    applyCachedEdit(shape, materialSetCacheOf(*this).strings, cacheKey,
                    [&](util::Material& edited) { setter(edited, model.textureData(*this, text), text); });
}

void Processor::setMaterialAttributes(const std::vector<GC::RuleString>& entries) {
    const MaterialEditModel& model =
        requireModel(entries.empty() || !entries.front() ? std::wstring(L"material") : *entries.front());
    core::Shape& shape = currentShape(*this);
    std::vector<std::wstring> texts;
    texts.reserve(entries.size());
    for (const auto& e : entries)
        texts.push_back(e ? *e : std::wstring());
    const MaterialSetCache::ListKey key{shape.material, std::move(texts)};
    applyCachedEdit(shape, materialSetCacheOf(*this).lists, key, [&](util::Material& edited) {
        // Warned only when the edit is made, not for a memoised one.
        if (entries.size() % 2 != 0)
            addSRLWarning(L"material has illegal size " + std::to_wstring(entries.size()) +
                          L", should be multiple of 2 - ignoring last entry.");
        std::vector<GC::RuleString> keys, values;
        keys.reserve(entries.size() / 2);
        values.reserve(entries.size() / 2);
        for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
            keys.push_back(entries[i]);
            values.push_back(entries[i + 1]);
        }
        model.setFromLists(*this, edited, keys, values);
    });
}

} // namespace srb
