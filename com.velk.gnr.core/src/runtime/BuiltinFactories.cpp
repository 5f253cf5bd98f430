#include "runtime/BuiltinFactories.h"

#include "extension/MemoryAdaptor.h"

#include <memory>

namespace runtime {

namespace {

template <typename Factory> gnrx::ExtensionFactory* make() {
    return new Factory();
}

constexpr std::array<BuiltinFactorySlot, 9> SLOTS{{
    {L"com.velk.gnr.core.RawTextureDecoder", nullptr},
    {L"com.velk.gnr.core.SRLPrintEncoder", nullptr},
    {L"com.velk.gnr.core.SRLErrorEncoder", nullptr},
    {L"com.velk.gnr.core.SRLReportEncoder", nullptr},
    {L"com.velk.gnr.core.AttributeEvalEncoder", nullptr},
    {L"com.velk.gnr.core.OcclusionEncoder", nullptr},
    {L"com.velk.gnr.core.MemoryAdaptor", &make<core::MemoryAdaptorFactory>},
    {L"com.velk.gnr.core.TextDecoder", nullptr},
    {L"com.velk.gnr.core.CSVDecoder", nullptr},
}};

} // namespace

const std::array<BuiltinFactorySlot, 9>& builtinFactorySlots() {
    return SLOTS;
}

void registerBuiltinFactories(gnrx::ExtensionManager& manager) {
    for (const BuiltinFactorySlot& slot : SLOTS) {
        if (slot.make == nullptr)
            continue;
        std::unique_ptr<gnrx::ExtensionFactory> factory(slot.make());
        manager.addFactory(factory.get());
        factory.release(); // the manager owns it now
    }
}

} // namespace runtime
