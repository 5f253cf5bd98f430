/*
 * Feeds the leaf shapes of one initial shape to an encode preparator, either through the
 * preparator's own bulk call or leaf by leaf with reports attached. An exception on either path
 * ends in one handler, where the caller's function chooses between rethrowing and using the
 * initial shape itself.
 */
#include "common/LeafShapes.h"

#include "common/EncodeFailure.h"

#include "gnr/Status.h"
#include "gnrx/ReportingStrategy.h"
#include "gnrx/Reports.h"
#include "gnrx/ReportsAccumulator.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"

#include <memory>

namespace common {

const gnrx::InitialShape& requireInitialShape(const gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    const gnrx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    if (initialShape == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "no initial shape at this index");
    return *initialShape;
}

bool addLeafShapes(gnrx::GenerateContext& context, std::size_t initialShapeIndex, gnrx::EncodePreparator& preparator,
                   bool leafReports, const char* location, gnr::Callbacks* callbacks,
                   const std::function<bool()>& fallBack) {
    // Looked up outside the try block, so a missing initial shape always reaches the caller and
    // fallBack is not asked about it.
    const gnrx::InitialShape& initialShape = requireInitialShape(context, initialShapeIndex);
    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());
    bool added = false;
    try {
        // This path stays inside the try block so that failures of the bulk call reach the same
        // handler.
        if (!leafReports) {
            // The preparator adds them, prepared on the look-ahead's workers where the encoder
            // asked for it (prepareAhead).
            if (preparator.addLeafShapes(cache, context, initialShapeIndex) != 0)
                added = true;
            return added;
        }
        // Strategy and iterator are created for the same context and index, since the reports are
        // looked up by the ID of each leaf.
        const std::shared_ptr<gnrx::ReportingStrategy> strategy = gnrx::LeafShapeReportingStrategy::create(
            context, initialShapeIndex, gnrx::WriteFirstReportsAccumulator::create());
        const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
        // A null shape ends the iteration; with no leaves at all the result stays false.
        for (auto shape = leaves->getNext(); shape; shape = leaves->getNext()) {
            preparator.addShape(cache, shape, initialShape.getAttributeMap(), strategy->getReports(shape->getID()));
            added = true;
        }
    } catch (...) {
        if (!fallBack())
            throw;
        if (location != nullptr)
            reportEncodeException(location, initialShapeIndex, callbacks);
        preparator.addInitialShape(cache, initialShape, initialShapeIndex);
        added = true;
    }
    return added;
}

} // namespace common
