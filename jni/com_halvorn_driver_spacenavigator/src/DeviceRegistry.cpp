#include "DeviceRegistry.h"

#include "org_tarnwick_util/Log.h"

#include <sys/random.h>

#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace spacenavigator {

namespace {

constexpr std::uint32_t LOW_HALF_MARK = 0x80000000u;

struct Entry {
    std::string node;
    hidinput::Device device;
    OpenedDevice opened;
};

struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, Entry> byId;
    std::uint32_t high = 0; // this process's random high half, never 0
    std::uint32_t sequence = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

Log& driverLog() {
    static Log log("com.halvorn.driver.spacenavigator");
    return log;
}

std::uint32_t randomHighHalf() {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&value) >> 4);
    }
    return value != 0 ? value : 0x5A4E4156u;
}

// The device open at `node`, under the registry's lock. An entry whose node no longer names the
// file it has open (the device was unplugged and the node made again) is dropped: its id is
// served no more.
std::optional<OpenedDevice> findOpen(Registry& r, const std::string& node) {
    for (auto it = r.byId.begin(); it != r.byId.end(); ++it) {
        if (it->second.node == node) {
            if (it->second.device.isOpenAt(node.c_str())) {
                return it->second.opened;
            }
            r.byId.erase(it);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<OpenedDevice> openDevice(const hidinput::DeviceInfo& device) {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (const std::optional<OpenedDevice> open = findOpen(r, device.node)) {
            return open;
        }
    }
    int error = 0;
    std::optional<hidinput::Device> opened = hidinput::Device::open(device.node.c_str(), error);
    if (!opened) {
        driverLog().warning(false, "Cannot open %s: %s", device.node.c_str(),
                            std::system_category().message(error).c_str());
        return std::nullopt;
    }
    OpenedDevice result;
    if (const auto ids = opened->rawInfo()) {
        result.vendor = ids->first;
        result.product = ids->second;
    } else {
        result.vendor = device.vendor.value_or(0);
        result.product = device.product.value_or(0);
    }

    std::lock_guard<std::mutex> lock(r.mutex);
    if (const std::optional<OpenedDevice> open = findOpen(r, device.node)) {
        return open; // opened meanwhile by another init; ours closes
    }
    if (r.high == 0) {
        r.high = randomHighHalf();
    }
    ++r.sequence;
    result.id = (static_cast<std::uint64_t>(r.high) << 32) | LOW_HALF_MARK | (r.sequence & ~LOW_HALF_MARK);
    r.byId.emplace(result.id, Entry{device.node, std::move(*opened), result});
    return result;
}

bool readReport(std::uint64_t id, std::uint8_t* buffer, std::size_t capacity, std::size_t& size) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.byId.find(id);
    if (found == r.byId.end()) {
        return false;
    }
    switch (found->second.device.readReport(buffer, capacity, size)) {
    case hidinput::Device::Read::REPORT:
        return true;
    case hidinput::Device::Read::NONE:
        return false;
    case hidinput::Device::Read::FAILED:
        r.byId.erase(found);
        return false;
    }
    return false;
}

} // namespace spacenavigator
