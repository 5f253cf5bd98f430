#pragma once

// The bridge's statics, created at load in this order: the option-state suffix, the preference
// store, the resolve-map store (mutex and list), the edge-attribute prefix and the bridge's Log.

#include "qnjni/Conversions.h"

#include <mutex>
#include <vector>

class Log;
namespace gnr {
class Object;
class ResolveMap;
} // namespace gnr

namespace qnbridge {

class PreferenceStore;

extern const wchar_t* const STATE_SUFFIX;     // "_state"
extern const wchar_t* const EDGE_ATTR_PREFIX; // "/edgeattr/"

PreferenceStore& preferenceStore();

struct ResolveMapStore {
    std::mutex mutex;
    std::vector<qnjni::SharedGNRObject<const gnr::ResolveMap>> maps;
};
ResolveMapStore& resolveMapStore();

// "com.velk.gnr.clients.qn"
Log& bridgeLog();

// The runtime handle of the first successful _init (read and written without a lock: _init and
// _exit run while no other native runs).
extern const gnr::Object* gRuntime;

} // namespace qnbridge
