#pragma once

// The reporting strategy of an encoder told not to emit reports: both queries answer an empty
// pointer.

#include "gnrx/ReportingStrategy.h"

#include <memory>

namespace common {

class NotReportingStrategy : public gnrx::ReportingStrategy {
public:
    NotReportingStrategy() = default;
    const std::shared_ptr<gnrx::Reports>& getReports() const override { return mNone; }
    const std::shared_ptr<gnrx::Reports>& getReports(std::uint32_t) const override { return mNone; }

private:
    std::shared_ptr<gnrx::Reports> mNone;
};

} // namespace common
