/*
 * Keeps a constant table of extension ids and makers, and walks it at start-up to give the manager
 * a fresh factory per filled slot.
 */
#include "runtime/BuiltinFactories.h"

#include "decoders/CodecFactories.h"
#include "encoders/CoreEncoderFactories.h"
#include "extension/MemoryAdaptor.h"

#include <memory>

namespace runtime {

namespace {

// Each instantiation is a plain function, so its address fits the slot's pointer type and the
// table can be constexpr.
template <typename Factory> gnrx::ExtensionFactory* make() {
    return new Factory();
}

// Registration follows this order; leaving out an entry without lowering the size would add an
// empty slot at the end, which registration skips.
constexpr std::array<BuiltinFactorySlot, 9> SLOTS{{
    {L"com.velk.gnr.core.RawTextureDecoder", &make<core::RawTextureDecoderFactory>},
    {L"com.velk.gnr.core.SRLPrintEncoder", &make<core::SRLPrintEncoderFactory>},
    {L"com.velk.gnr.core.SRLErrorEncoder", &make<core::SRLErrorEncoderFactory>},
    {L"com.velk.gnr.core.SRLReportEncoder", &make<core::SRLReportEncoderFactory>},
    {L"com.velk.gnr.core.AttributeEvalEncoder", &make<core::AttributeEvalEncoderFactory>},
    {L"com.velk.gnr.core.OcclusionEncoder", &make<core::OcclusionEncoderFactory>},
    {L"com.velk.gnr.core.MemoryAdaptor", &make<core::MemoryAdaptorFactory>},
    {L"com.velk.gnr.core.TextDecoder", &make<core::TextDecoderFactory>},
    {L"com.velk.gnr.core.CSVDecoder", &make<core::CSVDecoderFactory>},
}};

} // namespace

const std::array<BuiltinFactorySlot, 9>& builtinFactorySlots() {
    return SLOTS;
}

void registerBuiltinFactories(gnrx::ExtensionManager& manager) {
    for (const BuiltinFactorySlot& slot : SLOTS) {
        if (slot.make == nullptr)
            continue;
        // Held here until addFactory() returns, so that a factory is not leaked when registration
        // throws.
        std::unique_ptr<gnrx::ExtensionFactory> factory(slot.make());
        manager.addFactory(factory.get());
        factory.release(); // the manager owns it now
    }
}

} // namespace runtime
