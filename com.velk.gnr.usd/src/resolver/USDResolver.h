#pragma once

// The asset resolver of the decoder's stage opens: with a USDResolverContext in the context of a
// call, asset paths are keys of its resolve map. A key whose URI is a plain file resolves to that
// file; any other URI to a temporary file, filled with the asset's bytes when the stage fetches
// it. Relative paths are anchored by the runtime's key rules; whatever the map does not know goes
// to a confined ArDefaultResolver.
//
// Each call uses the context it is given, so decodes on several threads each resolve through
// their own map. Temporary files are kept per context, with the number of running decodes of
// that context; clearing a context removes its files once its last running decode has ended.

#include "resolver/USDResolverContext.h"
#include "resolver/USDTempFiles.h"

#include "usdl/Resolver.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A temporary file filled once from its producer.
class FillingScopedFile {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    using Producer = std::function<Bytes()>;

    // `file`: a fresh "gnr_decoder" name with the extension (dot included), not yet on disk.
    FillingScopedFile(Producer producer, const std::string& extension)
        : producer(std::move(producer)), file(extension) {}

    // Runs the producer once and writes its bytes into the file. Never throws: a failing producer
    // or write leaves no file (and a later fill tries again); no bytes write nothing.
    void fill() noexcept;

    Producer producer;
    USDScopedFile file;
    bool filled = false;

private:
    std::mutex mFillMutex;
};

class USDResolver : public usdl::ArDefaultResolver {
public:
    USDResolver() = default;
    ~USDResolver() override;
    USDResolver(const USDResolver&) = delete;
    USDResolver& operator=(const USDResolver&) = delete;

    // False when the path is a key of the call's resolve map, else the fallback's answer.
    bool IsRelativePath(const std::string& path, const usdl::ArResolverContext& context) override;
    // gnrx::ResolveMap::anchorRelativeKey with the call's resolve map (none without a context).
    std::string AnchorRelativePath(const std::string& anchorPath, const std::string& path,
                                   const usdl::ArResolverContext& context) override;
    std::string Resolve(const std::string& path, const usdl::ArResolverContext& context) override;
    // A key's plain file, or its temporary file (the same one for the same path and context);
    // the asset info's repository path is then the key. Anything else: the fallback.
    std::string ResolveWithAssetInfo(const std::string& path, usdl::ArAssetInfo* assetInfo,
                                     const usdl::ArResolverContext& context) override;
    // Fills the temporary file of the path, if it has one; true in every case.
    bool FetchToLocalResolvedPath(const std::string& path, const std::string& resolvedPath,
                                  const usdl::ArResolverContext& context) override;
    // Push and pop the context stack; contexts without a USDResolverContext are ignored.
    void BindContext(const usdl::ArResolverContext& context, usdl::VtValue* bindingData) override;
    void UnbindContext(const usdl::ArResolverContext& context, usdl::VtValue* bindingData) override;
    // A root in the decoder's temporary files confines nothing to its folder.
    bool IsLocalCopy(const std::string& resolvedPath, const usdl::ArResolverContext& context) override;

    // One more running decode of the context.
    void beginDecode(const USDResolverContext& context);
    // One running decode of the context less (none left alone); with none left, its temporary
    // files are removed.
    void clearTempFiles(const USDResolverContext& context);

    // How many contexts are bound.
    std::size_t boundContexts() const;
    // How many temporary-file entries the context has.
    std::size_t tempFileCount(const USDResolverContext& context) const;

private:
    struct ContextFiles {
        std::size_t runningDecodes = 0;
        std::map<std::string, std::shared_ptr<FillingScopedFile>> files; // by asset path
    };

    gnrx::URIPtr resolveThroughContext(const std::string& path, const USDResolverContext* context) const;
    FillingScopedFile::Producer makeProducer(const std::string& path, const USDResolverContext& context) const;

    std::deque<const USDResolverContext*> contextStack; // innermost at the back
    std::map<USDResolverContext, ContextFiles> tempFiles;
    usdl::ArDefaultResolver fallback;
    mutable std::mutex contextMutex;
    mutable std::mutex tempFilesMutex; // taken before contextMutex when both are
};

namespace usd {

// The resolver of every stage the decoder opens.
USDResolver& getResolver();

} // namespace usd

// Ends one decode of the context with the process's resolver (USDResolver::clearTempFiles); no
// exception leaves it.
void clearResolverTempFiles(const USDResolverContext& context) noexcept;

// A key the resolve map does not know, read as the plain file it names when it is a file URI (the
// key-as-URI fall-back, for assets that are themselves plain files); null otherwise.
gnrx::URIPtr plainFileURI(const std::wstring& key);
