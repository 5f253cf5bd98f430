#pragma once

#include <chrono>
#include <string>

namespace helperlib {

// Hands an address to the user's opener (the sign-in setting "OAuth Browser", `xdg-open` by
// default) as its one argument, never through a shell. Waits at most `wait` for the opener to end;
// one that keeps running is left to run and reaped by a thread of its own. False when the
// opener could not be started or was not found (exit status 127).
bool launchOpener(const std::string& address, std::chrono::milliseconds wait = std::chrono::seconds(10));

} // namespace helperlib
