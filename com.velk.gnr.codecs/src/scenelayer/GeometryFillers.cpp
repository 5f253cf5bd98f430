/*
 * Feeds the leaf shapes of one initial shape into a node content, either collected in the
 * content's shared preparator and closed as one feature, or added one by one. The encoder calls
 * addShape for each leaf and then finishInitialShape; when a step throws and fallbacks are
 * enabled, addFallback follows. Both variants take their reports from a strategy made on first use
 * and pass them through withNameReport together with the feature's name.
 */
#include "scenelayer/GeometryFillers.h"

#include "scenelayer/FeatureNames.h"

#include "common/NotReportingStrategy.h"

#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Shape.h"

void GeometryFiller::addFallback(const gnrx::InitialShape& shape) {
    content->addInitialShape(shape, initialShape.index, i3s::withNameReport(nullptr, initialShape.name));
}

template <class A, class S>
ReportingGeometryFiller<A, S>::ReportingGeometryFiller(std::shared_ptr<MergeableNodeContent> content,
                                                       InitialShapeRecord record, gnrx::GenerateContext& context,
                                                       bool emitReports)
    : GeometryFiller(std::move(content)), mGenerateContext(context), mEmitReports(emitReports) {
    // The base constructor takes just the content, so the protected record is filled here, before
    // strategy() reads its index.
    initialShape = std::move(record);
}

template <class A, class S> gnrx::ReportingStrategy& ReportingGeometryFiller<A, S>::strategy() {
    if (!mReportingStrategy) {
        if (mEmitReports)
            mReportingStrategy = S::create(mGenerateContext, initialShape.index, A::create());
        else
            mReportingStrategy = std::make_shared<common::NotReportingStrategy>();
    }
    return *mReportingStrategy;
}

// The member templates are defined in this source alone and the header declares these two
// instantiations extern, so a filler with another strategy and accumulator needs its own line here
// and there.
template class ReportingGeometryFiller<gnrx::SumReportsAccumulator, gnrx::AllShapesReportingStrategy>;
template class ReportingGeometryFiller<gnrx::WriteFirstReportsAccumulator, gnrx::LeafShapeReportingStrategy>;

void PerInitialShapeGeometryFiller::addShape(const std::shared_ptr<gnrx::Shape>& shape) {
    content->getSharedPreparator().addShape(content->getCache(), shape, initialShape.attributes, nullptr);
}

void PerInitialShapeGeometryFiller::finishInitialShape(std::size_t initialShapeIndex) {
    const std::shared_ptr<gnrx::Reports>& reports = strategy().getReports();
    content->addPreparedShapes(initialShapeIndex, i3s::withNameReport(reports, initialShape.name));
}

void PerInitialShapeGeometryFiller::addFallback(const gnrx::InitialShape& shape) {
    content->releaseSharedPreparator();
    GeometryFiller::addFallback(shape);
}

void PerLeafShapeGeometryFiller::addShape(const std::shared_ptr<gnrx::Shape>& shape) {
    // With the initial shape "Lot" and the rule "Roof" the feature is named "Lot.Roof".
    const std::wstring featureName = initialShape.name + L"." + gnrx::ShapeUtils::getRuleName(*shape);
    const std::shared_ptr<gnrx::Reports>& reports = strategy().getReports(shape->getID());
    content->addLeafShape(shape, initialShape.index, initialShape.attributes,
                          i3s::withNameReport(reports, featureName));
}
