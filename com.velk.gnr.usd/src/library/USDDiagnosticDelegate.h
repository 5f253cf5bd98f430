#pragma once

// Drops every diagnostic of the USD layer: the extensions report their own failures through
// exceptions, log records and the decoder's warnings.

#include "usdl/Diagnostics.h"

namespace usd {

// Built on the manager it may be added to: the manager is built first and so released after it,
// and the delegate's destructor takes it out of the manager, so that no later diagnostic calls a
// released delegate.
class USDDiagnosticDelegate final : public usdl::TfDiagnosticMgr::Delegate {
public:
    explicit USDDiagnosticDelegate(usdl::TfDiagnosticMgr& manager) : mManager(manager) {}
    USDDiagnosticDelegate(const USDDiagnosticDelegate&) = delete;
    USDDiagnosticDelegate& operator=(const USDDiagnosticDelegate&) = delete;
    ~USDDiagnosticDelegate() override;

    void IssueError(const std::string& message) override;
    void IssueFatalError(const std::string& message) override;
    void IssueStatus(const std::string& message) override;
    void IssueWarning(const std::string& message) override;

private:
    usdl::TfDiagnosticMgr& mManager;
};

// The library's one delegate, a static object that lives until the library is unloaded.
USDDiagnosticDelegate& diagnosticDelegate();

} // namespace usd
