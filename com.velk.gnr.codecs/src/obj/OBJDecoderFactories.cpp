/*
 * Provides the registration side of the OBJ and MTL decoders: two factories, each tying an ID, a
 * content type and a file extension to the decoder it creates. The constructors hand these values
 * to the base class and the getters return them again, so both must name the same constants.
 */
#include "obj/OBJDecoderFactories.h"

#include "Icons.h"
#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"

namespace {

// These strings are built at load time, so no factory may be constructed from the static
// initializers of another source file. The getters return references to them.
const std::wstring OBJ_ID = L"com.velk.gnr.codecs.OBJDecoder";
const std::wstring OBJ_NAME = L"Wavefront OBJ Decoder";
const std::wstring OBJ_DESCRIPTION = L"Decodes geometry from the Wavefront OBJ format.";
const std::wstring MTL_ID = L"com.velk.gnr.codecs.MTLDecoder";
const std::wstring MTL_NAME = L"Wavefront MTL Decoder";
const std::wstring MTL_DESCRIPTION = L"Reads materials in Wavefront MTL format.";

} // namespace

OBJDecoderFactory::OBJDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, OBJ_ID, OBJ_NAME, OBJ_DESCRIPTION, gnrx::FileExtensions(L".obj"),
                           codecs::ICON_OBJ_MTL, NO_EMBEDDED_RESOURCES) {}

// The decoder is returned as a raw pointer and the factory keeps none, so the caller has to take
// ownership.
gnrx::Extension* OBJDecoderFactory::create() const {
    return new OBJDecoder();
}
const std::wstring& OBJDecoderFactory::getID() const {
    return OBJ_ID;
}
const std::wstring& OBJDecoderFactory::getName() const {
    return OBJ_NAME;
}
const std::wstring& OBJDecoderFactory::getDescription() const {
    return OBJ_DESCRIPTION;
}
gnr::ContentType OBJDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

MTLDecoderFactory::MTLDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_MATERIAL, MTL_ID, MTL_NAME, MTL_DESCRIPTION, gnrx::FileExtensions(L".mtl"),
                           codecs::ICON_OBJ_MTL, NO_EMBEDDED_RESOURCES) {}

gnrx::Extension* MTLDecoderFactory::create() const {
    return new MTLDecoder();
}
const std::wstring& MTLDecoderFactory::getID() const {
    return MTL_ID;
}
const std::wstring& MTLDecoderFactory::getName() const {
    return MTL_NAME;
}
const std::wstring& MTLDecoderFactory::getDescription() const {
    return MTL_DESCRIPTION;
}
gnr::ContentType MTLDecoderFactory::getContentType() const {
    return gnr::CT_MATERIAL;
}

namespace obj {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new OBJDecoderFactory();
}

gnrx::ExtensionFactory* makeMTLDecoderFactory() {
    return new MTLDecoderFactory();
}

} // namespace obj
