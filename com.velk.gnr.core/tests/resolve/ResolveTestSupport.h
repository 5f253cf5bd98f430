#pragma once

// A made-up archive scheme "tpk" for the resolve-map tests: archives are registered in memory
// (archive URI text -> entries), a provider indexes them and an adaptor streams their entries.
// A decoder that claims embedded resources for ".tgl" makes such files containers for addEntry.

#include "../extension/ExtensionTestSupport.h"
#include "../extension/FactoryTestSupport.h"

#include "extension/ExtensionManagerImpl.h"
#include "runtime/RuntimeState.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace resolvetest {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

// What the test archives hold. Written by the test before maps are made, read by providers and
// adaptors.
struct ArchiveWorld {
    // Archive URI text -> its entries (key, value URI text). Absent: the provider gives no map.
    std::map<std::wstring, Entries> archives;
    // Entry URI text -> bytes.
    std::map<std::wstring, std::string> contents;
    std::atomic<int> providersAsked{0};
    std::atomic<int> streamsOpen{0};
};

inline ArchiveWorld& world() {
    static ArchiveWorld instance;
    return instance;
}

// A map of the entries, with an optional downstream map; the caller destroys it.
inline const gnr::ResolveMap* makeMap(const Entries& entries, const gnr::ResolveMap* downstream = nullptr) {
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    for (const auto& [key, value] : entries)
        builder->addEntry(key.c_str(), value.c_str(), true);
    builder->setDownstream(downstream);
    const gnr::ResolveMap* map = builder->createResolveMapAndReset();
    builder->destroy();
    return map;
}

inline const gnrx::ResolveMap& ext(const gnr::ResolveMap* map) {
    return dynamic_cast<const gnrx::ResolveMap&>(*map);
}

// Releases a map at scope end.
struct MapGuard {
    explicit MapGuard(const gnr::ResolveMap* m = nullptr) : map(m) {}
    MapGuard(const MapGuard&) = delete;
    MapGuard& operator=(const MapGuard&) = delete;
    ~MapGuard() {
        if (map != nullptr)
            map->destroy();
    }
    const gnr::ResolveMap* operator->() const { return map; }
    const gnr::ResolveMap* get() const { return map; }
    const gnr::ResolveMap* map;
};

inline std::vector<std::wstring> keysOf(const gnr::ResolveMap* map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    return exttest::keysOf(keys, count);
}

class ArchiveProvider : public gnrx::ResolveMapProvider {
public:
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override {
        ++world().providersAsked;
        const auto it = world().archives.find(uri->getText());
        if (it == world().archives.end())
            return nullptr;
        return const_cast<gnr::ResolveMap*>(makeMap(it->second));
    }
};

// Accepts files ending in ".tpk" (packages) or ".tgl" (containers of embedded resources).
class ArchiveProviderFactory : public gnrx::ResolveMapProviderFactory {
public:
    gnrx::Extension* create() const override { return returnNull ? nullptr : new ArchiveProvider(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    bool canHandleURI(gnrx::URIPtr uri) const override {
        return uri->getExtension() == L".tpk" || uri->getExtension() == L".tgl";
    }
    bool returnNull = false;

private:
    std::wstring mID = L"com.example.ArchiveProvider";
};

class ArchiveAdaptor : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr uri) const override {
        const auto it = world().contents.find(uri->getText());
        if (it == world().contents.end())
            throw std::runtime_error("no such entry");
        ++world().streamsOpen;
        return new std::istringstream(it->second);
    }
    void destroyStream(std::istream* stream) const override {
        if (stream != nullptr)
            --world().streamsOpen;
        delete stream;
    }
};

// Accepts composite URIs of the schemes "tpk" and "tgl".
class ArchiveAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override { return new ArchiveAdaptor(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    bool canHandleURI(gnrx::URIPtr uri) const override {
        return uri->getScheme() == L"tpk" || uri->getScheme() == L"tgl";
    }

private:
    std::wstring mID = L"com.example.ArchiveAdaptor";
};

// A manager with the archive provider and adaptor and a ".tgl" decoder with embedded
// resources, published as the instance while the object lives, with the runtime state set to
// initialised (as gnr::init would leave it) for that time.
class ArchiveRuntime {
public:
    ArchiveRuntime() {
        world().archives.clear();
        world().contents.clear();
        world().providersAsked = 0;
        world().streamsOpen = 0;
        provider = new ArchiveProviderFactory();
        manager.addFactory(provider);
        manager.addFactory(new ArchiveAdaptorFactory());
        manager.addFactory(new factorytest::TestDecoderFactory(L"com.example.TglDecoder", gnr::CT_GEOMETRY, {L".TGL"},
                                                               gnrx::DecoderFactory::HAS_EMBEDDED_RESOURCES));
        manager.addExtensionLibraries(nullptr, 0);
        gnrx::ExtensionManager::setInstance(&manager);
        runtime::writeState(runtime::State::INITIALIZED);
    }
    ~ArchiveRuntime() {
        runtime::writeState(runtime::State::NEW);
        gnrx::ExtensionManager::setInstance(nullptr);
    }
    ArchiveRuntime(const ArchiveRuntime&) = delete;
    ArchiveRuntime& operator=(const ArchiveRuntime&) = delete;

    core::ExtensionManagerImpl manager;
    ArchiveProviderFactory* provider;
};

} // namespace resolvetest
