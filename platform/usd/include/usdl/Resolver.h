#pragma once

// Asset resolution for opening stages: the resolver interface a stage resolves every asset path
// through, with the context of its open passed to each call, and the default resolver for plain
// files. No resolver is process-wide: each open names the resolver it uses.

#include "usdl/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace usdl {

// Any values with equality, ordering and hash (found by `hash_value(value)`, else std::hash),
// at most one of each type. Empty by default. Contexts compare by their values, in order of
// type, then value.
class ArResolverContext {
public:
    ArResolverContext() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, ArResolverContext>) explicit ArResolverContext(T value) {
        Set(std::move(value));
    }

    bool IsEmpty() const { return mValues.empty(); }
    // The value of the type; null when the context holds none.
    template <class T> const T* Get() const {
        for (const auto& value : mValues)
            if (value->type() == std::type_index(typeid(T)))
                return static_cast<const T*>(value->get());
        return nullptr;
    }
    // Replaces the value of the same type.
    template <class T> void Set(T value) { put(std::make_shared<const Holder<T>>(std::move(value))); }

    bool operator==(const ArResolverContext& other) const;
    bool operator<(const ArResolverContext& other) const;
    std::size_t Hash() const;

private:
    struct Base {
        virtual ~Base() = default;
        virtual std::type_index type() const = 0;
        virtual const void* get() const = 0;
        virtual bool equals(const Base& other) const = 0; // other of the same type
        virtual bool less(const Base& other) const = 0;
        virtual std::size_t hash() const = 0;
    };
    template <class T> struct Holder final : Base {
        explicit Holder(T v) : value(std::move(v)) {}
        std::type_index type() const override { return typeid(T); }
        const void* get() const override { return &value; }
        bool equals(const Base& other) const override { return value == static_cast<const Holder&>(other).value; }
        bool less(const Base& other) const override { return value < static_cast<const Holder&>(other).value; }
        std::size_t hash() const override {
            if constexpr (requires(const T& t) { hash_value(t); })
                return hash_value(value);
            else
                return std::hash<T>()(value);
        }
        T value;
    };
    void put(std::shared_ptr<const Base> value);

    std::vector<std::shared_ptr<const Base>> mValues; // sorted by type
};

struct ArAssetInfo {
    std::string version;
    std::string assetName;
    std::string repoPath;
    VtValue resolverInfo;
};

class ArResolver {
public:
    virtual ~ArResolver() = default;
    virtual bool IsRelativePath(const std::string& path, const ArResolverContext& context) = 0;
    virtual std::string AnchorRelativePath(const std::string& anchorPath, const std::string& path,
                                           const ArResolverContext& context) = 0;
    // Empty when the path resolves to nothing.
    virtual std::string Resolve(const std::string& path, const ArResolverContext& context) = 0;
    virtual std::string ResolveWithAssetInfo(const std::string& path, ArAssetInfo* assetInfo,
                                             const ArResolverContext& context) = 0;
    // Makes the resolved asset a local file before it is read.
    virtual bool FetchToLocalResolvedPath(const std::string& path, const std::string& resolvedPath,
                                          const ArResolverContext& context) = 0;
    virtual void BindContext(const ArResolverContext& context, VtValue* bindingData) = 0;
    virtual void UnbindContext(const ArResolverContext& context, VtValue* bindingData) = 0;
    // True when the resolved root layer is a local copy of something else (a stream dumped into the
    // temporary folder): the folder it lies in then confines nothing.
    virtual bool IsLocalCopy(const std::string& resolvedPath, const ArResolverContext& context) {
        (void)resolvedPath;
        (void)context;
        return false;
    }
};

// What a stage adds to the context of its open once its root layer is read: the folder the
// default resolver confines relative asset paths to (empty: the root is no plain file, and
// nothing resolves through the default resolver).
struct ArDefaultResolverContext {
    std::string rootFolder;
    bool operator==(const ArDefaultResolverContext&) const = default;
    bool operator<(const ArDefaultResolverContext& other) const { return rootFolder < other.rootFolder; }
};
inline std::size_t hash_value(const ArDefaultResolverContext& context) {
    return std::hash<std::string>()(context.rootFolder);
}

// Plain files. Without an ArDefaultResolverContext in the context (the root layer an open is
// asked for), a path names an existing regular file as it is. With one, only what lies inside its
// folder resolves (anchored, normalised, symbolic links resolved): absolute paths outside it,
// paths with a scheme and paths that leave it are refused with the warning "asset path refused:
// <path>" and resolve to nothing.
class ArDefaultResolver : public ArResolver {
public:
    bool IsRelativePath(const std::string& path, const ArResolverContext& context) override;
    std::string AnchorRelativePath(const std::string& anchorPath, const std::string& path,
                                   const ArResolverContext& context) override;
    std::string Resolve(const std::string& path, const ArResolverContext& context) override;
    std::string ResolveWithAssetInfo(const std::string& path, ArAssetInfo* assetInfo,
                                     const ArResolverContext& context) override;
    bool FetchToLocalResolvedPath(const std::string& path, const std::string& resolvedPath,
                                  const ArResolverContext& context) override;
    void BindContext(const ArResolverContext& context, VtValue* bindingData) override;
    void UnbindContext(const ArResolverContext& context, VtValue* bindingData) override;
};

// True for "scheme:..." (two or more letters, digits, "+", "-" or "." before the colon).
bool ArHasScheme(const std::string& path);

} // namespace usdl

template <> struct std::hash<usdl::ArResolverContext> {
    std::size_t operator()(const usdl::ArResolverContext& context) const noexcept { return context.Hash(); }
};
