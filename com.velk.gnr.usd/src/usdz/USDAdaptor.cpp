/*
 * Serves one package member per call as an in-memory stream. createStream gets the package from
 * the nested URI as a local file, finds the member in the archive and copies its bytes, so nothing
 * of the package stays open afterwards. The factory's canHandleURI admits only URIs of the shape
 * that createStream takes apart.
 */
#include "usdz/USDAdaptor.h"

#include "library/USDConstants.h"
#include "resolver/USDTempFiles.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "usdl/ZipFile.h"
#include "util/base/StringConversion.h"

#include <sstream>

namespace {

[[noreturn]] void fail(const char* message, const gnrx::URIPtr& uri, gnr::Status status) {
    gnrx::LogFormatter(gnr::LOG_ERROR, message) % uri->getText();
    throw gnrx::StatusException(status);
}

} // namespace

std::istream* USDAdaptor::createStream(gnrx::URIPtr uri) const {
    // Drops the leading slash: "/textures/wood.png" looks up "textures/wood.png".
    const std::string member = util::toOSNarrow(uri->getPath().substr(1));
    const gnrx::URIPtr package = uri->getNestedURI();
    // Held until the function returns, because a package that is not a plain file lives in a
    // temporary copy that goes with its last owner. A URI without a nested one takes the same
    // failure path as a package that gave no file.
    const std::shared_ptr<USDScopedFile> local = package ? getLocalFileForURI(package) : nullptr;
    if (local == nullptr)
        fail("USDZ Adaptor: cannot open container to create stream for URI %1%", uri, gnr::STATUS_COULD_NOT_OPEN_FILE);
    const usdl::UsdZipFile zip = usdl::UsdZipFile::Open(local->path.generic_string());
    if (!zip)
        fail("USDZ Adaptor: cannot open container to create stream for URI %1%", uri, gnr::STATUS_COULD_NOT_OPEN_FILE);
    const usdl::UsdZipFile::Iterator found = zip.Find(member);
    if (found == zip.end())
        fail("USDZ Adaptor: cannot find resource in container to create stream for URI %1%", uri,
             gnr::STATUS_FILE_NOT_FOUND);
    const std::optional<std::string_view> stored = found.GetFile();
    if (!stored)
        fail("USDZ Adaptor: compressed member, cannot create stream for URI %1%", uri, gnr::STATUS_COULD_NOT_OPEN_FILE);
    // stored is only a view, while the string owns its bytes; the stream therefore outlives zip
    // and local, which both end here.
    return new std::istringstream(std::string(*stored), std::ios_base::in | std::ios_base::binary);
}

void USDAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

namespace usd {

gnrx::ExtensionFactory* makeAdaptorFactory() {
    return new USDAdaptorFactory;
}

} // namespace usd

bool USDAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri && uri->isComposite() && uri->getScheme() == usd::MEMBER_SCHEME;
}
