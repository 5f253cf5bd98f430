/*
 * Supplies the reduced enumerations the encoder offers and passes its option table on to the
 * shared code that writes defaults and annotations.
 */
#include "VOBOptions.h"

#include "common/EncoderUtils.h"

#include <vector>

const gnrx::StringEnum& getVOBMeshGranularityEnum() {
    return common::getMeshGranularityNoInstancedEnum();
}

const gnrx::StringEnum& getVOBVertexNormalsEnum() {
    static const int ids[] = {2, 3};
    static const gnrx::StringEnum items(common::getVertexNormalsEnum(), ids);
    return items;
}

const gnrx::StringEnum& getVOBTextureCoordinatesEnum() {
    return common::getTextureCoordinatesNoAllEnum();
}

namespace vob {

#define GNR_OPTION_TABLE_STRUCT VOBOptions
#define GNR_OPTION_TABLE_FILE "VOBOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace vob

// The first table row is dropped by position, so errorFallback has to stay first in
// VOBOptions.def, here and for the annotations below.
void setVOBEncoderDefaultOptions(gnr::AttributeMapBuilder& builder) {
    common::setDefaultOptions(builder, vob::VOBOptions::rows().subspan(1));
}

void annotateVOBEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    common::annotateOptions(annotator, vob::VOBOptions::rows().subspan(1));
}
