#pragma once

// The strategies behind the factories of gnrx/ReportingStrategy.h. Each holds the collection its
// creation filled and answers from it alone.
#include "gnrx/ReportingStrategy.h"

#include <cstdint>
#include <memory>

namespace core {

// The one empty reports pointer every strategy answers where there is nothing to give.
const std::shared_ptr<gnrx::Reports>& noReports();

class LeafShapeReportingStrategyImpl final : public gnrx::LeafShapeReportingStrategy {
public:
    explicit LeafShapeReportingStrategyImpl(gnrx::ReportsMap collection);
    const std::shared_ptr<gnrx::Reports>& getReports() const override;
    const std::shared_ptr<gnrx::Reports>& getReports(std::uint32_t shapeId) const override;

private:
    gnrx::ReportsMap mCollection;
};

class AllShapesReportingStrategyImpl final : public gnrx::AllShapesReportingStrategy {
public:
    explicit AllShapesReportingStrategyImpl(gnrx::ReportsMap collection);
    const std::shared_ptr<gnrx::Reports>& getReports() const override;
    const std::shared_ptr<gnrx::Reports>& getReports(std::uint32_t shapeId) const override;

private:
    gnrx::ReportsMap mCollection;
};

class SingleShapeReportingStrategyImpl final : public gnrx::SingleShapeReportingStrategy {
public:
    explicit SingleShapeReportingStrategyImpl(gnrx::ReportsMap collection);
    const std::shared_ptr<gnrx::Reports>& getReports() const override;
    const std::shared_ptr<gnrx::Reports>& getReports(std::uint32_t shapeId) const override;

private:
    gnrx::ReportsMap mCollection;
};

} // namespace core
