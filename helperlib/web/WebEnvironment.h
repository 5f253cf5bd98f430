#pragma once

#include <functional>

// What the web operations ask of their surroundings, injectable for tests: a monotonic clock and
// whether the system has an Internet connection.
namespace helperlib {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start; never goes back.
    virtual double seconds() = 0;
};

// The clock in use: the one installed last, else steady_clock.
Clock& clock();
void setClock(Clock* clock);

// True when a non-loopback network interface is up (or what an installed check answers).
bool internetConnected();
void setInternetConnectedCheck(std::function<bool()> check);

} // namespace helperlib
