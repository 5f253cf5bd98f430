/*
 * Names the struct and the table for the shared include that supplies the option functions.
 */
#include "AlembicOptions.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"

#include <vector>

namespace alembic {

#define GNR_OPTION_TABLE_STRUCT AlembicOptions
#define GNR_OPTION_TABLE_FILE "AlembicOptions.def"
#include "common/OptionTableFunctions.inc"

} // namespace alembic
