#pragma once

// The encoder's reports accumulator: keeps every report of a group while the shapes are visited,
// then condenses each group to one entry per name: floats summed, bool and string values joined
// with ";" into string reports (the bool ones first), names in ascending UTF-16 order per list.

#include "gnrx/ReportsAccumulator.h"

#include <memory>

namespace unreal {

class UnrealReportsAccumulator final : public gnrx::AppendingReportsAccumulator {
public:
    static std::shared_ptr<UnrealReportsAccumulator> create();

    // Appends to the group's set; a new group gets a copy of the reports (the shape's own set is
    // never changed by later appends).
    void add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
             const std::shared_ptr<gnrx::Reports>& shapeReports) override;
    // Replaces every group's set by its condensed form; a failure leaves the collection as it was.
    void finish(gnrx::ReportsMap& collection) override;
};

// The condensed form of one set.
std::shared_ptr<gnrx::Reports> condenseReports(const gnrx::Reports& reports);

} // namespace unreal
