#pragma once

// Turn the leaf shapes of one initial shape into the features of a node content: one feature per
// initial shape or one per leaf shape, each with its reports and its "name".

#include "scenelayer/MergeableNodeContent.h"

#include "gnrx/ReportingStrategy.h"
#include "gnrx/ReportsAccumulator.h"

#include <cstddef>
#include <memory>
#include <string>

namespace gnr {
class AttributeMap;
}

namespace gnrx {
class GenerateContext;
class InitialShape;
class Shape;
} // namespace gnrx

// The initial shape a filler works on.
struct InitialShapeRecord {
    std::size_t index = 0;
    std::wstring name;
    const gnr::AttributeMap* attributes = nullptr; // not owned
};

class GeometryFiller {
public:
    explicit GeometryFiller(std::shared_ptr<MergeableNodeContent> content) : content(std::move(content)) {}
    virtual ~GeometryFiller() = default;
    GeometryFiller(const GeometryFiller&) = delete;
    GeometryFiller& operator=(const GeometryFiller&) = delete;

    virtual void addShape(const std::shared_ptr<gnrx::Shape>& shape) = 0;
    virtual void finishInitialShape(std::size_t initialShapeIndex) = 0;
    // The initial shape's own geometry as a feature with no reports but its name.
    virtual void addFallback(const gnrx::InitialShape& initialShape);

protected:
    std::shared_ptr<MergeableNodeContent> content;
    InitialShapeRecord initialShape;
};

// A filler whose reports come from the strategy S over the accumulator A; no reports at all when
// reports are not emitted. The strategy walks the shape tree, so it is made at the first shape,
// inside the encoder's error fallback.
template <class A, class S> class ReportingGeometryFiller : public GeometryFiller {
public:
    ReportingGeometryFiller(std::shared_ptr<MergeableNodeContent> content, InitialShapeRecord record,
                            gnrx::GenerateContext& context, bool emitReports);

protected:
    gnrx::ReportingStrategy& strategy();

private:
    gnrx::GenerateContext& mGenerateContext;
    bool mEmitReports;
    std::shared_ptr<gnrx::ReportingStrategy> mReportingStrategy;
};

extern template class ReportingGeometryFiller<gnrx::SumReportsAccumulator, gnrx::AllShapesReportingStrategy>;
extern template class ReportingGeometryFiller<gnrx::WriteFirstReportsAccumulator, gnrx::LeafShapeReportingStrategy>;

// All leaf shapes of the initial shape become one feature with the reports of the whole tree.
class PerInitialShapeGeometryFiller final
    : public ReportingGeometryFiller<gnrx::SumReportsAccumulator, gnrx::AllShapesReportingStrategy> {
public:
    using ReportingGeometryFiller::ReportingGeometryFiller;
    void addShape(const std::shared_ptr<gnrx::Shape>& shape) override;
    void finishInitialShape(std::size_t initialShapeIndex) override;
    // Drops the collected shapes: they are not written.
    void addFallback(const gnrx::InitialShape& initialShape) override;
};

// Every leaf shape becomes a feature named "<initial shape>.<rule>" with its own reports.
class PerLeafShapeGeometryFiller final
    : public ReportingGeometryFiller<gnrx::WriteFirstReportsAccumulator, gnrx::LeafShapeReportingStrategy> {
public:
    using ReportingGeometryFiller::ReportingGeometryFiller;
    void addShape(const std::shared_ptr<gnrx::Shape>& shape) override;
    void finishInitialShape(std::size_t) override {}
};
