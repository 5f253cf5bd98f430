#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The link to the companion connection program: its windows are per-user Unix sockets, a
// notification is one message answered by an acknowledgement, and the status block is a
// per-user shared-memory object.
namespace companion {

// The main window (by its class) and the window of the portal checks (by its title).
inline constexpr std::string_view MAIN_WINDOW = "TervixConnection";
inline constexpr std::string_view PORTAL_CHECK_WINDOW = "Portal Check";

// The status block's size and the most UTF-16 units it holds.
inline constexpr std::size_t STATUS_BLOCK_SIZE = 256;
inline constexpr std::size_t STATUS_TEXT_LIMIT = STATUS_BLOCK_SIZE / 2;

// The acknowledgement byte a window answers each message with.
inline constexpr std::uint8_t ACKNOWLEDGEMENT = 0x06;

// The user's folder of the windows' sockets, 0700, made when missing: "velk-tervix" below
// $XDG_RUNTIME_DIR, else "velk-tervix-<uid>" in the system temporary folder. Empty when it is
// not the user's or others may enter it.
std::filesystem::path socketFolder();
// The socket of a window; empty without a safe folder.
std::filesystem::path socketPath(std::string_view window);

// Whether the window listens (its socket accepts a connection from a peer of this user).
bool windowExists(std::string_view window);
// Waits until the window listens, at most `timeout`.
bool waitForWindow(std::string_view window, std::chrono::milliseconds timeout);
// Sends (int32 code, uint32 byte count, data), little-endian, to the window after checking
// that its peer is this user, and waits at most `timeout` for the acknowledgement. True when
// acknowledged.
bool notify(std::string_view window, std::int32_t code, const std::vector<std::uint8_t>& data,
            std::chrono::milliseconds timeout);

// Starts the absolute program in its folder, with no arguments, in a session of its own, its
// standard streams on /dev/null (no shell, no search); a thread of ours reaps it when it exits. False when it did not
// start.
bool startDetached(const std::filesystem::path& program, const std::filesystem::path& folder);
// Starts it the same way with the arguments after its name; the caller waits for it with
// `waitForExit`. The process id, or -1 when it did not start.
int startProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& arguments);
// Waits at most `timeout` for a process of `startProcess` to exit and reaps it. On time-out it
// is left running and a thread of ours reaps it later. True when it exited in time.
bool waitForExit(int pid, std::chrono::milliseconds timeout);

// The status block's name: "/AfCoreStatus-<uid>".
std::string statusBlockName();
// Writes the text (its first 128 units) at the start of the block as UTF-16LE without a NUL;
// the rest of the block stays. The block is 0600 and the user's, or it is not used.
bool writeStatusBlock(std::u16string_view text);

} // namespace companion
