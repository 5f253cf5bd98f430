/*
 * Compares prim specs by value and finds a prim in a layer's tree from its path. Both findPrim
 * overloads share one template walk, which starts at rootPrims and goes down one children
 * container per path element.
 */
#include "usdl/Layer.h"

#include <algorithm>

namespace usdl {

// Comparing children applies this operator again at each level, so the cost grows with the
// subtree. A field left out here would let two differing specs compare equal.
bool SdfPrimSpec::operator==(const SdfPrimSpec& other) const {
    return name == other.name && specifier == other.specifier && typeName == other.typeName && kind == other.kind &&
           instanceable == other.instanceable && active == other.active && apiSchemas == other.apiSchemas &&
           references == other.references && payloads == other.payloads && inherits == other.inherits &&
           specializes == other.specializes && variantSetNames == other.variantSetNames &&
           variantSelections == other.variantSelections && customData == other.customData &&
           otherMetadata == other.otherMetadata && properties == other.properties && variantSets == other.variantSets &&
           children == other.children;
}

namespace {

// The return type follows the constness of prims. The pointer refers to an element inside the
// container, so it must not outlive a change that moves or erases that element.
template <class Prims> auto findIn(Prims& prims, const SdfPath& path) -> decltype(&prims.front()) {
    if (!path.IsPrimPath())
        return nullptr;
    const std::string& text = path.GetString();
    auto* level = &prims;
    decltype(&prims.front()) found = nullptr;
    std::size_t start = 1;
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        const std::string_view name = std::string_view(text).substr(start, slash - start);
        const auto it = std::find_if(level->begin(), level->end(), [&](const auto& prim) { return prim.name == name; });
        if (it == level->end())
            return nullptr;
        found = &*it;
        level = &found->children;
        // For "/A/B" start goes 1, 3, 5: it reads "A", then "B", and stops because 5 is past the
        // size of 4.
        start = slash + 1;
    }
    return found;
}

} // namespace

SdfPrimSpec* SdfLayerData::findPrim(const SdfPath& path) {
    return findIn(rootPrims, path);
}

const SdfPrimSpec* SdfLayerData::findPrim(const SdfPath& path) const {
    return findIn(rootPrims, path);
}

} // namespace usdl
