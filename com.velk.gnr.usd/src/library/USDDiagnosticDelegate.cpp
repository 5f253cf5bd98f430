#include "library/USDDiagnosticDelegate.h"

namespace usd {

namespace {

USDDiagnosticDelegate DELEGATE(usdl::TfDiagnosticMgr::GetInstance());

} // namespace

USDDiagnosticDelegate::~USDDiagnosticDelegate() {
    try {
        mManager.RemoveDelegate(this);
    } catch (...) {
        // A release never throws; a manager that cannot take it out is going away itself.
    }
}

void USDDiagnosticDelegate::IssueError(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueFatalError(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueStatus(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueWarning(const std::string& /*message*/) {}

USDDiagnosticDelegate& diagnosticDelegate() {
    return DELEGATE;
}

} // namespace usd
