/*
 * Describes the COLLADA encoder to the host: one function fills an info record with the option
 * table and a fresh validator, and the other passes that function to the factory template as a
 * compile-time argument, which ties factory and info together.
 */
#include "collada/ColladaEncoderFactory.h"

#include "Icons.h"
#include "collada/ColladaOptions.h"

namespace collada {

common::EncoderInfoPtr createColladaEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(ColladaEncoder::ID);
    info.setName(L"COLLADA");
    info.setDescription(L"Encodes geometry into the Khronos COLLADA format.");
    info.setExtension(L".dae");
    info.setIcon(codecs::ICON_COLLADA);
    common::setOptionTable(info, ColladaEncoder::ID, ColladaOptions::rows(),
                           std::make_shared<ColladaEncoderOptionsValidator>());
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeEncoderFactory() {
    return ColladaEncoderFactory::make<&createColladaEncoderInfo>();
}

} // namespace collada
