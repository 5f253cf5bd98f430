/*
 * Makes the two factories for registration, and through them the decoder and encoder objects. The
 * decoder factory describes itself with the constants below; the encoder factory is built around
 * an info from createEncoderInfo and passes its own id on to each encoder. The objects are made
 * with new and returned as raw pointers, and nothing here keeps hold of them.
 */
#include "srlmat/SRLMatFactories.h"

#include "srlmat/SRLMatDecoder.h"
#include "srlmat/SRLMatEncoder.h"
#include "srlmat/SRLMatEncoderInfo.h"

namespace {

// Used by both the base constructor and the getters, so the two give the same texts.
const std::wstring DECODER_ID = L"com.velk.gnr.codecs.SRLMatDecoder";
const std::wstring DECODER_NAME = L"Quarnel SRL Material Decoder";
const std::wstring DECODER_DESCRIPTION = L"Reads materials in Quarnel's srlmat format.";

} // namespace

SRLMatDecoderFactory::SRLMatDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_MATERIAL, DECODER_ID, DECODER_NAME, DECODER_DESCRIPTION,
                           gnrx::FileExtensions(L".srlmat"), nullptr, NO_EMBEDDED_RESOURCES) {}

gnrx::Extension* SRLMatDecoderFactory::create() const {
    return new SRLMatDecoder();
}
const std::wstring& SRLMatDecoderFactory::getID() const {
    return DECODER_ID;
}
const std::wstring& SRLMatDecoderFactory::getName() const {
    return DECODER_NAME;
}
const std::wstring& SRLMatDecoderFactory::getDescription() const {
    return DECODER_DESCRIPTION;
}
gnr::ContentType SRLMatDecoderFactory::getContentType() const {
    return gnr::CT_MATERIAL;
}

SRLMatEncoderFactory::SRLMatEncoderFactory(const gnr::EncoderInfo* info) : gnrx::EncoderFactory(info) {}

gnrx::Encoder* SRLMatEncoderFactory::create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const {
    return new SRLMatEncoder(getID(), options, callbacks);
}

namespace srlmat {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new SRLMatDecoderFactory();
}

gnrx::ExtensionFactory* makeEncoderFactory() {
    common::EncoderInfoPtr info = createEncoderInfo();
    // The info is only lent during construction: if new throws, the smart pointer still frees it.
    auto* factory = new SRLMatEncoderFactory(info.get());
    info.release(); // the factory owns it now
    return factory;
}

} // namespace srlmat
