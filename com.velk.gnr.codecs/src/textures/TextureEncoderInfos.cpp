/*
 * Describes the JPG, PNG, TIFF and RAW encoders and makes their factories. Each info function sets
 * the identity through one shared helper, then attaches the options under the same encoder id, and
 * finally creates the info from the builder. The makers tie one factory class to one info function
 * each.
 */
#include "Icons.h"
#include "common/EncoderInfos.h"
#include "textures/JPGOptions.h"
#include "textures/TextureEncoderTables.h"
#include "textures/TextureEncoders.h"

namespace textures {

namespace {

// Fills the fields that all four infos share, changing `info` in place. Options are not touched,
// so each caller has to attach its own before it creates the info.
void setIdentity(gnrx::EncoderInfoBuilder& info, const std::wstring& id, const wchar_t* name,
                 const wchar_t* description, std::vector<std::wstring> extensions, const char* icon) {
    info.setType(gnr::CT_TEXTURE);
    info.setID(id);
    info.setName(name);
    info.setDescription(description);
    info.setExtensions(gnrx::FileExtensions(extensions));
    info.setIcon(icon);
}

} // namespace

common::EncoderInfoPtr createJPGEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    setIdentity(info, JPG_ENCODER_ID, L"JPEG Encoder", L"Encodes images and textures into the JPEG format.",
                {L".jpg", L".jpeg"}, codecs::ICON_JPEG);
    // JPG hands its whole option setup to setJPGOptions, while the other three name their rows and
    // validator here.
    setJPGOptions(info, JPG_ENCODER_ID);
    return common::createInfo(info);
}

common::EncoderInfoPtr createPNGEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    setIdentity(info, PNG_ENCODER_ID, L"PNG Encoder", L"Encodes images and textures into the PNG format.", {L".png"},
                codecs::ICON_PNG);
    // Rows and validator must belong to the same encoder as the id, since the three are passed
    // together. Each call makes a new validator.
    common::setOptionTable(info, PNG_ENCODER_ID, PNGOptions::rows(), std::make_shared<PNGEncoderOptionsValidator>());
    return common::createInfo(info);
}

common::EncoderInfoPtr createTIFFEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    setIdentity(info, TIFF_ENCODER_ID, L"TIFF Encoder", L"Encodes images and textures into the TIFF format.",
                {L".tif", L".tiff"}, codecs::ICON_TIFF);
    common::setOptionTable(info, TIFF_ENCODER_ID, TIFFOptions::rows(), std::make_shared<TIFFEncoderOptionsValidator>());
    return common::createInfo(info);
}

common::EncoderInfoPtr createRAWEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    // RAW output is announced under ".mem" alone.
    setIdentity(info, RAW_ENCODER_ID, L"RAW Encoder", L"Stores the uncompressed image as data blob.", {L".mem"},
                codecs::ICON_RAW);
    common::setOptionTable(info, RAW_ENCODER_ID, RAWOptions::rows(), std::make_shared<RAWEncoderOptionsValidator>());
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeJPGEncoderFactory() {
    // The info function is bound at compile time, so a new format needs a factory class and an
    // info function of its own.
    return JPGEncoderFactory::make<&createJPGEncoderInfo>();
}

gnrx::ExtensionFactory* makePNGEncoderFactory() {
    return PNGEncoderFactory::make<&createPNGEncoderInfo>();
}

gnrx::ExtensionFactory* makeTIFFEncoderFactory() {
    return TIFFEncoderFactory::make<&createTIFFEncoderInfo>();
}

gnrx::ExtensionFactory* makeRAWEncoderFactory() {
    return RAWEncoderFactory::make<&createRAWEncoderInfo>();
}

} // namespace textures
