// Opening a stage: layers read by resolved path (text, packages), layer stacks, and the prim index
// of every prim (references, payloads, variants, in strength order), from which each prim's
// metadata, properties and children are composed.
#include "Composed.h"

#include "usdl/Diagnostics.h"
#include "usdl/UsdaReader.h"
#include "usdl/UsdcReader.h"
#include "usdl/ZipFile.h"

#include "util/base/LowerCaseASCII.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace usdl {

namespace fs = std::filesystem;

namespace {

// It also caps how many bracket levels splitPackagePath peels off a package path.
constexpr int MAX_ARC_DEPTH = 64;             // nested arcs of one prim, sublayers of one stack
// Compared with mNodes before a node is added, and nodes carried over from the parent prim count
// too.
constexpr std::size_t MAX_INDEX_NODES = 4096; // nodes of one prim's index
constexpr std::size_t MAX_STACK_LAYERS = 1024;
// That is 1048576 entries of the stage's prim map, the absolute root included.
constexpr std::size_t MAX_PRIMS = 1 << 20;
constexpr std::size_t MAX_KEPT_WARNINGS = 1000;

// Posted, and kept with the stage for its readers (the composition warnings of an open).
void warn(ComposedStage& out, const std::string& message) {
    TfDiagnosticMgr::GetInstance().PostWarning(message);
    // Past the cap a message is still posted but no longer kept, so a badly broken stage cannot
    // grow the list without bound.
    if (out.warnings.size() < MAX_KEPT_WARNINGS)
        out.warnings.push_back(message);
}

void layerWarning(ComposedStage& out, const std::string& identifier, const std::string& reason) {
    warn(out, "USD layer could not be read: " + identifier + ": " + reason);
}

// Real cycles and exceeded limits share this text, so the message alone does not tell which of the
// two stopped the composition.
void cycleWarning(ComposedStage& out, const std::string& at) {
    warn(out, "USD composition cycle or depth limit at " + at);
}

// The dot is part of the result: "Scene.USDA" gives ".usda", and a name without an extension gives
// an empty string.
std::string lowerExtension(const std::string& name) {
    return util::toLowerASCII(fs::path(name).extension().string());
}

// "a.usdz[b.usdz[c.usda]]" as "a.usdz" and {"b.usdz", "c.usda"}; a path without brackets as itself.
bool splitPackagePath(const std::string& path, std::string& outer, std::vector<std::string>& members) {
    members.clear();
    const std::size_t open = path.find('[');
    // The npos test comes first, so back() is not called on an empty path. A path without brackets
    // succeeds with no members, while "a.usdz[b" fails for want of the closing bracket.
    if (open == std::string::npos || path.back() != ']') {
        outer = path;
        return open == std::string::npos;
    }
    outer = path.substr(0, open);
    // Takes off the first '[' and the last ']'. For "a.usdz[b.usdz[c.usda]]" open is 6 and the
    // size 22, so 14 characters from 7 on remain: "b.usdz[c.usda]". The loop then pushes "b.usdz",
    // reduces inner to "c.usda" and pushes that as the last member.
    std::string inner = path.substr(open + 1, path.size() - open - 2);
    for (int depth = 0; depth < MAX_ARC_DEPTH; ++depth) {
        const std::size_t next = inner.find('[');
        if (next == std::string::npos) {
            members.push_back(inner);
            break;
        }
        if (inner.back() != ']')
            return false;
        members.push_back(inner.substr(0, next));
        inner = inner.substr(next + 1, inner.size() - next - 2);
    }
    // Empty parts make the path ill-formed: "[b.usda]" has no outer file, and "a.usdz[]" yields
    // one empty member.
    return !outer.empty() && std::none_of(members.begin(), members.end(), [](const auto& m) { return m.empty(); });
}

// The inverse of splitPackagePath: "a.usdz" with {"b.usdz", "c.usda"} gives
// "a.usdz[b.usdz[c.usda]]", and without members the outer path comes back unchanged. openResolved
// uses the result as the key of its caches, so the form must stay the same for the same input.
std::string joinPackagePath(const std::string& outer, const std::vector<std::string>& members) {
    std::string path = outer;
    for (const std::string& member : members)
        path += "[" + member;
    return path + std::string(members.size(), ']');
}

// Binary mode matters, because crate and zip data must not go through newline translation.
std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open the file");
    std::ostringstream bytes;
    // An empty file inserts nothing, which sets failbit on bytes but not on in, so it is returned
    // as an empty string rather than reported as a read error.
    bytes << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("cannot read the file");
    return bytes.str();
}

// The stored data of a package member; std::runtime_error with the reason.
std::string memberBytes(const std::shared_ptr<const std::string>& package, const std::string& member) {
    const UsdZipFile zip = UsdZipFile::OpenBytes(package);
    if (!zip)
        throw std::runtime_error("not a package");
    const UsdZipFile::Iterator it = zip.Find(member);
    if (it == zip.end())
        throw std::runtime_error("no member \"" + member + "\" in the package");
    const std::optional<std::string_view> data = it.GetFile();
    if (!data)
        throw std::runtime_error("the member \"" + member + "\" is compressed or encrypted");
    // The view only points at the data; the copy lets the member be used after the zip object of
    // this call is gone, and serve as the package for the next nesting level.
    return std::string(*data);
}

// The name of the first entry in archive order, which openResolved takes as the layer when a
// package is opened without naming a member. Throws when the bytes are no package or hold no
// entries.
std::string firstMember(const std::shared_ptr<const std::string>& package) {
    const UsdZipFile zip = UsdZipFile::OpenBytes(package);
    if (!zip)
        throw std::runtime_error("not a package");
    if (zip.begin() == zip.end())
        throw std::runtime_error("the package is empty");
    return *zip.begin();
}

// A prim spec of a site: child names and variant selections from the layer's root.
struct Step {
    std::string name;       // a child, or the selected variant
    std::string variantSet; // non-empty: a variant selection
};
using Site = std::vector<Step>;

// {a}, {b}, {v, set}, {c} becomes "/a/b{set=v}/c". SpecIndex::build, cloneWithChild and the
// variant step of composeAll put together the same format by hand, so a change here must be made
// there too, or lookups find nothing.
std::string siteText(const Site& site) {
    std::string text;
    for (const Step& step : site)
        text += step.variantSet.empty() ? "/" + step.name : "{" + step.variantSet + "=" + step.name + "}";
    return text.empty() ? "/" : text;
}

// Every prim spec of a layer by its site text ("/a/b{set=v}/c"), made on first use: a lookup per
// site instead of a walk through each level's siblings.
class SpecIndex {
public:
    // Null when the layer has no spec at the key. The index is built once per layer and holds
    // pointers into the layer's data, so that data must neither change nor go away while the index
    // is in use.
    const SdfPrimSpec* find(const SdfLayer& layer, const std::string& key) {
        auto [it, fresh] = mLayers.try_emplace(&layer);
        if (fresh)
            build(layer.data(), it->second);
        const auto spec = it->second.find(key);
        return spec == it->second.end() ? nullptr : spec->second;
    }

private:
    // Walks with its own work list instead of recursion, so deeply nested prims do not use up the
    // call stack.
    static void build(const SdfLayerData& layer, std::unordered_map<std::string, const SdfPrimSpec*>& index) {
        std::vector<std::pair<std::string, const std::vector<SdfPrimSpec>*>> work{{std::string(), &layer.rootPrims}};
        while (!work.empty()) {
            // The entry is moved out before pop_back, since the pushes below may reallocate the
            // vector.
            auto [parent, prims] = std::move(work.back());
            work.pop_back();
            for (const SdfPrimSpec& prim : *prims) {
                std::string key = parent + "/" + prim.name;
                // A skipped duplicate is not descended into either, so its children cannot be
                // found unless the first spec has prims of the same key.
                if (!index.emplace(key, &prim).second)
                    continue; // a second spec of the name: the first one counts
                // The key is copied, not moved, because the variant keys below are still built
                // from it.
                work.emplace_back(key, &prim.children);
                for (const SdfVariantSetSpec& set : prim.variantSets)
                    for (const SdfPrimSpec& variant : set.variants) {
                        // Prims inside a variant continue from this key: child b of variant v in
                        // set s of /a is found as "/a{s=v}/b".
                        std::string variantKey = key + "{" + set.name + "=" + variant.name + "}";
                        if (index.emplace(variantKey, &variant).second)
                            work.emplace_back(std::move(variantKey), &variant.children);
                    }
            }
        }
    }

    // Keyed by address, which identifies a layer only while it lives; the composer's layer cache
    // keeps the layers that were read.
    std::unordered_map<const SdfLayer*, std::unordered_map<std::string, const SdfPrimSpec*>> mLayers;
};

// Splits at slashes: "/a/b" gives the steps a and b, and "/" gives an empty site because the loop
// starts at 1. The steps carry no variant selections, so the number of steps is also the namespace
// depth that composeAll uses.
Site siteOf(const SdfPath& path) {
    Site site;
    const std::string& text = path.GetString();
    for (std::size_t start = 1; start < text.size();) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        site.push_back({text.substr(start, slash - start), {}});
        start = slash + 1;
    }
    return site;
}

// Items of a list op applied over a list, as OpenUSD applies them.
template <class T, class Eq>
void applyListOp(std::vector<T>& list, const std::vector<T>& explicitItems, bool isExplicit,
                 const std::vector<T>& deleted, const std::vector<T>& added, const std::vector<T>& prepended,
                 const std::vector<T>& appended, Eq eq) {
    // Takes out all equal items, not just the first. The item passed in must not live in the list
    // itself, since erasing would shift it; the callers pass items of the operation's own vectors.
    auto remove = [&](const T& item) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const T& x) { return eq(x, item); }), list.end());
    };
    // An explicit operation throws away what weaker opinions built up and ignores the other item
    // lists. Of repeated items the first keeps its place.
    if (isExplicit) {
        list.clear();
        for (const T& item : explicitItems)
            if (std::none_of(list.begin(), list.end(), [&](const T& x) { return eq(x, item); }))
                list.push_back(item);
        return;
    }
    for (const T& item : deleted)
        remove(item);
    // Added items go to the end only if missing; one that is already present keeps its position.
    for (const T& item : added)
        if (std::none_of(list.begin(), list.end(), [&](const T& x) { return eq(x, item); }))
            list.push_back(item);
    // Prepended items are gathered without repeats first, so that they land in front in their
    // authored order. With list [a, b, c], prepended [c, d] and appended [a]: front is [c, d],
    // removing c leaves [a, b], inserting gives [c, d, a, b], and appending a moves it to the end:
    // [c, d, b, a].
    std::vector<T> front;
    for (const T& item : prepended)
        if (std::none_of(front.begin(), front.end(), [&](const T& x) { return eq(x, item); }))
            front.push_back(item);
    for (const T& item : front)
        remove(item);
    list.insert(list.begin(), front.begin(), front.end());
    // Removing before pushing means that the last mention of a repeated item decides its place:
    // appended [a, b, a] ends as b, a.
    for (const T& item : appended) {
        remove(item);
        list.push_back(item);
    }
}

// Translates the items before the operation is applied. An item for which map returns nothing
// disappears from each of the five lists, deletions included, so an untranslatable path neither
// adds nor removes anything.
template <class T, class Map, class Eq> void applyMapped(std::vector<T>& list, const SdfListOp<T>& op, Map map, Eq eq) {
    auto mapped = [&](const std::vector<T>& items) {
        std::vector<T> result;
        for (const T& item : items)
            if (std::optional<T> m = map(item))
                result.push_back(std::move(*m));
        return result;
    };
    applyListOp(list, mapped(op.explicitItems), op.isExplicit, mapped(op.deletedItems), mapped(op.addedItems),
                mapped(op.prependedItems), mapped(op.appendedItems), eq);
}

// One layer may occur more than once, when separate branches of sublayers reach it. Nodes point at
// stacks, and addArc compares those pointers to tell whether two nodes share a stack.
struct LayerStack {
    std::vector<std::shared_ptr<SdfLayer>> layers; // strongest first
};

// From a node's namespace to the one it was referenced into; internal arcs keep the paths
// outside the referenced prim.
struct MapPair {
    SdfPath source;
    SdfPath target;
    bool internal = false;
};

// The numeric order is the strength order, which before() relies on: renumbering or reordering
// these values changes which opinions win.
enum Arc { LOCAL = 0, VARIANT = 1, REFERENCE = 2, PAYLOAD = 3 };

// One place that contributes opinions to a prim: a site in a layer stack, reached by an arc from
// its parent. Children are kept strongest first, so a preorder walk visits the whole index in
// strength order. Nodes are held by unique_ptr, so raw pointers to them stay valid while sibling
// vectors grow or shift.
struct Node {
    const LayerStack* stack = nullptr;
    Site site;
    std::string key;  // the site's text, as SpecIndex finds it
    SdfPath sitePath; // the site without its variant selections
    Arc arc = LOCAL;
    int depth = 0;    // namespace depth where the arc was authored
    int arcDepth = 0; // arcs from the root node
    // Number handed out when the arc was created; it breaks ties between arcs of the same kind and
    // depth.
    std::size_t order = 0;
    std::vector<MapPair> map; // applied in order
    // Not owning, and null at the root of an index; addArc climbs it to detect cycles.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

// Translates a path by replacing one prefix per pair. With the pair /Model to /World/Chair,
// /Model/geo becomes /World/Chair/geo. A path outside /Model has no counterpart and gives nothing,
// unless the pair is internal, in which case it passes through unchanged. An empty map returns the
// path as it is.
std::optional<SdfPath> mapPath(const SdfPath& path, const std::vector<MapPair>& map) {
    SdfPath current = path;
    for (const MapPair& pair : map) {
        if (current.HasPrefix(pair.source)) {
            // The remainder keeps its leading separator, so joining the strings is enough for
            // child paths and property paths alike.
            const std::string rest = current.GetString().substr(pair.source.GetString().size());
            try {
                current = SdfPath(pair.target.GetString() + rest);
            } catch (const std::invalid_argument&) {
                return std::nullopt;
            }
        } else if (!pair.internal) {
            return std::nullopt;
        }
    }
    return current;
}

// Strict ordering of sibling nodes, strongest first: kind of arc, then depth, then creation order.
// A reference authored on /a/b itself (depth 2) therefore beats one carried down from /a (depth
// 1), though any variant still precedes both.
bool before(const Node& a, const Node& b) {
    if (a.arc != b.arc)
        return a.arc < b.arc;
    if (a.depth != b.depth)
        return a.depth > b.depth; // arcs authored deeper are stronger
    return a.order < b.order;
}

// Carries the index of a prim down to one of its children: each node moves to the child of the
// same name in its own site, which is how a child sees what its ancestors referenced. The siblings
// keep their sorted order, since arc, depth and order are copied. Nodes without such a child are
// created as well; prune drops them afterwards.
std::unique_ptr<Node> cloneWithChild(const Node& node, const std::string& name, Node* parent) {
    auto copy = std::make_unique<Node>();
    copy->stack = node.stack;
    copy->site = node.site;
    copy->site.push_back({name, {}});
    copy->key = node.key + "/" + name;
    copy->sitePath = node.sitePath.AppendChild(TfToken(name));
    copy->arc = node.arc;
    copy->depth = node.depth;
    copy->arcDepth = node.arcDepth;
    copy->order = node.order;
    // The pairs need no change, because a prefix that maps /Model to /World/Chair also maps what
    // lies below /Model.
    copy->map = node.map;
    copy->parent = parent;
    for (const auto& child : node.children)
        copy->children.push_back(cloneWithChild(*child, name, copy.get()));
    return copy;
}

// Visits a node before its children, which is strongest first. The callback must not add or remove
// children of the nodes being walked, because that would invalidate the loop's iterators.
template <class F> void preorder(Node& node, F&& f) {
    f(node);
    for (auto& child : node.children)
        preorder(*child, f);
}

// One spec found for a prim, with the node whose map translates its paths and the layer it came
// from. The node and spec are borrowed, so an opinion must not outlive the index or the layer.
struct Opinion {
    const Node* node;
    const SdfLayer* layer;
    std::shared_ptr<SdfLayer> layerRef;
    const SdfPrimSpec* spec;
};

// The layer of each opened asset, and what an open composes with.
class Composer {
public:
    // Keeps references to the resolver and the stage, both of which must outlive the composer.
    Composer(ArResolver& resolver, ArResolverContext context, ComposedStage& out)
        : mResolver(resolver), mContext(std::move(context)), mOut(out) {}

    // Affects only resolutions made from now on; layers that are already cached stay as they were
    // opened.
    void setContext(ArResolverContext context) { mContext = std::move(context); }

    // The layer of an asset path as a layer names it (anchored to that layer), or of the root;
    // null after the layer warning.
    std::shared_ptr<SdfLayer> openAnchored(const SdfLayer* anchor, const std::string& assetPath);
    const LayerStack* stackOf(const std::shared_ptr<SdfLayer>& root);
    void composeAll(const std::shared_ptr<SdfLayer>& root);

private:
    struct Package {
        std::string outer; // resolved path of the outermost file
        // The path used for anchoring relative asset paths: the repository path if the resolver
        // gave one, else the resolved path.
        std::string outerAsset;
        std::vector<std::string> members; // contents, first members of packages included
        std::vector<std::string> named;   // as the real path names them
    };
    std::shared_ptr<SdfLayer> openResolved(const std::string& identifier, const std::string& resolved,
                                           const std::string& repoPath, const std::vector<std::string>& members);
    std::shared_ptr<const std::string> fileBytes(const std::string& resolved);
    void addSubLayers(const std::shared_ptr<SdfLayer>& layer, std::vector<const SdfLayer*>& chain, LayerStack& stack);

    void expand(Node& node, const SdfPath& primPath, int depth, std::vector<std::pair<Node*, std::string>>& pending,
                std::set<std::string>& unsupported);
    void addArc(Node& node, Arc arc, const SdfLayer* origin, const SdfReference& ref, const SdfPath& primPath,
                int depth, std::vector<std::pair<Node*, std::string>>& pending, std::set<std::string>& unsupported);
    void insertChild(Node& node, std::unique_ptr<Node> child);
    void composePrim(const SdfPath& path, Node& root, ComposedPrim& prim, const ComposedPrim* parent);

    ArResolver& mResolver;
    ArResolverContext mContext;
    ComposedStage& mOut;
    std::map<std::string, std::shared_ptr<SdfLayer>> mLayers; // by real path
    // Real paths that failed before. Asking again gives null without a second warning.
    std::set<std::string> mFailed;
    // Contents by resolved path, so that several members of a package cost one read of the file.
    std::map<std::string, std::shared_ptr<const std::string>> mFiles;
    std::map<const SdfLayer*, std::unique_ptr<LayerStack>> mStacks;
    // Has an entry only for layers read out of a package; openAnchored uses it to look for
    // relative paths inside the package.
    std::map<const SdfLayer*, Package> mPackages;
    SpecIndex mSpecs;
    // Size of the index being composed; composeAll sets it anew for each prim.
    std::size_t mNodes = 0;
    // Runs on across prims without a reset, so an arc added later sorts after earlier ones of
    // equal kind and depth.
    std::size_t mOrder = 0;
    std::shared_ptr<SdfLayer> mRoot;
};

// Throws when the file cannot be read, and then caches nothing; openResolved remembers the failure
// by real path instead.
std::shared_ptr<const std::string> Composer::fileBytes(const std::string& resolved) {
    const auto it = mFiles.find(resolved);
    if (it != mFiles.end())
        return it->second;
    auto bytes = std::make_shared<const std::string>(readFileBytes(resolved));
    mFiles.emplace(resolved, bytes);
    return bytes;
}

} // namespace

// Kept outside the unnamed namespace, which is closed before it and reopened after it, so that its
// name is usdl::LayerOpener and can be referred to from other translation units.
struct LayerOpener {
    static std::shared_ptr<SdfLayer> make(const std::string& realPath, const std::string& identifier,
                                          const std::string& repoPath, const char* format, SdfLayerData data) {
        auto layer = std::make_shared<SdfLayer>();
        layer->mRealPath = realPath;
        layer->mIdentifier = identifier;
        layer->mRepositoryPath = repoPath;
        layer->mFormat = SdfFileFormat(TfToken(format));
        layer->mData = std::move(data);
        return layer;
    }
};

namespace {

// Reads the layer at a resolved path, optionally through nested package members. A layer is
// identified by its real path, so a later request under another identifier gets the same object
// with the first identifier. Failures of any step end in the catch below: one warning, an entry in
// mFailed, and null.
std::shared_ptr<SdfLayer> Composer::openResolved(const std::string& identifier, const std::string& resolved,
                                                 const std::string& repoPath,
                                                 const std::vector<std::string>& requested) {
    std::vector<std::string> members = requested;
    // Built from the requested members only: "/p/a.usdz" opened as a whole keeps that real path,
    // though its data comes from the first member that is appended to members further down.
    const std::string realPath = joinPackagePath(resolved, requested);
    if (const auto it = mLayers.find(realPath); it != mLayers.end())
        return it->second;
    if (mFailed.count(realPath) != 0)
        return nullptr;
    try {
        std::shared_ptr<const std::string> bytes = fileBytes(resolved);
        std::string name = resolved;
        bool package = false;
        // Goes inward one level per member: the bytes of each member serve as the package for the
        // next one, and the last name decides the extension check.
        for (const std::string& member : members) {
            bytes = std::make_shared<const std::string>(memberBytes(bytes, member));
            name = member;
            package = true;
        }
        const char* format = "usda";
        const std::string extension = lowerExtension(name);
        // The innermost name is a package with no member chosen, so its first entry becomes the
        // layer. That entry is recorded in members, because relative paths inside the layer are
        // resolved against its folder.
        if (extension == ".usdz") {
            const std::string first = firstMember(bytes);
            bytes = std::make_shared<const std::string>(memberBytes(bytes, first));
            members.push_back(first);
            format = "usdz";
            package = true;
            if (lowerExtension(first) == ".usdz")
                throw std::runtime_error("the first member of the package is a package");
        } else if (extension != ".usda" && extension != ".usd" && extension != ".usdc") {
            throw std::runtime_error("not a USD layer");
        }
        // Crate or text by the first bytes, whatever the name says.
        const bool crate = isUsdc(*bytes);
        // A plain "a.usd" is labelled "usdc" or "usda" according to its contents.
        if (crate && !package)
            format = "usdc";
        SdfLayerData data = crate ? readUsdc(*bytes) : readUsda(*bytes, realPath);
        auto layer = LayerOpener::make(realPath, identifier, repoPath, format, std::move(data));
        // Must happen before sublayers or references of this layer are opened, or their relative
        // paths would not be looked for in the package.
        if (package)
            mPackages[layer.get()] = Package{resolved, repoPath.empty() ? resolved : repoPath, members, requested};
        // Cached only after parsing succeeded, so a failed read leaves no partly filled layer
        // behind.
        mLayers.emplace(realPath, layer);
        mOut.layers.push_back(layer);
        return layer;
    } catch (const std::exception& e) {
        mFailed.insert(realPath);
        layerWarning(mOut, identifier, e.what());
        return nullptr;
    }
}

// Tries the anchor's own package first, then the resolver. A null anchor, as for the root layer,
// skips both the package lookup and the anchoring.
std::shared_ptr<SdfLayer> Composer::openAnchored(const SdfLayer* anchor, const std::string& assetPath) {
    // An embedded null character is refused because interfaces that take C strings would cut the
    // path off there.
    if (assetPath.empty() || assetPath.find('\0') != std::string::npos) {
        layerWarning(mOut, assetPath, "empty asset path");
        return nullptr;
    }
    // Inside a package, a relative path names a member of it first.
    if (anchor != nullptr) {
        if (const auto package = mPackages.find(anchor); package != mPackages.end()) {
            // Paths with a scheme, absolute paths and paths that name a package member themselves
            // go straight to the resolver.
            const bool relative = !ArHasScheme(assetPath) && fs::path(assetPath).is_relative() &&
                                  assetPath.find('[') == std::string::npos;
            if (relative) {
                std::vector<std::string> members = package->second.members;
                // Relative to the folder of the current member: from "scene/root.usda",
                // "../geo/a.usda" gives "scene/../geo/a.usda" and, normalized, "geo/a.usda".
                const std::string member =
                    (fs::path(members.back()).parent_path() / assetPath).lexically_normal().generic_string();
                // A path that climbs out of the package cannot name a member and is left to the
                // resolver.
                if (!member.empty() && member.rfind("..", 0) != 0 && member[0] != '/') {
                    members.back() = member;
                    // Errors while looking inside the package are dropped on purpose of the
                    // fallback: the path then goes to the resolver, which leads to a warning of
                    // its own if it finds nothing either.
                    try {
                        std::shared_ptr<const std::string> bytes = fileBytes(package->second.outer);
                        // Stops before the last member, so bytes ends up as the package that
                        // should contain the file. With one member the loop does not run and the
                        // outer file itself is searched.
                        for (std::size_t i = 0; i + 1 < members.size(); ++i)
                            bytes = std::make_shared<const std::string>(memberBytes(bytes, members[i]));
                        const UsdZipFile zip = UsdZipFile::OpenBytes(bytes);
                        // The member is looked up before opening, since openResolved would report
                        // a missing one as a failed layer instead of letting the resolver try.
                        if (zip && zip.Find(member) != zip.end())
                            return openResolved(joinPackagePath(package->second.outerAsset, members),
                                                package->second.outer, {}, members);
                    } catch (const std::exception&) {
                    }
                }
            }
        }
    }
    std::string anchored = assetPath;
    if (anchor != nullptr && mResolver.IsRelativePath(assetPath, mContext)) {
        std::string base = anchor->GetRepositoryPath().empty() ? anchor->GetRealPath() : anchor->GetRepositoryPath();
        // The real path of a package layer may carry brackets, so anchoring uses the outermost
        // file instead.
        if (const auto package = mPackages.find(anchor); package != mPackages.end())
            base = package->second.outerAsset;
        anchored = mResolver.AnchorRelativePath(base, assetPath, mContext);
    }
    std::string outer;
    std::vector<std::string> members;
    // Split after anchoring, so that the resolver is asked only for the outer file and the members
    // are looked up in its bytes.
    if (!splitPackagePath(anchored, outer, members)) {
        layerWarning(mOut, anchored, "ill-formed package path");
        return nullptr;
    }
    ArAssetInfo info;
    const std::string resolved = mResolver.ResolveWithAssetInfo(outer, &info, mContext);
    if (resolved.empty()) {
        layerWarning(mOut, anchored, "it resolves to no file");
        return nullptr;
    }
    // Comes before openResolved, which reads the resolved path as a local file.
    mResolver.FetchToLocalResolvedPath(outer, resolved, mContext);
    // The repository path describes the outer file, so it is passed on only when that file itself
    // is the layer.
    return openResolved(anchored, resolved, members.empty() ? info.repoPath : std::string(), members);
}

// Appends the layer, then each sublayer with its own sublayers, which yields strongest first: a
// root listing [a, b], where a lists [c], gives root, a, c, b. The chain holds only the layers
// from the root down to this one.
void Composer::addSubLayers(const std::shared_ptr<SdfLayer>& layer, std::vector<const SdfLayer*>& chain,
                            LayerStack& stack) {
    stack.layers.push_back(layer);
    chain.push_back(layer.get());
    for (const SdfSubLayer& sub : layer->data().subLayers) {
        // Ends the remaining sublayers of this layer only; the callers test the limits again
        // before their next one.
        if (chain.size() >= static_cast<std::size_t>(MAX_ARC_DEPTH) || stack.layers.size() >= MAX_STACK_LAYERS) {
            cycleWarning(mOut, layer->GetIdentifier());
            break;
        }
        // An unreadable sublayer is skipped, and the others still take part.
        const std::shared_ptr<SdfLayer> subLayer = openAnchored(layer.get(), sub.assetPath);
        if (subLayer == nullptr)
            continue;
        // Only an ancestor in the chain makes a cycle. A layer used in two separate branches is
        // accepted and appears twice in the stack.
        if (std::find(chain.begin(), chain.end(), subLayer.get()) != chain.end()) {
            cycleWarning(mOut, subLayer->GetIdentifier());
            continue;
        }
        addSubLayers(subLayer, chain, stack);
    }
    // Undoes the push above, so that siblings of this layer do not see it as an ancestor.
    chain.pop_back();
}

// Builds the stack on first use and returns the same pointer for the same root afterwards, which
// the cycle test of addArc depends on. The result holds at least the root layer, so layers.front()
// is valid.
const LayerStack* Composer::stackOf(const std::shared_ptr<SdfLayer>& root) {
    auto& stack = mStacks[root.get()];
    if (stack == nullptr) {
        stack = std::make_unique<LayerStack>();
        std::vector<const SdfLayer*> chain;
        addSubLayers(root, chain, *stack);
    }
    return stack.get();
}

// Places the child by strength, after those that compare equal. Setting the parent first completes
// the chain that the cycle test climbs when the child is expanded.
void Composer::insertChild(Node& node, std::unique_ptr<Node> child) {
    child->parent = &node;
    const auto at = std::upper_bound(node.children.begin(), node.children.end(), child,
                                     [](const auto& a, const auto& b) { return before(*a, *b); });
    node.children.insert(at, std::move(child));
}

// Adds the node for one reference or payload and expands it at once. The origin is the layer that
// authored the arc, because its asset path is relative to that layer and not to the root of the
// stack. An arc with no usable target adds nothing.
void Composer::addArc(Node& node, Arc arc, const SdfLayer* origin, const SdfReference& ref, const SdfPath& primPath,
                      int depth, std::vector<std::pair<Node*, std::string>>& pending,
                      std::set<std::string>& unsupported) {
    // A reference without an asset path points into the same layer stack as the node.
    const LayerStack* stack = node.stack;
    bool internal = ref.assetPath.empty();
    if (!internal) {
        const std::shared_ptr<SdfLayer> layer = openAnchored(origin, ref.assetPath);
        if (layer == nullptr)
            return;
        stack = stackOf(layer);
    }
    SdfPath target = ref.primPath;
    // Without a prim path the arc goes to the default prim of the referenced stack's root layer:
    // defaultPrim "Model" means /Model. Sublayers are not asked for one.
    if (target.IsEmpty()) {
        const std::optional<TfToken>& defaultPrim = stack->layers.front()->data().defaultPrim;
        if (!defaultPrim || defaultPrim->IsEmpty())
            return; // nothing to reference
        try {
            target = SdfPath::AbsoluteRootPath().AppendChild(*defaultPrim);
        } catch (const std::invalid_argument&) {
            return;
        }
    }
    if (!target.IsPrimPath())
        return;
    // An arc that leads back into its own ancestry would expand forever. Either path containing
    // the other is enough: /A referencing /A/B would contain itself again below B, and /A/B
    // referencing /A would do so right away. Only the chain of parents counts, so two sibling arcs
    // may share a target.
    for (const Node* a = &node; a != nullptr; a = a->parent)
        if (a->stack == stack && (a->sitePath.HasPrefix(target) || target.HasPrefix(a->sitePath))) {
            cycleWarning(mOut, primPath.GetString());
            return;
        }
    if (node.arcDepth + 1 > MAX_ARC_DEPTH || mNodes >= MAX_INDEX_NODES) {
        cycleWarning(mOut, primPath.GetString());
        return;
    }
    auto child = std::make_unique<Node>();
    child->stack = stack;
    child->site = siteOf(target);
    child->key = siteText(child->site);
    child->sitePath = target;
    child->arc = arc;
    child->depth = depth;
    child->arcDepth = node.arcDepth + 1;
    child->order = mOrder++;
    // The first step leads from the target to this node's site, and the node's own steps continue
    // from there. If /World/Chair references /Model, and /Model references /Geo in another file,
    // the inner map is /Geo to /Model, then /Model to /World/Chair, so /Geo/mat ends as
    // /World/Chair/mat.
    child->map.push_back({target, node.sitePath, internal});
    child->map.insert(child->map.end(), node.map.begin(), node.map.end());
    // Taken before the unique_ptr is moved; the node itself stays at its address.
    Node* added = child.get();
    ++mNodes;
    // Inserted before expanding, so that nested arcs find their full line of ancestors and are
    // counted against the limits.
    insertChild(node, std::move(child));
    expand(*added, primPath, depth, pending, unsupported);
}

// Collects the arcs authored at one node across its layer stack, adds references and payloads
// recursively through addArc, and queues variant sets in pending. A node must be expanded only
// once, otherwise its arcs would be added twice.
void Composer::expand(Node& node, const SdfPath& primPath, int depth,
                      std::vector<std::pair<Node*, std::string>>& pending, std::set<std::string>& unsupported) {
    using Item = std::pair<SdfReference, const SdfLayer*>;
    std::vector<Item> references;
    std::vector<Item> payloads;
    std::vector<std::string> variantSets;
    // Compares the reference but not its origin, so a stronger layer can delete or reorder an item
    // that a weaker layer authored.
    auto sameRef = [](const Item& a, const Item& b) { return a.first == b.first; };
    // Weakest layer first, because each list operation edits the result of the weaker ones.
    for (auto layer = node.stack->layers.rbegin(); layer != node.stack->layers.rend(); ++layer) {
        const SdfPrimSpec* spec = mSpecs.find(**layer, node.key);
        if (spec == nullptr)
            continue;
        const SdfLayer* origin = layer->get();
        // Pairs a reference with the layer that wrote it, which keeps the anchor for its asset
        // path after the lists of all layers are merged.
        auto withOrigin = [origin](const SdfReference& r) { return std::optional<Item>(Item{r, origin}); };
        auto toItems = [&](const SdfListOp<SdfReference>& op, std::vector<Item>& list) {
            SdfListOp<Item> items;
            auto convert = [&](const std::vector<SdfReference>& from, std::vector<Item>& to) {
                for (const SdfReference& r : from)
                    to.push_back(*withOrigin(r));
            };
            items.isExplicit = op.isExplicit;
            convert(op.explicitItems, items.explicitItems);
            convert(op.deletedItems, items.deletedItems);
            convert(op.addedItems, items.addedItems);
            convert(op.prependedItems, items.prependedItems);
            convert(op.appendedItems, items.appendedItems);
            applyMapped(
                list, items, [](const Item& i) { return std::optional<Item>(i); }, sameRef);
        };
        toItems(spec->references, references);
        toItems(spec->payloads, payloads);
        applyMapped(
            variantSets, spec->variantSetNames, [](const std::string& s) { return std::optional(s); },
            std::equal_to<>());
        // Only noted here. The set holds each kind once, so composeAll warns once per kind and
        // prim, however many layers use it.
        if (!spec->inherits.IsEmpty())
            unsupported.insert("inherits");
        if (!spec->specializes.IsEmpty())
            unsupported.insert("specializes");
    }
    // Arcs are added in the order of the merged list, and the rising order number makes the
    // earlier reference the stronger one.
    for (const Item& item : references)
        addArc(node, REFERENCE, item.second, item.first, primPath, depth, pending, unsupported);
    for (const Item& item : payloads)
        addArc(node, PAYLOAD, item.second, item.first, primPath, depth, pending, unsupported);
    // Variants wait until references and payloads are in place, because the selection may be
    // authored in any node of the index.
    for (const std::string& set : variantSets)
        pending.emplace_back(&node, set);
}

// The strongest authored selection of the variant set in the index.
std::string selectionOf(Node& root, const std::string& set, SpecIndex& specs) {
    std::string selection;
    bool found = false;
    preorder(root, [&](Node& node) {
        // The walk cannot be broken off, so once an answer is found the remaining nodes do
        // nothing.
        if (found)
            return;
        for (const auto& layer : node.stack->layers) {
            const SdfPrimSpec* spec = specs.find(*layer, node.key);
            if (spec == nullptr)
                continue;
            const auto it = spec->variantSelections.find(set);
            // The first entry found decides even if it is empty; an empty selection thus hides
            // weaker ones, and composeAll then adds no variant.
            if (it != spec->variantSelections.end()) {
                selection = it->second;
                found = true;
                return;
            }
        }
    });
    return selection;
}

// Drops the nodes that neither hold a spec nor lead to one; the root stays.
bool prune(Node& node, bool isRoot, SpecIndex& specs) {
    // Children are pruned first, so a node without a spec survives exactly when something below it
    // has one. This clears out what cloneWithChild created for sites that lack the child.
    node.children.erase(std::remove_if(node.children.begin(), node.children.end(),
                                       [&](const auto& child) { return !prune(*child, false, specs); }),
                        node.children.end());
    if (isRoot || !node.children.empty())
        return true;
    return std::any_of(node.stack->layers.begin(), node.stack->layers.end(),
                       [&](const auto& layer) { return specs.find(*layer, node.key) != nullptr; });
}

// Counts the node itself too, so a lone root gives 1.
std::size_t countNodes(const Node& node) {
    std::size_t count = 1;
    for (const auto& child : node.children)
        count += countNodes(*child);
    return count;
}

// Describes one attribute that a typed prim has without authoring it; composePrim turns it into a
// property.
struct Builtin {
    const char* name;
    SdfValueTypeName type;
    bool uniform;
    VtValue fallback; // empty: none
};

// The schema attributes of a type that exist unauthored, with their fallbacks.
std::vector<Builtin> builtinsOf(const std::string& type) {
    const auto* names = SdfValueTypeNames.operator->();
    std::vector<Builtin> builtins;
    // The groups add up: a Mesh gets 1 + 5 + 5 = 11 entries, and a Cube 1 + 5 + 1 = 7.
    const bool gprim = type == "Mesh" || type == "Cube";
    if (gprim || type == "Xform" || type == "PointInstancer" || type == "Scope")
        builtins.push_back({"xformOpOrder", names->TokenArray, true, {}});
    if (gprim) {
        builtins.push_back({"orientation", names->Token, true, VtValue(TfToken("rightHanded"))});
        builtins.push_back({"doubleSided", names->Bool, true, VtValue(false)});
        builtins.push_back({"primvars:displayColor", names->Color3fArray, false, {}});
        builtins.push_back({"primvars:displayOpacity", names->FloatArray, false, {}});
        builtins.push_back({"extent", names->Float3Array, false, {}});
    }
    if (type == "Mesh") {
        builtins.push_back({"points", names->Point3fArray, false, {}});
        builtins.push_back({"normals", names->Normal3fArray, false, {}});
        builtins.push_back({"faceVertexIndices", names->IntArray, false, {}});
        builtins.push_back({"faceVertexCounts", names->IntArray, false, {}});
        builtins.push_back({"subdivisionScheme", names->Token, true, VtValue(TfToken("catmullClark"))});
    } else if (type == "Cube") {
        builtins.push_back({"size", names->Double, false, VtValue(2.0)});
    } else if (type == "GeomSubset") {
        builtins.push_back({"elementType", names->Token, true, VtValue(TfToken("face"))});
        builtins.push_back({"familyName", names->Token, true, VtValue(TfToken(""))});
        // An empty array is still a value, unlike the {} of other entries, which means that there
        // is no fallback.
        builtins.push_back({"indices", names->IntArray, false, VtValue(VtArray<std::int32_t>())});
    } else if (type == "PointInstancer") {
        builtins.push_back({"protoIndices", names->IntArray, false, {}});
        builtins.push_back({"positions", names->Point3fArray, false, {}});
        builtins.push_back({"orientations", names->QuathArray, false, {}});
        builtins.push_back({"scales", names->Float3Array, false, {}});
    } else if (type == "Shader") {
        builtins.push_back({"info:id", names->Token, true, {}});
    }
    // A type that is not listed above, or no type at all, yields an empty list.
    return builtins;
}

// Fills in one prim from its finished index. Simple fields take the strongest opinion that has
// one; list-like data is applied weakest first. The parent must be composed already, and is null
// for prims directly below the absolute root.
void Composer::composePrim(const SdfPath& path, Node& root, ComposedPrim& prim, const ComposedPrim* parent) {
    std::vector<Opinion> opinions;
    preorder(root, [&](Node& node) {
        for (const auto& layer : node.stack->layers)
            if (const SdfPrimSpec* spec = mSpecs.find(*layer, node.key))
                opinions.push_back({&node, layer.get(), layer, spec});
    });
    prim.path = path;
    bool specifierSet = false;
    for (const Opinion& o : opinions) {
        // The layer is held weakly, so the prim stack does not keep it alive.
        prim.primStack.emplace_back(std::weak_ptr<const SdfLayer>(o.layerRef), o.spec,
                                    o.node->key.empty() ? "/" : o.node->key);
        // An OVER states no specifier of its own, so the first DEF or CLASS behind it counts.
        if (!specifierSet && o.spec->specifier != SdfSpecifier::OVER) {
            prim.specifier = o.spec->specifier;
            specifierSet = true;
        }
        if (prim.typeName.IsEmpty() && !o.spec->typeName.empty())
            prim.typeName = TfToken(o.spec->typeName);
        if (!prim.kind && o.spec->kind)
            prim.kind = o.spec->kind;
        if (!prim.instanceable && o.spec->instanceable)
            prim.instanceable = o.spec->instanceable;
    }
    for (const Opinion& o : opinions)
        if (o.spec->active) {
            prim.active = *o.spec->active;
            break;
        }
    // A prim is defined only if its ancestors are as well, whereas being abstract passes down from
    // any ancestor.
    prim.defined = (prim.specifier != SdfSpecifier::OVER) && (parent == nullptr || parent->defined);
    prim.abstract = prim.specifier == SdfSpecifier::CLASS || (parent != nullptr && parent->abstract);
    prim.instanceProxy = parent != nullptr && (parent->instance || parent->instanceProxy);
    // Being instanceable is not enough: the index needs at least one arc below the root, since
    // otherwise there is nothing to share. Prims below an instance are proxies and do not become
    // instances themselves.
    prim.instance = !prim.instanceProxy && prim.instanceable.value_or(false) && !root.children.empty();

    std::vector<TfToken> schemas;
    std::vector<std::string> childNames;
    std::unordered_set<std::string> seen;
    // Weakest first: schema operations build on each other, and child names keep the order of the
    // weaker layers. If the weaker layer has [a, b] and the stronger [c, a], the children are a,
    // b, c.
    for (auto o = opinions.rbegin(); o != opinions.rend(); ++o) {
        applyMapped(
            schemas, o->spec->apiSchemas, [](const TfToken& t) { return std::optional(t); }, std::equal_to<>());
        for (const SdfPrimSpec& child : o->spec->children)
            if (seen.insert(child.name).second)
                childNames.push_back(child.name);
    }
    prim.apiSchemas = std::move(schemas);

    // Properties: strongest opinion first; paths composed weakest first.
    struct PathOps {
        // The node is kept with the operation because its paths are written in that node's
        // namespace.
        std::vector<std::pair<const SdfListOp<SdfPath>*, const Node*>> ops;
    };
    std::map<std::string, PathOps> pathOps;
    // Names whose value is settled. They are kept apart from the value itself, because a block
    // settles it while leaving it empty.
    std::set<std::string> defaultDecided;
    std::set<std::string> timedDecided;
    for (const Opinion& o : opinions) {
        for (const SdfPropertySpec& property : o.spec->properties) {
            std::visit(
                [&](const auto& spec) {
                    using Spec = std::decay_t<decltype(spec)>;
                    constexpr bool isAttribute = std::is_same_v<Spec, SdfAttributeSpec>;
                    // The strongest opinion creates the property and fixes its kind, type,
                    // variability and custom flag.
                    auto [it, fresh] = prim.properties.try_emplace(spec.name);
                    ComposedProperty& cp = it->second;
                    if (fresh) {
                        cp.isAttribute = isAttribute;
                        cp.variability = spec.variability;
                        cp.custom = spec.custom;
                        if constexpr (isAttribute)
                            cp.typeName = spec.typeName;
                    } else if (cp.isAttribute != isAttribute) {
                        // A weaker spec that disagrees on attribute or relationship is ignored as
                        // a whole; the return leaves only this visit, not the loop over
                        // properties.
                        return;
                    }
                    // Merged key by key; a key that is already present came from a stronger
                    // opinion and stays.
                    for (const auto& entry : spec.metadata)
                        if (std::none_of(cp.metadata.begin(), cp.metadata.end(),
                                         [&](const auto& e) { return e.first == entry.first; }))
                            cp.metadata.push_back(entry);
                    if constexpr (isAttribute) {
                        // The insert has to come before the block test, so that a blocked default
                        // also shuts out weaker ones. It runs only when a default is authored,
                        // since otherwise a spec without one would settle the name.
                        if (spec.defaultValue && defaultDecided.insert(spec.name).second &&
                            !spec.defaultValue->IsBlock())
                            cp.defaultValue = spec.defaultValue;
                        // Decided apart from the plain default: the strongest spec with samples or
                        // a default answers reads at a time, and within it samples win. With only
                        // samples in the stronger layer and default 3 in the weaker one,
                        // timeSamples come from the stronger and defaultValue is 3. With default 1
                        // in the stronger and samples in the weaker, timedDefault is 1 and the
                        // samples are not used.
                        if ((spec.defaultValue || !spec.timeSamples.empty()) && timedDecided.insert(spec.name).second) {
                            if (!spec.timeSamples.empty())
                                cp.timeSamples = spec.timeSamples;
                            else if (!spec.defaultValue->IsBlock())
                                cp.timedDefault = spec.defaultValue;
                        }
                        if (spec.connections)
                            pathOps[spec.name].ops.emplace_back(&*spec.connections, o.node);
                    } else {
                        if (spec.targets)
                            pathOps[spec.name].ops.emplace_back(&*spec.targets, o.node);
                    }
                },
                property);
        }
    }
    for (auto& [name, ops] : pathOps) {
        // The entry exists already, since operations are recorded only after the property was
        // created above.
        ComposedProperty& cp = prim.properties[name];
        cp.hasPaths = true;
        // Recorded strongest first, hence read backwards to apply the weakest first.
        for (auto op = ops.ops.rbegin(); op != ops.ops.rend(); ++op) {
            const Node* node = op->second;
            // Brings each path into the stage's namespace before merging, so that paths from
            // different nodes compare equal; those that cannot be mapped drop out.
            applyMapped(
                cp.paths, *op->first, [&](const SdfPath& p) { return mapPath(p, node->map); }, std::equal_to<>());
        }
    }
    for (const Builtin& builtin : builtinsOf(prim.typeName.GetString())) {
        auto [it, fresh] = prim.properties.try_emplace(builtin.name);
        if (!fresh)
            continue;
        ComposedProperty& cp = it->second;
        cp.fallback = true;
        cp.typeName = builtin.type;
        cp.variability = builtin.uniform ? SdfVariability::UNIFORM : SdfVariability::VARYING;
        // Set for both kinds of reads, with and without a time, since there are no authored
        // samples here.
        if (!builtin.fallback.IsEmpty()) {
            cp.defaultValue = builtin.fallback;
            cp.timedDefault = builtin.fallback;
        }
    }
    // composeAll walks this list, so a prim left without children here has no descendants on the
    // stage.
    if (prim.active || path.IsAbsoluteRootPath())
        for (const std::string& name : childNames)
            prim.children.push_back(path.AppendChild(TfToken(name)));
}

// Composes the prims of the stage from the root down. Each prim starts from its parent's index
// moved down by one name, gets its own references and payloads, then its variants, and only then
// has its fields composed.
void Composer::composeAll(const std::shared_ptr<SdfLayer>& rootLayer) {
    mRoot = rootLayer;
    const LayerStack* rootStack = stackOf(rootLayer);
    struct Work {
        SdfPath path;
        std::unique_ptr<Node> index;
    };
    // Its key stays empty, so that cloneWithChild forms "/a" for a root prim and not "//a".
    auto pseudo = std::make_unique<Node>();
    pseudo->stack = rootStack;
    pseudo->sitePath = SdfPath::AbsoluteRootPath();
    {
        ComposedPrim& root = mOut.prims[SdfPath::AbsoluteRootPath()];
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        // Weakest layer first, to give root prims the same child order that composePrim gives the
        // others.
        for (auto layer = rootStack->layers.rbegin(); layer != rootStack->layers.rend(); ++layer)
            for (const SdfPrimSpec& prim : (*layer)->data().rootPrims)
                if (seen.insert(prim.name).second)
                    names.push_back(prim.name);
        root.path = SdfPath::AbsoluteRootPath();
        root.specifier = SdfSpecifier::DEF;
        root.defined = true;
        for (const std::string& name : names)
            root.children.push_back(SdfPath::AbsoluteRootPath().AppendChild(TfToken(name)));
    }
    // Depth first, with an explicit stack: each entry holds its parent's index.
    std::vector<std::pair<SdfPath, std::shared_ptr<Node>>> work;
    std::shared_ptr<Node> pseudoIndex(std::move(pseudo));
    {
        const std::vector<SdfPath>& children = mOut.prims[SdfPath::AbsoluteRootPath()].children;
        // Pushed in reverse, so that the first child is popped first and prims are composed in
        // namespace order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            work.emplace_back(*it, pseudoIndex);
    }
    while (!work.empty()) {
        auto [path, parentIndex] = std::move(work.back());
        work.pop_back();
        // Ends the whole walk, with one warning.
        if (mOut.prims.size() >= MAX_PRIMS) {
            cycleWarning(mOut, path.GetString());
            break;
        }
        const std::string name = path.GetName();
        std::shared_ptr<Node> index(cloneWithChild(*parentIndex, name, nullptr).release());
        prune(*index, true, mSpecs);
        // Taken after pruning, so only the carried-over nodes that remain use up part of the
        // limit.
        mNodes = countNodes(*index);
        std::vector<std::pair<Node*, std::string>> pending;
        std::set<std::string> unsupported;
        std::vector<Node*> nodes;
        // The nodes are listed before expanding, because expand adds children. Walking the live
        // tree would disturb the iteration and expand new nodes a second time, as addArc has done
        // that already.
        preorder(*index, [&](Node& node) { nodes.push_back(&node); });
        // "/a/b" gives 2; new arcs of this prim thereby outrank inherited arcs of the same kind,
        // whose depth is smaller.
        const int depth = static_cast<int>(siteOf(path).size());
        for (Node* node : nodes)
            expand(*node, path, depth, pending, unsupported);
        // By index, with copies of the entry, because expand appends to pending within the loop
        // and may reallocate it.
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Node* node = pending[i].first;
            const std::string set = pending[i].second;
            // Looked up afresh for each set, so a selection authored inside a variant that was
            // added earlier in this loop can take effect.
            const std::string selection = selectionOf(*index, set, mSpecs);
            if (selection.empty())
                continue;
            if (node->arcDepth + 1 > MAX_ARC_DEPTH || mNodes >= MAX_INDEX_NODES) {
                cycleWarning(mOut, path.GetString());
                continue;
            }
            auto child = std::make_unique<Node>();
            child->stack = node->stack;
            child->site = node->site;
            child->site.push_back({selection, set});
            child->key = node->key + "{" + set + "=" + selection + "}";
            // A variant adds to the same prim, so the site path and the map stay those of its
            // node; only the key leads to other specs.
            child->sitePath = node->sitePath;
            child->arc = VARIANT;
            child->depth = depth;
            child->arcDepth = node->arcDepth + 1;
            child->order = mOrder++;
            child->map = node->map;
            Node* added = child.get();
            ++mNodes;
            insertChild(*node, std::move(child));
            // A variant can bring references, payloads and further variant sets of its own; the
            // latter join the end of pending.
            expand(*added, path, depth, pending, unsupported);
        }
        for (const std::string& kind : unsupported)
            warn(mOut, "USD composition arc not supported (" + kind + ") at " + path.GetString());
        // Elements of the map stay where they are while others are added.
        const ComposedPrim* parent =
            path.GetParentPath().IsAbsoluteRootPath() ? nullptr : mOut.find(path.GetParentPath());
        ComposedPrim prim;
        composePrim(path, *index, prim, parent);
        // Copied before the prim is moved into the map, because the pushes below still need the
        // paths.
        const std::vector<SdfPath> children = prim.children;
        mOut.prims[path] = std::move(prim);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            work.emplace_back(*it, index);
    }
}

} // namespace

// Returns a copy, which is empty when the stage holds no composed data. At most MAX_KEPT_WARNINGS
// entries are kept.
std::vector<std::string> UsdStage::GetCompositionWarnings() const {
    return mComposed != nullptr ? mComposed->warnings : std::vector<std::string>();
}

// Judges by the name alone, without opening the file. A path to a package member such as
// "a.usdz[b.usda]" is not accepted, as its extension reads ".usda]".
bool UsdStage::IsSupportedFile(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".usd" || extension == ".usda" || extension == ".usdc" || extension == ".usdz";
}

// Returns null only when the root layer itself cannot be opened. Sublayers or references that fail
// leave warnings on a stage that is still returned.
UsdStageRefPtr UsdStage::Open(const std::string& assetPath, const ArResolverContext& context, InitialLoadSet,
                              ArResolver* resolver) {
    ArDefaultResolver defaultResolver;
    ArResolver& r = resolver != nullptr ? *resolver : defaultResolver;
    VtValue binding;
    r.BindContext(context, &binding);
    struct Unbind {
        ArResolver& r;
        const ArResolverContext& context;
        VtValue& binding;
        // Runs on each way out, the early return and exceptions included. Being declared before
        // the composer, it is destroyed after it, so the context stays bound as long as the
        // composer exists.
        ~Unbind() { r.UnbindContext(context, &binding); }
    } unbind{r, context, binding};

    auto composed = std::make_shared<ComposedStage>();
    Composer composer(r, context, *composed);
    const std::shared_ptr<SdfLayer> root = composer.openAnchored(nullptr, assetPath);
    if (root == nullptr)
        return nullptr;
    // A plain pointer; the stage's list of layers owns the object.
    composed->root = root.get();
    // Relative paths the default resolver answers stay inside the folder of a root that is a
    // plain file.
    std::string outer;
    std::vector<std::string> members;
    ArResolverContext confined = context;
    std::string folder;
    // The folder is filled in only for a root without package brackets that the resolver does not
    // report as a local copy.
    if (splitPackagePath(root->GetRealPath(), outer, members) && members.empty() &&
        !r.IsLocalCopy(root->GetRealPath(), context)) {
        // With an error code the filesystem calls do not throw, so a path that cannot be made
        // canonical just leaves the folder unset.
        std::error_code error;
        const fs::path canonical = fs::canonical(root->GetRealPath(), error);
        if (!error && fs::is_regular_file(canonical, error))
            folder = canonical.parent_path().string();
    }
    // Changes a copy, so the caller's context stays as it was and is the one that gets unbound.
    confined.Set(ArDefaultResolverContext{folder});
    // Has to come between opening the root, which uses the caller's context, and composeAll, where
    // sublayers and references are resolved.
    composer.setContext(confined);
    composer.composeAll(root);
    UsdStageRefPtr stage(new UsdStage);
    stage->mComposed = std::move(composed);
    return stage;
}

} // namespace usdl
