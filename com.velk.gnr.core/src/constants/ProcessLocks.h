#pragma once

#include <mutex>

// The runtime's process-wide locks. Each is constant-initialised, so it exists before any code
// of the library runs and lives until unload; each belongs to the code named beside it. (The log
// core keeps its registry lock beside the state it guards.)
namespace constants {

extern std::mutex runtimeStateLock;           // runtime lifecycle: new, initialised, shut down
extern std::mutex globalInitLock;             // held by gnr::init for its whole run
extern std::mutex textureMetadataKeyListLock; // the texture metadata key list, built on first use
extern std::mutex dataBackendRuleFileLock;    // data backend, in this order of creation
extern std::mutex dataBackendGeometryLock;
extern std::mutex dataBackendTextureLock;
extern std::mutex dataBackendDataLock;
extern std::mutex builtinTextureLock;  // cache of built-in textures
extern std::mutex builtinGeometryLock; // cache of built-in geometry
// The built-in material key table, built on first use.
extern std::mutex builtinMaterialKeysLock;
// Filing shape trees in a cache: the second look-up and the insertion under one key.
extern std::mutex shapeTreeCacheLock;

} // namespace constants
