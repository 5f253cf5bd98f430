#include "WebEnvironment.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include <ifaddrs.h>
#include <net/if.h>

namespace helperlib {

namespace {

class SteadyClock final : public Clock {
public:
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

std::atomic<Clock*> gClock{nullptr};

std::mutex gCheckMutex;
std::function<bool()> gCheck;

bool interfaceUp() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next)
        up = (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_RUNNING) != 0 && (a->ifa_flags & IFF_LOOPBACK) == 0;
    ::freeifaddrs(list);
    return up;
}

} // namespace

Clock& clock() {
    static SteadyClock steady;
    Clock* installed = gClock.load();
    return installed != nullptr ? *installed : steady;
}

void setClock(Clock* clock) {
    gClock.store(clock);
}

bool internetConnected() {
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(gCheckMutex);
        check = gCheck;
    }
    return check ? check() : interfaceUp();
}

void setInternetConnectedCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> lock(gCheckMutex);
    gCheck = std::move(check);
}

} // namespace helperlib
