/*
 * Builds three groupings of the reports in a shape tree: per leaf including its ancestors, all
 * under key 0, and per reporting shape. Each create checks the accumulator, walks the tree, passes
 * the reports to the accumulator and calls finish once; the strategy object then takes over the
 * resulting map. After that getReports only looks up, and the overload that a strategy does not
 * serve throws std::domain_error.
 */
#include "reports/ReportingStrategies.h"

#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"

#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

namespace {

bool hasReports(const gnrx::Shape& shape) {
    return !shape.getBoolReports().empty() || !shape.getFloatReports().empty() || !shape.getStringReports().empty();
}

// Makes a new object on each call, so collectLeafChains calls it once per shape and lets all
// leaves below that shape share the result.
std::shared_ptr<gnrx::Reports> reportsOf(const gnrx::Shape& shape) {
    return std::make_shared<gnrx::Reports>(shape.getBoolReports(), shape.getFloatReports(), shape.getStringReports());
}

// Turns a null pointer into an exception before the tree is walked. The reference is used only
// while create runs, whose parameter keeps the accumulator alive.
gnrx::ReportsAccumulator& accumulatorOf(const std::shared_ptr<gnrx::ReportsAccumulator>& accumulator) {
    if (!accumulator)
        throw std::invalid_argument("reporting strategy: no reports accumulator");
    return *accumulator;
}

// An unknown key is no error and gives the shared null pointer. The reference otherwise points
// into the collection and is valid only as long as that is.
const std::shared_ptr<gnrx::Reports>& groupOf(const gnrx::ReportsMap& collection, std::uint32_t key) {
    const auto found = collection.find(key);
    return found != collection.end() ? found->second : noReports();
}

// Every leaf gets the reports of its chain: its own, then each ancestor's up to the root.
gnrx::ReportsMap collectLeafChains(gnrx::GenerateContext& context, std::size_t index,
                                   gnrx::ReportsAccumulator& accumulator) {
    std::set<std::uint32_t> leaves;
    {
        // The inner scope releases this iterator before the second one is created on the same
        // context.
        const auto it = gnrx::LeafIterator::create(context, index);
        while (const auto shape = it->getNext())
            leaves.insert(shape->getID());
    }
    // Parent ids by shape id; -1 at index 0 ends every walk (the root's parent is 0).
    std::vector<std::int64_t> parents{-1};
    std::unordered_map<std::uint32_t, std::shared_ptr<gnrx::Reports>> own;
    {
        const auto it = gnrx::DepthFirstIterator::create(context, index);
        while (const auto shape = it->getNext()) {
            const std::uint32_t id = shape->getID();
            // Ids need not arrive in ascending order, so the table grows on demand. Ids that no
            // shape has keep -1, which ends a walk that reaches them.
            if (id >= parents.size())
                parents.resize(std::size_t{id} + 1, -1);
            parents[id] = shape->getParentID();
            if (hasReports(*shape))
                own.try_emplace(id, reportsOf(*shape));
        }
    }
    gnrx::ReportsMap collection;
    for (const std::uint32_t leaf : leaves) {
        // At most one step per shape: a malformed parent chain cannot loop.
        std::int64_t i = leaf;
        // With leaf 5 under shape 2 under root 1, the walk visits 5, 2, 1 and 0, then stops at the
        // -1 stored for 0. Reports are therefore added from the leaf upwards.
        for (std::size_t steps = 0; i >= 0 && static_cast<std::size_t>(i) < parents.size() && steps < parents.size();
             ++steps) {
            // Shapes without reports are skipped, so a leaf whose whole chain has none adds
            // nothing to the collection.
            const auto found = own.find(static_cast<std::uint32_t>(i));
            if (found != own.end())
                accumulator.add(collection, leaf, found->second);
            i = parents[static_cast<std::size_t>(i)];
        }
    }
    // Comes after the last add, when each leaf's group has received its whole chain.
    accumulator.finish(collection);
    return collection;
}

// The shapes with reports, each under the key `keyOf` gives it.
template <class KeyOf>
gnrx::ReportsMap collectReporting(gnrx::GenerateContext& context, std::size_t index,
                                  gnrx::ReportsAccumulator& accumulator, KeyOf keyOf) {
    gnrx::ReportsMap collection;
    {
        // Here the iterator is gone before finish runs. The key decides the grouping: shapes given
        // the same key are added to the same group, in the iterator's order.
        const auto it = gnrx::SRLReportIterator::create(context, index);
        while (const auto shape = it->getNext())
            accumulator.add(collection, keyOf(*shape), reportsOf(*shape));
    }
    accumulator.finish(collection);
    return collection;
}

} // namespace

// One null pointer for the whole run, so functions returning a reference have something to refer
// to when there are no reports. Callers must test the pointer before using it.
const std::shared_ptr<gnrx::Reports>& noReports() {
    static const std::shared_ptr<gnrx::Reports> none;
    return none;
}

LeafShapeReportingStrategyImpl::LeafShapeReportingStrategyImpl(gnrx::ReportsMap collection)
    : mCollection(std::move(collection)) {}

const std::shared_ptr<gnrx::Reports>& LeafShapeReportingStrategyImpl::getReports() const {
    throw std::domain_error("LeafShapeReportsCollector does not support domain-less reports");
}

// Answers for leaves only: the id of an inner shape has no group of its own, as its reports are
// filed under the leaves below it.
const std::shared_ptr<gnrx::Reports>& LeafShapeReportingStrategyImpl::getReports(std::uint32_t shapeId) const {
    return groupOf(mCollection, shapeId);
}

AllShapesReportingStrategyImpl::AllShapesReportingStrategyImpl(gnrx::ReportsMap collection)
    : mCollection(std::move(collection)) {}

const std::shared_ptr<gnrx::Reports>& AllShapesReportingStrategyImpl::getReports() const {
    // create files everything under key 0, so a single entry with that key holds all the reports.
    // An empty map gives the null pointer.
    if (mCollection.size() == 1 && mCollection.begin()->first == 0)
        return mCollection.begin()->second;
    return noReports();
}

const std::shared_ptr<gnrx::Reports>& AllShapesReportingStrategyImpl::getReports(std::uint32_t) const {
    throw std::domain_error("InitialShapeReportsCollector does not support individual shapes");
}

SingleShapeReportingStrategyImpl::SingleShapeReportingStrategyImpl(gnrx::ReportsMap collection)
    : mCollection(std::move(collection)) {}

const std::shared_ptr<gnrx::Reports>& SingleShapeReportingStrategyImpl::getReports() const {
    throw std::domain_error("SingleShapeReportsCollector does not support whole shape tree");
}

// Gives the shape's own reports without its ancestors'; null for an id that has no group.
const std::shared_ptr<gnrx::Reports>& SingleShapeReportingStrategyImpl::getReports(std::uint32_t shapeId) const {
    return groupOf(mCollection, shapeId);
}

} // namespace core

namespace gnrx {

ReportingStrategy::~ReportingStrategy() = default;

LeafShapeReportingStrategy::LeafShapeReportingStrategy() = default;
LeafShapeReportingStrategy::~LeafShapeReportingStrategy() = default;
AllShapesReportingStrategy::AllShapesReportingStrategy() = default;
AllShapesReportingStrategy::~AllShapesReportingStrategy() = default;
SingleShapeReportingStrategy::SingleShapeReportingStrategy() = default;
SingleShapeReportingStrategy::~SingleShapeReportingStrategy() = default;

std::shared_ptr<ReportingStrategy> LeafShapeReportingStrategy::create(GenerateContext& context, std::size_t index,
                                                                      std::shared_ptr<ReportsAccumulator> accumulator) {
    return std::make_shared<core::LeafShapeReportingStrategyImpl>(
        core::collectLeafChains(context, index, core::accumulatorOf(accumulator)));
}

std::shared_ptr<ReportingStrategy> AllShapesReportingStrategy::create(GenerateContext& context, std::size_t index,
                                                                      std::shared_ptr<ReportsAccumulator> accumulator) {
    // The constant key puts the reports of the whole tree into one group, the one getReports()
    // looks for.
    return std::make_shared<core::AllShapesReportingStrategyImpl>(core::collectReporting(
        context, index, core::accumulatorOf(accumulator), [](const Shape&) { return std::uint32_t{0}; }));
}

std::shared_ptr<ReportingStrategy>
SingleShapeReportingStrategy::create(GenerateContext& context, std::size_t index,
                                     std::shared_ptr<ReportsAccumulator> accumulator) {
    // Keyed by the shape's own id, so reports of different shapes stay in separate groups.
    return std::make_shared<core::SingleShapeReportingStrategyImpl>(core::collectReporting(
        context, index, core::accumulatorOf(accumulator), [](const Shape& shape) { return shape.getID(); }));
}

} // namespace gnrx
