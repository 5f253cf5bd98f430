/*
 * Repairs the hole table of a mesh in place and turns the repair counts into at most one rule
 * error, so a mesh that needed nothing leaves the report untouched.
 */
#include "operations/MeshHoleRepair.h"

#include "util/base/StringConversion.h"
#include "util/mesh/HoleRepair.h"

#include <string>

namespace core::ops {

void repairMeshHoles(OperationContext& context, util::Mesh& mesh) {
    const util::mesh::HoleRepairCounts counts = util::mesh::repairHoles(mesh, {.normalise = true});
    if (counts.illegalEntries == 0 && counts.removedHoles == 0 && counts.turnedHoles == 0)
        return;
    // Two turned holes alone give "2 hole(s) with wrong vertex order (inverted); " after the
    // prefix; the closing separator stays.
    std::wstring message = L"Mesh '" + util::fromOSNarrow(mesh.name) + L"' contained: ";
    if (counts.illegalEntries != 0)
        message += std::to_wstring(counts.illegalEntries) + L" illegal hole structure entries (removed); ";
    if (counts.removedHoles != 0)
        message += std::to_wstring(counts.removedHoles) + L" hole(s) outside its boundary (removed); ";
    if (counts.turnedHoles != 0)
        message += std::to_wstring(counts.turnedHoles) + L" hole(s) with wrong vertex order (inverted); ";
    context.addSRLError(message);
}

} // namespace core::ops
