/*
 * Keeps the table of extension factories of this library and enters it into an extension manager.
 * registerFactoryRows walks the rows it is given, in order, and registerRow runs a row's hook,
 * makes its factory and passes the ownership on. The rows are a parameter, so a caller can
 * register the full table from factoryRows or a selection of it.
 */
#include "CodecsRegistration.h"

#include "collada/ColladaDecoder.h"
#include "collada/ColladaEncoderFactory.h"
#include "common/Registration.h"
#include "fbx/FBXDecoder.h"
#include "fbx/FBXEmbeddedMedia.h"
#include "fbx/FBXEncoderFactory.h"
#include "gltf/GLTFAdaptor.h"
#include "gltf/GLTFDecoder.h"
#include "gltf/GLTFEncoderFactory.h"
#include "gltf/GLTFResolveMapProvider.h"
#include "jpga/JPGAEncoder.h"
#include "obj/OBJDecoderFactories.h"
#include "obj/OBJEncoderFactories.h"
#include "scenelayer/I3SEncoder.h"
#include "shapebuffer/ShapeBufferEncoder.h"
#include "shapebuffer/ShapeBufferFactories.h"
#include "srlmat/SRLMatFactories.h"
#include "textures/GDALRegistration.h"
#include "textures/TextureCodecFactories.h"
#include "textures/TextureEncoders.h"
#include "webscene/WebSceneEncoder.h"
#include "webscene/WebSceneObjectEncoder.h"

#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>

namespace codecs {

namespace {

// Rows are registered from top to bottom. A row holds a label, a maker and, where needed, a hook;
// the raster texture row has a hook and no maker, because that function registers with the manager
// itself. More rows than FACTORY_ROW_COUNT do not compile, so a new row needs that constant
// raised.
constexpr std::array<FactoryRow, FACTORY_ROW_COUNT> ROWS{{
    {L"SRLMatDecoderFactory", &srlmat::makeDecoderFactory},
    {L"SRLMatEncoderFactory", &srlmat::makeEncoderFactory},
    {L"OBJDecoderFactory", &obj::makeDecoderFactory},
    {L"MTLDecoderFactory", &obj::makeMTLDecoderFactory},
    {L"OBJEncoderFactory", &obj::makeEncoderFactory},
    {L"MTLEncoderFactory", &obj::makeMTLEncoderFactory},
    {L"(raster texture decoders)", nullptr, &registerGDALTextureDecoders},
    {L"JPGEncoderFactory", &textures::makeJPGEncoderFactory},
    {L"PNGEncoderFactory", &textures::makePNGEncoderFactory},
    {L"TIFFEncoderFactory", &textures::makeTIFFEncoderFactory},
    {L"RAWEncoderFactory", &textures::makeRAWEncoderFactory},
    {L"GLTFDecoderFactory", &gltf::makeDecoderFactory},
    {L"GLTFEncoderFactory", &gltf::makeEncoderFactory},
    {L"GLTFResolveMapProviderFactory", &gltf::makeResolveMapProviderFactory},
    {L"GLTFAdaptorFactory", &gltf::makeAdaptorFactory},
    {L"ColladaDecoderFactory", &collada::makeDecoderFactory},
    {L"ColladaEncoderFactory", &collada::makeEncoderFactory},
    {L"DxtEncoderFactory", &textures::makeDxtEncoderFactory},
    {L"LercEncoderFactory", &textures::makeLercEncoderFactory},
    {L"LercDecoderFactory", &textures::makeLercDecoderFactory},
    {L"ShapeBufferDecoderFactory", &shapebuffer::makeDecoderFactory},
    {L"ShapeBufferEncoderFactory", &shapebuffer::makeEncoderFactory},
    {L"ShapeBufferResolveMapProviderFactory", &shapebuffer::makeResolveMapProviderFactory},
    {L"ShapeBufferAdaptorFactory", &shapebuffer::makeAdaptorFactory},
    {L"JPGAEncoderFactory", &jpga::makeEncoderFactory},
    {L"WebSceneObjectEncoderFactory", &webscene::makeObjectEncoderFactory},
    {L"WebSceneEncoderFactory", &webscene::makeDocumentEncoderFactory},
    {L"I3SEncoderFactory", &i3s::makeEncoderFactory},
    {L"FBXAdaptorFactory", &fbx::makeAdaptorFactory},
    {L"FBXDecoderFactory", &fbx::makeDecoderFactory},
    {L"FBXEncoderFactory", &fbx::makeEncoderFactory},
    {L"FBXResolveMapProviderFactory", &fbx::makeResolveMapProviderFactory},
}};

void registerRow(gnrx::ExtensionManager& manager, const FactoryRow& row) {
    if (row.hook != nullptr)
        row.hook(manager);
    // A row with only a hook is complete at this point.
    if (row.make == nullptr)
        return;
    std::unique_ptr<gnrx::ExtensionFactory> factory(row.make());
    // A maker may answer null; that row is skipped and the loop goes on with the next.
    if (!factory)
        return;
    // The unique_ptr keeps the factory until addFactory has returned, so an exception there still
    // deletes it. Releasing first would leak it in that case.
    manager.addFactory(factory.get());
    factory.release(); // the manager owns it now
}

} // namespace

// The reference is to a constant with static storage, so it stays valid after the call and may be
// kept in a span.
const std::array<FactoryRow, FACTORY_ROW_COUNT>& factoryRows() {
    return ROWS;
}

void registerFactoryRows(gnrx::ExtensionManager& manager, std::span<const FactoryRow> rows) {
    // One guard surrounds the whole loop, not each row: an exception from a row ends the loop, the
    // rows before it stay registered and those after it are not reached.
    common::registerGuarded("codecs", [&] {
        for (const FactoryRow& row : rows)
            registerRow(manager, row);
    });
}

} // namespace codecs
