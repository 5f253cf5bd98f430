#pragma once

namespace rulefile {

// Logs, at error level, that a Class entry names a slot outside the pool.
void logIllegalNameIndex();

} // namespace rulefile
