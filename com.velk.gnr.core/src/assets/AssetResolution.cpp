/*
 * Turns asset keys into URIs and hands out shared empty assets. resolveAssetKey answers "builtin:"
 * keys itself and passes the rest to lookupAssetKey, which asks the resolve map for one or two
 * candidate keys through tryKey. The resolved key reports which candidate was known, so it belongs
 * with the returned URI.
 */
#include "assets/AssetResolution.h"

#include "constants/BuiltinAssetNames.h"
#include "decoders/CSVDecoder.h"
#include "decoders/TextDecoder.h"
#include "texture/TextureImpl.h"

#include "gnrx/ResolveMap.h"
#include "gnrx/URIUtils.h"
#include "util/base/LowerCaseASCII.h"

#include <string_view>

namespace core {

namespace {

constexpr std::wstring_view BUILTIN_PREFIX = L"builtin:";

// Writes resolvedKey only on a hit, so a miss on the first candidate leaves it untouched for the
// next.
gnrx::URIPtr tryKey(const gnrx::ResolveMap& map, std::wstring candidate, std::wstring& resolvedKey) {
    gnrx::URIPtr uri = map.resolveKey(candidate);
    if (uri != nullptr)
        resolvedKey = std::move(candidate);
    return uri;
}

} // namespace

gnrx::URIPtr lookupAssetKey(const gnrx::ResolveMap* resolveMap, const std::wstring& key, const std::wstring& project,
                            std::wstring& resolvedKey) {
    // Clearing first makes the result empty on a miss. key must not be the same string as
    // resolvedKey, or it would be emptied before use.
    resolvedKey.clear();
    if (resolveMap == nullptr)
        return nullptr;
    if (!key.empty() && key.front() == L'/')
        return tryKey(*resolveMap, key, resolvedKey);
    if (!project.empty()) {
        const std::wstring base = L"/" + project + L"/";
        if (gnrx::URIPtr uri = tryKey(*resolveMap, base + L"assets/" + key, resolvedKey))
            return uri;
        return tryKey(*resolveMap, base + key, resolvedKey);
    }
    if (gnrx::URIPtr uri = tryKey(*resolveMap, L"assets/" + key, resolvedKey))
        return uri;
    return tryKey(*resolveMap, key, resolvedKey);
}

gnrx::URIPtr resolveAssetKey(const gnrx::ResolveMap* resolveMap, const std::wstring& key, const std::wstring& project,
                             std::wstring& resolvedKey) {
    // A key shorter than the prefix compares unequal, so the substr below starts within the key or
    // at its end.
    if (key.compare(0, BUILTIN_PREFIX.size(), BUILTIN_PREFIX) == 0) {
        resolvedKey = constants::canonicalGeometryKey(key);
        return gnrx::URIUtils::createBuiltinURI(key.substr(BUILTIN_PREFIX.size()));
    }
    return lookupAssetKey(resolveMap, key, project, resolvedKey);
}

bool hasMemoryScheme(const gnrx::URIPtr& uri) {
    // Walks from the outermost URI inwards; a null URI yields false.
    for (gnrx::URIPtr u = uri; u != nullptr; u = u->getNestedURI()) {
        // Schemes compare case-insensitively (ASCII letters: "memory" has no others).
        if (util::equalsIgnoreCaseASCII(u->getScheme(), gnrx::URI::SCHEME_MEMORY))
            return true;
    }
    return false;
}

const std::shared_ptr<gnrx::Texture>& emptyTextureAsset() {
    // Initialised on the first call, which the language makes thread-safe.
    static const std::shared_ptr<gnrx::Texture> texture = std::make_shared<TextureImpl>(nullptr);
    return texture;
}

const std::shared_ptr<gnrx::CTString>& emptyTextAsset() {
    static const std::shared_ptr<gnrx::CTString> text =
        std::make_shared<CTStringImpl>(std::make_shared<const std::wstring>());
    return text;
}

const std::shared_ptr<gnrx::Table>& emptyTableAsset() {
    static const std::shared_ptr<gnrx::Table> table =
        std::make_shared<TableImpl>(0, std::make_shared<const gnrx::Table::Cells>());
    return table;
}

} // namespace core
