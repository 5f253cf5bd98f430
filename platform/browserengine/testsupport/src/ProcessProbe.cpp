#include "browserenginetest/ProcessProbe.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace browserenginetest {

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            pids.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return pids;
}

// A zombie has exited; only its parent's wait is missing.
bool isZombie(pid_t pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

std::string address(const std::string& hex, bool v6) {
    const std::size_t colon = hex.find(':');
    const unsigned port = static_cast<unsigned>(std::stoul(hex.substr(colon + 1), nullptr, 16));
    const std::string ip = hex.substr(0, colon);
    std::ostringstream out;
    if (!v6) {
        const unsigned long value = std::stoul(ip, nullptr, 16); // little-endian words
        out << (value & 0xFF) << '.' << ((value >> 8) & 0xFF) << '.' << ((value >> 16) & 0xFF) << '.'
            << ((value >> 24) & 0xFF);
    } else {
        out << '[' << ip << ']';
    }
    out << ':' << port;
    return out.str();
}

} // namespace

std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (pid_t pid : allProcesses()) {
        if (pid == getpid()) {
            continue;
        }
        const std::string cmdline = readAll("/proc/" + std::to_string(pid) + "/cmdline");
        if (cmdline.find(text) != std::string::npos && !isZombie(pid)) {
            found.push_back(pid);
        }
    }
    return found;
}

bool waitUntilNoneMentions(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!processesMentioning(text).empty()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::vector<std::string> listeningAddresses(pid_t pgid) {
    std::set<std::string> inodes;
    for (pid_t pid : allProcesses()) {
        if (getpgid(pid) != pgid) {
            continue;
        }
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (target.rfind("socket:[", 0) == 0) {
                inodes.insert(target.substr(8, target.size() - 9));
            }
        }
    }
    std::vector<std::string> out;
    for (const bool v6 : {false, true}) {
        std::istringstream table(readAll(v6 ? "/proc/net/tcp6" : "/proc/net/tcp"));
        std::string line;
        std::getline(table, line); // header
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && inodes.count(inode) != 0) {
                out.push_back(address(local, v6));
            }
        }
    }
    return out;
}

} // namespace browserenginetest
