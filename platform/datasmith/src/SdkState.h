#pragma once

// The process-wide record behind datasmith::sdkCalls, for the exporters.
#include <string>
#include <vector>

namespace datasmith::detail {

// Throws std::logic_error "stand-in SDK: <operation> called off the SDK thread" unless the calling
// thread ran FDatasmithExporterManager::Initialize.
void requireSdkThread(const char* operation);
void addPendingError(std::wstring error);
std::vector<std::wstring> takePendingErrors();
void recordExportFlag(bool flag);

} // namespace datasmith::detail
