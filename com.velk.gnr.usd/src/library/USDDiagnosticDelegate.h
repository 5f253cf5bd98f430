#pragma once

// Drops every diagnostic of the USD layer: the extensions report their own failures through
// exceptions, log records and the decoder's warnings.

#include "usdl/Diagnostics.h"

namespace usd {

class USDDiagnosticDelegate final : public usdl::TfDiagnosticMgr::Delegate {
public:
    void IssueError(const std::string& message) override;
    void IssueFatalError(const std::string& message) override;
    void IssueStatus(const std::string& message) override;
    void IssueWarning(const std::string& message) override;
};

// The library's one delegate, a static object that lives until the library is unloaded.
USDDiagnosticDelegate& diagnosticDelegate();

} // namespace usd
