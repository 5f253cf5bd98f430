/*
 * Gets the functions of SRLMatOptions from a shared include, steered by two macros.
 */
#include "srlmat/SRLMatOptions.h"

#include <vector>

namespace srlmat {

#define GNR_OPTION_TABLE_STRUCT SRLMatOptions
#define GNR_OPTION_TABLE_FILE "srlmat/SRLMatOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace srlmat
