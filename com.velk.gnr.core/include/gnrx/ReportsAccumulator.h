#pragma once

#include "gnr/Export.h"
#include "gnrx/Reports.h"

#include <cstdint>
#include <map>
#include <memory>

namespace gnrx {

// The reports of several shapes merged per group, ascending by group key. What a key means (a
// shape id, or 0 for the whole initial shape) is up to the strategy that owns the collection.
using ReportsMap = std::map<std::uint32_t, std::shared_ptr<Reports>>;

// Decides how the reports of a group's shapes are merged and what is handed out at the end: a
// strategy calls add once per (group, contributing shape), then finish once. The shape reports
// passed to add are only read, never kept. An accumulator serves one collection and is used by
// one thread.
class GNR_API ReportsAccumulator {
public:
    virtual void add(ReportsMap& collection, std::uint32_t groupKey, const std::shared_ptr<Reports>& shapeReports) = 0;
    virtual void finish(ReportsMap& collection) = 0;

    ReportsAccumulator(const ReportsAccumulator&) = default;
    ReportsAccumulator& operator=(const ReportsAccumulator&) = default;

protected:
    ReportsAccumulator() = default;
    // Accumulators are owned through shared pointers made for their own class.
    ~ReportsAccumulator() = default;
};

// Every report of a group, concatenated list by list in the order added; duplicates stay.
class GNR_API AppendingReportsAccumulator : public ReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();
    AppendingReportsAccumulator();

protected:
    ~AppendingReportsAccumulator() = default;
};

// Per report key the sum of its values, under the key itself: floats add up, a bool is true when
// any value is, a string gives its most frequent value (ties to the one reported first).
class GNR_API SumReportsAccumulator : public AppendingReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();
    SumReportsAccumulator();

protected:
    ~SumReportsAccumulator() = default;
};

// Per report key its count ("_n", keys of every type), sum and average ("_sum", "_avg") and
// minimum and maximum ("_min", "_max"), in that order of blocks, keys ascending by UTF-16 code
// units in each block.
class GNR_API SummarizingReportsAccumulator : public AppendingReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();
    SummarizingReportsAccumulator();

protected:
    ~SummarizingReportsAccumulator() = default;
};

// Every report of a group, but per value type only the first value fed for each key string
// object (identity, not text: equal keys in two string objects are two keys). The keys written
// are remembered for the accumulator's life, so it serves one strategy only.
class GNR_API WriteFirstReportsAccumulator : public ReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();
    WriteFirstReportsAccumulator();

protected:
    ~WriteFirstReportsAccumulator() = default;
};

} // namespace gnrx
