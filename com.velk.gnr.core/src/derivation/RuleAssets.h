#pragma once

// The rule assets of a derivation: each kind resolved once per derivation context, project and
// key, a failure giving the kind's substitute and an asset record. The texts to report come back
// with the content; the caller reports them on every request.
#include "util/GeometryPtr.h"
#include "util/Material.h"

#include <array>
#include <memory>
#include <string>

namespace gnrx {
class CTString;
class Table;
class Texture;
} // namespace gnrx

namespace util {
class Texture;
}

namespace core {

class DerivationContext;

// An asset with the rule error (empty when it loaded) and the rule warning of this request.
template <class Content> struct RuleAsset {
    Content content;
    std::wstring error;
    std::wstring warning;
};

RuleAsset<std::shared_ptr<gnrx::Texture>> loadTextureAsset(DerivationContext& dc, const std::wstring& project,
                                                           const std::wstring& key);
RuleAsset<std::shared_ptr<gnrx::CTString>> loadTextAsset(DerivationContext& dc, const std::wstring& project,
                                                         const std::wstring& key);
RuleAsset<std::shared_ptr<gnrx::Table>> loadTableAsset(DerivationContext& dc, const std::wstring& project,
                                                       const std::wstring& key);
RuleAsset<util::Material> loadMaterialAsset(DerivationContext& dc, const std::wstring& project,
                                            const std::wstring& key);
// With an offset (set to 0, 0, 0 by the caller), an asset centred beyond 10000 on a miss comes
// back centred with a warning, the offset receiving its vertex mean, and is not cached.
RuleAsset<util::GeometryPtr> loadGeometryAsset(DerivationContext& dc, const std::wstring& project,
                                               const std::wstring& key, std::array<double, 3>* offset);

// The core texture of a texture asset (the empty texture's for a decoder's own texture class).
std::shared_ptr<const util::Texture> coreTextureOf(const std::shared_ptr<gnrx::Texture>& texture);

} // namespace core
