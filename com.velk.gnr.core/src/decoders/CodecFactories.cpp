/*
 * Builds the three decoder factories from the identity constants and the file extensions each one
 * handles. Every constructor goes through one macro, which hands the texts to the base class and
 * also fills the factory's own copies that its getters return. The create methods return a new
 * heap object to which the factory keeps no pointer.
 */
#include "decoders/CodecFactories.h"

#include "constants/ExtensionTables.h"
#include "decoders/CSVDecoder.h"
#include "decoders/RawTextureDecoder.h"
#include "decoders/TextDecoder.h"

namespace core {

namespace {

// The base class is constructed before the members, so its arguments are built from the identity
// and not from mID, mName or mDescription.
#define CORE_DECODER_FACTORY_BASE(identity, type, extensions)                                                          \
    gnrx::DecoderFactory(type, std::wstring(identity.id), std::wstring(identity.name),                                 \
                         std::wstring(identity.description), gnrx::FileExtensions(extensions), nullptr,                \
                         NO_EMBEDDED_RESOURCES),                                                                       \
        mID(identity.id), mName(identity.name), mDescription(identity.description)

} // namespace

RawTextureDecoderFactory::RawTextureDecoderFactory()
    : CORE_DECODER_FACTORY_BASE(constants::RAW_TEXTURE_DECODER, gnr::CT_TEXTURE,
                                constants::rawTextureDecoderExtensions()) {}

gnrx::Extension* RawTextureDecoderFactory::create() const {
    return new RawTextureDecoder();
}

TextDecoderFactory::TextDecoderFactory()
    : CORE_DECODER_FACTORY_BASE(constants::TEXT_DECODER, gnr::CT_STRING, constants::makeFileExtensionList({L".txt"})) {}

gnrx::Extension* TextDecoderFactory::create() const {
    return new TextDecoder();
}

CSVDecoderFactory::CSVDecoderFactory()
    : CORE_DECODER_FACTORY_BASE(constants::CSV_DECODER, gnr::CT_TABLE,
                                constants::makeFileExtensionList({L".csv", L".srlmat"})) {}

gnrx::Extension* CSVDecoderFactory::create() const {
    return new CSVDecoder();
}

#undef CORE_DECODER_FACTORY_BASE

} // namespace core
