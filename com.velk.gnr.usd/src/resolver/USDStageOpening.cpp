/*
 * Readies a decode call's input and opens the stage from it. The USDDecodeSource constructor
 * settles which resolve map serves the key, calling deriveResolveMap when the stream had to be
 * dumped. Its resolveMap and plainFile are what openStage expects next. The source owns both the
 * dump and the derived map, so it has to outlive the stage work that resolves through them.
 */
#include "resolver/USDStageOpening.h"

#include "decoder/USDDumpExtension.h"
#include "resolver/USDResolver.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace {

[[noreturn]] void noLocalCopy(const std::wstring& key) {
    throw std::runtime_error("USD decoder: could not make a local copy of " + util::toOSNarrow(key));
}

} // namespace

USDDecodeSource::USDDecodeSource(std::istream& in, const std::wstring& key, const gnrx::ResolveMap* given) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(given, key);
    plainFile = uri != nullptr && uri->isValid() && uri->isFilePath();
    // Exact lookup, unlike the one above that falls back to the key as a URI. A key that only the
    // fall-back can read is therefore still dumped.
    if (given != nullptr && given->resolveKey(key)) {
        resolveMap = given;
        return;
    }
    const std::string extension = util::toOSNarrow(getDumpExtension(key, given));
    try {
        dumpedFile = dumpStreamToTempFile(in, extension);
    } catch (const std::exception&) {
        noLocalCopy(key);
    }
    std::error_code error;
    // An empty stream is dumped without error, so the size is what reveals it. file_size gives the
    // largest value on failure, not 0, hence the separate test of error, which is read after the
    // call has set it.
    if (dumpedFile == nullptr || std::filesystem::file_size(dumpedFile->path, error) == 0 || error)
        noLocalCopy(key);
    derivedResolveMap = deriveResolveMap(key, dumpedFile->path, given);
    resolveMap = derivedResolveMap.get();
}

OwnedResolveMap deriveResolveMap(const std::wstring& key, const std::filesystem::path& file,
                                 const gnrx::ResolveMap* resolveMap) {
    const std::unique_ptr<gnr::ResolveMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(
        resolveMap != nullptr ? gnr::ResolveMapBuilder::createFromResolveMap(resolveMap)
                              : gnr::ResolveMapBuilder::create());
    if (builder == nullptr)
        throw std::runtime_error("USD decoder: cannot derive a resolve map for " + util::toOSNarrow(key));
    const gnrx::URIPtr uri =
        gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(util::fromOSNarrow(file.generic_string())));
    const gnr::Status status = builder->addEntry(key.c_str(), uri->getText().c_str(), true);
    // A refused entry, a builder that returns nothing and a map of another type all leave null
    // here and share the throw below.
    OwnedResolveMap derived(
        status == gnr::STATUS_OK ? dynamic_cast<const gnrx::ResolveMap*>(builder->createResolveMap()) : nullptr);
    if (derived == nullptr)
        throw std::runtime_error("USD decoder: cannot derive a resolve map for " + util::toOSNarrow(key));
    return derived;
}

usdl::UsdStageRefPtr openStage(gnr::Cache* cache, const gnrx::ResolveMap* resolveMap, const std::wstring& key,
                               bool plainFileRoot) {
    const std::string narrowKey = util::toOSNarrow(key);
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    // The resolved URI is tested, not the key: a dumped key without a usable extension passes
    // through the extension its dump was given.
    if (!usdl::UsdStage::IsSupportedFile(util::toOSNarrow(uri->getText())))
        throw std::runtime_error("USD decoder: not a supported file by USD: " + narrowKey);
    const USDResolverContext context{cache, resolveMap, plainFileRoot};
    USDResolver& resolver = usd::getResolver();
    // Counted before Open, so that the context already has a running decode while layers resolve.
    // The throw above comes before the count, the one below after it.
    resolver.beginDecode(context);
    usdl::UsdStageRefPtr stage =
        usdl::UsdStage::Open(narrowKey, usdl::ArResolverContext(context), usdl::UsdStage::LoadAll, &resolver);
    if (!stage)
        throw std::runtime_error("USD decoder: failed to open file: " + narrowKey);
    return stage;
}
