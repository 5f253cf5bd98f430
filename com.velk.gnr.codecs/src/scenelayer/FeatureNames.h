#pragma once

// The "name" report of a scene layer feature.

#include "gnrx/Reports.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace i3s {

// `base` when it is not in `used`; else base + "_" + n for the first free n, counting on from the
// counter kept for base (1 for a name inserted without one). The key goes into `used` with
// counter 1.
std::wstring makeUniqueKey(const std::wstring& base, std::unordered_map<std::wstring, std::uint32_t>& used);

// The reports with the string report "name" = `name`, keyed past the bool and float reports'
// names ("name_1", ...). A string report of that key already there wins: `reports` comes back
// unchanged. Otherwise a copy with the report appended after its strings; `reports` (maybe shared)
// is left alone. An empty pointer gives new empty reports, without a name.
std::shared_ptr<gnrx::Reports> withNameReport(const std::shared_ptr<gnrx::Reports>& reports, const std::wstring& name);

} // namespace i3s
