#include "library/USDDiagnosticDelegate.h"

namespace usd {

namespace {

USDDiagnosticDelegate DELEGATE;

} // namespace

void USDDiagnosticDelegate::IssueError(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueFatalError(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueStatus(const std::string& /*message*/) {}
void USDDiagnosticDelegate::IssueWarning(const std::string& /*message*/) {}

USDDiagnosticDelegate& diagnosticDelegate() {
    return DELEGATE;
}

} // namespace usd
