/*
 * Resolves asset paths for a decode through the resolve map in its context and leaves other paths
 * to the fallback resolver. A resolved URI that is a file path is returned directly, while any
 * other gets a temporary file whose name is handed out first and whose bytes are written when the
 * asset is fetched. Entries are shared by decodes with equal contexts and dropped when the last of
 * them ends. One mutex guards the entry map, another the stack of bound contexts, and each entry
 * has its own for filling.
 */
#include "resolver/USDResolver.h"

#include "gnrx/DataBackend.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <filesystem>

namespace {

// Null means that the context carries no decode data, and callers then treat the request as not
// belonging to a decode.
const USDResolverContext* decodeContextOf(const usdl::ArResolverContext& context) {
    return context.Get<USDResolverContext>();
}

} // namespace

void FillingScopedFile::fill() noexcept {
    try {
        // Held while the bytes are produced and written, so a second fetch of the same entry waits
        // and then finds it filled.
        const std::lock_guard<std::mutex> lock(mFillMutex);
        if (filled || !producer)
            return;
        const Bytes bytes = producer();
        // Leaves filled unset, so a later fetch tries again.
        if (bytes == nullptr)
            return;
        file.writeBytes(*bytes);
        filled = true;
    } catch (...) {
        // The missing file makes the stage's read fail.
    }
}

USDResolver::~USDResolver() = default;

// Asks the resolve map first and accepts a plain file URI only if the context allows it. A null
// result sends the callers to the fallback resolver.
gnrx::URIPtr USDResolver::resolveThroughContext(const std::string& path, const USDResolverContext* context) const {
    if (context == nullptr || context->resolveMap == nullptr)
        return {};
    const std::wstring key = util::fromOSNarrow(path);
    if (gnrx::URIPtr uri = context->resolveMap->resolveKey(key))
        return uri;
    return context->plainFileRoot ? plainFileURI(key) : gnrx::URIPtr();
}

gnrx::URIPtr plainFileURI(const std::wstring& key) {
    // Searching from position 0 makes this a prefix test: "textures/a.png" is turned away before a
    // URI is built.
    if (key.rfind(L"file:", 0) != 0)
        return {};
    gnrx::URIPtr uri = gnrx::URI::create(key);
    return uri != nullptr && uri->isValid() && uri->isFilePath() ? uri : gnrx::URIPtr();
}

// A key that the context resolves counts as not relative, even if it looks so.
bool USDResolver::IsRelativePath(const std::string& path, const usdl::ArResolverContext& context) {
    if (resolveThroughContext(path, decodeContextOf(context)))
        return false;
    return fallback.IsRelativePath(path, context);
}

std::string USDResolver::AnchorRelativePath(const std::string& anchorPath, const std::string& path,
                                            const usdl::ArResolverContext& context) {
    const USDResolverContext* decode = decodeContextOf(context);
    // A context without decode data anchors with a null map; the fallback is not asked here.
    const gnrx::ResolveMap* resolveMap = decode != nullptr ? decode->resolveMap : nullptr;
    return util::toOSNarrow(
        gnrx::ResolveMap::anchorRelativeKey(resolveMap, util::fromOSNarrow(anchorPath), util::fromOSNarrow(path)));
}

std::string USDResolver::Resolve(const std::string& path, const usdl::ArResolverContext& context) {
    return ResolveWithAssetInfo(path, nullptr, context);
}

std::string USDResolver::ResolveWithAssetInfo(const std::string& path, usdl::ArAssetInfo* assetInfo,
                                              const usdl::ArResolverContext& context) {
    const USDResolverContext* decode = decodeContextOf(context);
    const gnrx::URIPtr uri = resolveThroughContext(path, decode);
    if (!uri)
        return fallback.ResolveWithAssetInfo(path, assetInfo, context);
    // Records the path as requested, since the returned path may name a temporary file.
    if (assetInfo != nullptr)
        assetInfo->repoPath = path;
    if (uri->isFilePath())
        return util::toOSNarrow(uri->getPath());

    const std::lock_guard<std::mutex> lock(tempFilesMutex);
    // A non-null URI implies a non-null decode, because resolveThroughContext returns null without
    // a context. Repeated requests for one path under equal contexts share the entry.
    std::shared_ptr<FillingScopedFile>& entry = tempFiles[*decode].files[path];
    if (entry == nullptr)
        entry = std::make_shared<FillingScopedFile>(makeProducer(path, *decode), util::toOSNarrow(uri->getExtension()));
    return entry->file.path.generic_string();
}

FillingScopedFile::Producer USDResolver::makeProducer(const std::string& path,
                                                      const USDResolverContext& context) const {
    // Key and context are captured by value because the producer runs later, at the fetch. The
    // resolve map is held by pointer and must still exist then.
    return [key = util::fromOSNarrow(path), context]() -> FillingScopedFile::Bytes {
        try {
            return gnrx::DataBackend::resolveBinaryData(context.cache, key, context.resolveMap, nullptr);
        } catch (...) {
            // Null bytes tell fill() that there is nothing to write.
            return {};
        }
    };
}

// Returns true on every path, including unknown entries and failed fills.
bool USDResolver::FetchToLocalResolvedPath(const std::string& path, const std::string&,
                                           const usdl::ArResolverContext& context) {
    const USDResolverContext* decode = decodeContextOf(context);
    if (decode == nullptr)
        return true;
    std::shared_ptr<FillingScopedFile> entry;
    {
        const std::lock_guard<std::mutex> lock(tempFilesMutex);
        const auto files = tempFiles.find(*decode);
        if (files == tempFiles.end())
            return true;
        const auto found = files->second.files.find(path);
        if (found == files->second.files.end())
            return true;
        // The shared pointer keeps the entry alive if clearTempFiles drops it from the map during
        // the fill.
        entry = found->second;
    }
    // Filled outside the map's lock: decodes of other contexts go on meanwhile.
    entry->fill();
    return true;
}

void USDResolver::BindContext(const usdl::ArResolverContext& context, usdl::VtValue*) {
    const USDResolverContext* decode = decodeContextOf(context);
    if (decode == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(contextMutex);
    // Stores a pointer into the context, not a copy, so it is valid only while that context's data
    // lives.
    contextStack.push_back(decode);
}

void USDResolver::UnbindContext(const usdl::ArResolverContext& context, usdl::VtValue*) {
    // Contexts that BindContext did not push are skipped here too, so they cannot pop another's
    // entry.
    if (decodeContextOf(context) == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(contextMutex);
    if (!contextStack.empty())
        contextStack.pop_back();
}

bool USDResolver::IsLocalCopy(const std::string& resolvedPath, const usdl::ArResolverContext&) {
    const std::filesystem::path path(resolvedPath);
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    // Without a temporary folder to compare against, the path counts as a local copy.
    if (error)
        return true;
    return path.parent_path().lexically_normal() == temp.lexically_normal() &&
           path.filename().string().rfind(usd::DECODER_TEMP_PREFIX, 0) == 0;
}

// Each call is to be matched by one clearTempFiles with an equal context, which lowers the count
// again.
void USDResolver::beginDecode(const USDResolverContext& context) {
    const std::lock_guard<std::mutex> lock(tempFilesMutex);
    ++tempFiles[context].runningDecodes;
}

// With two running decodes of equal contexts, the first call lowers the count from 2 to 1 and
// keeps the files; the second reaches 0 and releases them.
void USDResolver::clearTempFiles(const USDResolverContext& context) {
    std::map<std::string, std::shared_ptr<FillingScopedFile>> released;
    {
        const std::lock_guard<std::mutex> lock(tempFilesMutex);
        const auto found = tempFiles.find(context);
        if (found == tempFiles.end())
            return;
        if (found->second.runningDecodes > 0)
            --found->second.runningDecodes;
        if (found->second.runningDecodes > 0)
            return;
        // Moved out so that the files are deleted after the lock is released.
        released = std::move(found->second.files);
        tempFiles.erase(found);
    }
    // `released` removes the written files as it goes.
}

std::size_t USDResolver::boundContexts() const {
    const std::lock_guard<std::mutex> lock(contextMutex);
    return contextStack.size();
}

// Counts entries, including those whose bytes have not been written yet. Using find avoids
// creating an entry just by asking.
std::size_t USDResolver::tempFileCount(const USDResolverContext& context) const {
    const std::lock_guard<std::mutex> lock(tempFilesMutex);
    const auto found = tempFiles.find(context);
    return found == tempFiles.end() ? 0 : found->second.files.size();
}

// Built on the first call and shared by all callers, which is why its state is locked.
USDResolver& usd::getResolver() {
    static USDResolver resolver;
    return resolver;
}

void clearResolverTempFiles(const USDResolverContext& context) noexcept {
    try {
        usd::getResolver().clearTempFiles(context);
    } catch (...) {
        // Left for the resolver's destruction.
    }
}
