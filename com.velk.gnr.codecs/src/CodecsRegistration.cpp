#include "CodecsRegistration.h"

#include "gltf/GLTFDecoder.h"
#include "obj/OBJEncoderFactories.h"
#include "textures/GDALRegistration.h"

#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>

namespace codecs {

namespace {

constexpr std::array<FactoryRow, FACTORY_ROW_COUNT> ROWS{{
    {L"SRLMatDecoderFactory"},
    {L"SRLMatEncoderFactory"},
    {L"OBJDecoderFactory"},
    {L"MTLDecoderFactory"},
    {L"OBJEncoderFactory", &obj::makeEncoderFactory},
    {L"MTLEncoderFactory", &obj::makeMTLEncoderFactory},
    {L"(raster texture decoders)", nullptr, &registerGDALTextureDecoders},
    {L"JPGEncoderFactory"},
    {L"PNGEncoderFactory"},
    {L"TIFFEncoderFactory"},
    {L"RAWEncoderFactory"},
    {L"GLTFDecoderFactory", &gltf::makeDecoderFactory},
    {L"GLTFEncoderFactory"},
    {L"GLTFResolveMapProviderFactory"},
    {L"GLTFAdaptorFactory"},
    {L"ColladaDecoderFactory"},
    {L"ColladaEncoderFactory"},
    {L"DxtEncoderFactory"},
    {L"LercEncoderFactory"},
    {L"LercDecoderFactory"},
    {L"ShapeBufferDecoderFactory"},
    {L"ShapeBufferEncoderFactory"},
    {L"ShapeBufferResolveMapProviderFactory"},
    {L"ShapeBufferAdaptorFactory"},
    {L"JPGAEncoderFactory"},
    {L"WebSceneObjectEncoderFactory"},
    {L"WebSceneEncoderFactory"},
    {L"I3SEncoderFactory"},
    {L"FBXAdaptorFactory"},
    {L"FBXDecoderFactory"},
    {L"FBXEncoderFactory"},
    {L"FBXResolveMapProviderFactory"},
}};

void registerRow(gnrx::ExtensionManager& manager, const FactoryRow& row) {
    if (row.hook != nullptr)
        row.hook(manager);
    if (row.make == nullptr)
        return;
    std::unique_ptr<gnrx::ExtensionFactory> factory(row.make());
    if (!factory)
        return;
    manager.addFactory(factory.get());
    factory.release(); // the manager owns it now
}

} // namespace

const std::array<FactoryRow, FACTORY_ROW_COUNT>& factoryRows() {
    return ROWS;
}

void registerFactoryRows(gnrx::ExtensionManager& manager, std::span<const FactoryRow> rows) {
    try {
        for (const FactoryRow& row : rows)
            registerRow(manager, row);
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "caught exception during codecs registration: ", e);
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % "caught unknown exception during codecs registration";
    }
}

} // namespace codecs
