#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

// The stored sign-in, shared with the companion connection program, and the notifications that
// keep the companion informed.
namespace TervixFileHelperLibEx {

// Stores the three texts (none may hold "|") protected; an empty one clears the stored sign-in
// and answers false. The first sign-in stored in the process starts the monitor (code 999).
HELPERLIB_API bool SaveSessionState(LPCWSTR first, LPCWSTR second, LPCWSTR third);
// The three stored texts as new strings, written only on true.
HELPERLIB_API bool ReadSessionState(BSTR* first, BSTR* second, BSTR* third);
// Starts the companion, hands it the status text and sends it the code with the host program's
// name: 0 when it acknowledged, else 1.
HELPERLIB_API long StartTervixOnlineSessionMonitor(std::int32_t code);
// Starts the companion and tells it of the connection (980 connected, 990 not): true when it
// acknowledged.
HELPERLIB_API bool NotifyTervixConnection(bool connected);
// Tells a running companion to refresh (998); nothing is started.
HELPERLIB_API void RefreshConnectionMonitor();
// The status text of the next monitor start; null is the empty text.
HELPERLIB_API void SetAfCoreStatus(LPCWSTR status);

} // namespace TervixFileHelperLibEx
