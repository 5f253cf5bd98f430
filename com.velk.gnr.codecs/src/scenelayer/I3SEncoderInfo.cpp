/*
 * Fills a builder with the scene layer package encoder's identity, file extension and icon,
 * attaches its option table together with a shared validator, and returns the info made from it.
 */
#include "scenelayer/I3SEncoderInfo.h"

#include "Icons.h"
#include "scenelayer/I3SOptions.h"
#include "scenelayer/I3SOptionsValidator.h"

common::EncoderInfoPtr common::createI3SEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(i3s::ENCODER_ID);
    info.setName(L"Velk Scene Layer Package");
    info.setDescription(L"Creates Scene Layer Packages that can be shared on Online/Portal.");
    info.setExtension(L".slpk");
    info.setIcon(codecs::ICON_SCENE_LAYER);
    setOptionTable(info, i3s::ENCODER_ID, i3s::I3SOptions::rows(), std::make_shared<i3s::I3SOptionsValidator>());
    return createInfo(info);
}
