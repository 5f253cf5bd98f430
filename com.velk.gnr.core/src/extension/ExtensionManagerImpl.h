#pragma once

#include "extension/ExtensionLibrary.h"

#include "gnr/Export.h"
#include "gnrx/ExtensionManager.h"
#include "util/base/UTF16.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace core {

// The runtime's registry of extension factories and loaded extension libraries. Its tables are
// written only during start-up and destruction; in between any number of threads may call the
// create operations, which only read them.
// Exported with its factory of the memory adaptor so that tests linking the shared runtime can build
// a manager of their own.
class GNR_API ExtensionManagerImpl final : public gnrx::ExtensionManager {
public:
    ExtensionManagerImpl();
    // Lets every library unregister, deletes every factory, clears the instance when it is still
    // this manager, then unloads the libraries.
    ~ExtensionManagerImpl() override;

    void addFactory(gnrx::ExtensionFactory* factory) override;
    void listEncoderIds(std::vector<std::wstring>& ids) const override;
    void listDecoderIds(std::vector<std::wstring>& ids) const override;
    const gnr::EncoderInfo* createEncoderInfo(const std::wstring& id) const override;
    const gnr::DecoderInfo* createDecoderInfo(const std::wstring& id) const override;
    std::shared_ptr<gnrx::Encoder> createEncoder(const std::wstring& id, const gnr::AttributeMap* options,
                                                 gnr::Callbacks* callbacks) const override;
    std::shared_ptr<gnrx::Decoder> createDecoder(const std::wstring& id) const override;
    std::shared_ptr<gnrx::Decoder> createDecoder(gnr::ContentType type, gnrx::URIPtr uri) const override;
    std::shared_ptr<gnrx::StreamAdaptor> createStreamAdaptor(gnrx::URIPtr uri) const override;
    std::shared_ptr<gnrx::ResolveMapProvider> createResolveMapProvider(gnrx::URIPtr uri) const override;
    // Adds the compiled-rule decoder, loads the libraries under the paths, logs the available
    // extensions and collects the extensions of decoders with embedded resources.
    void addExtensionLibraries(const wchar_t* const* paths, std::size_t count) override;

    // The id of the factory of highest merit among those of the two types that accept the URI;
    // among equal merits the smallest id. Empty when none qualifies.
    std::wstring findBestFactoryId(gnrx::Extension::ExtensionType extensionType, gnr::ContentType contentType,
                                   const gnrx::URIPtr& uri) const;
    // Library files named directly, and every library file in the directories (walked depth first
    // in sorted order, links to directories not followed). A missing path is a warning; any other
    // file-system error throws std::filesystem::filesystem_error.
    void addExtensionPaths(const wchar_t* const* paths, std::size_t count);
    // Loads, checks and registers one library; every failure is logged and the library skipped.
    void loadExtensionLibrary(const std::wstring& path);

    // Lower-cased file extensions (with their dots) of the decoders that handle embedded resources.
    const std::set<std::wstring>& embeddedResourceExtensions() const { return mEmbeddedResourceExtensions; }
    std::size_t libraryCount() const { return mLibraries.size(); }

    // A regular file (links followed) whose extension is exactly the extension-library suffix.
    static bool isExtensionLibraryFile(const std::filesystem::path& path);

private:
    gnrx::ExtensionFactory* findFactory(const std::wstring& id) const;
    void storeFactory(const std::wstring& id, gnrx::ExtensionFactory* factory);
    void walkDirectory(const std::filesystem::path& directory);

    std::map<std::filesystem::path, std::shared_ptr<ExtensionLibrary>> mLibraries;
    std::map<std::wstring, gnrx::ExtensionFactory*, util::UTF16Less> mFactories;
    std::set<std::wstring> mEmbeddedResourceExtensions;
    // Factories replaced by a later one under the same id; nobody else owns them.
    std::vector<gnrx::ExtensionFactory*> mReplacedFactories;
    std::wstring mCoreLibraryPath;
};

} // namespace core
