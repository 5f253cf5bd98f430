#pragma once

// The composition of an opened stage (internal): every composed prim by path, each with its
// resolved metadata, its properties (opinions resolved, paths mapped into the stage's namespace)
// and its prim stack; the layers it was composed from stay alive with it.

#include "usdl/Stage.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace usdl {

struct ComposedProperty {
    bool isAttribute = true;
    bool fallback = false; // a schema's fallback, nothing authored
    SdfValueTypeName typeName;
    SdfVariability variability = SdfVariability::VARYING;
    bool custom = false;
    std::optional<VtValue> defaultValue; // the strongest default (a block: none)
    // The strongest opinion that has time samples or a default: its samples, when it has them.
    std::map<double, VtValue> timeSamples;
    std::optional<VtValue> timedDefault; // that opinion's default, when it has no samples
    bool hasPaths = false;               // connections or targets authored
    std::vector<SdfPath> paths;          // connections or targets, composed and mapped
    MetadataList metadata;               // strongest opinion per key
};

struct ComposedPrim {
    SdfPath path;
    TfToken typeName;
    SdfSpecifier specifier = SdfSpecifier::OVER;
    bool defined = false;
    bool active = true;
    bool abstract = false;
    bool instance = false;
    bool instanceProxy = false;
    std::optional<bool> instanceable;
    std::optional<TfToken> kind;
    std::vector<TfToken> apiSchemas;
    std::map<std::string, ComposedProperty> properties;
    std::vector<SdfPath> children;
    SdfPrimSpecHandleVector primStack;
};

struct ComposedStage {
    std::vector<std::shared_ptr<const SdfLayer>> layers; // every layer read, the root first
    SdfLayer* root = nullptr;
    // What the open warned of (layers not read, arcs dropped at a cycle or the depth limit), in
    // order; the first 1,000.
    std::vector<std::string> warnings;
    std::unordered_map<SdfPath, ComposedPrim> prims; // the pseudo-root "/" included
    // Prims whose unsupported material binding was reported.
    mutable std::mutex reportedMutex;
    mutable std::set<SdfPath> reportedBindings;

    const ComposedPrim* find(const SdfPath& path) const {
        const auto it = prims.find(path);
        return it == prims.end() ? nullptr : &it->second;
    }
};

} // namespace usdl
