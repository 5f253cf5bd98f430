/*
 * Turns asset paths into file names and holds the typed context values that steer this. A resolve
 * without an ArDefaultResolverContext accepts a regular file anywhere; with one, the result must
 * lie within its root folder. Failures come back as an empty string, and those due to confinement
 * also post a warning through TfDiagnosticMgr. The resolver functions here take the context as an
 * argument, so binding one does nothing.
 */
#include "usdl/Resolver.h"

#include "usdl/Diagnostics.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace usdl {

namespace fs = std::filesystem;

// Keeps mValues sorted by type with at most one value per type; a second value of a type replaces
// the first. Comparison and hashing depend on this order. The value must not be null, as its type
// is read at once.
void ArResolverContext::put(std::shared_ptr<const Base> value) {
    const auto it = std::lower_bound(mValues.begin(), mValues.end(), value->type(),
                                     [](const auto& held, const std::type_index& type) { return held->type() < type; });
    if (it != mValues.end() && (*it)->type() == value->type())
        *it = std::move(value);
    else
        mValues.insert(it, std::move(value));
}

bool ArResolverContext::operator==(const ArResolverContext& other) const {
    if (mValues.size() != other.mValues.size())
        return false;
    // Types are compared first, so equals receives a value of its own type.
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (mValues[i]->type() != other.mValues[i]->type() || !mValues[i]->equals(*other.mValues[i]))
            return false;
    return true;
}

// Lexicographic: the first differing type or value decides, and if one context is the start of the
// other, the shorter sorts first. The order of type_index may differ between program runs, so this
// order should not be stored.
bool ArResolverContext::operator<(const ArResolverContext& other) const {
    const std::size_t count = std::min(mValues.size(), other.mValues.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Base& a = *mValues[i];
        const Base& b = *other.mValues[i];
        if (a.type() != b.type())
            return a.type() < b.type();
        if (a.less(b))
            return true;
        if (b.less(a))
            return false;
    }
    return mValues.size() < other.mValues.size();
}

std::size_t ArResolverContext::Hash() const {
    std::size_t hash = 0;
    for (const auto& value : mValues)
        hash = hash * 31 + value->hash();
    return hash;
}

bool ArHasScheme(const std::string& path) {
    // ASCII only, whatever the locale.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const std::size_t colon = path.find(':');
    // A colon at index 1, as in "C:/x", is read as a drive letter; "http:" has it at 4 and counts
    // as a scheme.
    if (colon == std::string::npos || colon < 2 || !letter(path[0]))
        return false;
    return std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(colon),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; });
}

namespace {

std::string refused(const std::string& path) {
    TfDiagnosticMgr::GetInstance().PostWarning("asset path refused: " + path);
    return {};
}

// The error_code overload makes a failed query count as "not a regular file" instead of throwing.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// True when `path` is `folder` or lies below it (both canonical).
bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    // Compares whole elements, not characters: "/a/bc" is not inside "/a/b", because "bc" differs
    // from "b".
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) // a trailing separator
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

} // namespace

bool ArDefaultResolver::IsRelativePath(const std::string& path, const ArResolverContext&) {
    return !path.empty() && !ArHasScheme(path) && fs::path(path).is_relative();
}

std::string ArDefaultResolver::AnchorRelativePath(const std::string& anchorPath, const std::string& path,
                                                  const ArResolverContext& context) {
    if (anchorPath.empty() || !IsRelativePath(path, context))
        return path;
    // Drops the anchor's file name, then folds the dots by text alone: "/s/a/root.usda" with
    // "../t/x.usd" gives "/s/t/x.usd". The disk is not consulted.
    return (fs::path(anchorPath).parent_path() / path).lexically_normal().generic_string();
}

std::string ArDefaultResolver::Resolve(const std::string& path, const ArResolverContext& context) {
    return ResolveWithAssetInfo(path, nullptr, context);
}

std::string ArDefaultResolver::ResolveWithAssetInfo(const std::string& path, ArAssetInfo* assetInfo,
                                                    const ArResolverContext& context) {
    // Cleared before any return, so a failed resolve leaves no details from an earlier one.
    if (assetInfo != nullptr)
        *assetInfo = ArAssetInfo();
    // System calls stop at a NUL, so the name opened could differ from the name checked.
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    const ArDefaultResolverContext* confinement = context.Get<ArDefaultResolverContext>();
    if (confinement == nullptr) // the root layer of an open, named by the caller
        return !ArHasScheme(path) && isRegularFile(path) ? fs::absolute(path).lexically_normal().generic_string()
                                                         : std::string();
    if (ArHasScheme(path) || confinement->rootFolder.empty())
        return refused(path);
    std::error_code error;
    // canonical requires the folder to exist and resolves symbolic links, which the element
    // comparison in isInside needs on both sides.
    const fs::path folder = fs::canonical(confinement->rootFolder, error);
    if (error)
        return refused(path);
    const fs::path anchored = fs::path(path).is_absolute() ? fs::path(path) : folder / path;
    // weakly_canonical also accepts a path whose last parts don't exist. With folder "/s",
    // "../x.usd" becomes "/x.usd" and is refused, whereas a missing file inside the folder gives
    // an empty result without a warning.
    const fs::path resolved = fs::weakly_canonical(anchored, error);
    if (error || !isInside(resolved, folder))
        return refused(path);
    return isRegularFile(resolved) ? resolved.generic_string() : std::string();
}

// Nothing is copied; the call just reports success.
bool ArDefaultResolver::FetchToLocalResolvedPath(const std::string&, const std::string&, const ArResolverContext&) {
    return true;
}

void ArDefaultResolver::BindContext(const ArResolverContext&, VtValue*) {}

void ArDefaultResolver::UnbindContext(const ArResolverContext&, VtValue*) {}

} // namespace usdl
