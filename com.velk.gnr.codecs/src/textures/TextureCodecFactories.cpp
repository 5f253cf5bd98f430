/*
 * Builds the descriptions of the DXT and LERC encoders and the factories handed to registration.
 * Each info function fills a local builder, attaches the option rows together with their
 * validator, and turns the result into a shared info. The encoder makers name that function as a
 * template argument, while the LERC decoder factory is created without any info from here.
 */
#include "textures/TextureCodecFactories.h"

#include "Icons.h"
#include "textures/TextureCodecOptions.h"

namespace textures {

common::EncoderInfoPtr createDxtEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_TEXTURE);
    info.setID(DXT_ENCODER_ID);
    info.setName(L"DXT Encoder");
    info.setDescription(L"Encodes images and textures into the DXT format.");
    info.setExtension(L".dds");
    info.setIcon(codecs::ICON_LERC_DXT_SHAPEBUFFER);
    // The id given here must be the one set on the info above.
    common::setOptionTable(info, DXT_ENCODER_ID, DxtOptions::rows(), std::make_shared<DxtEncoderOptionsValidator>());
    return common::createInfo(info);
}

common::EncoderInfoPtr createLercEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_TEXTURE);
    info.setID(LERC_ENCODER_ID);
    info.setName(L"LERC Encoder");
    info.setDescription(L"Encodes images and textures into the LERC format.");
    info.setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".lerc", L".lerc2"}));
    info.setIcon(codecs::ICON_LERC_DXT_SHAPEBUFFER);
    common::setOptionTable(info, LERC_ENCODER_ID, LercOptions::rows(), std::make_shared<LercEncoderOptionsValidator>());
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeDxtEncoderFactory() {
    return DxtEncoderFactory::make<&createDxtEncoderInfo>();
}

gnrx::ExtensionFactory* makeLercEncoderFactory() {
    return LercEncoderFactory::make<&createLercEncoderInfo>();
}

gnrx::ExtensionFactory* makeLercDecoderFactory() {
    // Nothing here keeps the pointer, so the new object is left to the caller.
    return new LercDecoderFactory();
}

} // namespace textures
