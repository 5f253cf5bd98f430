/*
 * Builds the device list by walking the sysfs class folder: the entry's name gives the number and
 * the node path, and two files below it give the usage and the ids. Each of these lookups yields
 * an empty optional on bad input, so one odd device loses a field and not its place in the list.
 * Sorting comes last, on numbers kept beside the entries.
 */
#include "hidinput/DeviceList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace hidinput {

namespace {

// The kernel's HID_MAX_DESCRIPTOR_SIZE; a longer file is read that far (its first application
// collection comes long before).
constexpr std::size_t MAX_DESCRIPTOR_SIZE = 4096;

// The number must be all digits and at most nine of them, which fits 32 bits, so std::stoul cannot
// throw here. "hidraw10" gives 10; "hidraw" alone and "hidraw1a" give nothing.
std::optional<unsigned long> numberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
        return std::nullopt;
    }
    return std::stoul(digits);
}

// Checking the characters first keeps out the signs, blanks and "0x" that std::stoul would accept.
// Eight hex digits are the most that fit 32 bits.
std::optional<std::uint32_t> hexField(const std::string& text) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

std::optional<CollectionUsage> readUsage(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(MAX_DESCRIPTOR_SIZE);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short file sets the stream's fail state, yet gcount() still tells how many bytes arrived;
    // the rest of the buffer is cut off before parsing.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return firstApplicationCollection(bytes.data(), bytes.size());
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> readHidId(const std::filesystem::path& uevent) {
    std::ifstream in(uevent);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("HID_ID=", 0) == 0) {
            // Seven is the length of "HID_ID=". The first such line decides, even when its value
            // does not parse.
            return parseHidId(line.substr(7));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> parseHidId(const std::string& value) {
    const std::size_t first = value.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : value.find(':', first + 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    // For "0003:0000046D:0000C52B" the colons are at 4 and 13, so the vendor is the 8 characters
    // from 5 and the product starts at 14. A third colon would land in the product field and fail
    // there.
    const auto bus = hexField(value.substr(0, first));
    const auto vendor = hexField(value.substr(first + 1, second - first - 1));
    const auto product = hexField(value.substr(second + 1));
    if (!bus || !vendor || !product || *vendor > 0xFFFFu || *product > 0xFFFFu) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product));
}

std::optional<std::vector<DeviceInfo>> listDevices(const DeviceRoots& roots) {
    std::error_code error;
    std::filesystem::directory_iterator entries(roots.sysClass, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::pair<unsigned long, DeviceInfo>> found;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::optional<unsigned long> number = numberAfter(name, "hidraw");
        if (!number) {
            continue;
        }
        DeviceInfo info;
        info.name = name;
        info.node = roots.devDir + "/" + name;
        info.usage = readUsage(entry.path() / "device" / "report_descriptor");
        if (const auto ids = readHidId(entry.path() / "device" / "uevent")) {
            info.vendor = ids->first;
            info.product = ids->second;
        }
        found.emplace_back(*number, std::move(info));
    }
    // Compared as text, "hidraw10" would come before "hidraw2"; the parsed numbers put 2 first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DeviceInfo> devices;
    devices.reserve(found.size());
    for (auto& [number, info] : found) {
        devices.push_back(std::move(info));
    }
    return devices;
}

} // namespace hidinput
