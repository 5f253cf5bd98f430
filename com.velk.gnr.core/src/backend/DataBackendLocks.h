#pragma once

#include <mutex>

// The data backend's decode locks, one per content kind whose decodes run one at a time (binary
// data, texts and tables share the data lock). Constant-initialised, so they exist before any
// code of the library runs and live until unload.
namespace backend {

extern std::mutex dataBackendRuleFileLock;
extern std::mutex dataBackendGeometryLock;
extern std::mutex dataBackendTextureLock;
extern std::mutex dataBackendDataLock;

} // namespace backend
