#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {
class SRLError;
}

namespace core {

struct SRData;

// What the rules emitted for one shape: rule errors and warnings, print output, reports and the
// access record of local edits. One per run, then one per shape id in the shape tree.
struct ShapeRecord {
    using ErrorList = std::vector<std::shared_ptr<gnrx::SRLError>>;
    using Key = std::shared_ptr<const std::wstring>;
    using BoolReports = std::vector<std::pair<Key, bool>>;
    using FloatReports = std::vector<std::pair<Key, double>>;
    using StringReports = std::vector<std::pair<Key, std::shared_ptr<const std::wstring>>>;

    ShapeRecord() = default;
    ShapeRecord(const ShapeRecord&) = default;
    ShapeRecord(ShapeRecord&&) noexcept = default;
    ShapeRecord& operator=(const ShapeRecord&) = default;
    ShapeRecord& operator=(ShapeRecord&&) noexcept = default;
    // The room of the report lists stays with the thread for its next runs' reports.
    ~ShapeRecord();

    // Gives an empty report list the room of one dropped before on this thread, else room for a
    // few reports: a run that reports mostly reports a few values.
    template <class List> static void roomForReports(List& list);

    ErrorList srlErrors;
    std::wstring print;
    BoolReports boolReports;
    FloatReports floatReports;
    StringReports stringReports;
    // Where the run read and wrote attributes per tracker node (only when access locations are
    // tracked and the run recorded any).
    std::shared_ptr<const SRData> accessRecord;

    bool hasReports() const { return !boolReports.empty() || !floatReports.empty() || !stringReports.empty(); }
    bool empty() const { return srlErrors.empty() && print.empty() && !hasReports() && !accessRecord; }
};

} // namespace core
