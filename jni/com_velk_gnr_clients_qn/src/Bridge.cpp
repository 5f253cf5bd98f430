#include "src/Bridge.h"

#include "src/PreferenceStore.h"

#include "org_tarnwick_util/Log.h"

#include "gnr/ResolveMap.h"

#include <string>

namespace qnbridge {

namespace {

// Definition order is construction order.
const std::wstring stateSuffix = L"_state";
PreferenceStore store;
ResolveMapStore resolveMaps;
const std::wstring edgeAttrPrefix = L"/edgeattr/";
Log log("com.velk.gnr.clients.qn");

} // namespace

const wchar_t* const STATE_SUFFIX = stateSuffix.c_str();
const wchar_t* const EDGE_ATTR_PREFIX = edgeAttrPrefix.c_str();
const gnr::Object* gRuntime = nullptr;

PreferenceStore& preferenceStore() {
    return store;
}

ResolveMapStore& resolveMapStore() {
    return resolveMaps;
}

Log& bridgeLog() {
    return log;
}

} // namespace qnbridge
