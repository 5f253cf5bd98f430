#pragma once

// The layer model: a layer's metadata and its prim specs, with their properties, variant sets
// and children in order. Composition arcs are kept as written (list ops), never composed here.
// Metadata the model has no field for is kept, in order, under `otherMetadata`.

#include "usdl/Path.h"
#include "usdl/Token.h"
#include "usdl/Value.h"
#include "usdl/ValueTypeName.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace usdl {

// An ordered list of metadata entries, as written.
using MetadataList = std::vector<std::pair<std::string, VtValue>>;

// A list edit: an explicit list, or items deleted, added, prepended and appended.
template <class T> struct SdfListOp {
    bool isExplicit = false;
    std::vector<T> explicitItems;
    std::vector<T> deletedItems;
    std::vector<T> addedItems;
    std::vector<T> prependedItems;
    std::vector<T> appendedItems;

    bool IsEmpty() const {
        return !isExplicit && deletedItems.empty() && addedItems.empty() && prependedItems.empty() &&
               appendedItems.empty();
    }
    bool operator==(const SdfListOp&) const = default;
};

struct SdfLayerOffset {
    double offset = 0.0;
    double scale = 1.0;
    bool IsIdentity() const { return offset == 0.0 && scale == 1.0; }
    bool operator==(const SdfLayerOffset&) const = default;
};

// A reference or payload: a layer (empty for this layer) and a prim in it (empty for its
// default prim).
struct SdfReference {
    std::string assetPath;
    SdfPath primPath;
    SdfLayerOffset layerOffset;
    bool operator==(const SdfReference&) const = default;
};
using SdfPayload = SdfReference;

enum class SdfSpecifier { DEF, OVER, CLASS };
enum class SdfVariability { VARYING, UNIFORM };

struct SdfAttributeSpec {
    std::string name;
    SdfValueTypeName typeName;
    bool custom = false;
    SdfVariability variability = SdfVariability::VARYING;
    std::optional<VtValue> defaultValue;           // none: no "= value"; a block is None
    std::map<double, VtValue> timeSamples;         // ".timeSamples", by time
    std::optional<SdfListOp<SdfPath>> connections; // ".connect"
    MetadataList metadata;                         // interpolation, elementSize, ... as written
    bool operator==(const SdfAttributeSpec&) const = default;
};

struct SdfRelationshipSpec {
    std::string name;
    bool custom = false;
    SdfVariability variability = SdfVariability::VARYING;
    std::optional<SdfListOp<SdfPath>> targets; // none: declared without targets
    MetadataList metadata;
    bool operator==(const SdfRelationshipSpec&) const = default;
};

using SdfPropertySpec = std::variant<SdfAttributeSpec, SdfRelationshipSpec>;

struct SdfVariantSetSpec;

struct SdfPrimSpec {
    std::string name;
    SdfSpecifier specifier = SdfSpecifier::DEF;
    std::string typeName; // empty: typeless
    std::optional<TfToken> kind;
    std::optional<bool> instanceable;
    std::optional<bool> active;
    SdfListOp<TfToken> apiSchemas;
    SdfListOp<SdfReference> references;
    SdfListOp<SdfPayload> payloads;
    SdfListOp<SdfPath> inherits;
    SdfListOp<SdfPath> specializes;
    SdfListOp<std::string> variantSetNames;
    std::map<std::string, std::string> variantSelections;
    VtDictionary customData;
    MetadataList otherMetadata;
    std::vector<SdfPropertySpec> properties; // in order
    std::vector<SdfVariantSetSpec> variantSets;
    std::vector<SdfPrimSpec> children; // in order

    bool operator==(const SdfPrimSpec&) const;
};

// A variant set: each variant a prim spec of the variant's name holding what it contributes.
struct SdfVariantSetSpec {
    std::string name;
    std::vector<SdfPrimSpec> variants;
    bool operator==(const SdfVariantSetSpec&) const = default;
};

struct SdfSubLayer {
    std::string assetPath;
    SdfLayerOffset layerOffset;
    bool operator==(const SdfSubLayer&) const = default;
};

struct SdfLayerData {
    std::optional<std::string> doc;
    std::optional<double> metersPerUnit;
    std::optional<TfToken> upAxis;
    std::optional<TfToken> defaultPrim;
    std::vector<SdfSubLayer> subLayers;
    VtDictionary customLayerData;
    MetadataList otherMetadata;
    std::vector<SdfPrimSpec> rootPrims; // in order

    bool operator==(const SdfLayerData&) const = default;

    // The prim spec at an absolute prim path; null when there is none.
    SdfPrimSpec* findPrim(const SdfPath& path);
    const SdfPrimSpec* findPrim(const SdfPath& path) const;
};

} // namespace usdl
