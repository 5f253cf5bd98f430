#include "AlembicEncoderFactory.h"

// The icon of the Alembic encoder: an orange "A" on a dark tile, 64 x 64 RGBA.
namespace alembic {

const char* const ICON =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAABSUlEQVR42u3b0Q3CMAwEUMbpJyMwIMOyAUj8Q5v47nxpL1K/KKnzbBVaObdbRs"
    "Z3bPfH+0pHAAIQgD6A13P7eQTg7AD/Fq9ECEAAGgCOLF6FEAA1wMjiFQg2AHufnQJgL8sdVWABMHrOkgBHs6uugnaA6rlLAIxmVVkFrQDo7wTA"
    "EaCyEAVCAJgA1ZuZ4mbYAqCeowUAlT12FcgBuueSAKCzxqwCKYDbnBQAVrZY88oAXCsrAEgA9k8WY34JgNufKwqA6hkefR06gMvjNRVA/R4PeT"
    "06gPqQAzgtfgYhAAEoADgufhSBAuDQZ0QHcGhwQsQBB+jo9ZMDuGQfEQ8UoLPjUwbglv1qXDAAh75fOoBr9ivxQQCcur8DwAJwL//ZOMsAjpsg"
    "4ACrZH8m3hKA81YYGMBq2R+NexpghQ1REIDsGgvAxQAyLjo+LTSIPCaBG1kAAAAASUVORK5CYII=";

} // namespace alembic
