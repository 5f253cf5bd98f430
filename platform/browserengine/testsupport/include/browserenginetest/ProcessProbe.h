#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace browserenginetest {

// The live processes whose command line holds `text`.
std::vector<pid_t> processesMentioning(const std::string& text);

// Waits up to `timeout` for no live process to mention `text`; true when none is left.
bool waitUntilNoneMentions(const std::string& text, std::chrono::milliseconds timeout);

// The TCP addresses ("127.0.0.1:9222", "[::]:80") on which processes of the group `pgid` listen.
std::vector<std::string> listeningAddresses(pid_t pgid);

} // namespace browserenginetest
