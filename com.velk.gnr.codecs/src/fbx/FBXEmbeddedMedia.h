#pragma once

// The media (texture images) embedded in FBX files ("Video" records with a "Content" field): a
// resolve map listing them under their stored names ("\" read as "/"), whose values are "fbx"
// composite URIs into the file, and the stream adaptor that opens such URIs. Every listing or
// search walks the file anew; nothing is cached.

#include "fbxrec/RecordWalk.h"

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <istream>
#include <set>
#include <string>

namespace FBXUtils {

// Receives the media the walk offers.
class CallbackHandler {
public:
    virtual ~CallbackHandler() = default;
    virtual bool wantsFile(const std::string& name) = 0;
    virtual void receiveFile(const std::string& name, const void* bytes, std::size_t count) = 0;
};

// Records the name of every medium with content, in byte order, once each.
class EmbeddedNameCollector : public CallbackHandler {
public:
    bool wantsFile(const std::string&) override { return true; }
    void receiveFile(const std::string& name, const void*, std::size_t) override { mNames.insert(name); }
    const std::set<std::string>& names() const { return mNames; }
    std::set<std::string> takeNames() { return std::move(mNames); }

private:
    std::set<std::string> mNames;
};

// The read function of the layer's embedded-file callback, with a CallbackHandler as user data:
// 1 for data that is not a video's, 0 for a video without bytes, else 2 after handing the bytes
// to the handler.
int readEmbeddedFile(void* userData, fbxrec::ClassHint hint, const char* name, const void* bytes, std::size_t count);

// Offers the file's media to the handler. gnrx::StatusException 30 when the file opens in
// neither form, its main section cannot be opened, or the stream holds 2 GiB or more.
void visitEmbeddedFiles(CallbackHandler& handler, const std::string& utf8Path);
void visitEmbeddedFiles(CallbackHandler& handler, std::istream& stream);

// The content of the named medium ("\" in stored names read as "/"), empty when there is none.
// A plain file is walked by path, anything else through its stream (gnrx::StatusException 8 when
// no stream opens); "unc" URIs are never opened here (status 30).
std::string findEmbeddedFile(const gnrx::URIPtr& fbxFile, const std::string& name);

// The names of the media with content; empty for an ASCII file.
std::set<std::string> collectEmbeddedNames(const gnrx::URIPtr& fbxFile);

} // namespace FBXUtils

// Wants exactly the medium stored as `target` ("\" in stored names read as "/"); a relative
// stored name also matches "/" + name, the form a composite URI's path gives it.
class EmbeddedFileFinder : public FBXUtils::CallbackHandler {
public:
    explicit EmbeddedFileFinder(std::string target) : mTarget(std::move(target)) {}
    bool wantsFile(const std::string& name) override;
    void receiveFile(const std::string& name, const void* bytes, std::size_t count) override;
    const std::string& content() const { return mContent; }
    std::string takeContent() { return std::move(mContent); }

private:
    std::string mTarget;
    std::string mContent;
};

class FBXAdaptor : public gnrx::StreamAdaptor {
public:
    FBXAdaptor() = default;
    ~FBXAdaptor() override = default;

    // A new binary input stream over a copy of the medium that the composite "fbx" URI names.
    // gnrx::StatusException 30 for another URI, 6 when the medium is missing or empty.
    std::istream* createStream(gnrx::URIPtr uri) const override;
    void destroyStream(std::istream* stream) const override;
};

class FBXResolveMapProvider : public gnrx::ResolveMapProvider {
public:
    FBXResolveMapProvider() = default;
    ~FBXResolveMapProvider() override = default;

    // A new map the caller destroys: one entry per named medium. gnrx::StatusException 30 for an
    // extension other than ".fbx".
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;
};

namespace fbx {

inline const std::wstring ADAPTOR_ID = L"com.velk.gnr.codecs.FBXAdaptor";
inline const std::wstring ADAPTOR_NAME = L"Adaptor for FBX embedded images";
inline const std::wstring ADAPTOR_DESCRIPTION = L"Creates a Stream for FBX embedded data.";
inline const std::wstring PROVIDER_ID = L"com.velk.gnr.codecs.FBXResolveMapProvider";
inline const std::wstring PROVIDER_NAME = L"ResolveMapProvider for FBX embedded images";
inline const std::wstring PROVIDER_DESCRIPTION = L"Resolves URIs for FBX embedded data.";
inline const std::wstring EMBEDDED_SCHEME = L"fbx";
inline const std::wstring FBX_EXTENSION = L".fbx";

inline constexpr gnrplugin::FactoryDescriptor ADAPTOR_FACTORY{ADAPTOR_ID, ADAPTOR_NAME, ADAPTOR_DESCRIPTION};
inline constexpr gnrplugin::FactoryDescriptor PROVIDER_FACTORY{PROVIDER_ID, PROVIDER_NAME, PROVIDER_DESCRIPTION};

// The key of a stored medium name: "\" turned into "/", as wide text.
std::wstring embeddedKey(const std::string& storedName);
// The composite URI text of a medium's key inside `fbxFile`: "fbx:" + file + "!" + the key's
// member path ("!", "#", "?" and ":" encoded too), "/" in front unless it starts with one.
std::wstring embeddedValue(const gnrx::URIPtr& fbxFile, const std::wstring& key);

gnrx::ExtensionFactory* makeAdaptorFactory();
gnrx::ExtensionFactory* makeResolveMapProviderFactory();

} // namespace fbx

// Accepts composite URIs whose scheme is exactly "fbx".
class FBXAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, FBXAdaptor, fbx::ADAPTOR_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

// Accepts URIs whose extension is exactly ".fbx" (case counts).
class FBXResolveMapProviderFactory final
    : public gnrplugin::DescribedFactory<gnrx::ResolveMapProviderFactory, FBXResolveMapProvider,
                                         fbx::PROVIDER_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
