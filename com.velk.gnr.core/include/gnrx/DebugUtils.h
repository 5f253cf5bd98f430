#pragma once

#include "gnr/Export.h"

#include <memory>
#include <ostream>

namespace gnrx {

class Reports;

// Readable text forms of extension-side objects for developers and the log.
namespace DebugUtils {

// "reports {", newline, per non-empty list (bools, floats, strings) its heading and
// "[ (key = value) ... ]" with a newline, then "}". Numbers as the stream writes them; an empty
// pointer gives "reports {", newline, "}".
GNR_API std::wostream& operator<<(std::wostream& out, const std::shared_ptr<Reports>& reports);

} // namespace DebugUtils

} // namespace gnrx
