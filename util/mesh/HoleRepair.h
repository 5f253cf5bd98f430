#pragma once

#include "util/Mesh.h"
#include "util/base/TestSeam.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util::mesh {

struct HoleRepairParams {
    // Rebuild the table through readHoleTable first; without it a table naming a face beyond the
    // faces, or not ending a group, is refused with std::runtime_error "illegal hole index."
    // before anything changes.
    bool normalise = true;
};

struct HoleRepairCounts {
    // Old table length less the normalised one.
    std::size_t illegalEntries = 0;
    std::size_t removedHoles = 0;
    std::size_t turnedHoles = 0;
};

// Removes every hole that touches, crosses or leaves its outer face, or overlaps an earlier hole
// of its group, and reverses every remaining hole wound like its outer face. Large groups go
// through box octrees, others pairwise.
HoleRepairCounts repairHoles(Mesh& mesh, const HoleRepairParams& params);

// The octree check of one group (outer face and its holes); the counts are added to.
void repairFaceHoles(Mesh& mesh, std::uint32_t outerFace, const std::vector<std::uint32_t>& groupHoles,
                     HoleRepairCounts& counts);

} // namespace util::mesh

namespace testseams {

// Whether repairHoles checks every group pairwise, never through the octrees; no definition: false.
GNR_TEST_SEAM bool pairwiseHoleRepair();
// Called by repairHoles for every group it checks through the octrees.
GNR_TEST_SEAM void holeRepairUsedOctree();

} // namespace testseams
