/*
 * Normalises the encoder options: they are read into the typed struct, where missing values
 * already have their defaults, and the corrected values are written to the builder.
 */
#include "shapebuffer/ShapeBufferOptionsValidator.h"

#include "common/EncoderOptions.h"
#include "shapebuffer/ShapeBufferOptions.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/OptionStates.h"

void ShapeBufferOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                           std::shared_ptr<gnrx::OptionStates>& states) {
    const shapebuffer::ShapeBufferOptions o = shapebuffer::ShapeBufferOptions::read(options.get());
    builder->setString(L"emitReports", shapebuffer::getEmitReportsEnum().getValueById(o.emitReports).c_str());
    builder->setString(L"facesWithHoles", common::getFacesWithHolesEnum().getValueById(o.facesWithHoles).c_str());
    builder->setFloat(L"textureQuality", o.textureQuality);
    builder->setFloat(L"globalScalingFactor", o.globalScalingFactor);
    // Only an empty list is replaced. The entries of a filled list are not looked at here, and an
    // empty featureGranularity gets no replacement.
    if (o.encodeInitialShapes.empty()) {
        const wchar_t* const shapeNull[] = {shapebuffer::getEncodeInitialShapesEnum().getValueById(0).c_str()};
        builder->setStringArray(L"encodeInitialShapes", shapeNull, 1);
    }
    if (o.generateModels.empty()) {
        const bool on[] = {true};
        builder->setBoolArray(L"generateModels", on, 1);
    }
    // The states are optional; without them only the option values are corrected.
    if (states)
        states->setState(L"facesWithHoles",
                         o.triangulateMeshes ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED);
}
