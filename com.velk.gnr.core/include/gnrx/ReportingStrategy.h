#pragma once

#include "gnr/Export.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Reports.h"
#include "gnrx/ReportsAccumulator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gnrx {

// The reports of one initial shape, grouped per shape id or for the whole initial shape and
// merged by an accumulator. create walks the shape tree, feeds the accumulator and has it finish;
// afterwards the strategy never changes. Each strategy answers one of the two questions and
// throws std::domain_error for the other. Where there is nothing to give, the answer is an empty
// pointer. Returned references stay valid while the strategy lives. A strategy, like its
// generate context, serves one thread.
class GNR_API ReportingStrategy {
public:
    virtual ~ReportingStrategy();
    // The reports of the whole initial shape.
    virtual const std::shared_ptr<Reports>& getReports() const = 0;
    // The reports of the group of that shape id.
    virtual const std::shared_ptr<Reports>& getReports(std::uint32_t shapeId) const = 0;

    ReportingStrategy(const ReportingStrategy&) = default;
    ReportingStrategy& operator=(const ReportingStrategy&) = default;

protected:
    ReportingStrategy() = default;
};

// One group per leaf shape, under its id: the leaf's reports, then those of each ancestor up to
// the root. Refuses the whole initial shape.
class GNR_API LeafShapeReportingStrategy : public ReportingStrategy {
public:
    // Errors of the generate context, the iterators and the accumulator pass unchanged; a null
    // accumulator throws std::invalid_argument.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::size_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);
    ~LeafShapeReportingStrategy() override;

protected:
    LeafShapeReportingStrategy();
};

// One group, key 0, of every report of the tree. Refuses single shapes.
class GNR_API AllShapesReportingStrategy : public ReportingStrategy {
public:
    // As LeafShapeReportingStrategy::create.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::size_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);
    ~AllShapesReportingStrategy() override;

protected:
    AllShapesReportingStrategy();
};

// One group per shape with reports, under its id: that shape's own reports. Refuses the whole
// initial shape.
class GNR_API SingleShapeReportingStrategy : public ReportingStrategy {
public:
    // As LeafShapeReportingStrategy::create.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::size_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);
    ~SingleShapeReportingStrategy() override;

protected:
    SingleShapeReportingStrategy();
};

} // namespace gnrx
