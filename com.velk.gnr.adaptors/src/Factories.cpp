#include "Factories.h"

#include "AdaptorConstants.h"
#include "AdaptorUtils.h"
#include "FileSystemAdaptor.h"
#include "SevenZip.h"
#include "ZipFile.h"

using namespace adaptors;

namespace {

bool isComposite(const gnrx::URIPtr& uri, const std::wstring& scheme) {
    return uri->isComposite() && uri->getScheme() == scheme;
}

} // namespace

gnrx::Extension* FileSystemAdaptorFactory::create() const {
    return new FileSystemAdaptor;
}
const std::wstring& FileSystemAdaptorFactory::getID() const {
    return FILE_SYSTEM_ADAPTOR_ID;
}
const std::wstring& FileSystemAdaptorFactory::getName() const {
    return FILE_SYSTEM_ADAPTOR_NAME;
}
const std::wstring& FileSystemAdaptorFactory::getDescription() const {
    return FILE_SYSTEM_ADAPTOR_DESCRIPTION;
}
bool FileSystemAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri->getScheme() == gnrx::URI::SCHEME_UNC || uri->getScheme() == gnrx::URI::SCHEME_FILE;
}

gnrx::Extension* SevenZipStreamAdaptorFactory::create() const {
    return new SevenZipStreamAdaptor;
}
const std::wstring& SevenZipStreamAdaptorFactory::getID() const {
    return SEVENZIP_ADAPTOR_ID;
}
const std::wstring& SevenZipStreamAdaptorFactory::getName() const {
    return SEVENZIP_ADAPTOR_NAME;
}
const std::wstring& SevenZipStreamAdaptorFactory::getDescription() const {
    return SEVENZIP_DESCRIPTION;
}
float SevenZipStreamAdaptorFactory::getMerit() const {
    return SEVENZIP_MERIT;
}
bool SevenZipStreamAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return (isComposite(uri, gnrx::URI::SCHEME_RPK) || isComposite(uri, SCHEME_SEVENZIP)) &&
           isSevenZipArchiveFile(uri->getNestedURI());
}

gnrx::Extension* SevenZipResolveMapProviderFactory::create() const {
    return new SevenZipResolveMapProvider;
}
const std::wstring& SevenZipResolveMapProviderFactory::getID() const {
    return SEVENZIP_PROVIDER_ID;
}
const std::wstring& SevenZipResolveMapProviderFactory::getName() const {
    return SEVENZIP_PROVIDER_NAME;
}
const std::wstring& SevenZipResolveMapProviderFactory::getDescription() const {
    return SEVENZIP_DESCRIPTION;
}
float SevenZipResolveMapProviderFactory::getMerit() const {
    return SEVENZIP_MERIT;
}
bool SevenZipResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return !uri->isComposite() && isSevenZipArchiveFile(uri);
}

gnrx::Extension* ZipFileStreamAdaptorFactory::create() const {
    return new ZipFileStreamAdaptor;
}
const std::wstring& ZipFileStreamAdaptorFactory::getID() const {
    return ZIP_ADAPTOR_ID;
}
const std::wstring& ZipFileStreamAdaptorFactory::getName() const {
    return ZIP_ADAPTOR_NAME;
}
const std::wstring& ZipFileStreamAdaptorFactory::getDescription() const {
    return ZIP_DESCRIPTION;
}
bool ZipFileStreamAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return isComposite(uri, gnrx::URI::SCHEME_ZIP) && isZipArchiveFile(uri->getNestedURI());
}

gnrx::Extension* ZipFileResolveMapProviderFactory::create() const {
    return new ZipFileResolveMapProvider;
}
const std::wstring& ZipFileResolveMapProviderFactory::getID() const {
    return ZIP_PROVIDER_ID;
}
const std::wstring& ZipFileResolveMapProviderFactory::getName() const {
    return ZIP_PROVIDER_NAME;
}
const std::wstring& ZipFileResolveMapProviderFactory::getDescription() const {
    return ZIP_DESCRIPTION;
}
bool ZipFileResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return !uri->isComposite() && isZipArchiveFile(uri);
}
