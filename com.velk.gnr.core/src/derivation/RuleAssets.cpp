#include "derivation/RuleAssets.h"

#include "assets/AssetResolution.h"
#include "assets/BuiltinAssets.h"
#include "derivation/DerivationContext.h"
#include "extgeometry/GeometryImpl.h"
#include "material/MaterialImpl.h"
#include "texture/TextureImpl.h"

#include "gnrx/DataBackend.h"
#include "gnrx/Material.h"

#include "util/Geometry.h"
#include "util/Material.h"
#include "util/base/StringConversion.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace core {

namespace {

constexpr double kInstancingLimit = 10000.0;
constexpr std::wstring_view BUILTIN_PREFIX = L"builtin:";
const wchar_t* const UNSPECIFIED_ERROR = L"Unspecified error.";
const wchar_t* const MEMORY_REFUSED = L"Memory URIs are not allowed for rule assets.";

// Where a key leads: the URI for the record, the key and map for the data backend, or the error
// that stops it there.
struct Lookup {
    gnrx::URIPtr uri;
    std::wstring resolvedKey;
    const gnrx::ResolveMap* map = nullptr;
    std::wstring error;
};

Lookup lookUp(const DerivationContext& dc, const std::wstring& key, const std::wstring& project,
              const wchar_t* notFound) {
    Lookup l;
    l.uri = resolveAssetKey(dc.resolveMap, key, project, l.resolvedKey);
    // Built-in keys go to the data backend without the map, so no map entry can redirect them.
    if (key.compare(0, BUILTIN_PREFIX.size(), BUILTIN_PREFIX) != 0)
        l.map = dc.resolveMap;
    if (l.resolvedKey.empty()) {
        l.uri = gnrx::URI::create();
        l.error = notFound;
    } else if (hasMemoryScheme(l.uri)) {
        l.error = MEMORY_REFUSED;
    }
    return l;
}

// Runs the load; the error text of what it threw, empty when it returned.
template <class F> std::wstring attempt(F&& load) {
    try {
        load();
        return {};
    } catch (const std::exception& e) {
        std::wstring text = util::fromOSNarrow(e.what());
        // An empty text would read as success.
        return text.empty() ? UNSPECIFIED_ERROR : text;
    } catch (...) {
        return UNSPECIFIED_ERROR;
    }
}

void addRecords(AssetEntry& entry, const std::wstring& key, const gnrx::URIPtr& uri, const std::wstring& error,
                const std::wstring& warnings) {
    if (!error.empty())
        entry.error = std::make_shared<const gnrx::AssetError>(gnrx::AssetError::LEVEL_ERROR, key, uri, error);
    if (!warnings.empty())
        entry.warning = std::make_shared<const gnrx::AssetError>(gnrx::AssetError::LEVEL_WARNING, key, uri, warnings);
}

template <class Content> const AssetEntryOf<Content>& asEntry(const AssetEntry& entry) {
    return static_cast<const AssetEntryOf<Content>&>(entry);
}

// A new entry for a key missing from its cache: resolved, loaded (substituted on failure) and
// given its records. load(cache, resolvedKey, map, warnings) returns the content or throws.
template <class Content, class Load, class Substitute>
std::unique_ptr<AssetEntryOf<Content>> makeEntry(DerivationContext& dc, const std::wstring& key,
                                                 const std::wstring& project, const wchar_t* notFound, Content initial,
                                                 Load&& load, Substitute&& substitute) {
    auto entry = std::make_unique<AssetEntryOf<Content>>();
    entry->content = std::move(initial);
    const Lookup l = lookUp(dc, key, project, notFound);
    std::wstring error = l.error;
    std::wstring warnings;
    if (error.empty())
        error = attempt([&] { entry->content = load(dc.cache, l.resolvedKey, l.map, warnings); });
    if (!error.empty())
        entry->content = substitute();
    addRecords(*entry, key, l.uri, error, warnings);
    return entry;
}

// The cached entry, else a new one inserted; an entry another thread inserted meanwhile wins.
template <class Content, class Load, class Substitute>
const AssetEntryOf<Content>& resolveEntry(DerivationContext& dc, AssetCacheKind kind, const std::wstring& key,
                                          const std::wstring& project, const wchar_t* notFound, Content initial,
                                          Load&& load, Substitute&& substitute) {
    AssetCache& cache = dc.assetCaches[kind];
    if (const AssetEntry* hit = cache.find(project, key))
        return asEntry<Content>(*hit);
    auto entry = makeEntry<Content>(dc, key, project, notFound, std::move(initial), std::forward<Load>(load),
                                    std::forward<Substitute>(substitute));
    return asEntry<Content>(*cache.insert(project, key, std::move(entry)));
}

std::wstring format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b) {
    return (boost::wformat(pattern) % a % b).str();
}

std::wstring format(const wchar_t* pattern, const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    return (boost::wformat(pattern) % a % b % c).str();
}

const GeometryImpl& geometryImpl(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const auto* impl = dynamic_cast<const GeometryImpl*>(geometry.get());
    if (impl == nullptr)
        throw std::runtime_error("geometry of another implementation");
    return *impl;
}

util::GeometryPtr unknownAssetGeometry() {
    return geometryImpl(BuiltinAssets::getBuiltinGeometry(BuiltinAssets::getUnknownAssetURI()))
        .getCoreGeometry(nullptr);
}

} // namespace

RuleAsset<std::shared_ptr<gnrx::Texture>> loadTextureAsset(DerivationContext& dc, const std::wstring& project,
                                                           const std::wstring& key) {
    const auto& entry = resolveEntry<std::shared_ptr<gnrx::Texture>>(
        dc, TEXTURE_ASSETS, key, project, L"Texture not found in ResolveMap.", nullptr,
        [](gnr::Cache* cache, const std::wstring& k, const gnrx::ResolveMap* map, std::wstring& warnings) {
            std::shared_ptr<gnrx::Texture> texture = gnrx::DataBackend::resolveTexture(cache, k, map, &warnings);
            if (texture == nullptr)
                throw std::runtime_error("no texture decoded");
            return texture;
        },
        [] { return BuiltinAssets::getBuiltinTexture(BuiltinAssets::getUnknownTextureURI()); });
    RuleAsset<std::shared_ptr<gnrx::Texture>> result{entry.content, {}, {}};
    if (entry.error) {
        const gnrx::URIPtr uri = entry.content->getURI();
        result.error = format(L"Texture '%s' (project '%s'): error, using '%s'.", key, project,
                              uri != nullptr ? uri->getText() : std::wstring());
    }
    return result;
}

std::shared_ptr<const util::Texture> coreTextureOf(const std::shared_ptr<gnrx::Texture>& texture) {
    if (const auto* impl = dynamic_cast<const TextureImpl*>(texture.get()))
        return impl->getCoreTexture();
    // A decoder's own texture class carries no core texture.
    return static_cast<const TextureImpl&>(*emptyTextureAsset()).getCoreTexture();
}

RuleAsset<std::shared_ptr<gnrx::CTString>> loadTextAsset(DerivationContext& dc, const std::wstring& project,
                                                         const std::wstring& key) {
    const auto& entry = resolveEntry<std::shared_ptr<gnrx::CTString>>(
        dc, TEXT_ASSETS, key, project, L"Text file not found in ResolveMap.", nullptr,
        [](gnr::Cache* cache, const std::wstring& k, const gnrx::ResolveMap* map, std::wstring& warnings) {
            std::shared_ptr<gnrx::CTString> text = gnrx::DataBackend::resolveText(cache, k, map, &warnings);
            if (text == nullptr)
                throw std::runtime_error("no text decoded");
            return text;
        },
        [] { return emptyTextAsset(); });
    RuleAsset<std::shared_ptr<gnrx::CTString>> result{entry.content, {}, {}};
    if (entry.error)
        result.error = format(L"Text file '%s' (project '%s'): error, using empty string.", key, project);
    return result;
}

RuleAsset<std::shared_ptr<gnrx::Table>> loadTableAsset(DerivationContext& dc, const std::wstring& project,
                                                       const std::wstring& key) {
    const auto& entry = resolveEntry<std::shared_ptr<gnrx::Table>>(
        dc, TABLE_ASSETS, key, project, L"Table file not found in ResolveMap.", nullptr,
        [](gnr::Cache* cache, const std::wstring& k, const gnrx::ResolveMap* map, std::wstring& warnings) {
            std::shared_ptr<gnrx::Table> table = gnrx::DataBackend::resolveTable(cache, k, map, &warnings);
            if (table == nullptr)
                throw std::runtime_error("no table decoded");
            return table;
        },
        [] { return emptyTableAsset(); });
    RuleAsset<std::shared_ptr<gnrx::Table>> result{entry.content, {}, {}};
    if (entry.error)
        result.error = format(L"Table file '%s' (project '%s'): error, using empty table.", key, project);
    return result;
}

RuleAsset<util::Material> loadMaterialAsset(DerivationContext& dc, const std::wstring& project,
                                            const std::wstring& key) {
    const auto& entry = resolveEntry<util::Material>(
        dc, MATERIAL_ASSETS, key, project, L"Material file not found in ResolveMap.", util::Material(),
        [](gnr::Cache* cache, const std::wstring& k, const gnrx::ResolveMap* map, std::wstring& warnings) {
            std::vector<std::shared_ptr<gnrx::Material>> materials;
            gnrx::DataBackend::resolveMaterial(cache, materials, k, map, &warnings);
            if (materials.empty())
                throw std::runtime_error("No material found.");
            if (materials.size() > 1) {
                warnings +=
                    L"Multiple materials found (" + std::to_wstring(materials.size()) + L"), using first one.\n";
            }
            const auto* impl = dynamic_cast<const MaterialImpl*>(materials.front().get());
            if (impl == nullptr)
                throw std::runtime_error("material of another implementation");
            return impl->getCoreMaterial();
        },
        [] { return util::Material(); });
    RuleAsset<util::Material> result{entry.content, {}, {}};
    if (entry.error)
        result.error = format(L"Material file '%s' (project '%s'): error, using default material.", key, project);
    return result;
}

RuleAsset<util::GeometryPtr> loadGeometryAsset(DerivationContext& dc, const std::wstring& project,
                                               const std::wstring& key, std::array<double, 3>* offset) {
    AssetCache& cache = dc.assetCaches[GEOMETRY_ASSETS];
    const AssetEntry* found = cache.find(project, key);
    if (found == nullptr) {
        util::GeometryPtr centred; // set when the asset lies too far out for instancing
        std::wstring centredWarnings;
        auto entry = makeEntry<util::GeometryPtr>(
            dc, key, project, L"Geometry asset not found in ResolveMap.", util::GeometryPtr(),
            [&](gnr::Cache* backendCache, const std::wstring& k, const gnrx::ResolveMap* map, std::wstring& warnings) {
                const std::shared_ptr<gnrx::Geometry> geometry =
                    gnrx::DataBackend::resolveGeometry(backendCache, k, map, &warnings);
                const GeometryImpl& impl = geometryImpl(geometry);
                if (offset != nullptr) {
                    const std::vector<double> c = geometry->getBoundingBox().getCenter();
                    const double largest = std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])});
                    if (largest > kInstancingLimit) {
                        warnings += L"Coordinates too large for instancing.";
                        double x = 0.0, y = 0.0, z = 0.0;
                        util::GeometryPtr core = impl.getCenteredCoreGeometry(x, y, z, &warnings, nullptr);
                        *offset = {x, y, z};
                        centred = std::move(core);
                        centredWarnings = warnings;
                        return util::GeometryPtr();
                    }
                }
                dc.geometryConverter.registerGeometry(geometry);
                return impl.getCoreGeometry(&warnings);
            },
            [] { return unknownAssetGeometry(); });
        if (centred) {
            // Neither cached nor registered: the next request resolves and warns again.
            return {centred, {}, format(L"Asset '%s' (project '%s'): warning: '%s'", key, project, centredWarnings)};
        }
        found = cache.insert(project, key, std::move(entry));
    }
    const auto& entry = asEntry<util::GeometryPtr>(*found);
    RuleAsset<util::GeometryPtr> result{entry.content, {}, {}};
    if (entry.error) {
        result.error = format(L"Asset '%s' (project '%s'): error, using '%s'.", key, project,
                              entry.content ? util::toUTF16FromUTF8(entry.content->getName()) : std::wstring());
    }
    return result;
}

} // namespace core
