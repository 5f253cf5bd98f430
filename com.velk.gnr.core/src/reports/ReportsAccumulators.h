#pragma once

// The accumulators behind the factories of gnrx/ReportsAccumulator.h. The sum and summarizing
// factories make appending accumulators with another finish.
#include "gnrx/ReportsAccumulator.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace core {

class AppendingReportsAccumulatorImpl : public gnrx::AppendingReportsAccumulator {
public:
    // A new group starts with a copy of the shape reports; later ones are appended list by list.
    void add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
             const std::shared_ptr<gnrx::Reports>& shapeReports) override;
    void finish(gnrx::ReportsMap& collection) override;
    virtual ~AppendingReportsAccumulatorImpl();
};

// Finishes with the sum per key.
class SumReportsAccumulatorImpl final : public AppendingReportsAccumulatorImpl {
public:
    void finish(gnrx::ReportsMap& collection) override;
};

// Finishes with count, sum and average, minimum and maximum per key.
class SummarizingReportsAccumulatorImpl final : public AppendingReportsAccumulatorImpl {
public:
    void finish(gnrx::ReportsMap& collection) override;
};

class WriteFirstReportsAccumulatorImpl final : public gnrx::WriteFirstReportsAccumulator {
public:
    void add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
             const std::shared_ptr<gnrx::Reports>& shapeReports) override;
    void finish(gnrx::ReportsMap& collection) override;
    virtual ~WriteFirstReportsAccumulatorImpl();

    // The key string objects written, per group. Held, not just compared by address: a key freed
    // and another made at its place must not pass for it.
    using WrittenKeys = std::unordered_map<std::uint32_t, std::unordered_set<gnrx::Reports::Key>>;

private:
    WrittenKeys mBoolKeys;
    WrittenKeys mFloatKeys;
    WrittenKeys mStringKeys;
};

} // namespace core
