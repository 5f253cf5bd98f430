/*
 * Counts the uses that are between entering and leaving the locked section; an entry that finds
 * the count already above zero sets the overlap flag, which stays set until it is reset.
 */
#include "ArchiveLockProbe.h"

#include "ArchiveReader.h"

#include <atomic>

namespace {

std::atomic<int> gInside{0};
std::atomic<bool> gOverlapped{false};
std::atomic<void (*)()> gHook{nullptr};

} // namespace

void adaptortest::setArchiveLockHook(void (*hook)()) {
    gHook = hook;
}

bool adaptortest::archiveLockOverlapped() {
    return gOverlapped;
}

void adaptortest::resetArchiveLockOverlap() {
    gOverlapped = false;
}

void testseams::archiveLockEntered() {
    if (gInside.fetch_add(1) != 0)
        gOverlapped = true;
    if (void (*hook)() = gHook.load())
        hook();
}

void testseams::archiveLockLeaving() {
    gInside.fetch_sub(1);
}
