/*
 * Defines the functions of the four option structs by including the same source once per struct.
 */
#include "textures/TextureEncoderTables.h"

#include <vector>

namespace textures {

// Both names must be set before the include. They are defined again for the next struct without an
// #undef here, which relies on the included file clearing them.
#define GNR_OPTION_TABLE_STRUCT JPGOptions
#define GNR_OPTION_TABLE_FILE "textures/JPGOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT PNGOptions
#define GNR_OPTION_TABLE_FILE "textures/PNGOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT TIFFOptions
#define GNR_OPTION_TABLE_FILE "textures/TIFFOptions.def"
#include "common/OptionTableFunctions.inc"

#define GNR_OPTION_TABLE_STRUCT RAWOptions
#define GNR_OPTION_TABLE_FILE "textures/RAWOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace textures
