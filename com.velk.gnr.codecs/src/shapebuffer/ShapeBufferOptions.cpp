/*
 * Defines the option enumerations as tables of id, name and description, and pulls in the shared
 * functions for the option table. ShapeBufferOptions holds the ids; the validator turns them back
 * into names.
 */
#include "shapebuffer/ShapeBufferOptions.h"

#include <vector>

namespace shapebuffer {

// The table is built on the first call, and the returned reference stays valid until exit.
const gnrx::StringEnum& getEncodeInitialShapesEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"shapeNull", L"Do not encode initial shapes."},
        {51, L"shapeGeneralPolygon", L"Encode initial shapes as polygons."},
        {54, L"shapeGeneralMultiPatch", L"Encode initial shapes as multipatches."},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getFeatureGranularityEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"FEATURE_PER_SHAPE", L"One Feature Per Shape"},
        {1, L"FEATURE_PER_LEAF_SHAPE", L"One Feature Per Leaf Shape"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getEmitReportsEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"NONE", L"Do not export any reports"},
        {1, L"SUM_ONLY", L"Only export the sum of the reports"},
        {2, L"FULL", L"Export the full summary of the reports"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

// Both macros have to be defined before the include, which takes the struct and its table from
// them.
#define GNR_OPTION_TABLE_STRUCT ShapeBufferOptions
#define GNR_OPTION_TABLE_FILE "shapebuffer/ShapeBufferOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace shapebuffer
