#include "constants/ProcessLocks.h"

namespace constants {

// std::mutex has a constexpr constructor: these take part in no dynamic initialisation.
constinit std::mutex runtimeStateLock;
constinit std::mutex globalInitLock;
constinit std::mutex textureMetadataKeyListLock;
constinit std::mutex dataBackendRuleFileLock;
constinit std::mutex dataBackendGeometryLock;
constinit std::mutex dataBackendTextureLock;
constinit std::mutex dataBackendDataLock;
constinit std::mutex builtinTextureLock;
constinit std::mutex builtinGeometryLock;
constinit std::mutex builtinMaterialKeysLock;
constinit std::mutex shapeTreeCacheLock;

} // namespace constants
