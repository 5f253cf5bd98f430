/*
 * Fills an info builder with the glTF encoder's identity, extensions, icon and options, and
 * returns the finished info.
 */
#include "gltf/GLTFEncoderInfo.h"

#include "Icons.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFOptions.h"
#include "gltf/GLTFOptionsValidator.h"

namespace common {

EncoderInfoPtr createGLTFEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(GLTFEncoder::ID);
    info.setName(L"Khronos Group glTF");
    info.setDescription(L"Encodes geometry into the Khronos Group glTF 2.0 format.");
    info.setExtensions(GLTFEncoder::fileExtensions());
    info.setIcon(codecs::ICON_GLTF);
    // Has to run before createInfo, which takes the builder as it stands by then.
    setOptionTable(info, GLTFEncoder::ID, gltf::GLTFOptions::rows(), std::make_shared<GLTFEncoderOptionsValidator>());
    return createInfo(info);
}

} // namespace common
