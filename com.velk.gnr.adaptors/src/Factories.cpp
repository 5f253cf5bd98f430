/*
 * Accepts or refuses a URI for each factory by scheme, nesting and extension alone, without
 * touching the file. The archives' stream factories want a composite URI naming an entry directly
 * in the archive; the resolve-map factories want the archive's own, non-composite URI.
 */
#include "Factories.h"

#include "AdaptorUtils.h"

using namespace adaptors;

namespace {

bool isComposite(const gnrx::URIPtr& uri, const std::wstring& scheme) {
    return uri->isComposite() && uri->getScheme() == scheme;
}

} // namespace

bool FileSystemAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri->getScheme() == gnrx::URI::SCHEME_UNC || uri->getScheme() == gnrx::URI::SCHEME_FILE;
}

// An archive packed inside an rpk or zip is refused, because its URI has that scheme.
bool SevenZipStreamAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return (isComposite(uri, gnrx::URI::SCHEME_RPK) || isComposite(uri, SCHEME_SEVENZIP)) &&
           isSevenZipArchiveFile(uri->getNestedURI());
}

bool SevenZipResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return !uri->isComposite() && isSevenZipArchiveFile(uri);
}

bool ZipFileStreamAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return isComposite(uri, gnrx::URI::SCHEME_ZIP) && isZipArchiveFile(uri->getNestedURI());
}

bool ZipFileResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return !uri->isComposite() && isZipArchiveFile(uri);
}
