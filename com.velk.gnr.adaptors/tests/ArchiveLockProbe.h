#pragma once

namespace adaptortest {

// Watches the archive lock through the library's test seams (testseams::archiveLockEntered and
// archiveLockLeaving, defined by this executable): `hook` runs inside every locked use (null for
// none); archiveLockOverlapped() tells whether two uses were ever inside at once since the last
// reset.
void setArchiveLockHook(void (*hook)());
bool archiveLockOverlapped();
void resetArchiveLockOverlap();

} // namespace adaptortest
