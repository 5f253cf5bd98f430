/*
 * Ties each adaptor or provider class to its descriptor through the DescribedFactory template,
 * which leaves a factory class here with only canHandleURI to write. The second template argument
 * names the class that serves the URIs the test accepts. Library.cpp makes one object of each
 * factory and hands it to the extension manager.
 */
#pragma once

#include "AdaptorConstants.h"
#include "FileSystemAdaptor.h"
#include "SevenZip.h"
#include "ZipFile.h"

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

// The five factories of the library: a descriptor each, and the URI test. They hold no state; a
// new object is made for every registration because the extension manager owns and deletes what
// it is given.

namespace adaptors {

// Inline gives the descriptor one definition however many sources include the header, so the
// factory type built on it is the same in each.
inline constexpr gnrplugin::FactoryDescriptor FILE_SYSTEM_FACTORY{FILE_SYSTEM_ADAPTOR_ID, FILE_SYSTEM_ADAPTOR_NAME,
                                                                  FILE_SYSTEM_ADAPTOR_DESCRIPTION};
// The two 7-Zip descriptors also set a merit; the file-system and ZIP ones leave that value out.
inline constexpr gnrplugin::FactoryDescriptor SEVENZIP_ADAPTOR_FACTORY{SEVENZIP_ADAPTOR_ID, SEVENZIP_ADAPTOR_NAME,
                                                                       SEVENZIP_DESCRIPTION, SEVENZIP_MERIT};
inline constexpr gnrplugin::FactoryDescriptor SEVENZIP_PROVIDER_FACTORY{SEVENZIP_PROVIDER_ID, SEVENZIP_PROVIDER_NAME,
                                                                        SEVENZIP_DESCRIPTION, SEVENZIP_MERIT};
inline constexpr gnrplugin::FactoryDescriptor ZIP_ADAPTOR_FACTORY{ZIP_ADAPTOR_ID, ZIP_ADAPTOR_NAME, ZIP_DESCRIPTION};
inline constexpr gnrplugin::FactoryDescriptor ZIP_PROVIDER_FACTORY{ZIP_PROVIDER_ID, ZIP_PROVIDER_NAME, ZIP_DESCRIPTION};

} // namespace adaptors

class FileSystemAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, FileSystemAdaptor, adaptors::FILE_SYSTEM_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

// Takes the URI of an item in a .rpk or .7z file. Either item scheme goes with either extension.
class SevenZipStreamAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, SevenZipStreamAdaptor,
                                         adaptors::SEVENZIP_ADAPTOR_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class SevenZipResolveMapProviderFactory final
    : public gnrplugin::DescribedFactory<gnrx::ResolveMapProviderFactory, SevenZipResolveMapProvider,
                                         adaptors::SEVENZIP_PROVIDER_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class ZipFileStreamAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, ZipFileStreamAdaptor,
                                         adaptors::ZIP_ADAPTOR_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

// Takes the ZIP file's own URI; the URI of an entry in it is for ZipFileStreamAdaptorFactory.
class ZipFileResolveMapProviderFactory final
    : public gnrplugin::DescribedFactory<gnrx::ResolveMapProviderFactory, ZipFileResolveMapProvider,
                                         adaptors::ZIP_PROVIDER_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
