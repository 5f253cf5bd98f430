#pragma once

// An extension manager that keeps the factories it is given, for tests, benchmarks and fuzz
// harnesses that register the plug-in's factories without a runtime.

#include "gnrx/ExtensionManager.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace codecstest {

// Keeps the factories it is given, in order, and owns them; creates nothing.
class RecordingManager : public gnrx::ExtensionManager {
public:
    void addFactory(gnrx::ExtensionFactory* factory) override { mFactories.emplace_back(factory); }
    void listEncoderIds(std::vector<std::wstring>&) const override {}
    void listDecoderIds(std::vector<std::wstring>&) const override {}
    const gnr::EncoderInfo* createEncoderInfo(const std::wstring&) const override { throw std::logic_error("unused"); }
    const gnr::DecoderInfo* createDecoderInfo(const std::wstring&) const override { throw std::logic_error("unused"); }
    std::shared_ptr<gnrx::Encoder> createEncoder(const std::wstring&, const gnr::AttributeMap*,
                                                 gnr::Callbacks*) const override {
        return nullptr;
    }
    std::shared_ptr<gnrx::Decoder> createDecoder(const std::wstring&) const override { return nullptr; }
    std::shared_ptr<gnrx::Decoder> createDecoder(gnr::ContentType, gnrx::URIPtr) const override { return nullptr; }
    std::shared_ptr<gnrx::StreamAdaptor> createStreamAdaptor(gnrx::URIPtr) const override { return nullptr; }
    std::shared_ptr<gnrx::ResolveMapProvider> createResolveMapProvider(gnrx::URIPtr) const override { return nullptr; }
    void addExtensionLibraries(const wchar_t* const*, std::size_t) override {}

    const std::vector<std::unique_ptr<gnrx::ExtensionFactory>>& factories() const { return mFactories; }

private:
    std::vector<std::unique_ptr<gnrx::ExtensionFactory>> mFactories;
};

} // namespace codecstest
