#pragma once

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

// The five factories of the library. They hold no state; a new object is made for every
// registration because the extension manager owns and deletes what it is given.

class FileSystemAdaptorFactory final : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class SevenZipStreamAdaptorFactory final : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    float getMerit() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class SevenZipResolveMapProviderFactory final : public gnrx::ResolveMapProviderFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    float getMerit() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class ZipFileStreamAdaptorFactory final : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

class ZipFileResolveMapProviderFactory final : public gnrx::ResolveMapProviderFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
