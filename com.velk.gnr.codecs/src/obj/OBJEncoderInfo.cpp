/*
 * Fills one builder for each of the two encoders and makes a finished info from it; the same id
 * goes to the builder and to the option table. The functions in common forward to those in obj.
 */
#include "obj/OBJEncoderInfo.h"

#include "Icons.h"
#include "obj/OBJOptions.h"
#include "obj/OBJOptionsValidators.h"

namespace obj {

common::EncoderInfoPtr createOBJEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(OBJ_ENCODER_ID);
    info.setName(L"Wavefront OBJ");
    info.setDescription(L"Encodes geometry into the Wavefront OBJ format.");
    info.setExtension(L".obj");
    info.setIcon(codecs::ICON_OBJ_MTL);
    common::setOptionTable(info, OBJ_ENCODER_ID, OBJOptions::rows(), std::make_shared<OBJOptionsValidator>());
    return common::createInfo(info);
}

common::EncoderInfoPtr createMTLEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_MATERIAL);
    info.setID(MTL_ENCODER_ID);
    info.setName(L"Wavefront MTL Material Encoder");
    info.setDescription(L"Converts materials into Wavefront MTL format.");
    info.setExtension(L".mtl");
    info.setIcon(codecs::ICON_OBJ_MTL);
    common::setOptionTable(info, MTL_ENCODER_ID, MTLOptions::rows(), std::make_shared<MTLOptionsValidator>());
    return common::createInfo(info);
}

} // namespace obj

// The obj qualifier is needed: without it the name would find this function itself and recurse
// without end.
common::EncoderInfoPtr common::createOBJEncoderInfo() {
    return obj::createOBJEncoderInfo();
}

common::EncoderInfoPtr common::createMTLEncoderInfo() {
    return obj::createMTLEncoderInfo();
}

// Bound to the strings in obj, not copied, so both names share one object.
const std::wstring& common::OBJ_ENCODER_ID = obj::OBJ_ENCODER_ID;
const std::wstring& common::MTL_ENCODER_ID = obj::MTL_ENCODER_ID;
