/*
 * Gathers shape reports into a map from group key to one Reports object, either by appending
 * everything or by keeping the first entry per key. The code expects the add calls to come first
 * and finish after them. The sum and summarizing variants share the appending add and replace the
 * raw lists by summaries in finish, while the other two have nothing left to do there. The
 * factories at the end hand the implementations out as plain ReportsAccumulator pointers.
 */
#include "reports/ReportsAccumulators.h"

#include "reports/ReportSummaries.h"

#include <utility>
#include <vector>

namespace core {

namespace {

// Appends the elements whose key string object is not written yet, and marks them written.
template <class T>
void appendFirst(std::vector<T>& target, const std::vector<T>& source,
                 std::unordered_set<gnrx::Reports::Key>& written) {
    for (const T& element : source) {
        // The set grows during the loop, so repeats within one source are dropped too: two
        // elements under one key leave the first.
        if (written.contains(element.first))
            continue;
        target.push_back(element);
        written.insert(element.first);
    }
}

// Runs the summaries from the collection into a new map and swaps it in: a failure leaves the
// collection as it was.
template <class... Summaries> void summarizeInto(gnrx::ReportsMap& collection) {
    // The fold runs the summaries from left to right. Each is given the raw collection and the
    // same target map, so none has to read another's output.
    gnrx::ReportsMap summarized;
    (Summaries().run(collection, summarized), ...);
    collection.swap(summarized);
}

} // namespace

void AppendingReportsAccumulatorImpl::add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
                                          const std::shared_ptr<gnrx::Reports>& shapeReports) {
    // Null shape reports leave no trace, not even an empty group.
    if (!shapeReports)
        return;
    // A missing group and a group holding null both start from a copy, because a later append
    // would otherwise grow the caller's own object.
    const auto entry = collection.find(groupKey);
    if (entry == collection.end())
        collection.emplace(groupKey, std::make_shared<gnrx::Reports>(*shapeReports));
    else if (!entry->second)
        entry->second = std::make_shared<gnrx::Reports>(*shapeReports);
    else
        entry->second->append(shapeReports);
}

void AppendingReportsAccumulatorImpl::finish(gnrx::ReportsMap&) {}

AppendingReportsAccumulatorImpl::~AppendingReportsAccumulatorImpl() = default;

void SumReportsAccumulatorImpl::finish(gnrx::ReportsMap& collection) {
    summarizeInto<Sum>(collection);
}

void SummarizingReportsAccumulatorImpl::finish(gnrx::ReportsMap& collection) {
    summarizeInto<Cardinality, AvgSum, MinMax>(collection);
}

void WriteFirstReportsAccumulatorImpl::add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
                                           const std::shared_ptr<gnrx::Reports>& shapeReports) {
    if (!shapeReports)
        return;
    // The lookup creates the group, so even reports with empty lists leave an entry behind.
    std::shared_ptr<gnrx::Reports>& entry = collection[groupKey];
    if (!entry)
        entry = std::make_shared<gnrx::Reports>();
    // The group's own object fed back in: read a copy, as appending grows the lists read.
    const std::shared_ptr<gnrx::Reports> source =
        entry == shapeReports ? std::make_shared<gnrx::Reports>(*shapeReports) : shapeReports;
    // Bools, floats and strings are tracked apart, so one key can be written once in each list.
    // The sets belong to this accumulator and finish does not clear them.
    appendFirst(entry->bools, source->bools, mBoolKeys[groupKey]);
    appendFirst(entry->floats, source->floats, mFloatKeys[groupKey]);
    appendFirst(entry->strings, source->strings, mStringKeys[groupKey]);
}

void WriteFirstReportsAccumulatorImpl::finish(gnrx::ReportsMap&) {}

WriteFirstReportsAccumulatorImpl::~WriteFirstReportsAccumulatorImpl() = default;

} // namespace core

namespace gnrx {

AppendingReportsAccumulator::AppendingReportsAccumulator() = default;
SumReportsAccumulator::SumReportsAccumulator() = default;
SummarizingReportsAccumulator::SummarizingReportsAccumulator() = default;
WriteFirstReportsAccumulator::WriteFirstReportsAccumulator() = default;

std::shared_ptr<ReportsAccumulator> AppendingReportsAccumulator::create() {
    return std::make_shared<core::AppendingReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> SumReportsAccumulator::create() {
    return std::make_shared<core::SumReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> SummarizingReportsAccumulator::create() {
    return std::make_shared<core::SummarizingReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> WriteFirstReportsAccumulator::create() {
    return std::make_shared<core::WriteFirstReportsAccumulatorImpl>();
}

} // namespace gnrx
