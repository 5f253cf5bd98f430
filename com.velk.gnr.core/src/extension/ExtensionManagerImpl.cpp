#include "extension/ExtensionManagerImpl.h"

#include "constants/RuntimeConstants.h"
#include "extension/GuardedExtensions.h"
#include "extension/SRBDecoderFactory.h"

#include "gnr/EncoderInfo.h"
#include "gnr/Version.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "util/base/DynamicLibrary.h"
#include "util/base/LowerCaseASCII.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

namespace core {

namespace fs = std::filesystem;

namespace {

std::string uriText(const gnrx::URIPtr& uri) {
    return uri != nullptr ? uri->getTextUTF8() : std::string();
}

// The file system reports the path as absent or malformed, as opposed to unreadable.
bool isMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::filename_too_long;
}

template <typename Wanted> std::unique_ptr<Wanted> createAs(const gnrx::ExtensionFactory& factory) {
    std::unique_ptr<gnrx::Extension> extension(factory.create());
    auto* wanted = dynamic_cast<Wanted*>(extension.get());
    if (wanted == nullptr)
        return nullptr;
    extension.release();
    return std::unique_ptr<Wanted>(wanted);
}

} // namespace

ExtensionManagerImpl::ExtensionManagerImpl() {
    try {
        util::getCurrentModulePath(mCoreLibraryPath);
    } catch (const std::runtime_error& e) {
        // Only messages name the path; loading works without it.
        gnrx::LogFormatter(gnr::LOG_DEBUG, e);
    }
}

ExtensionManagerImpl::~ExtensionManagerImpl() {
    for (const auto& [path, library] : mLibraries) {
        try {
            library->unregisterFactories(this);
        } catch (const std::exception& e) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "unregisterExtensionFactories of '%1%' failed: %2%") %
                library->getName() % e.what();
        } catch (...) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "unregisterExtensionFactories of '%1%' failed") % library->getName();
        }
    }
    std::set<gnrx::ExtensionFactory*> deleted;
    for (const auto& [id, factory] : mFactories) {
        if (factory != nullptr && deleted.insert(factory).second)
            delete factory;
    }
    for (gnrx::ExtensionFactory* factory : mReplacedFactories) {
        if (deleted.insert(factory).second)
            delete factory;
    }
    if (gnrx::ExtensionManager::instance() == this)
        gnrx::ExtensionManager::setInstance(nullptr);
    mEmbeddedResourceExtensions.clear();
    mFactories.clear();
    mReplacedFactories.clear();
    // Unloaded in ascending path order, each after all factories are gone.
    for (auto& [path, library] : mLibraries)
        library.reset();
    mLibraries.clear();
}

void ExtensionManagerImpl::addFactory(gnrx::ExtensionFactory* factory) {
    if (factory == nullptr)
        throw std::invalid_argument("gnrx::ExtensionManager::addFactory: null factory");
    storeFactory(factory->getID(), factory);
}

void ExtensionManagerImpl::storeFactory(const std::wstring& id, gnrx::ExtensionFactory* factory) {
    auto [position, inserted] = mFactories.try_emplace(id, factory);
    if (inserted)
        return;
    gnrx::ExtensionFactory* replaced = position->second;
    // Reserve first, so a failing allocation leaves the table as it was.
    mReplacedFactories.reserve(mReplacedFactories.size() + 1);
    position->second = factory;
    if (replaced != nullptr && replaced != factory)
        mReplacedFactories.push_back(replaced);
}

gnrx::ExtensionFactory* ExtensionManagerImpl::findFactory(const std::wstring& id) const {
    const auto position = mFactories.find(id);
    return position != mFactories.end() ? position->second : nullptr;
}

void ExtensionManagerImpl::listEncoderIds(std::vector<std::wstring>& ids) const {
    for (const auto& [id, factory] : mFactories)
        if (factory != nullptr && factory->getExtensionType() == gnrx::Extension::ET_ENCODER)
            ids.push_back(id);
}

void ExtensionManagerImpl::listDecoderIds(std::vector<std::wstring>& ids) const {
    for (const auto& [id, factory] : mFactories)
        if (factory != nullptr && factory->getExtensionType() == gnrx::Extension::ET_DECODER)
            ids.push_back(id);
}

const gnr::EncoderInfo* ExtensionManagerImpl::createEncoderInfo(const std::wstring& id) const {
    const auto* factory = dynamic_cast<const gnrx::EncoderFactory*>(findFactory(id));
    if (factory == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    return factory->createEncoderInfo();
}

const gnr::DecoderInfo* ExtensionManagerImpl::createDecoderInfo(const std::wstring& id) const {
    const auto* factory = dynamic_cast<const gnrx::DecoderFactory*>(findFactory(id));
    if (factory == nullptr)
        throw gnrx::StatusException(gnr::STATUS_DECODER_NOT_FOUND);
    return factory->createDecoderInfo();
}

namespace {

// Options without exactly the encoder's keys: refused, with an error line that names the keys
// missing from them and the keys the encoder does not know (an empty map misses every key).
[[noreturn]] void refuseOptionKeys(const gnrx::EncoderFactory& factory, const std::wstring& id,
                                   const gnr::AttributeMap* options) {
    std::set<std::wstring> expected, given;
    {
        const std::unique_ptr<const gnr::EncoderInfo, void (*)(const gnr::EncoderInfo*)> info(
            factory.createEncoderInfo(), [](const gnr::EncoderInfo* i) { i->destroy(); });
        std::size_t count = 0;
        const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
        for (std::size_t i = 0; keys != nullptr && i < count; ++i)
            expected.insert(keys[i]);
    }
    if (options != nullptr) {
        std::size_t count = 0;
        const wchar_t* const* keys = options->getKeys(&count);
        for (std::size_t i = 0; keys != nullptr && i < count; ++i)
            given.insert(keys[i]);
    }
    auto joined = [](const std::set<std::wstring>& a, const std::set<std::wstring>& b) {
        std::string text;
        for (const std::wstring& key : a)
            if (b.count(key) == 0)
                text += (text.empty() ? "" : ", ") + util::toOSNarrow(key);
        return text.empty() ? std::string("none") : text;
    };
    gnrx::LogFormatter(gnr::LOG_ERROR, "options of encoder '%1%': missing keys: %2%; unknown keys: %3%") %
        util::toOSNarrow(id) % joined(expected, given) % joined(given, expected);
    throw std::invalid_argument("The specified default options for '" + util::toOSNarrow(id) +
                                "' do not match the supported option key set.");
}

} // namespace

std::shared_ptr<gnrx::Encoder> ExtensionManagerImpl::createEncoder(const std::wstring& id,
                                                                   const gnr::AttributeMap* options,
                                                                   gnr::Callbacks* callbacks) const {
    const auto* factory = dynamic_cast<const gnrx::EncoderFactory*>(findFactory(id));
    if (factory == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"Unknown encoder id '%ls'.") % id;
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    }
    if (!factory->checkOptionKeys(options))
        refuseOptionKeys(*factory, id, options);
    gnrx::Encoder* encoder = factory->create(options, callbacks);
    if (encoder == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"Creating encoder '%s' failed!") % id;
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    }
    return std::shared_ptr<gnrx::Encoder>(encoder);
}

std::shared_ptr<gnrx::Decoder> ExtensionManagerImpl::createDecoder(const std::wstring& id) const {
    const gnrx::ExtensionFactory* factory = findFactory(id);
    // An encoder factory answers with its own error from create(); a factory of any other kind
    // makes something that is not a decoder, which counts as an unknown id.
    std::unique_ptr<gnrx::Decoder> decoder;
    if (factory != nullptr) {
        std::unique_ptr<gnrx::Extension> extension(factory->create());
        if (extension == nullptr) {
            gnrx::LogFormatter(gnr::LOG_ERROR, L"Creating decoder '%ls' failed!") % id;
            throw gnrx::StatusException(gnr::STATUS_DECODER_NOT_FOUND);
        }
        if (auto* asDecoder = dynamic_cast<gnrx::Decoder*>(extension.get())) {
            extension.release();
            decoder.reset(asDecoder);
        }
    }
    if (decoder == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, L"Unknown decoder id '%ls'.") % id;
        throw gnrx::StatusException(gnr::STATUS_DECODER_NOT_FOUND);
    }
    return std::shared_ptr<gnrx::Decoder>(std::move(decoder));
}

std::shared_ptr<gnrx::Decoder> ExtensionManagerImpl::createDecoder(gnr::ContentType type, gnrx::URIPtr uri) const {
    const std::wstring id = findBestFactoryId(gnrx::Extension::ET_DECODER, type, uri);
    if (id.empty())
        throw std::invalid_argument("could not find a decoder which matches content type '" +
                                    util::toOSNarrow(gnrx::Extension::toString(type)) + "' and can handle the uri '" +
                                    uriText(uri) + "'");
    return createDecoder(id);
}

std::shared_ptr<gnrx::StreamAdaptor> ExtensionManagerImpl::createStreamAdaptor(gnrx::URIPtr uri) const {
    const std::wstring id = findBestFactoryId(gnrx::Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, uri);
    if (id.empty())
        throw std::invalid_argument("could not find a stream adaptor which can handle the scheme or uri: '" +
                                    uriText(uri) + "'");
    std::unique_ptr<gnrx::StreamAdaptor> adaptor = createAs<gnrx::StreamAdaptor>(*findFactory(id));
    if (adaptor == nullptr)
        throw std::runtime_error("Resolving URI '" + uriText(uri) + "': could not create stream adaptor '" +
                                 util::toOSNarrow(id) + "'");
    return std::make_shared<GuardedStreamAdaptor>(std::move(adaptor));
}

std::shared_ptr<gnrx::ResolveMapProvider> ExtensionManagerImpl::createResolveMapProvider(gnrx::URIPtr uri) const {
    const std::wstring id = findBestFactoryId(gnrx::Extension::ET_RESOLVEMAP_PROVIDER, gnr::CT_UNDEFINED, uri);
    if (id.empty())
        throw std::invalid_argument("could not find a resolve map provider which can handle the scheme or uri: '" +
                                    uriText(uri) + "'");
    std::unique_ptr<gnrx::ResolveMapProvider> provider = createAs<gnrx::ResolveMapProvider>(*findFactory(id));
    if (provider == nullptr)
        throw std::runtime_error("Resolving URI '" + uriText(uri) + "': could not create resolve map provider '" +
                                 util::toOSNarrow(id) + "'");
    return std::make_shared<GuardedResolveMapProvider>(std::move(provider));
}

std::wstring ExtensionManagerImpl::findBestFactoryId(gnrx::Extension::ExtensionType extensionType,
                                                     gnr::ContentType contentType, const gnrx::URIPtr& uri) const {
    std::wstring bestId;
    float bestMerit = std::numeric_limits<float>::lowest();
    for (const auto& [id, factory] : mFactories) {
        if (factory == nullptr || factory->getExtensionType() != extensionType ||
            factory->getContentType() != contentType)
            continue;
        if (!factory->canHandleURI(uri))
            continue;
        const float merit = factory->getMerit();
        if (merit > bestMerit) { // a NaN merit is never greater
            bestId = id;
            bestMerit = merit;
        }
    }
    return bestId;
}

void ExtensionManagerImpl::addExtensionLibraries(const wchar_t* const* paths, std::size_t count) {
    if (paths == nullptr && count > 0)
        throw std::invalid_argument("gnrx::ExtensionManager::addExtensionLibraries: null path array");
    auto* srbFactory = new SRBDecoderFactory();
    try {
        storeFactory(srbFactory->getID(), srbFactory);
    } catch (...) {
        delete srbFactory;
        throw;
    }

    addExtensionPaths(paths, count);

    gnrx::LogFormatter(gnr::LOG_INFO, "Available Extensions:");
    for (const auto& [id, factory] : mFactories) {
        if (factory == nullptr)
            continue;
        gnrx::LogFormatter(gnr::LOG_INFO, L"    %-45ls (%.1f) %ls") % id % factory->getMerit() %
            factory->getDescription();
        if (factory->getExtensionType() != gnrx::Extension::ET_DECODER)
            continue;
        const auto* decoderFactory = dynamic_cast<const gnrx::DecoderFactory*>(findFactory(id));
        if (decoderFactory == nullptr)
            throw gnrx::StatusException(gnr::STATUS_DECODER_NOT_FOUND);
        const std::unique_ptr<const gnr::DecoderInfo, void (*)(const gnr::DecoderInfo*)> info(
            decoderFactory->createDecoderInfo(), [](const gnr::DecoderInfo* i) { i->destroy(); });
        if (!info->canHandleEmbeddedResources())
            continue;
        const std::wstring extensions = info->getExtensions() != nullptr ? info->getExtensions() : L"";
        std::size_t start = 0;
        while (start <= extensions.size()) {
            std::size_t end = extensions.find(L';', start);
            if (end == std::wstring::npos)
                end = extensions.size();
            if (end > start)
                mEmbeddedResourceExtensions.insert(util::toLowerASCII(extensions.substr(start, end - start)));
            start = end + 1;
        }
    }
}

bool ExtensionManagerImpl::isExtensionLibraryFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error)) && !error && constants::hasExtensionLibrarySuffix(path);
}

void ExtensionManagerImpl::addExtensionPaths(const wchar_t* const* paths, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (paths[i] == nullptr) {
            gnrx::LogFormatter(gnr::LOG_DEBUG, "gnrPlugins item %1%: '%2%'") % i % "(null)";
            gnrx::LogFormatter(gnr::LOG_WARNING, "Invalid plugin path: '%s'") % "(null)";
            continue;
        }
        const std::wstring given(paths[i]);
        gnrx::LogFormatter(gnr::LOG_DEBUG, L"gnrPlugins item %1%: '%2%'") % i % given;
        const fs::path path(util::toOSNarrow(given));
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error) {
            if (isMissing(error)) {
                gnrx::LogFormatter(gnr::LOG_WARNING, L"Invalid plugin path: '%s'") % given;
                continue;
            }
            throw fs::filesystem_error("cannot examine plug-in path", path, error);
        }
        if (fs::is_regular_file(status) && constants::hasExtensionLibrarySuffix(path))
            loadExtensionLibrary(given);
        else if (fs::is_directory(status))
            walkDirectory(path);
    }
}

void ExtensionManagerImpl::walkDirectory(const fs::path& directory) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        entries.push_back(entry.path());
    // Sorted, so that the order of loading (and the winner between two libraries registering the
    // same id) does not depend on the file system.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        if (fs::is_directory(fs::symlink_status(entry)))
            walkDirectory(entry);
        else if (isExtensionLibraryFile(entry))
            loadExtensionLibrary(util::fromOSNarrow(entry.string()));
    }
}

void ExtensionManagerImpl::loadExtensionLibrary(const std::wstring& path) {
    try {
        auto library = std::make_shared<ExtensionLibrary>(path);
        if (library->getModule() == nullptr) {
            gnrx::LogFormatter(gnr::LOG_WARNING, L"Failed to load library '%ls' as extension for GNR core at '%ls'") %
                path % mCoreLibraryPath;
            return;
        }
        int major = 0;
        int minor = 0;
        if (!library->checkVersion(major, minor)) {
            const gnr::Version* version = gnr::getVersion();
            gnrx::LogFormatter(gnr::LOG_WARNING,
                               L"GNR extension library '%s' cannot be loaded due to API version mismatch with GNR "
                               L"core library at '%ls': GNR has version %d.%d, extension library has version %d.%d") %
                util::fromOSNarrow(library->getName()) % mCoreLibraryPath % version->versionMajor %
                version->versionMinor % major % minor;
            return;
        }
        const fs::path key(util::toOSNarrow(path));
        try {
            library->registerFactories(this);
        } catch (...) {
            // Factories it registered before throwing stay listed, so its code stays loaded until
            // this manager is destroyed.
            mLibraries.try_emplace(key, library);
            throw;
        }
        mLibraries.try_emplace(key, library);
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_DEBUG,
                           L"Library '%ls' is not a compatible extension (reason: '%s') for GNR core at '%ls'") %
            path % e.what() % mCoreLibraryPath;
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_DEBUG,
                           L"Library '%ls' is not a compatible extension (unknown reason) for GNR core at '%ls'") %
            path % mCoreLibraryPath;
    }
}

} // namespace core
