// Queries of the rule package: file existence and key searches, texts, tables and material files,
// geometry asset measures and names, image sizes, and the orderings of candidate assets and
// images by how well they fit the current scope. Every name resolves under the current import
// path; failures warn and answer a fallback value.
#include "assets/AssetResolution.h"
#include "assets/BuiltinAssets.h"
#include "builtins/GeometryNames.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "resolve/ResolveMapImpl.h"
#include "resolve/ResolveMapSearch.h"
#include "shape/Shape.h"

#include "gnrx/CTString.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Table.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include "util/Geometry.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace srb {

namespace {

using AttributeSelector = sel::Selector<"AttributeSelector">;
using AttributeSelectorXY = sel::Selector<"AttributeSelectorXY">;
using NamingAttributeSelector = sel::Selector<"NamingAttributeSelector">;
using AxisSelectorRatio = sel::Selector<"AxisSelectorRatio">;
using AxisSelectorSize = sel::Selector<"AxisSelectorSize">;
using AxisSelector = sel::Selector<"AxisSelector">;

// The largest finite float, used as the ratio when its divisor is practically zero. Against an
// ordinary ratio it gives a huge score, which sorts the candidate towards the end.
constexpr float kFloatMax = 3.4028235e38f;

// One shared empty string, made on first use, so that callers get a valid pointer and never null.
const GC::RuleString& emptyText() {
    static const GC::RuleString empty = std::make_shared<const std::wstring>();
    return empty;
}

// Reads a null string as empty. The reference borrows from the argument, so it must not outlive
// that string.
const std::wstring& textOf(const GC::RuleString& s) {
    return s ? *s : util::emptyWideString();
}

// Returns a copy, which stays usable even if the processor's current path changes later.
std::wstring importPath(const Processor& p) {
    return *p.getCurrentImportPath();
}

// Null when there is no derivation or it has no map; search answers that with no matches.
const gnrx::ResolveMap* resolveMapOf(Processor& p) {
    const core::DerivationContext* d = p.derivation();
    return d != nullptr ? d->resolveMap : nullptr;
}

// --- name lists: every name followed by ";" ---

std::vector<GC::RuleString> splitNames(const std::wstring& text) {
    // A semicolon ends a name rather than separating two, so "a;b;" and "a;b" both give a and b,
    // while "a;;b" gives an empty name in the middle.
    std::vector<GC::RuleString> names;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L';', start);
        // The rest after the last semicolon is a name too. The loop condition keeps a closing
        // semicolon from adding an empty one.
        if (end == std::wstring::npos) {
            names.push_back(std::make_shared<const std::wstring>(text.substr(start)));
            break;
        }
        names.push_back(std::make_shared<const std::wstring>(text.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// Null and empty text both give the shared empty array; anything else is split and put in a row.
GC::StringArrayPtr nameArray(const GC::RuleString& text) {
    if (!text || text->empty())
        return GC::emptyStringArray();
    return nameRow(splitNames(*text));
}

// The reverse of nameArray: a and b become "a;b;". A null element still adds its semicolon and so
// keeps its place in the list.
GC::RuleString joinNames(const GC::StringArrayPtr& names) {
    if (!names || names->size() == 0)
        return emptyText();
    std::wstring text;
    for (const GC::RuleString& name : names->elements()) {
        text += textOf(name);
        text += L';';
    }
    return std::make_shared<const std::wstring>(std::move(text));
}

// --- file existence and searches ---

bool fileExists(Processor& p, const GC::RuleString& name) {
    // A null name is looked up like an empty one.
    const std::wstring& key = textOf(name);
    std::wstring resolved;
    // The lookup also fills in the resolved name, which is not needed here: only the validity of
    // the URI counts.
    const gnrx::URIPtr uri = core::lookupAssetKey(resolveMapOf(p), key, importPath(p), resolved);
    if (uri && uri->isValid())
        return true;
    constexpr std::wstring_view prefix = L"builtin:";
    // Comparing from position 0 is valid for a key of any length; one shorter than the prefix
    // simply compares unequal.
    if (key.compare(0, prefix.size(), prefix) != 0)
        return false;
    try {
        // Only the part after the prefix goes into the URI. Textures and geometries are both
        // asked, as the name does not tell which of the two is meant.
        const gnrx::URIPtr builtin = gnrx::URIUtils::createBuiltinURI(key.substr(prefix.size()));
        return core::BuiltinAssets::findBuiltinTexture(builtin) != nullptr ||
               core::BuiltinAssets::isBuiltinGeometry(builtin);
    } catch (const std::exception&) {
        return false; // a name no URI can be made of names nothing
    }
}

// The matching keys as a list and as a name list text; a map of another implementation answers
// with its text, which is split.
struct Matches {
    // Used by filesSearch.
    std::vector<GC::RuleString> keys;
    // Used by fileSearch, which hands it on without joining the keys again.
    std::wstring joined;
};

// Without a resolve map both members stay empty. Exceptions pass through to the two callers, which
// turn them into an error message and an empty answer.
Matches search(Processor& p, const std::wstring& query) {
    Matches m;
    const gnrx::ResolveMap* map = resolveMapOf(p);
    if (map == nullptr)
        return m;
    const std::wstring project = importPath(p);
    // The own implementation gives keys and text together from one cached search, so nothing has
    // to be split.
    if (const auto* impl = dynamic_cast<const core::ResolveMapImpl*>(map)) {
        const auto result = impl->searchKeyCached(project, query);
        // Copied out of the result, so the caller may move from its Matches without touching what
        // the search returned.
        m.keys = result->keys;
        m.joined = result->joined;
    } else {
        m.joined = map->searchKey(project, query);
        m.keys = splitNames(m.joined);
    }
    return m;
}

// Without a match, and after a failure, the answer is the shared empty string; only the failure
// reports an error.
GC::RuleString fileSearch(Processor& p, const GC::RuleString& query) {
    try {
        Matches m = search(p, textOf(query));
        return m.joined.empty() ? emptyText() : std::make_shared<const std::wstring>(std::move(m.joined));
    } catch (const std::exception& e) {
        p.addSRLError(L"failed, returning ''. Exception caught: '" + util::fromOSNarrow(e.what()) + L"'");
    } catch (...) {
        // Catches what is not derived from std::exception and so has no message to report.
        p.addSRLError(L"failed, returning ''.");
    }
    return emptyText();
}

// The array form of fileSearch, with the same handling of failures: they end here and do not stop
// the rule.
GC::StringArrayPtr filesSearch(Processor& p, const GC::RuleString& query) {
    try {
        return nameRow(search(p, textOf(query)).keys);
    } catch (const std::exception& e) {
        // The misspelling is the message's own: callers may match it.
        p.addSRLError(L"failed, returning emtpy array. Exception caught: '" + util::fromOSNarrow(e.what()) + L"'");
    } catch (...) {
        p.addSRLError(L"failed, returning empty array.");
    }
    return GC::emptyStringArray();
}

// --- texts, tables, material files ---

GC::RuleString readTextFile(Processor& p, const GC::RuleString& name) {
    const std::shared_ptr<gnrx::CTString> text = p.getTextAsset(textOf(name));
    // Two things can be null, the asset and the string inside it; both end in the empty string,
    // without a warning from here.
    GC::RuleString s = text ? text->getString() : nullptr;
    return s ? s : emptyText();
}

// The table when its cells fill whole rows; a table whose cells do not (also one with cells but
// no rows) would give an array whose rows times columns miss cells, so it is refused.
std::shared_ptr<gnrx::Table> wholeTable(Processor& p, const std::wstring& name) {
    std::shared_ptr<gnrx::Table> table = p.getTable(name);
    // A missing table and one without cells are refused silently; the error below is for tables of
    // uneven shape.
    if (!table || table->getNumCells() == 0)
        return nullptr;
    const std::size_t cells = table->getNumCells(), rows = table->getNumRows();
    // The test for zero rows must come first, as it guards the remainder. 6 cells in 3 rows pass
    // as 2 columns; 6 cells in 4 rows leave 2 over and are refused.
    if (rows == 0 || cells % rows != 0) {
        p.addSRLError(L"table '" + name + L"' has " + std::to_wstring(cells) +
                      L" cells, not a whole number of columns for " + std::to_wstring(rows) +
                      L" rows - returning empty array.");
        return nullptr;
    }
    return table;
}

// The array takes all cells as one sequence plus the number of rows; wholeTable has made sure that
// the columns come out even.
GC::StringArrayPtr readStringTable(Processor& p, const GC::RuleString& name) {
    const std::shared_ptr<gnrx::Table> table = wholeTable(p, textOf(name));
    if (!table)
        return GC::emptyStringArray();
    return std::make_shared<const GC::StringArray>(table->getStrings(), table->getNumRows());
}

// Same path as readStringTable, with the cells taken as numbers.
GC::FloatArrayPtr readFloatTable(Processor& p, const GC::RuleString& name) {
    const std::shared_ptr<gnrx::Table> table = wholeTable(p, textOf(name));
    if (!table)
        return GC::emptyFloatArray();
    return std::make_shared<const GC::FloatArray>(table->getFloats(), table->getNumRows());
}

GC::StringArrayPtr readMaterial(Processor& p, const GC::RuleString& name) {
    const util::Material material = p.getMaterialAsset(textOf(name));
    std::vector<GC::RuleString> pairs;
    // Fills a flat list in which two neighbouring entries belong together.
    material.toSRLAttributes(true, pairs);
    if (pairs.empty())
        return GC::emptyStringArray();
    // Taken before the list is moved away in the next statement: 10 entries give 5 rows of 2.
    const std::uint64_t rows = pairs.size() / 2;
    return GC::makeArray<GC::RuleString>(std::move(pairs), rows);
}

// --- geometry assets ---

const std::wstring& unknownAssetText() {
    // Fetched once and kept, since loadedAsset compares against it on its calls.
    static const std::wstring text = core::BuiltinAssets::getUnknownAssetURI()->getText();
    return text;
}

const std::wstring& unknownTextureText() {
    static const std::wstring text = core::BuiltinAssets::getUnknownTextureURI()->getText();
    return text;
}

// A core geometry is named after its URI text.
std::wstring uriTextOf(const util::Geometry& g) {
    // The name is stored as UTF-8 and has to be widened before it can be compared with rule texts.
    return util::toUTF16FromUTF8(g.getName());
}

// The asset, or null when the fallback stands in for it (asking for the fallback itself is no
// failure).
util::GeometryPtr loadedAsset(Processor& p, const std::wstring& name, std::array<double, 3>* offset = nullptr) {
    // The offset is passed on as given; callers that don't need it leave it null.
    util::GeometryPtr g = p.getGeometryAsset(name, offset);
    // A result whose URI text is the fallback's means that the requested asset was not available,
    // unless the fallback was what the rule asked for.
    if (!g || (name != unknownAssetText() && uriTextOf(*g) == unknownAssetText()))
        return {};
    return g;
}

// Extent per axis of the box over all meshes, and its minimum.
struct Extent {
    std::array<float, 3> size{0, 0, 0};
    std::array<float, 3> min{0, 0, 0};
};

// The box holds three minima and then three maxima: 1, 0, 2, 4, 3, 2 gives the sizes 3, 3, 0 and
// the minima 1, 0, 2.
Extent extentOf(const util::Geometry& g) {
    const std::array<float, 6> box = g.getBoundingBox();
    Extent e;
    for (int i = 0; i < 3; ++i) {
        e.size[i] = box[3 + i] - box[i];
        e.min[i] = box[i];
    }
    return e;
}

// Two cases give 0 besides a real size or position of 0: a failed load, which warns, and a
// geometry without meshes, which does not.
double assetInfo(Processor& p, const GC::RuleString& name, AttributeSelector selector) {
    std::array<double, 3> offset{0.0, 0.0, 0.0};
    const util::GeometryPtr g = loadedAsset(p, textOf(name), &offset);
    if (!g) {
        p.addSRLWarning(L"assetInfo(): could not load file '" + textOf(name) + L"' - returning 0.");
        return 0.0;
    }
    if (g->getMeshCount() == 0)
        return 0.0;
    const Extent e = extentOf(*g);
    const std::int32_t s = selector.value();
    // Selector values 0 to 2 pick the size along x, y, z; values 3 to 5 pick the minimum along the
    // same axes, hence the 3 taken off below.
    if (s >= 0 && s < 3)
        return e.size[static_cast<std::size_t>(s)];
    // The offset reported by the loader is added back to the minimum: a minimum of -1.5 with an
    // offset of 2 gives 0.5. Sizes need no such step, as a shift does not change them.
    if (s >= 3 && s < 6)
        return double(e.min[static_cast<std::size_t>(s - 3)]) + offset[static_cast<std::size_t>(s - 3)];
    return 0.0;
}

// Both a failed load and a selector other than the two tested give an empty array, but only the
// failed load warns.
GC::StringArrayPtr assetNamingInfos(Processor& p, const GC::RuleString& name, NamingAttributeSelector selector) {
    const util::GeometryPtr g = loadedAsset(p, textOf(name));
    if (!g) {
        p.addSRLWarning(L"could not load file '" + textOf(name) + L"'.");
        return GC::emptyStringArray();
    }
    if (selector == NamingAttributeSelector::of("g"))
        return nameRow(meshNames(g.get()));
    if (selector == NamingAttributeSelector::of("m"))
        return nameRow(materialNames(g.get()));
    return GC::emptyStringArray();
}

// Names by ascending score; an equal score goes after those there (multimap insertion).
using Ranking = std::multimap<float, GC::RuleString>;

// Walks the map in ascending order. A score of 1 is a perfect fit and larger is worse, so the best
// candidate comes first.
GC::StringArrayPtr ranked(const Ranking& ranking) {
    std::vector<GC::RuleString> names;
    names.reserve(ranking.size());
    for (const auto& [score, name] : ranking)
        names.push_back(name);
    return nameRow(std::move(names));
}

// Axis pairs whose size ratios are to be compared, numerator first. The lists are static, so the
// returned reference stays valid.
const std::vector<std::array<int, 2>>& ratioPairs(AxisSelectorRatio selector) {
    static const std::vector<std::array<int, 2>> none, xy{{0, 1}}, xz{{0, 2}}, yz{{1, 2}}, xyz{{0, 1}, {0, 2}, {1, 2}};
    switch (selector.value()) {
    case AxisSelectorRatio::of("xy").value():
        return xy;
    case AxisSelectorRatio::of("xyz").value():
        return xyz;
    case AxisSelectorRatio::of("xz").value():
        return xz;
    case AxisSelectorRatio::of("yz").value():
        return yz;
    default:
        // Without pairs every candidate keeps the score 1, and the ranking then leaves the names
        // in their given order.
        return none;
    }
}

// Scores each asset by how far its proportions are from the scope's, whatever its absolute size.
// Assets that cannot be loaded are dropped from the result with a warning.
GC::StringArrayPtr assetsSortRatio(Processor& p, const GC::StringArrayPtr& names, AxisSelectorRatio selector) {
    if (!names)
        return GC::emptyStringArray();
    const core::Shape* shape = p.topShape();
    // Without a shape the scope counts as zero in size, which leads to the zero-divisor branch
    // below instead of a failure.
    const util::Vector3f scope = shape != nullptr ? shape->scopeSize : util::Vector3f{0, 0, 0};
    const std::array<float, 3> s{scope.x, scope.y, scope.z};
    const auto& pairs = ratioPairs(selector);
    Ranking ranking;
    for (const GC::RuleString& name : names->elements()) {
        const util::GeometryPtr g = loadedAsset(p, textOf(name));
        if (!g) {
            p.addSRLWarning(L"could not load file '" + textOf(name) + L"' - ignoring.");
            continue;
        }
        const Extent e = extentOf(*g);
        float score = 1.0f;
        for (const auto& [a, b] : pairs) {
            float assetRatio = kFloatMax, scopeRatio = kFloatMax;
            // A flat asset keeps the largest float as its ratio. If the scope is flat on the same
            // axis, both ratios are equal and the pair scores 1, a perfect fit.
            if (std::fabs(e.size[b]) < 1e-25f)
                p.addSRLWarning(L"division by zero, zero dimension in geometry '" + uriTextOf(*g) + L"'!");
            else
                assetRatio = e.size[a] / e.size[b];
            if (std::fabs(s[b]) < 1e-25f)
                p.addSRLWarning(L"division by zero, zero dimension in scope!");
            else
                scopeRatio = s[a] / s[b];
            // Larger ratio over smaller, so the direction of the mismatch does not matter: an
            // asset of 4 by 2 in a scope of 3 by 3 has ratios 2 and 1 and scores 2. The worst pair
            // counts. The running score has to stay the first argument: if both ratios are 0 the
            // quotient is NaN, and std::max then keeps the first.
            score = std::max(score, std::max(assetRatio, scopeRatio) / std::min(assetRatio, scopeRatio));
        }
        ranking.emplace(score, name);
    }
    return ranked(ranking);
}

// Axes whose sizes are compared one by one. An unknown selector gives none, so all loaded assets
// score 1 and keep their order.
const std::vector<int>& sizeAxes(AxisSelectorSize selector) {
    static const std::vector<int> none, x{0}, y{1}, z{2}, xy{0, 1}, xz{0, 2}, yz{1, 2}, xyz{0, 1, 2};
    switch (selector.value()) {
    case AxisSelectorSize::of("x").value():
        return x;
    case AxisSelectorSize::of("xy").value():
        return xy;
    case AxisSelectorSize::of("xyz").value():
        return xyz;
    case AxisSelectorSize::of("xz").value():
        return xz;
    case AxisSelectorSize::of("y").value():
        return y;
    case AxisSelectorSize::of("yz").value():
        return yz;
    case AxisSelectorSize::of("z").value():
        return z;
    default:
        return none;
    }
}

// Scores each asset by its worst size mismatch along the chosen axes, so unlike assetsSortRatio it
// does depend on absolute size.
GC::StringArrayPtr assetsSortSize(Processor& p, const GC::StringArrayPtr& names, AxisSelectorSize selector,
                                  double tolerance) {
    if (!names)
        return GC::emptyStringArray();
    const core::Shape* shape = p.topShape();
    const util::Vector3f scope = shape != nullptr ? shape->scopeSize : util::Vector3f{0, 0, 0};
    const std::array<float, 3> s{scope.x, scope.y, scope.z};
    // Keeps the score finite for flat assets or scopes: a size of 2 against 0 is divided by 1e-4
    // and scores about 20000.
    const auto divisor = [](float v) { return std::fabs(v) < 1e-4f ? 1e-4f : v; };
    Ranking ranking;
    for (const GC::RuleString& name : names->elements()) {
        const util::GeometryPtr g = loadedAsset(p, textOf(name));
        if (!g) {
            p.addSRLWarning(L"could not load file '" + textOf(name) + L"' - ignoring.");
            continue;
        }
        const Extent e = extentOf(*g);
        float score = 1.0f;
        for (const int axis : sizeAxes(selector)) {
            const float gs = e.size[static_cast<std::size_t>(axis)], ss = s[static_cast<std::size_t>(axis)];
            // Larger size over smaller, so too big and too small count alike: 5 against 4 gives
            // 1.25 either way.
            score = std::max(score, ss > gs ? ss / divisor(gs) : gs / divisor(ss));
        }
        // A tolerance of exactly 0 switches the filter off. Otherwise it is the allowed excess
        // over 1: 0.25 keeps scores up to 1.25. A negative tolerance drops every asset, as no
        // score is below 1.
        if (tolerance == 0.0 || double(score) <= tolerance + 1.0)
            ranking.emplace(score, name);
    }
    return ranked(ranking);
}

// --- images ---

// The texture, or null when it has no image data or the fallback stands in for it.
std::shared_ptr<gnrx::Texture> loadedImage(Processor& p, const std::wstring& name) {
    std::shared_ptr<gnrx::Texture> t = p.getTextureAsset(name);
    // Refusing a zero width or height here also protects the division in imagesSortRatio.
    if (!t || t->getBuffer() == nullptr || t->getBufferSize() == 0 || t->getWidth() == 0 || t->getHeight() == 0)
        return nullptr;
    const gnrx::URIPtr uri = t->getURI();
    // Same rule as for geometry: the fallback texture counts as a failure unless it was asked for
    // by name.
    if (name != unknownTextureText() && uri && uri->getText() == unknownTextureText())
        return nullptr;
    return t;
}

// A failed load gives -1, which no real size can be, while a selector other than sx and sy gives
// 0.
double imageInfo(Processor& p, const GC::RuleString& name, AttributeSelectorXY selector) {
    const std::shared_ptr<gnrx::Texture> t = loadedImage(p, textOf(name));
    if (!t) {
        p.addSRLWarning(L"imageInfo() : could not load image '" + textOf(name) + L"' - returning -1.");
        return -1.0;
    }
    if (selector == AttributeSelectorXY::of("sx"))
        return t->getWidth();
    if (selector == AttributeSelectorXY::of("sy"))
        return t->getHeight();
    return 0.0;
}

// Ranks by one ratio only, width to height against two scope axes, with the numerator axis first
// in the selector.
GC::StringArrayPtr imagesSortRatio(Processor& p, const GC::StringArrayPtr& names, AxisSelector selector) {
    if (!names)
        return GC::emptyStringArray();
    const core::Shape* shape = p.topShape();
    const util::Vector3f scope = shape != nullptr ? shape->scopeSize : util::Vector3f{0, 0, 0};
    const std::array<float, 3> s{scope.x, scope.y, scope.z};
    // Numerator and divisor axes of the scope ratio, by selector.
    static constexpr std::array<std::array<int, 2>, 6> kAxes{{{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}};
    // The table above is indexed by the selector's number, so its rows must follow the selector's
    // numbering. This check on the last row stops the build if that number shifts.
    static_assert(AxisSelector::of("zy").value() == 5);
    float numerator = 0.0f, divisor = 0.0f;
    // A value outside the table leaves both numbers 0 and so takes the zero-divisor branch below.
    if (selector.value() >= 0 && selector.value() < 6) {
        const auto& axes = kAxes[static_cast<std::size_t>(selector.value())];
        numerator = s[static_cast<std::size_t>(axes[0])];
        divisor = s[static_cast<std::size_t>(axes[1])];
    }
    // Stays in use when the divisor is zero. Scores are then this value over the image ratio:
    // images wider than tall come widest first, while those taller than wide overflow to infinity
    // and keep their given order.
    float scopeRatio = kFloatMax;
    // The scope ratio is the same for all images, so it is worked out, and warned about, once
    // before the loop.
    if (std::fabs(divisor) < 1e-25f)
        p.addSRLWarning(L"division by zero, zero dimension in scope!");
    else
        scopeRatio = numerator / divisor;
    Ranking ranking;
    for (const GC::RuleString& name : names->elements()) {
        const std::shared_ptr<gnrx::Texture> t = loadedImage(p, textOf(name));
        if (!t) {
            p.addSRLWarning(L"could not load image '" + textOf(name) + L"' - ignoring.");
            continue;
        }
        // Both are turned into float before the division, so 640 by 480 gives about 1.333.
        const float ratio = static_cast<float>(t->getWidth()) / static_cast<float>(t->getHeight());
        // With a scope ratio of 2, an image ratio of 1.333 scores 1.5 and one of 4 scores 2, so
        // the first is ranked ahead.
        ranking.emplace(std::max(ratio, scopeRatio) / std::min(ratio, scopeRatio), name);
    }
    return ranked(ranking);
}

} // namespace

// Where a name has an array form and a text form, the array function does the work and the text
// form only converts around it.
void registerFileQueryBuiltins() {
    registerBuiltin<builtinId("fileExists", "(S)Z")>(&fileExists);
    registerBuiltin<builtinId("fileSearch", "(S)S")>(&fileSearch);
    registerBuiltin<builtinId("filesSearch", "(S)SA")>(&filesSearch);
    registerBuiltin<builtinId("readTextFile", "(S)S")>(&readTextFile);
    registerBuiltin<builtinId("readStringTable", "(S)SA")>(&readStringTable);
    registerBuiltin<builtinId("readFloatTable", "(S)FA")>(&readFloatTable);
    registerBuiltin<builtinId("readMaterial", "(S)SA")>(&readMaterial);
    registerBuiltin<builtinId("assetInfo", "(S,AttributeSelector)D")>(&assetInfo);
    registerBuiltin<builtinId("assetNamingInfos", "(S,NamingAttributeSelector)SA")>(&assetNamingInfos);
    // A failed load reaches joinNames as an empty array and so comes out as empty text.
    registerBuiltin<builtinId("assetNamingInfo", "(S,NamingAttributeSelector)S")>(
        [](Processor& p, const GC::RuleString& name, NamingAttributeSelector selector) {
            return joinNames(assetNamingInfos(p, name, selector));
        });
    registerBuiltin<builtinId("assetsSortRatio", "(SA,AxisSelectorRatio)SA")>(&assetsSortRatio);
    // Splits, sorts and joins again: "a;b" with b fitting better comes back as "b;a;", with a
    // closing semicolon even if the input had none.
    registerBuiltin<builtinId("assetsSortRatio", "(S,AxisSelectorRatio)S")>(
        [](Processor& p, const GC::RuleString& names, AxisSelectorRatio selector) {
            return joinNames(assetsSortRatio(p, nameArray(names), selector));
        });
    registerBuiltin<builtinId("assetsSortSize", "(SA,AxisSelectorSize,D)SA")>(&assetsSortSize);
    // The tolerance filter applies here as well, so the text can come back with fewer names than
    // it had.
    registerBuiltin<builtinId("assetsSortSize", "(S,AxisSelectorSize,D)S")>(
        [](Processor& p, const GC::RuleString& names, AxisSelectorSize selector, double tolerance) {
            return joinNames(assetsSortSize(p, nameArray(names), selector, tolerance));
        });
    registerBuiltin<builtinId("imageInfo", "(S,AttributeSelectorXY)D")>(&imageInfo);
    registerBuiltin<builtinId("imagesSortRatio", "(SA,AxisSelector)SA")>(&imagesSortRatio);
    // Names of images that fail to load are missing from the returned text, as in the array form.
    registerBuiltin<builtinId("imagesSortRatio", "(S,AxisSelector)S")>(
        [](Processor& p, const GC::RuleString& names, AxisSelector selector) {
            return joinNames(imagesSortRatio(p, nameArray(names), selector));
        });
}

} // namespace srb
